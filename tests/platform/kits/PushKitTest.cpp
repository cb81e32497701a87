#include <gtest/gtest.h>

#include <set>
#include <string>

#include "platform/kits/KitJournal.h"
#include "platform/kits/PushKit.h"

using namespace platform::kits;

namespace {

class PushKitTest : public ::testing::Test {
protected:
    void SetUp() override { resetAllKits(); }
    void TearDown() override { resetAllKits(); }
    PushKit& push = PushKit::shared();
};

TEST_F(PushKitTest, tagFilterKeepsWhatThePushServiceAccepts) {
    struct Case {
        std::string tag;
        bool valid;
    };
    const Case cases[] = {
        {"xiaoxi", true},
        {"标签", true},
        {"Tag_2016!@#$&*+=.|", true},
        {"𠀀", true},                             // an ideograph outside the basic plane
        {std::string(40, 'a'), true},
        {"", false},
        {std::string(41, 'a'), false},
        {"一二三四五六七八九十一二三", true},     // 13 ideographs, 39 bytes
        {"一二三四五六七八九十一二三四", false},  // 14 ideographs, 42 bytes: the limit is in bytes
        {"two words", false},
        {"tag-1", false},
        {"tag,1", false},
        {"表情😀", false},
        {"ｆｕｌｌ", false},                     // full-width letters are not the service's letters
        {"\xe6\xa0", false},                       // a cut UTF-8 sequence
        {"\xc0\xaf", false},                       // an overlong encoding of "/"
        {std::string("a\0b", 3), false},
    };
    std::set<std::string> all;
    std::set<std::string> expected;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tag);
        EXPECT_EQ(PushKit::isValidTag(c.tag), c.valid);
        all.insert(c.tag);
        if (c.valid) expected.insert(c.tag);
    }
    EXPECT_EQ(push.filterValidTags(all), expected);
    EXPECT_EQ(push.filterValidTags({"标签"}), (std::set<std::string>{"标签"}));
}

TEST_F(PushKitTest, absentTagsOrAliasAreLeftAsTheyAre) {
    push.setTags(std::set<std::string>{"xiaoxi"}, "1234");
    push.setTags(std::nullopt, "1234");
    EXPECT_EQ(push.tags(), (std::set<std::string>{"xiaoxi"}));
    EXPECT_EQ(push.alias(), "1234");

    push.setTags(std::set<std::string>{"a", "b"}, std::nullopt);
    EXPECT_EQ(push.alias(), "1234");
    EXPECT_EQ(push.tags(), (std::set<std::string>{"a", "b"}));

    push.setTags(std::nullopt, "");  // signing out: the alias no longer reaches this device
    EXPECT_EQ(push.alias(), "");

    auto calls = KitJournal::shared().callsNamed("push.setTags");
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[0].args, (std::vector<std::string>{"xiaoxi", "1234"}));
    EXPECT_EQ(calls[1].args, (std::vector<std::string>{kAbsent, "1234"}));
    EXPECT_EQ(calls[2].args, (std::vector<std::string>{"a,b", kAbsent}));
    EXPECT_EQ(calls[3].args, (std::vector<std::string>{kAbsent, ""}));
}

}  // namespace
