// The records of the unlinked file-storage set: the storage user read from a reply by its key
// order, the group selection walk, the shared-file record and the search sizes.

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Json.h"
#include "platform/core/RunLoop.h"
#include "platform/core/UnixTime.h"
#include "platform/testing/Fixture.h"
#include "settings/DepartmentModel.h"
#include "settings/SearchParamModel.h"
#include "settings/ShareModel.h"
#include "settings/UserModel.h"

using namespace muyou;
using platform::Json;

namespace {

using Text = std::optional<std::string>;

// Each field has its own list of keys and takes the first one that is present and not null. The
// place of a key in the reply does not matter: with every key given, "userid" wins for the id
// although it stands fourth. A number is turned into text, so an "ownerid" of 7 gives "7". A field
// without a usable key stays unset and does not become an empty string.
TEST(UserModelFromReply, eachFieldTakesTheFirstKeyPresentInItsOrder) {
    struct Case {
        const char* reply;
        Text userID, account, nickName;
    };
    const Case cases[] = {
        // Only the friend keys: the id from "friendid", account and name from "friendname".
        {R"({"friendid":"f1","friendname":"小明"})", "f1", "小明", "小明"},
        // Every key: the first of each list wins, whatever the reply's own order.
        {R"({"ownerid":"o","frienduid":"fu","friendid":"f","userid":"u",
             "friendname":"fn","notename":"no","username":"un","ownername":"on","nickname":"nick"})",
         "u", "un", "nick"},
        // A null is not present: the next key is taken.
        {R"({"userid":null,"frienduid":"fu","nickname":null,"ownername":"on"})", "fu", std::nullopt, "on"},
        // "username" serves the account and, before "notename", the name.
        {R"({"ownerid":7,"username":"u1","notename":"n1"})", "7", "u1", "u1"},
        {R"({})", std::nullopt, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply);
        const auto user = UserModel::initWithData(Json::parse(c.reply));
        EXPECT_EQ(user->userID, c.userID);
        EXPECT_EQ(user->account, c.account);
        EXPECT_EQ(user->nickName, c.nickName);
        EXPECT_EQ(user->avatar, std::nullopt);
        EXPECT_FALSE(user->isSelected);
    }
}

// 16777217 is 2^24 + 1, the first whole number that a float cannot hold, so it becomes 16777216.
// The text form is read as a number too.
TEST(UserModelFromReply, quotasAreReadAsSinglePrecisionFloats) {
    const auto user = UserModel::initWithData(
        Json::parse(R"({"usedquota":"16777217","allquota":0.1,"groupname":"研发部"})"));
    EXPECT_EQ(user->usageCapacity, 16777216.0);  // the float nearest, not the integer
    // 0.1 as a float, widened again, is not the double 0.1, so the expected value has to take the
    // same path.
    EXPECT_EQ(user->totalCapacity, static_cast<double>(0.1f));
    EXPECT_EQ(user->groupName, Text("研发部"));

    // An array or a text without a number gives 0 and no error, so a caller cannot tell such a
    // quota from a true zero.
    const auto absent = UserModel::initWithData(Json::parse(R"({"usedquota":[1],"allquota":"many"})"));
    EXPECT_EQ(absent->usageCapacity, 0);
    EXPECT_EQ(absent->totalCapacity, 0);
}

// This test replaces the shared user and reads the run loop's clock, so it runs on a fixture,
// unlike the plain tests around it.
class SelfUser : public platform::test::Fixture {};

TEST_F(SelfUser, theSharedUserIsMadeOnceWithATimeStampIdAndReplacedByAReply) {
    const auto first = UserModel::initSelfModelWithData(Json::object());
    EXPECT_EQ(first->userID, std::nullopt);  // a reply without an id gives none
    // The same object and not a copy, so a change made through one pointer is seen through the
    // other.
    EXPECT_EQ(UserModel::selfModel(), first);

    // A user made directly gets the present time as its id. One read from a reply keeps only what
    // the reply gave, as the first check shows.
    const auto made = std::make_shared<UserModel>();
    const double now = platform::unixSeconds(platform::RunLoop::main().clock().now());
    ASSERT_TRUE(made->userID.has_value());
    // Reading the clock and making the user are two steps, so a difference below a millisecond is
    // allowed.
    EXPECT_NEAR(std::stod(*made->userID), now, 1e-3);
    // The point and six decimals are 7 characters, counted from the point to the end.
    EXPECT_EQ(made->userID->size() - made->userID->find('.'), 7u);  // six decimals, as "%f"

    const auto replaced = UserModel::initSelfModelWithData(Json::parse(R"({"userid":"me"})"));
    // A reply makes a new object. Whoever still holds the first pointer keeps the old user and has
    // to ask selfModel() again.
    EXPECT_NE(replaced, first);
    EXPECT_EQ(UserModel::selfModel()->userID, Text("me"));
}

