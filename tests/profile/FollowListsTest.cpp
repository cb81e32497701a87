// The followed ("我的关注") and followers ("我的粉丝") lists against the loopback server, opened
// from the friend list as its attention and fansList operations open them: the rows each reply
// gives, what each list shows while it asks again, refusals, and the person's page a row opens.

#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include <gtest/gtest.h>

#include "../chat/FriendsFixture.h"
#include "platform/views/controls/Label.h"
#include "platform/views/screens/BarButtonItem.h"
#include "profile/FollowListViewController.h"
#include "ui/lists/ListTableViewCell1.h"

namespace muyou::test {
namespace {

using platform::IndexPath;
using platform::Json;

// A user record as the lists read it.
std::string followPerson(int id, const std::string& nickname) {
    // The id goes in as a JSON number, and the nickname is pasted in without escaping, so it must
    // hold no quotes or backslashes.
    return R"({"_id":)" + std::to_string(id) + R"(,"nickname":")" + nickname + R"(","headPhotoUrl":""})";
}
// Wraps each user in an entry of its own with a one-element "user" list. Two users A and B give
// {"atten":[{"userId":1,"user":[A]},{"userId":1,"user":[B]}]}; the comma is left out only before
// the first entry, while the text is still empty.
std::string followedReply(const std::vector<std::string>& users) {
    std::string entries;
    for (const auto& user : users) entries += std::string(entries.empty() ? "" : ",") + R"({"userId":1,"user":[)" + user + "]}";
    return R"({"atten":[)" + entries + "]}";
}
// Followers come flat: the user records stand directly in "friendIds", without the entry around
// them that followedReply adds. No users give an empty list, not a missing key.
std::string followersReply(const std::vector<std::string>& users) {
    std::string list;
    for (const auto& user : users) list += std::string(list.empty() ? "" : ",") + user;
    return R"({"friendIds":[)" + list + "]}";
}

class FollowLists : public FriendsFixture {
protected:
    // The friend list with one friend, 阿宁 (7, IM account "im7"), over the root.
    std::shared_ptr<friendListViewController> friendList() {
        // The page opened for this friend is expected to carry "im7" as its personChatID and "阿宁"
        // as its chatterName.
        return openList(friendsOf({friendEntry("7", "阿宁", "im7")}));
    }

    // Reads the names from the cells themselves, scrolling to each row in turn, so it checks what
    // is drawn and not just the list's data. An unexpected cell type gives "?".
    std::vector<std::string> shownNames(FollowListViewController& list) {
        std::vector<std::string> names;
        auto& table = *list.tableView();
        for (int row = 0; row < table.numberOfRows(0); ++row) {
            auto* cell = dynamic_cast<ListTableViewCell1*>(ui.scrollToRow(table, IndexPath{0, row}));
            names.push_back(cell ? cell->nameLabel()->text() : "?");
        }
        return names;
    }

    // Opens a list as the friend list's operation does and lets the reply in.
    template <typename List>
    std::shared_ptr<List> open(friendListViewController& friends) {
        // The choice is made at compile time from the list type. Types other than
        // myAttentionViewController take the fansList branch, and the cast below gives null if
        // that does not match what was opened.
        if constexpr (std::is_same_v<List, myAttentionViewController>) {
            friends.attention();
        } else {
            friends.fansList();
        }
        finishRequests();
        auto* top = stack->topViewController();
        // Returns shared ownership rather than the stack's raw pointer, so a test can pop the
        // list, keep it with its rows and push it again later.
        return top ? std::dynamic_pointer_cast<List>(top->sharedFromThis()) : nullptr;
    }
    // Back to the friend list, which reloads its friends on coming back into sight: waits for
    // that reload's reply, so the next list opens with the friends again.
    void back() {
        // A failed assertion here leaves only this helper, not the test that called it.
        ASSERT_TRUE(ui.tapBack());
        ASSERT_TRUE(ui.settle());
        ASSERT_TRUE(waitForRequests());
        ASSERT_TRUE(ui.settle());
    }

