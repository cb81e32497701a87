/*
 * Checks a process-wide user record that is filled from a JSON dictionary and is replaced, not
 * emptied, when cleared. The tests fetch the current object through instance(), fill it by key and
 * read its public fields back. Because the record outlives a single test, the fixture clears it
 * before and after each one, and a pointer taken before clearData() no longer refers to the
 * current object.
 */
#include "net/UserPersonalInfo.h"

#include <gtest/gtest.h>

namespace muyou {
namespace {

using platform::Json;

class UserPersonalInfoTest : public ::testing::Test {
protected:
    void SetUp() override { UserPersonalInfo::instance()->clearData(); }
    void TearDown() override { UserPersonalInfo::instance()->clearData(); }
};

TEST_F(UserPersonalInfoTest, isOneSharedObjectUntilCleared) {
    auto first = UserPersonalInfo::instance();
    EXPECT_EQ(first, UserPersonalInfo::instance());
    first->setValuesForKeysWithDictionary({{"token", "t1"}, {"_id", 42}});

    first->clearData();
    auto second = UserPersonalInfo::instance();
    // The first object is still readable below, so the two exist side by side and differing
    // addresses prove a replacement.
    EXPECT_NE(first, second);
    EXPECT_EQ(second->token, std::nullopt);
    EXPECT_EQ(second->_id, 0);
    EXPECT_EQ(first->token, "t1");  // the dropped object keeps its values
}

TEST_F(UserPersonalInfoTest, clearDataSentToAnOldObjectDropsTheCurrentOne) {
    auto old = UserPersonalInfo::instance();
    old->clearData();
    auto current = UserPersonalInfo::instance();
    current->setValuesForKeysWithDictionary({{"token", "t2"}});

    // The call goes through old, yet current is what gets dropped: clearing acts on the shared
    // slot, not on the receiver.
    old->clearData();
    EXPECT_NE(UserPersonalInfo::instance(), current);
    EXPECT_EQ(UserPersonalInfo::instance()->token, std::nullopt);
}

TEST_F(UserPersonalInfoTest, fillSetsNamedFieldsAndIgnoresUnknownKeys) {
    auto info = UserPersonalInfo::instance();
    info->setValuesForKeysWithDictionary(Json::parse(
        R"({"token": "abc", "_id": 1001, "nickname": "小柚", "favouriteFruit": "pomelo",
            "age": "23", "gender": 2, "phone": 13800000000, "area": null, "balance": null})"));
    EXPECT_EQ(info->token, "abc");
    EXPECT_EQ(info->_id, 1001);
    EXPECT_EQ(info->nickname, "小柚");
    // The text "23" arrives as the number 23, so string digits are converted for numeric fields.
    EXPECT_EQ(info->age, 23);
    EXPECT_EQ(info->gender, 2);
    EXPECT_EQ(info->phone, 13800000000.0);
    EXPECT_EQ(info->area, std::nullopt);
    EXPECT_EQ(info->balance, 0);
}

TEST_F(UserPersonalInfoTest, secondFillKeepsAbsentFields) {
    auto info = UserPersonalInfo::instance();
    info->setValuesForKeysWithDictionary(
        {{"token", "first"}, {"headPhotoUrl", "http://img/1.jpg"}, {"age", 30}, {"type", 2}});
    // A fill merges: headPhotoUrl and type are absent here and must survive from the first call.
    info->setValuesForKeysWithDictionary({{"token", "second"}, {"age", nullptr}});
    EXPECT_EQ(info->token, "second");
    EXPECT_EQ(info->headPhotoUrl, "http://img/1.jpg");
    EXPECT_EQ(info->age, 30);  // null leaves an integer unchanged
    EXPECT_EQ(info->type, 2.0);
}

}  // namespace
}  // namespace muyou
