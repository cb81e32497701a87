// The post form's rules without a window: the checks of "保存" in each kind's order, the sex
// codings, and the demand date's weekday and validity on a clock of 2016-05-01 10:00.

#include <gtest/gtest.h>

#include "platform/testing/Fixture.h"
#include "posts/PostDates.h"
#include "posts/PostFormRules.h"

namespace muyou::test {
namespace {

using platform::Json;

TEST(PostFormRules, eachKindStopsAtTheFirstMissingFieldInItsOrder) {
    // Empty text counts as filled in: the price is empty here, and wechat and ask are empty in the
    // demand post, yet both posts pass. What stops a post is an absent key.
    const Json fullSkill = {{"rentalrange", "唱歌"}, {"price", ""},      {"datetime", "周一"}, {"timequantum", "09:00~10:00"},
                            {"phone", "12345678901"}, {"wechat", "wx"}, {"ask", "a"},       {"gender", 1},
                            {"age", 20}};
    const Json fullDemand = {{"price", "60"},          {"gender", -1},   {"age", "不限"},         {"datetime", "2016-05-02"},
                             {"address", "上海"},      {"timequantum", "09:00~10:00"}, {"validity", "1"},
                             {"phone", "abcdefghijk"}, {"wechat", ""},   {"ask", ""}};
    EXPECT_EQ(postform::publishProblem(fullSkill, true), std::nullopt);
    EXPECT_EQ(postform::publishProblem(fullDemand, false), std::nullopt);

    struct Case {
        bool skill;
        const char* dropped;  // the field taken away
        const char* message;
    };
    // Each case takes one key from a complete post, so the message must come from that field's own
    // check. Without gender or age, a skill post sends the user to the personal centre, while a
    // demand asks for the value itself.
    for (const Case& c : {Case{true, "rentalrange", "请选择技能"}, Case{true, "price", "请填写价格"},
                          Case{true, "datetime", "请填写日期"}, Case{true, "timequantum", "请填写时间段"},
                          Case{true, "phone", "请填写手机号"}, Case{true, "wechat", "请填写微信号"},
                          Case{true, "ask", "请填写具体内容"}, Case{true, "gender", "请去个人中心设置并发布性别"},
                          Case{true, "age", "请去个人中心设置并发布年龄"}, Case{false, "price", "请填写价格"},
                          Case{false, "gender", "请输入性别"}, Case{false, "age", "请输入年龄"},
                          Case{false, "datetime", "请填写日期"}, Case{false, "address", "请填写地址"},
                          Case{false, "timequantum", "请填写时间段"}, Case{false, "validity", "请填写有效期"},
                          Case{false, "phone", "请填写手机号"}, Case{false, "wechat", "请填写微信号"},
                          Case{false, "ask", "请填写具体内容"}}) {
        SCOPED_TRACE(c.dropped);
        // A copy is edited, so the full posts stay whole for the next case and for the phone
        // checks below.
        Json post = c.skill ? fullSkill : fullDemand;
        post.erase(c.dropped);
        EXPECT_EQ(postform::publishProblem(post, c.skill), c.message);
    }

    // A skill post without tags stops there whatever else is missing.
    EXPECT_EQ(postform::publishProblem(Json{{"phone", "1"}}, true), "请选择技能");
    // Any 11 characters pass as a phone; 10 or 12 do not.
    for (const char* phone : {"1380000000", "138000000001", "１３８０００００００"}) {
        SCOPED_TRACE(phone);
        Json post = fullSkill;
        post["phone"] = phone;
        EXPECT_EQ(postform::publishProblem(post, true), "手机号位数填写不正确");
    }
    Json post = fullDemand;
    // Eleven characters but 33 bytes in UTF-8, so the length has to be counted in characters; a
    // byte count would refuse this phone.
    post["phone"] = "一二三四五六七八九十一";
    EXPECT_EQ(postform::publishProblem(post, false), std::nullopt);
}

// The two codings disagree on the same number: 1 is 男 in a demand post but 女 in the session, where
// 男 is 2. A value has to go through the function of its own coding, and one outside it gives
// nullopt, not a default.
TEST(PostFormRules, sexCodings) {
    EXPECT_EQ(postform::demandGender("不限"), -1);
    EXPECT_EQ(postform::demandGender("女"), 0);
    EXPECT_EQ(postform::demandGender("男"), 1);
    EXPECT_EQ(postform::demandGender("其他"), std::nullopt);
    EXPECT_EQ(postform::sessionSexText(1), "女");
    EXPECT_EQ(postform::sessionSexText(2), "男");
    EXPECT_EQ(postform::sessionSexText(0), std::nullopt);
}

class PostDatesTest : public platform::test::Fixture {};

TEST_F(PostDatesTest, aDemandDateIsValidForOneToSevenWholeDaysToItsEnd) {
    const auto now = platform::test::shanghai(2016, 5, 1, 10, 0);
    struct Case {
        const char* date;
        std::optional<int> validity;
    };
    // Validity is the number of whole days from now to the date's last second. From 10:00 on 1
    // May, the end of that day is under 14 hours off, so 0 days and refused; the end of 2 May is a
    // day and 14 hours off, so 1; 8 May gives 7, and 9 May gives 8, one over the limit. Text that
    // is no real full date is refused too.
    for (const Case& c : {Case{"2016-04-30", std::nullopt}, Case{"2016-05-01", std::nullopt}, Case{"2016-05-02", 1},
                          Case{"2016-05-08", 7}, Case{"2016-05-09", std::nullopt}, Case{"2016-06-04", std::nullopt},
                          Case{"2016-05", std::nullopt}, Case{"", std::nullopt}, Case{"2016-13-45", std::nullopt}}) {
        SCOPED_TRACE(c.date);
        EXPECT_EQ(postdates::demandValidity(c.date, now), c.validity);
    }
    // Tomorrow's 23:59:59 a second away still counts as one day from just after midnight.
    EXPECT_EQ(postdates::demandValidity("2016-05-02", platform::test::shanghai(2016, 5, 1, 23, 59)), 1);
    // daysLeft has no upper limit: 30 days to 31 May and 4 more make 34, though demandValidity
    // refuses the same date.
    EXPECT_EQ(postdates::daysLeft("2016-06-04", now), 34);
}

TEST_F(PostDatesTest, theWeekdayOfADate) {
    struct Case {
        const char* date;
        const char* name;
    };
    for (const Case& c : {Case{"2016-05-02", "周一"}, Case{"2016-05-03", "周二"}, Case{"2016-05-04", "周三"},
                          Case{"2016-05-05", "周四"}, Case{"2016-05-06", "周五"}, Case{"2016-05-07", "周六"},
                          Case{"2016-05-08", "周日"}}) {
        SCOPED_TRACE(c.date);
        EXPECT_EQ(postdates::weekdayName(c.date), c.name);
    }
    // Text in another form gives no weekday, so callers have to handle nullopt.
    EXPECT_EQ(postdates::weekdayName("5/2"), std::nullopt);
}

}  // namespace
}  // namespace muyou::test