    // Covers the list with a person's page and comes back to it, without letting replies in.
    void coverAndComeBack() {
        // Coming back into view makes the list ask again. Both moves are without animation and no
        // reply is awaited, so the caller can look at the list while its request is still open.
        stack->pushViewController(std::make_shared<BaseViewController>(), false);
        stack->popViewController(false);
    }
};

TEST_F(FollowLists, theFriendListOpensEachListWithItsFriendsAndTitleAndTheListAsksWithTheSessionToken) {
    // Both routes are in place before a list opens, because a list sends its request as soon as it
    // comes into view.
    api.route("attention.do", ok(followedReply({followPerson(2, "阿杰")})));
    api.route("attentionlist.do", ok(followersReply({followPerson(3, "晴天")})));
    auto friends = friendList();
    // Makes sure a friend has been loaded; with no friends, the comparisons with friendIds below
    // would hold for two empty lists.
    ASSERT_EQ(friends->friendIds().size(), 1u);

    auto followed = open<myAttentionViewController>(*friends);
    ASSERT_TRUE(followed);
    EXPECT_EQ(followed->navigationItem().title(), "我的关注");
    EXPECT_TRUE(followed->hidesBottomBarWhenPushed());
    EXPECT_EQ(followed->friends(), friends->friendIds());
    EXPECT_EQ(friends->navigationItem().backBarButtonItem()->title(), "返回");
    // The names are compared as a whole, so a further field in the request would fail here.
    EXPECT_EQ(api.last("attention.do").fieldNames(), (std::vector<std::string>{"token"}));
    EXPECT_EQ(api.last("attention.do").field("token"), "token-1");
    EXPECT_EQ(shownNames(*followed), (std::vector<std::string>{"阿杰"}));
    EXPECT_EQ(followed->tableView()->rectForRow(IndexPath{0, 0}).height(), 60);
    back();

    auto followers = open<myFansViewController>(*friends);
    ASSERT_TRUE(followers);
    EXPECT_EQ(followers->title(), "我的粉丝");
    EXPECT_TRUE(followers->hidesBottomBarWhenPushed());
    EXPECT_EQ(followers->myfriends(), friends->friendIds());
    EXPECT_EQ(api.last("attentionlist.do").field("token"), "token-1");
    EXPECT_EQ(shownNames(*followers), (std::vector<std::string>{"晴天"}));
}

TEST_F(FollowLists, theRowsOfEachReplyShape) {
    const std::string followed = followedReply({followPerson(2, "阿杰"), followPerson(4, "老周")});
    // One reply body is served to both endpoints, so a row names the result for each list. A body
    // with "atten" must leave the followers list empty, and one with "friendIds" the followed
    // list.
    struct Row {
        const char* what;
        std::string data;
        std::vector<std::string> followedNames, followerNames;
    };
    const Row rows[] = {
        {"each entry gives the first of its users", R"({"atten":[{"user":[)" + followPerson(2, "阿杰") + "," + followPerson(9, "多余") + R"(]}]})",
         {"阿杰"}, {}},
        {"entries without a user give no row", R"({"atten":[{"user":[]},{"other":1},{"user":[)" + followPerson(4, "老周") + "]}]}",
         {"老周"}, {}},
        {"followers are the friendIds list", followersReply({followPerson(3, "晴天"), followPerson(7, "阿宁")}), {}, {"晴天", "阿宁"}},
        {"neither key", R"({"count":3})", {}, {}},
        {"no data at all", "null", {}, {}},
        {"data that is a list", "[1,2]", {}, {}},
    };
    auto friends = friendList();
    // The same friend list serves all the rows of the table; back() brings its friends in again
    // before the next list opens.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        api.route("attention.do", ok(row.data));
        api.route("attentionlist.do", ok(row.data));
        auto followedList = open<myAttentionViewController>(*friends);
        ASSERT_TRUE(followedList);
        EXPECT_EQ(shownNames(*followedList), row.followedNames);
        back();
        auto followerList = open<myFansViewController>(*friends);
        ASSERT_TRUE(followerList);
        EXPECT_EQ(shownNames(*followerList), row.followerNames);
        back();
    }
}

TEST_F(FollowLists, comingIntoViewTheFollowedListEmptiesAndTheFollowersListKeepsItsRowsUntilTheReply) {
    api.route("attention.do", ok(followedReply({followPerson(2, "阿杰"), followPerson(4, "老周")})));
    api.route("attentionlist.do", ok(followersReply({followPerson(3, "晴天")})));
    auto friends = friendList();
    auto followed = open<myAttentionViewController>(*friends);
    ASSERT_TRUE(followed);
    ASSERT_EQ(followed->attentions().size(), 2u);

    // The reply to the new request has not been let in yet, so the empty list can only come from
    // the clearing on appearance.
    coverAndComeBack();
    EXPECT_TRUE(followed->attentions().empty());
    EXPECT_EQ(followed->tableView()->numberOfRows(0), 0) << "shown empty while it asks";
    coverAndComeBack();  // again, before the first reply
    // Two replies with the same two people now arrive. Adding each to the list would give four
    // rows; the two names expected below show that the later reply replaces the earlier one.
    finishRequests();
    EXPECT_EQ(shownNames(*followed), (std::vector<std::string>{"阿杰", "老周"})) << "each person once";
    // One request from opening the list and one from each of the two returns to it.
    EXPECT_EQ(api.requestsTo("attention.do").size(), 3u);

    stack->popViewController(false);
    auto followers = open<myFansViewController>(*friends);
    ASSERT_TRUE(followers);
    // The new reply has one person more, so the row count tells the states apart: 1 while the old
    // rows stand, 2 once replaced. Adding to the old rows would give 3, with 晴天 twice.
    api.route("attentionlist.do", ok(followersReply({followPerson(3, "晴天"), followPerson(5, "米粒")})));
    coverAndComeBack();
    EXPECT_EQ(followers->tableView()->numberOfRows(0), 1) << "the earlier rows stay while it asks";
    finishRequests();
    EXPECT_EQ(shownNames(*followers), (std::vector<std::string>{"晴天", "米粒"})) << "replaced, not added";
}

TEST_F(FollowLists, aRefusalShowsItsTextForHalfASecondAndOnlyTheFollowersListKeepsItsRows) {
    api.route("attention.do", ok(followedReply({followPerson(2, "阿杰")})));
    api.route("attentionlist.do", ok(followersReply({followPerson(3, "晴天")})));
    auto friends = friendList();
    auto followed = open<myAttentionViewController>(*friends);
    ASSERT_TRUE(followed);
    // The list leaves the stack, but the shared pointer keeps it and its row, and the loop below
    // pushes this same object again.
    stack->popViewController(false);
    auto followers = open<myFansViewController>(*friends);
    ASSERT_TRUE(followers);
    stack->popViewController(false);

    struct Row {
        const char* message;
        const char* toast;
    };
    // The first message is swapped for a request to sign in again, while the second is shown as
    // the server sent it.
    for (const auto& row : {Row{"token错误", "请重新登录"}, Row{"服务器繁忙", "服务器繁忙"}}) {
        SCOPED_TRACE(row.message);
        api.route("attention.do", refused(row.message));
        api.route("attentionlist.do", refused(row.message));
        // Pushing the kept list brings it into view, which sends the request that is now refused.
        // It empties before asking, and a refusal brings nothing to refill it.
        stack->pushViewController(followed, false);
        // The short wait keeps the check inside the toast's half second; the 0.6 s further down is
        // longer than that half second by itself, so the toast must be gone.
        finishRequests(0.3);
        ui.expectToast(row.toast);
        EXPECT_TRUE(followed->attentions().empty());
        advance(0.6);
        EXPECT_FALSE(ui.shows(row.toast)) << "shown for 0.5 s";
        stack->popViewController(false);

        stack->pushViewController(followers, false);
        finishRequests(0.3);
        ui.expectToast(row.toast);
        EXPECT_EQ(shownNames(*followers), (std::vector<std::string>{"晴天"}));
        // Lets this toast run out too, so it cannot be mistaken for the one of the next message.
        advance(0.6);
        stack->popViewController(false);
    }
}

TEST_F(FollowLists, aFriendOpensTheirPageAsAFriendAndAnyoneElseByIdOnly) {
    api.route("letoneself/getRentoutUserInfo", pageOf(7));
    // The follower record for 7 differs from the friend entry on purpose: its id is a text and its
    // nickname is changed. The checks below can so tell which of the two records the page's values
    // came from.
    api.route("attentionlist.do", ok(followersReply({R"({"_id":"7","nickname":"阿宁改名","headPhotoUrl":""})", followPerson(3, "晴天")})));
    auto friends = friendList();
    auto followers = open<myFansViewController>(*friends);
    ASSERT_TRUE(followers);

    ASSERT_TRUE(ui.tapRow(*followers->tableView(), IndexPath{0, 0}));
    finishRequests();
    auto* friendPage = ui.top<UserViewController>();
    ASSERT_TRUE(friendPage);
    EXPECT_EQ(friendPage->userId(), "7") << "a text id matches the friend's number";
    EXPECT_TRUE(friendPage->isFriend);
    EXPECT_EQ(friendPage->personChatID, "im7");
    EXPECT_EQ(friendPage->chatterName, "阿宁") << "the friend's own nickname";
    EXPECT_EQ(followers->navigationItem().backBarButtonItem()->title(), "返回");
    // Opening the page must leave no row marked as selected in the list behind it.
    EXPECT_FALSE(followers->tableView()->indexPathForSelectedRow());
    ASSERT_TRUE(ui.tapBack());
    finishRequests();

    // The page asks for its person when it opens, so the reply for 3 has to be in place before the
    // tap.
    api.route("letoneself/getRentoutUserInfo", pageOf(3));
    ASSERT_TRUE(ui.tapRow(*followers->tableView(), IndexPath{0, 1}));
    finishRequests();
    auto* otherPage = ui.top<UserViewController>();
    ASSERT_TRUE(otherPage);
    EXPECT_EQ(otherPage->userId(), "3");
    // 3 is not among the friends handed to the list, so the page gets the id but no IM account and
    // no chat name.
    EXPECT_FALSE(otherPage->isFriend);
    EXPECT_FALSE(otherPage->personChatID);
    EXPECT_FALSE(otherPage->chatterName);
}

}  // namespace
}  // namespace muyou::test