// --- Groups ---

std::shared_ptr<UserModel> user(bool selected) {
    // Made from an empty reply, so it has no id, and the tests tell such users apart by their
    // pointers.
    auto u = UserModel::initWithData(Json::object());
    u->isSelected = selected;
    return u;
}

// The member count is given by hand and need not match the members. This lets a test show which of
// the two a method uses.
std::shared_ptr<DepartmentModel> group(std::string id, bool selected, std::int32_t memberCount,
                                       std::vector<DepartmentModel::Member> members = {}) {
    auto g = std::make_shared<DepartmentModel>();
    g->departmentID = std::move(id);
    g->isSelected = selected;
    g->memberCount = memberCount;
    g->memberArray = std::move(members);
    return g;
}

// A selected subgroup stands for everyone in it: its stated count is added and the walk stops
// there. For an unselected one the count is ignored and its members are walked in its place.
TEST(DepartmentSelection, aSelectedSubgroupCountsItsMembersAndAnUnselectedOneIsWalked) {
    const auto chosenUser = user(true);
    const auto innerUser = user(true);
    auto root = group("root", false, 0,
                      {group("sales", true, 5, {user(false)}),  // its own members are not looked at
                       chosenUser, user(false),
                       group("dev", false, 9, {innerUser, user(false), group("ops", true, 3)})});

    // "sales" adds its 5 and chosenUser 1. The 9 of "dev" is not used, but innerUser inside it
    // adds 1 and "ops" 3, which makes 10.
    EXPECT_EQ(root->getSelectedMemberCount(), 5u + 1u + 1u + 3u);
    // The list holds a group's id as text or a user's pointer. Four entries stand for ten people
    // here, so its length must not be taken for the count.
    const auto ids = root->getSelectedMemberID();
    ASSERT_EQ(ids.size(), 4u);
    EXPECT_EQ(std::get<std::string>(ids[0]), "sales");
    EXPECT_EQ(std::get<std::shared_ptr<UserModel>>(ids[1]), chosenUser);
    EXPECT_EQ(std::get<std::shared_ptr<UserModel>>(ids[2]), innerUser);  // spliced in, in order
    EXPECT_EQ(std::get<std::string>(ids[3]), "ops");
}

TEST(DepartmentSelection, aSelectedSubgroupOfFivePlusOneUserIsSix) {
    auto root = group("root", false, 0, {group("sub", true, 5), user(true)});
    EXPECT_EQ(root->getSelectedMemberCount(), 6u);
}

// The call goes down into nested groups but sets only the flags of users. The null user among the
// members must be passed over, both on selecting and on clearing.
TEST(DepartmentSelection, selectingAllReachesNestedUsersAndLeavesGroupFlags) {
    const auto a = user(false), b = user(false);
    const auto inner = group("inner", false, 1, {b});
    auto root = group("root", false, 2, {a, inner, DepartmentModel::Member(std::shared_ptr<UserModel>())});

    root->setAllMemberIsSelected(true);
    EXPECT_TRUE(a->isSelected);
    EXPECT_TRUE(b->isSelected);
    // The groups stay unselected although all their users are selected. Their flags follow only
    // from updateAllSelectStatus().
    EXPECT_FALSE(inner->isSelected);
    EXPECT_FALSE(root->isSelected);

    root->setAllMemberIsSelected(false);
    EXPECT_FALSE(a->isSelected);
    EXPECT_FALSE(b->isSelected);
}

