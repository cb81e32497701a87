/*
 * Checks which tags the push kit accepts, how it treats tags or an alias that are left out, when a
 * callback is answered and which local notifications are shown in front. The kit is one shared
 * object, so both fixtures reset all kits before and after a test. Stored values can be read back
 * at once, but a callback needs the event loop, which the second fixture supplies. The kit journal
 * serves as a second witness, since it tells an absent argument from an empty one where the stored
 * values alone do not.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "platform/kits/KitJournal.h"
#include "platform/kits/PushKit.h"
#include "platform/testing/Fixture.h"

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
    // Length is counted in UTF-8 bytes: 40 letters pass and 41 fail. The last tag is built with an
    // explicit length, because a plain literal would end at the zero byte and leave "a", which is
    // a valid tag.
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
    // The whole table goes through the filter in one call, so a bad tag must be dropped without
    // taking the good ones with it.
    EXPECT_EQ(push.filterValidTags(all), expected);
    EXPECT_EQ(push.filterValidTags({"标签"}), (std::set<std::string>{"标签"}));
}

TEST_F(PushKitTest, absentTagsOrAliasAreLeftAsTheyAre) {
    push.setTags(std::set<std::string>{"xiaoxi"}, "1234");
    // An absent value means "leave as it is", which differs from an empty one: the tags set above
    // must survive this call.
    push.setTags(std::nullopt, "1234");
    EXPECT_EQ(push.tags(), (std::set<std::string>{"xiaoxi"}));
    EXPECT_EQ(push.alias(), "1234");

    // A set that is given replaces the old one and is not merged into it, so "xiaoxi" is gone
    // afterwards.
    push.setTags(std::set<std::string>{"a", "b"}, std::nullopt);
    EXPECT_EQ(push.alias(), "1234");
    EXPECT_EQ(push.tags(), (std::set<std::string>{"a", "b"}));

    push.setTags(std::nullopt, "");  // signing out: the alias no longer reaches this device
    EXPECT_EQ(push.alias(), "");

    auto calls = KitJournal::shared().callsNamed("push.setTags");
    ASSERT_EQ(calls.size(), 4u);
    // Arguments are journaled as text, with the tags joined by commas. The absent marker in the
    // second and fourth calls keeps "not given" apart from the empty alias of the last call.
    EXPECT_EQ(calls[0].args, (std::vector<std::string>{"xiaoxi", "1234"}));
    EXPECT_EQ(calls[1].args, (std::vector<std::string>{kAbsent, "1234"}));
    EXPECT_EQ(calls[2].args, (std::vector<std::string>{"a,b", kAbsent}));
    EXPECT_EQ(calls[3].args, (std::vector<std::string>{kAbsent, ""}));
}

}  // namespace

namespace {

class PushKitLoopTest : public platform::test::Fixture {
protected:
    void SetUp() override {
        Fixture::SetUp();
        // The kits are reset while the base fixture is up, here after its set-up and below before
        // its tear-down.
        resetAllKits();
    }
    void TearDown() override {
        resetAllKits();
        Fixture::TearDown();
    }
    PushKit& push = PushKit::shared();
};

TEST_F(PushKitLoopTest, theTagsCallbackHearsTheAnswerAfterTheCall) {
    std::vector<TagsAliasResult> answers;
    push.setTags(std::nullopt, "", [&](const TagsAliasResult& r) { answers.push_back(r); });
    // This call changes the tags before the loop has answered the first one. The answer must still
    // carry what the first call was given: no tags and an empty alias.
    push.setTags(std::set<std::string>{"vip"}, std::nullopt);   // no callback: nothing to answer
    EXPECT_TRUE(answers.empty());
    loop().runUntilIdle();
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].resCode, 0);
    EXPECT_EQ(answers[0].tags, std::nullopt);
    EXPECT_EQ(answers[0].alias, "");
}

TEST_F(PushKitLoopTest, aLocalNotificationShowsInFrontUnlessItsIdentifierKeysMiss) {
    struct Case {
        const char* name;
        platform::Json userInfo;
        // No value means the notification is shown without looking at its user info.
        std::optional<std::set<std::string>> keys;
        bool shown;
    };
    // One matching key is enough: {"type", "_id"} finds "_id" though "type" is missing. With keys
    // given and no user info at all, nothing can match and the notification is held back.
    const Case cases[] = {
        {"no keys", nullptr, std::nullopt, true},
        {"a key it carries", {{"_id", "9"}}, std::set<std::string>{"type", "_id"}, true},
        {"keys it lacks", {{"content", "x"}}, std::set<std::string>{"_id"}, false},
        {"keys but no user info", nullptr, std::set<std::string>{"_id"}, false},
    };
    std::vector<LocalNotification> expected;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const LocalNotification n{c.name, "", "", 0, c.userInfo};
        EXPECT_EQ(push.showLocalNotificationAtFront(n, c.keys), c.shown);
        // The kit's list must hold the shown notifications in call order, with no trace of those
        // held back.
        if (c.shown) expected.push_back(n);
    }
    EXPECT_EQ(push.shownLocalNotifications(), expected);
    EXPECT_EQ(KitJournal::shared().callsNamed("push.showLocalNotificationAtFront").front().args,
              (std::vector<std::string>{"no keys", kAbsent}));

    push.setBadge(3);
    EXPECT_EQ(push.badge(), 3);
    // A badge below zero is stored as 0.
    push.setBadge(-2);
    EXPECT_EQ(push.badge(), 0);
}

}  // namespace
