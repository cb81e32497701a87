// The friend list against the loopback server: the sections by initial and the index bar, the
// header row and the rows that open other screens, the peer look-up, deleting a friend, and
// loading again when a friend request is agreed to.

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "FriendsFixture.h"
#include "ReconnectingIM.h"
#include "chat/FriendNotifications.h"
#include "chat/chatListViewController.h"
#include "chat/friendApplicationViewController.h"
#include "platform/core/NotificationCenter.h"
#include "platform/testing/HeldReply.h"
#include "platform/views/controls/Button.h"
#include "platform/views/controls/Label.h"
#include "platform/views/screens/BarButtonItem.h"
#include "ui/lists/ListTableViewCell1.h"

namespace muyou::test {
namespace {

using platform::IndexPath;
using platform::test::Reply;

// Opens the friend list on a given reply and works it by taps and swipes. The reply is split into
// sections by initial, then the friends' IM ids go out in a look-up, whose answer fills the peer
// records that the detail and the chat read. The tests step in at each of these points.
class FriendList : public FriendsFixture {
protected:
    // The nicknames shown under each title, by scrolling to each row.
    std::vector<std::string> namesUnder(friendListViewController& list, int section) {
        // A row that is no friend cell is kept as "?", so the number of names still equals the
        // number of rows.
        std::vector<std::string> names;
        auto& table = *list.friendListTableView();
        for (int row = 0; row < table.numberOfRows(section); ++row) {
            auto* cell = dynamic_cast<ListTableViewCell1*>(ui.scrollToRow(table, IndexPath{section, row}));
            names.push_back(cell ? cell->nameLabel()->text() : "?");
        }
        return names;
    }
    // Friends enough to fill several screens, under B, M and Z.
    static std::string manyFriends() {
        // The sections become B = 0, M = 1 and Z = 2, with twelve rows each. The ids start at 100,
        // 200 and 300 so that none is used twice.
        std::vector<std::string> entries;
        for (int i = 0; i < 12; ++i) entries.push_back(friendEntry(std::to_string(100 + i), "Bo" + std::to_string(i)));
        for (int i = 0; i < 12; ++i) entries.push_back(friendEntry(std::to_string(200 + i), "Mo" + std::to_string(i)));
        for (int i = 0; i < 12; ++i) entries.push_back(friendEntry(std::to_string(300 + i), "Zo" + std::to_string(i)));
        return friendsOf(entries);
    }
};

TEST_F(FriendList, friendsFallUnderTheirInitialsInReplyOrder) {
    // Chinese names go by the first letter of their pinyin: 中秋 (zhong) under Z, 陈晨 (chen) under C,
    // 安然 and 阿福 under A. Lower-case "amber" joins "Amy", and "0号" gets a section for its digit.
    auto list = openList(friendsOf({friendEntry("1", "安然"), friendEntry("2", "中秋"), friendEntry("3", "阿福"),
                                    friendEntry("4", "Amy"), friendEntry("5", "陈晨"), friendEntry("6", "amber"),
                                    friendEntry("7", "0号"), friendEntry("8", "Bob")}));
    EXPECT_EQ(api.last("friendlist/friendList").fieldNames(), (std::vector<std::string>{"token"}));
    EXPECT_EQ(api.last("friendlist/friendList").field("token"), "token-1");
    EXPECT_EQ(list->titleLabelString(), "租友");
    EXPECT_TRUE(list->waitingIcon()->isHidden());

    // The titles are sorted, although Z arrived before C and the digit came next to last.
    EXPECT_EQ(list->array(), (std::vector<std::string>{"0", "A", "B", "C", "Z"}));
    // Within A the order is that of the reply, records 1, 3, 4 and 6, not the alphabet's.
    EXPECT_EQ(namesUnder(*list, 1), (std::vector<std::string>{"安然", "阿福", "Amy", "amber"}));
    EXPECT_EQ(namesUnder(*list, 0), (std::vector<std::string>{"0号"}));
    EXPECT_EQ(namesUnder(*list, 3), (std::vector<std::string>{"陈晨"}));
    EXPECT_EQ(namesUnder(*list, 4), (std::vector<std::string>{"中秋"}));
    EXPECT_EQ(list->friendIds().size(), 8u);

    // The index bar offers its 27 titles whatever the sections: no "0".
    auto* index = list->friendListTableView()->sectionIndexView();
    ASSERT_TRUE(index);
    // The arrow to the top and the 26 letters. They are fixed, so a letter without friends can be
    // tapped too.
    EXPECT_EQ(index->titles().size(), 27u);
    EXPECT_EQ(index->titles().front(), "↑");
    EXPECT_EQ(index->titles()[1], "A");
    EXPECT_EQ(index->titles().back(), "Z");
    EXPECT_FALSE(index->labelForTitle("0"));
}

TEST_F(FriendList, initialsOfTheNicknamesTheRulesLeaveOpen) {
    struct Row {
        const char* record;
        const char* initial;
    };
    // A plain sign such as "+" or "_" is its own initial, and a small letter is raised. An
    // accented letter, an emoji or kana falls under "#", as does a nickname that is empty, null,
    // missing or no text.
    for (const auto& row : {Row{R"({"nickname":"下雨"})", "X"}, Row{R"({"nickname":"zed"})", "Z"},
                            Row{R"({"nickname":"+1"})", "+"}, Row{R"({"nickname":"_x"})", "_"},
                            Row{R"({"nickname":"Émile"})", "#"}, Row{R"({"nickname":"😊"})", "#"},
                            Row{R"({"nickname":"さくら"})", "#"}, Row{R"({"nickname":""})", "#"},
                            Row{R"({"nickname":null})", "#"}, Row{R"({"_id":3})", "#"}, Row{R"({"nickname":7})", "#"}}) {
        SCOPED_TRACE(row.record);
        EXPECT_EQ(friendInitial(platform::Json::parse(row.record)), row.initial);
    }
    // Signs before the digits and "A", signs after "Z" after it.
    const auto friends = shareFriendRecords(platform::Json::parse(
        R"([{"nickname":"_x"}, {"nickname":"Ann"}, {"nickname":"😊"}, {"nickname":"9"}, {"nickname":"amy"}])"));
    // The titles follow their character codes: "#" is 0x23, "9" is 0x39, "A" is 0x41 and "_" is
    // 0x5F. That is why "_" comes last, after the letters.
    const auto sections = friendSections(friends);
    EXPECT_EQ(sections.titles, (std::vector<std::string>{"#", "9", "A", "_"}));
    // The sections hold the list's own records, in its order: grouping copies none.
    EXPECT_EQ(sections.friendsByTitle.at("A"), (std::vector<SharedFriendRecord>{friends[1], friends[4]}));
    EXPECT_EQ(sections.friendsByTitle.at("#"), (std::vector<SharedFriendRecord>{friends[2]}));
    EXPECT_TRUE(shareFriendRecords(platform::Json::parse(R"({"nickname":"Ann"})")).empty()) << "no list, no friends";
}

TEST_F(FriendList, withoutFriendsOnlyTheHeaderRowShowsAndTheLookUpSendsOne) {
    // The look-up needs an IM id in the session, or it would not be sent at all.
    UserPersonalInfo::instance()->personChatId = "me1";
    api.route("friendlist/friendXX", ok("[]"));
    auto list = openList("[]");
    // The header row belongs to no section, so it shows even when there are none.
    EXPECT_EQ(list->friendListTableView()->numberOfSections(), 0);
    EXPECT_TRUE(ui.shows("租友自荐"));
    // With no friend to name, the request carries "1" in the field instead of an empty text.
    EXPECT_EQ(api.last("friendlist/friendXX").field("personChatId"), "1");

    // A tap on the index must be harmless with no section to go to: the letter is toasted and
    // nothing scrolls.
    ui.tapSectionIndex(*list->friendListTableView(), "Q");
    ui.expectToast("Q");
    advance(0.3 + 0.25);
    EXPECT_TRUE(ui.toasts().empty()) << "the toast stays 0.3 s";
}

TEST_F(FriendList, theIndexGoesToItsSectionOrOnlyToastsAndUpGoesToTheTop) {
    auto list = openList(manyFriends());
    auto& table = *list->friendListTableView();
    // The top is the table's smallest offset, not the start of section 0, because the header row
    // lies above the sections.
    const double top = table.minimumContentOffset().y;

    ui.tapSectionIndex(table, "M");
    ui.settle();
    // M is section 1, after B. The list stops with that section's start exactly at the offset.
    EXPECT_DOUBLE_EQ(table.contentOffset().y, table.rectForSection(1).y());
    ui.expectToast("M");

    const double atM = table.contentOffset().y;
    ui.tapSectionIndex(table, "Q");
    ui.settle();
    EXPECT_DOUBLE_EQ(table.contentOffset().y, atM) << "no friend under Q: the list stays";
    ui.expectToast("Q");

    ui.tapSectionIndex(table, "↑");
    ui.settle();
    EXPECT_DOUBLE_EQ(table.contentOffset().y, top);
    EXPECT_TRUE(ui.shows("租友自荐"));
}

TEST_F(FriendList, theLookUpFeedsThePeerRecordsOnlyWhenItSucceeds) {
    UserPersonalInfo::instance()->personChatId = "me1";
    // Two friends with IM ids, so that the joined form "im6,im7" can be checked.
    const std::string friends = friendsOf({friendEntry("6", "小满", "im6"), friendEntry("7", "Kiki", "im7")});
    struct Row {
        const char* what;
        Reply reply;
        std::vector<std::string> peers;  // IM ids of the records after the reply
        std::string toast;
    };
    // A reply counts as found only if the status, the JSON and the error code are all good: the
    // third row has error code 0 but status 500 and still fails. A refusal shows the service's own
    // text, the other two failures the general one about the network.
    const Row rows[] = {
        {"found", ok(R"([{"_id":7,"nickname":"Kiki","personChatId":"im7","headPhotoUrl":"http://h/7.jpg","extra":1}])"), {"im7"}, ""},
        {"refused", refused("查询失败"), {}, "查询失败"},
        {"an error status", Reply::json(R"({"errorCode":0,"data":[]})", 500), {}, "网络连接错误，请稍后再试"},
        {"no JSON", Reply::text("<html>", "text/html"), {}, "网络连接错误，请稍后再试"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        // The route is set before the list opens, since the look-up follows the friends' reply
        // without any further tap.
        api.route("friendlist/friendXX", row.reply);
        auto list = openList(friends);
        const auto sent = api.last("friendlist/friendXX");
        // The field names are compared as a whole, so an extra field would fail too.
        EXPECT_EQ(sent.fieldNames(), (std::vector<std::string>{"token", "personChatId"}));
        EXPECT_EQ(sent.field("token"), "token-1");
        EXPECT_EQ(sent.field("personChatId"), "im6,im7");
        std::vector<std::string> peers;
        for (const auto& peer : *list->conversationModels()->snapshot()) peers.push_back(peer.pensonChatId.value_or("?"));
        EXPECT_EQ(peers, row.peers);
        if (!row.toast.empty()) {
            EXPECT_TRUE(ui.shows(row.toast));
        }
        // Checked in both directions: the network text shows in the rows that expect it and stays
        // away in the others.
        EXPECT_EQ(ui.shows("网络连接错误，请稍后再试"), row.toast == "网络连接错误，请稍后再试");
        // Lets the toast run out, so the next row cannot pass on the text of the former one.
        advance(2);
        stack->popToRootViewController(false);
    }

    // Without an IM id in the session nothing is looked up.
    UserPersonalInfo::instance()->personChatId.reset();
    // The four rows above have already sent look-ups, so it is the count that must not grow.
    const auto before = api.requestsTo("friendlist/friendXX").size();
    openList(friends);
    EXPECT_EQ(api.requestsTo("friendlist/friendXX").size(), before);
}

// The service answers look-ups in its own order: the peers are those of the newest, also when
// an older one answers after it.
TEST_F(FriendList, aLookUpAnsweredAfterANewerOneChangesNothing) {
    UserPersonalInfo::instance()->personChatId = "me1";
    const std::string amy = R"({"_id":6,"nickname":"Amy","personChatId":"im6"})",
                      kiki = R"({"_id":7,"nickname":"Kiki","personChatId":"im7"})";
    // The first look-up waits for the test; the next answers at once.
    auto held = std::make_shared<platform::test::HeldReply>();
    // `exchange` returns the former value. The first look-up finds false, sets it, and waits with
    // the older answer; the second finds true and gets the newer answer at once.
    api.routeHandler("friendlist/friendXX", [held, older = ok("[" + amy + "]"), newer = ok("[" + amy + "," + kiki + "]")](
                                                const platform::test::RecordedRequest&) {
        return held->asked.exchange(true) ? newer : held->wait(older);
    });
    // A failed ASSERT leaves the test body straight away. Without this destructor the handler
    // would go on waiting for a release that never comes.
    struct Release {
        std::shared_ptr<platform::test::HeldReply> held;
        ~Release() { held->release(); }  // also when a step below fails
    } release{held};
    api.route("friendlist/friendList", ok(friendsOf({friendEntry("6", "Amy", "im6")})));
    auto list = std::make_shared<friendListViewController>();
    stack->pushViewController(list, true);
    // The first look-up must have reached the service before the friends change, otherwise the two
    // would not be out of order.
    ASSERT_TRUE(runUntil([&] { return held->asked.load(); }));
    // Kiki became a friend meanwhile: the list loads again and looks both up.
    api.route("friendlist/friendList", ok(friendsOf({friendEntry("6", "Amy", "im6"), friendEntry("7", "Kiki", "im7")})));
    platform::NotificationCenter::defaultCenter().post(kFriendsChangedNotification);
    const auto peers = [&] {
        std::vector<std::string> ids;
        for (const auto& peer : *list->conversationModels()->snapshot()) ids.push_back(peer.pensonChatId.value_or("?"));
        return ids;
    };
    // Two peers mean that the newer answer has landed while the older one is still held.
    ASSERT_TRUE(runUntil([&] { return peers().size() == 2; }));
    // Now the older answer arrives, with Amy alone. If the list took it, Kiki would vanish from
    // the records and the last check would find just "im6".
    held->release();
    finishRequests();
    // Exactly one look-up for each load, so the handler has served both of its cases.
    EXPECT_EQ(api.requestsTo("friendlist/friendXX").size(), 2u);
    EXPECT_EQ(peers(), (std::vector<std::string>{"im6", "im7"}));
}

TEST_F(FriendList, aFailedLoadShowsNothing) {
    api.route("friendlist/friendList", refused("token错误"));
    auto list = std::make_shared<friendListViewController>();
    stack->pushViewController(list, true);
    finishRequests();
    EXPECT_EQ(list->friendListTableView()->numberOfSections(), 0);
    // A refused friend list stays silent, unlike a refused look-up or deletion, which toast their
    // text. The waiting icon must still go.
    EXPECT_TRUE(ui.toasts().empty());
    EXPECT_TRUE(list->waitingIcon()->isHidden());
}

TEST_F(FriendList, deletingSendsTheIdAsItArrivedFadesTheRowAndBlocksTheFriend) {
    struct Row {
        std::string id, sent;
    };
    // The id is put into the JSON as written: 8 is a number there and "u-9", with its quotes, a
    // text. Both must go back to the service as the same characters.
    for (const auto& row : {Row{"8", "8"}, Row{R"("u-9")", "u-9"}}) {
        SCOPED_TRACE(row.sent);
        // Each pass expects exactly one block, so the kit calls noted in the first must not be
        // there in the second.
        platform::kits::KitJournal::shared().clear();
        api.route("friendlist/delFriendSInOut", ok("null"));
        // Amy is section 0 and Bob section 1, so the swipe on row 0 of section 1 meets Bob.
        auto list = openList(friendsOf({friendEntry("1", "Amy"), friendEntry(row.id, "Bob", "imB")}));
        auto& table = *list->friendListTableView();
        auto* button = ui.swipeToDelete(table, IndexPath{1, 0});
        ASSERT_TRUE(button);
        EXPECT_EQ(button->currentTitle(), "删除");
        ui.tap(*button);
        finishRequests(0);
        const auto sent = api.last("friendlist/delFriendSInOut");
        EXPECT_EQ(sent.field("token"), "token-1");
        EXPECT_EQ(sent.field("friendId"), row.sent);
        // The friend is deleted by his service id but blocked by his IM id, once the service has
        // agreed.
        EXPECT_EQ(blocked(), (std::vector<std::string>{"imB, both ways"}));
        // The row leaves with an animation, which has to end before rows and texts are looked at.
        ui.settle();
        EXPECT_EQ(table.numberOfSections(), 2) << "B keeps its header";
        EXPECT_EQ(table.numberOfRows(1), 0);
        EXPECT_FALSE(ui.shows("Bob"));
        EXPECT_TRUE(ui.shows("B"));
        EXPECT_EQ(list->friendIds().size(), 2u) << "the list holds the friend until it loads again";
        stack->popToRootViewController(false);
    }
}

TEST_F(FriendList, aFailedDeleteToastsItsTextAndKeepsTheRow) {
    api.route("friendlist/delFriendSInOut", refused("删除失败"));
    auto list = openList(friendsOf({friendEntry("1", "Amy")}));
    auto& table = *list->friendListTableView();
    // Amy is the only friend, hence section 0.
    ui.tap(*ui.swipeToDelete(table, IndexPath{0, 0}));
    finishRequests(0);
    ui.expectToast("删除失败");
    advance(0.5 + 0.25);
    EXPECT_TRUE(ui.toasts().empty()) << "the toast stays 0.5 s";
    EXPECT_EQ(table.numberOfRows(0), 1);
    // The block follows a successful deletion alone. Blocking after a refusal would cut off
    // someone who is still a friend.
    EXPECT_TRUE(blocked().empty());
}

// The friend is deleted while the IM client is logging in again: the block waits for the session
// and goes on it, nothing shown; when the session does not come back in the block's time, the
// list says the block failed. The row goes either way: the friendship is gone on the service.
TEST_F(FriendList, aDeleteWhileTheIMSessionIsAwayBlocksOnceItIsBackOrSaysTheBlockFailed) {
    for (const bool comesBack : {true, false}) {
        SCOPED_TRACE(comesBack ? "the session comes back" : "it does not come back in time");
        // Made anew for each pass, so the second starts with its own service and login and not
        // with what the first left behind.
        ReconnectingIM im(comesBack);
        im.logIn("im1");
        api.route("friendlist/delFriendSInOut", ok("null"));
        auto list = openList(friendsOf({friendEntry("1", "Amy"), friendEntry("8", "Bob", "imB")}));
        auto& table = *list->friendListTableView();
        ui.tap(*ui.swipeToDelete(table, IndexPath{1, 0}));
        finishRequests(0);
        // The row is gone before the fate of the block is known, in both passes.
        EXPECT_EQ(table.numberOfRows(1), 0);
        if (comesBack) {
            EXPECT_TRUE(im.service.requestsTo("block").empty()) << "it waits for the session";
            // Time has to move for the client to log in again. The block then goes out once, which
            // the wait checks by its exact count.
            advance(1);
            ASSERT_TRUE(runUntil([&] { return im.service.requestsTo("block").size() == 1; }));
            EXPECT_NE(im.service.last("block").body.find("imB"), std::string::npos);
            EXPECT_NE(im.service.last("block").body.find("s2"), std::string::npos) << "on the session that came back";
            ui.settle();
            EXPECT_TRUE(ui.toasts().empty());
        } else {
            // Here the session stays away, so the end of the block's waiting time shows as a
            // toast. Nothing may have reached the IM service by then.
            ASSERT_TRUE(runUntil([&] { return !ui.toasts().empty(); }));
            ui.expectToast("操作失败，请稍后再试");
            EXPECT_TRUE(im.service.requestsTo("block").empty());
        }
        // The list is closed and its remaining time run out while `im` still exists, as it is
        // destroyed at the end of the pass.
        stack->popToRootViewController(false);
        advance(2);
    }
}

TEST_F(FriendList, theHeaderRowOpensTheRequestsAndARowTheFriendsDetail) {
    auto list = openList(friendsOf({friendEntry("6", "小满", "im6")}));
    ui.tap(*list->requestsButton());
    ui.settle();
    auto* requests = ui.top<friendApplicationViewController>();
    ASSERT_TRUE(requests);
    // The screen was pushed from the list, and the flag tells it so.
    EXPECT_FALSE(requests->isPop);
    EXPECT_TRUE(requests->hidesBottomBarWhenPushed());
    ui.tapBack();
    ui.settle();
    // Back in sight, the list reloads its friends: the row is tapped once the reload has landed.
    ASSERT_TRUE(waitForRequests());
    ui.settle();
    // Ensures that `front()` below has a record to return.
    ASSERT_EQ(list->friendIds().size(), 1u);

    // The detail asks for its record as soon as it opens, so the reply is ready before the tap.
    api.route("user/queryUserInfoByUser", ok(R"({"user":{"_id":6,"nickname":"小满"},"photos":[]})"));
    ui.tapRow(*list->friendListTableView(), IndexPath{0, 0});
    ui.settle();
    auto* detail = ui.top<FriendDetailViewController>();
    ASSERT_TRUE(detail);
    EXPECT_EQ(detail->userId(), "6");
    // The detail gets the list's own friend record, not one rebuilt from the id.
    EXPECT_EQ(detail->person, list->friendIds().front());
    // Both screens hold one and the same object, so a look-up that answers after the detail has
    // opened still reaches it.
    EXPECT_EQ(detail->convationModels, list->conversationModels()) << "the same list";
    EXPECT_EQ(list->navigationItem().backBarButtonItem()->title(), "返回");
    // The tap's selection is cleared again, or the row would stay marked on the way back.
    EXPECT_FALSE(list->friendListTableView()->indexPathForSelectedRow());
}

TEST_F(FriendList, theConversationListsButtonOpensANewListEachTime) {
    stack->pushViewController(std::make_shared<chatListViewController>(), false);
    finishRequests();
    // Holding the view keeps it alive after its screen is popped. Otherwise a new view could get
    // the same address, and comparing the pointers would prove nothing.
    std::shared_ptr<platform::View> first;  // the first list's view, kept
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        // The button is on the conversation list, which the step back at the end of each round
        // brings to the top again.
        ASSERT_TRUE(ui.tap("租友"));
        finishRequests();
        auto* list = ui.top<friendListViewController>();
        ASSERT_TRUE(list);
        EXPECT_TRUE(list->hidesBottomBarWhenPushed());
        if (round == 0) first = list->view();
        else EXPECT_NE(first, list->view()) << "a new list for every tap";
        ui.tapBack();
        ui.settle();
    }
}

TEST_F(FriendList, anAgreedRequestLoadsTheListAtOnceWhileItShowsAndOnItsReturnWhileCovered) {
    auto list = openList(friendsOf({friendEntry("1", "Amy")}));
    // The new reply is in place before the notification, because a list in sight loads as soon as
    // it hears of the change.
    api.route("friendlist/friendList", ok(friendsOf({friendEntry("1", "Amy"), friendEntry("6", "小满")})));
    platform::NotificationCenter::defaultCenter().post(kFriendsChangedNotification);
    finishRequests();
    EXPECT_EQ(list->friendIds().size(), 2u);
    EXPECT_TRUE(ui.shows("小满"));

    ASSERT_TRUE(ui.tap(*list->requestsButton()));
    ui.settle();
    finishRequests();
    ASSERT_TRUE(ui.top<friendApplicationViewController>());
    // Counted once the requests screen covers the list and all traffic is over, so each later load
    // is due to what follows.
    const auto asked = api.requestsTo("friendlist/friendList").size();
    api.route("friendlist/friendList",
              ok(friendsOf({friendEntry("1", "Amy"), friendEntry("6", "小满"), friendEntry("7", "阿宁")})));
    // While covered, the list must send nothing. The change is picked up when it returns.
    platform::NotificationCenter::defaultCenter().post(kFriendsChangedNotification);
    finishRequests();
    EXPECT_EQ(api.requestsTo("friendlist/friendList").size(), asked) << "a covered list waits for its return";
    ASSERT_TRUE(ui.tapBack());
    ui.settle();
    finishRequests();
    // Coming back reloads the list anyway, and the change reported meanwhile must not add a second
    // load to that.
    EXPECT_EQ(api.requestsTo("friendlist/friendList").size(), asked + 1) << "one load on the way back";
    EXPECT_EQ(list->friendIds().size(), 3u) << "the reply's friends, not added to the former ones";
    EXPECT_TRUE(ui.shows("阿宁"));
}

TEST_F(FriendList, aLoadUnderWayDoesNotBringBackAFriendDeletedMeanwhile) {
    api.route("friendlist/delFriendSInOut", ok("null"));
    // Both loads answer with this text, so the late one still lists Bob after his deletion.
    const auto both = friendsOf({friendEntry("1", "Amy"), friendEntry("8", "Bob")});
    auto list = openList(both);
    auto& table = *list->friendListTableView();
    auto slow = ok(both);
    // Slow enough for the deletion, sent later, to be answered first.
    slow.delay = platform::Duration(1.5);
    api.route("friendlist/friendList", slow);
    platform::NotificationCenter::defaultCenter().post(kFriendsChangedNotification);  // a load goes out and waits
    ASSERT_TRUE(ui.tap(*ui.swipeToDelete(table, IndexPath{1, 0})));
    // The row must be gone while the load is still waiting; otherwise the order under test did not
    // come about.
    ASSERT_TRUE(runUntil([&] { return table.numberOfRows(1) == 0; })) << "the deletion answers first";
    finishRequests();
    // The first load and the one from the notification. The deletion itself asks for no further
    // one, so nothing but the late reply could have changed the rows.
    ASSERT_EQ(api.requestsTo("friendlist/friendList").size(), 2u);
    ui.settle();
    // The late reply has been taken in by now, and Bob must be left out of it. Section 1 still
    // exists, without rows.
    EXPECT_EQ(table.numberOfRows(1), 0);
    EXPECT_FALSE(ui.shows("Bob"));
}

}  // namespace
}  // namespace muyou::test