TEST(DepartmentSelection, theGroupIsSelectedExactlyWhenEveryMemberIs) {
    struct Case {
        const char* name;
        std::vector<DepartmentModel::Member> members;
        bool selected;
    };
    // No members counts as all selected. A subgroup is judged by its own flag and not by its
    // users, as the last case shows, so nested groups have to be updated from the innermost
    // outwards.
    const Case cases[] = {
        {"no members", {}, true},
        {"all users selected", {user(true), user(true)}, true},
        {"one user not selected", {user(true), user(false), user(true)}, false},
        {"a selected subgroup and a selected user", {group("g", true, 2), user(true)}, true},
        {"an unselected subgroup whose users are all selected", {group("g", false, 1, {user(true)})}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The flag starts as the opposite of what is expected, so a call that writes nothing fails
        // in every case.
        auto g = group("g0", !c.selected, 0, c.members);
        g->updateAllSelectStatus();
        EXPECT_EQ(g->isSelected, c.selected);
    }
}

TEST(DepartmentSelection, aSelectedGroupWithoutAnIdIsCountedButNotListed) {
    auto nameless = std::make_shared<DepartmentModel>();
    nameless->isSelected = true;
    nameless->memberCount = 4;
    auto root = group("root", false, 0, {nameless, user(true)});
    // 4 for the group and 1 for the user. The list has no id to name the group by, so it holds the
    // user alone, and the two results differ.
    EXPECT_EQ(root->getSelectedMemberCount(), 5u);
    EXPECT_EQ(root->getSelectedMemberID().size(), 1u);
}

TEST(DepartmentFromReply, takesTheGroupIdAndName) {
    // The numeric id becomes the text "12". The reply's own "memberCount" is not read, so the
    // count stays 0 until it is set.
    const auto g = DepartmentModel::initWithData(Json::parse(R"({"groupid":12,"nickname":"研发部","memberCount":3})"));
    EXPECT_EQ(g->departmentID, Text("12"));
    EXPECT_EQ(g->name, Text("研发部"));
    EXPECT_EQ(g->memberCount, 0);  // filled by whoever builds the group
    EXPECT_TRUE(g->memberArray.empty());
}

// --- Shares and searches ---

TEST(ShareModelFromReply, theOwnerNameFallsBackAndTheTimeIsNumeric) {
    const auto share = ShareModel::initWithData(Json::parse(
        R"({"sharename":"报告.pdf","shareid":"s9","ownerid":"u3","ownername":"老王","sharetime":"1700000000.5"})"));
    // With no "nickname" in the reply, the name comes from "ownername". When both are given, as
    // further down, "nickname" wins.
    EXPECT_EQ(share->name, Text("报告.pdf"));
    EXPECT_EQ(share->shareID, Text("s9"));
    EXPECT_EQ(share->userID, Text("u3"));
    EXPECT_EQ(share->userName, Text("老王"));
    // The time comes as text here and as a number below. The half second survives, which single
    // precision, as used for the quotas, would lose at this size.
    EXPECT_EQ(share->time, 1700000000.5);

    const auto named = ShareModel::initWithData(Json::parse(R"({"nickname":"小王","ownername":"老王","sharetime":12})"));
    EXPECT_EQ(named->userName, Text("小王"));
    EXPECT_EQ(named->time, 12);
    EXPECT_EQ(ShareModel::initWithData(Json::object())->time, 0);
}

TEST(SearchSizes, theUnitScalesTheLeadingWholeNumberOnlyInItsExactSpelling) {
    struct Case {
        Text size;
        Text unit;
        std::int64_t bytes;
    };
    // The number is read first and multiplied afterwards. " 15.9kb" skips the space, stops at the
    // point and gives 15, so KB makes 15360. The unit must match exactly, and "mb", "TB" or none
    // multiplies by 1. 99999999999 stops at 2147483647 before it is multiplied, and the product
    // then needs 64 bits.
    const Case cases[] = {
        {"2", "MB", 2'097'152},
        {"2", "mb", 2},
        {"2", "KB", 2'048},
        {"3", "GB", 3'221'225'472},
        {"2", "TB", 2},
        {"2", std::nullopt, 2},
        {" 15.9kb", "KB", 15 * 1024},            // the whole number the text starts with
        {"-1", "KB", -1024},
        {"abc", "MB", 0},
        {std::nullopt, "MB", 0},
        {"99999999999", "KB", 2'147'483'647LL * 1024},  // read as a 32-bit integer
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size.value_or("(none)") + " " + c.unit.value_or("(none)"));
        SearchParamModel search;
        // Both ends get the same text, so one table checks that the two methods read it by the
        // same rule.
        search.minSizeStr = c.size;
        search.maxSizeStr = c.size;
        search.sizeUnit = c.unit;
        EXPECT_EQ(search.minSizeNumber(), c.bytes);
        EXPECT_EQ(search.maxSizeNumber(), c.bytes);
    }
}

// Half the range times 2^30 does not fit into 64 bits, and signed overflow is undefined in C++.
// The limit therefore has to be found without relying on the overflowed product, and the sign
// decides which end is returned.
TEST(SearchSizes, aProductBeyondSixtyFourBitsStopsAtTheLimit) {
    SearchParamModel search;
    search.sizeUnit = "GB";
    EXPECT_EQ(search.sizeFit(std::numeric_limits<std::int64_t>::max() / 2), std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(search.sizeFit(std::numeric_limits<std::int64_t>::min() / 2), std::numeric_limits<std::int64_t>::min());
}

}  // namespace
