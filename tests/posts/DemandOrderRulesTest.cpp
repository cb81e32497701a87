// The demand order form's rules as tables of cases: the time spans it takes, the post's sex text
// and the checks before sending.

#include "posts/DemandOrderRules.h"

#include <gtest/gtest.h>

namespace muyou::test {
namespace {

// Between the two five-character times exactly one joining character may stand, counted in
// characters and not in bytes: "至" takes three bytes in UTF-8 and passes, while "~~" is two
// characters and fails. An hour of 24 or a minute of 60 is refused even when the two times are in
// order.
TEST(DemandOrderRules, aTimeSpanIsTwoClockTimesJoinedByOneCharacterInOrder) {
    const struct {
        const char* span;
        bool taken;
    } cases[] = {
        {"10:00~10:00", true},   // equal ends
        {"09:30~18:00", true},
        {"10:00-10:30", true},   // any one joining character
        {"10:00至10:30", true},  // one character of several bytes
        {"22:00~10:00", false},  // ends before it starts
        {"10:30~10:00", false},  // same hour, earlier minute
        {"开始时间~10:00", false},
        {"10:00~结束时间", false},
        {"10:00~", false},
        {"", false},
        {"10:00", false},
        {"10:00~~10:30", false},  // two joining characters
        {"10:00~10:30 ", false},  // trailing text
        {"1:00~10:30", false},
        {"24:00~24:30", false},
        {"10:60~11:00", false},
        {"10:0a~11:00", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.span);
        EXPECT_EQ(isOrderedTimeSpan(c.span), c.taken);
    }
}

// A missing gender reads the same as "0", and a code with no word of its own, such as "2" or "7",
// comes back unchanged.
TEST(DemandOrderRules, thePostsSexReadsAsTheFormShowsIt) {
    const struct {
        std::optional<std::string> gender;
        const char* text;
    } cases[] = {
        {std::nullopt, "女"}, {"0", "女"}, {"1", "男"}, {"-1", "不限"}, {"2", "2"}, {"7", "7"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.gender.value_or("none"));
        EXPECT_EQ(demandOrderSexText(c.gender), c.text);
    }
}

TEST(DemandOrderRules, theChecksStopAtTheFirstProblemInRowOrder) {
    // This entry has no problem, so a text reported for a changed copy can come only from that
    // change. Its empty WeChat name shows that the field may be left out.
    const DemandOrderEntry ready{.dateChosen = true, .addressChosen = true, .phone = "13800000000", .wechat = "", .ask = "陪我逛街"};
    const auto with = [&ready](auto change) {
        DemandOrderEntry entry = ready;
        change(entry);
        return entry;
    };
    // Two rows break two rules at once to pin the order: "no address" also lacks a phone and must
    // report the address, and "WeChat of 17" also lacks the text and must report the WeChat name.
    // Lengths are 11 for the phone and 5 to 16 for a WeChat name that is given.
    const struct {
        const char* name;
        DemandOrderEntry entry;
        std::optional<std::string> problem;
    } cases[] = {
        {"ready", ready, std::nullopt},
        {"nothing chosen", DemandOrderEntry{}, "请选择日期"},
        {"no address", with([](auto& e) { e.addressChosen = false; e.phone.clear(); }), "请选择地址"},
        {"no phone", with([](auto& e) { e.phone.clear(); e.wechat = "abc"; }), "请填入手机号"},
        {"phone of 10", with([](auto& e) { e.phone = "1380000000"; }), "手机号长度不符合规范"},
        {"phone of 12", with([](auto& e) { e.phone = "138000000000"; }), "手机号长度不符合规范"},
        {"any 11 characters", with([](auto& e) { e.phone = "abcdefghijk"; }), std::nullopt},
        {"WeChat of 4", with([](auto& e) { e.wechat = "abcd"; }), "微信号长度不符合规范"},
        {"WeChat of 5", with([](auto& e) { e.wechat = "abcde"; }), std::nullopt},
        {"WeChat of 16", with([](auto& e) { e.wechat = "abcdefghijklmnop"; }), std::nullopt},
        {"WeChat of 17", with([](auto& e) { e.wechat = "abcdefghijklmnopq"; e.ask.clear(); }), "微信号长度不符合规范"},
        {"no text", with([](auto& e) { e.ask.clear(); }), "请填入具体内容"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(demandOrderProblem(c.entry), c.problem);
    }
}

}  // namespace
}  // namespace muyou::test
