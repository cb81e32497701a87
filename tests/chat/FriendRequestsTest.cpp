// The friend requests received as a person works them: rows by state, agreeing and refusing
// from a row, the refusals of the service, paging by pulls and appearances, the two ways the
// screen is opened, and a row opening the applicant's page.

#include <gtest/gtest.h>

#include "FriendRequestsFixture.h"
#include "home/UserViewController.h"
#include "platform/views/lists/RefreshView.h"
#include "platform/views/overlays/StatusHUD.h"

namespace muyou::test {
namespace {

using platform::IndexPath;

// One request as the list reply carries it; `extra` adds or replaces keys.
std::string applicationEntry(int id, const std::string& status = "0", const std::string& extra = {}) {
    // `status` goes in unquoted, so a caller can pass raw JSON: "null" gives a null and R"("2")"
    // gives a text. The ids derive from `id`: request 2 comes from user 102, with the IM id
    // "muyou102" and the nickname "人2". Tests rely on these offsets to tell the request's id from
    // the applicant's.
    return fmt::format(R"({{"_id":{},"friendId":7,"gender":1,"status":{},"userId":{},"createTime":1,)"
                       R"("friendname":"留言{}","headPhotoUrl":"","nickname":"人{}","personChatId":"muyou{}"{}}})",
                       id, status, 100 + id, id, id, 100 + id, extra.empty() ? "" : "," + extra);
}

// Requests `first` to `first + count - 1`, pending.
std::string applicationPage(int first, int count) {
    // The status is left to its default "0", which makes the entries pending. With `first` 21 and
    // `count` 3 the ids are 21, 22 and 23; a `count` of 0 gives "[]".
    std::string list = "[";
    for (int id = first; id < first + count; ++id) {
        if (id > first) list += ",";
        list += applicationEntry(id);
    }
    return list + "]";
}

class FriendRequests : public FriendRequestsFixture {
protected:
    // Tests read the rows and the first request as soon as this returns, so the reply for the list
    // has to be routed before the call.
    std::shared_ptr<friendApplicationViewController> open() {
        return push(std::make_shared<friendApplicationViewController>());
    }
    platform::TableView& table(friendApplicationViewController& screen) { return *screen.tableView(); }
    // Scrolls first, because a row out of view may have no cell. A missing row throws, which ends
    // the test with a message instead of following a null pointer. The cast is unchecked and holds
    // as long as the table's rows are FriendApplicationCell.
    FriendApplicationCell& cell(friendApplicationViewController& screen, int row) {
        auto* found = ui.scrollToRow(table(screen), IndexPath{0, row});
        if (!found) throw std::runtime_error("no such row");
        return static_cast<FriendApplicationCell&>(*found);
    }
    // Judges by the superview alone: a view taken out of its cell counts as gone, while one merely
    // hidden would still count as there.
    static bool inCell(const platform::View& view) { return view.superview() != nullptr; }
    // Reads the screen's records, not its cells, so rows out of view count too. A record without
    // an id becomes "?" and keeps its place, which leaves positions comparable.
    std::vector<std::string> shownIds(const friendApplicationViewController& screen) {
        std::vector<std::string> ids;
        for (const auto& r : screen.applications()) ids.push_back(r._id.value_or("?"));
        return ids;
    }
    // In the order the requests were made, the one from opening the screen first. A request
    // without the field shows as "?" instead of shortening the list.
    std::vector<std::string> askedOffsets() {
        std::vector<std::string> offsets;
        for (const auto& r : api.requestsTo(kFindFriendListPath)) offsets.push_back(r.field("from").value_or("?"));
        return offsets;
    }
};

TEST_F(FriendRequests, rowsShowButtonsWhilePendingAndTheOutcomeOnceAnsweredWithBlankTextsEmpty) {
    // Entry n sits in row n - 1. Besides the plain states there is an unknown number (3), a null,
    // a status sent as text, and a pending request whose texts are blank or null.
    const std::string entries[] = {applicationEntry(1, "0"),       applicationEntry(2, "1"),
                                   applicationEntry(3, "2"),       applicationEntry(4, "3"),
                                   applicationEntry(5, "null"),    applicationEntry(6, R"("2")"),
                                   applicationEntry(7, "0", R"("nickname":" \n","friendname":null)")};
    std::string list = "[";
    // The list holds just "[" before the first entry, so its size is 1 and no comma goes in; from
    // the second entry on the size is larger.
    for (const auto& entry : entries) list += (list.size() > 1 ? "," : "") + entry;
    api.route(kFindFriendListPath, accepted(list + "]"));
    auto screen = open();
    const auto sent = api.last(kFindFriendListPath);
    // The form is compared as a sequence of pairs, so the order of the fields is checked along
    // with their values, and an extra field fails too.
    EXPECT_EQ(sent.form, (std::vector<std::pair<std::string, std::string>>{
                             {"token", kToken}, {"from", "0"}, {"pageSize", "20"}}));
    struct Case {
        int row;
        const char* outcome;  // "": the buttons
    };
    // Only 1 and 2 count as answers. Status 3 in row 3 and null in row 4 keep the buttons, as
    // pending does, while the text "2" in row 5 reads as refused just like the number.
    const Case cases[] = {{0, ""}, {1, "已同意"}, {2, "已拒绝"}, {3, ""}, {4, ""}, {5, "已拒绝"}, {6, ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        auto& row = cell(*screen, c.row);
        const bool buttons = std::string(c.outcome).empty();
        // The three checks together prove that the buttons and the outcome replace each other: a
        // cell taken over from another row must not keep the views of that row's state.
        EXPECT_EQ(inCell(row.agreeBtn()), buttons);
        EXPECT_EQ(inCell(row.refuseBtn()), buttons);
        EXPECT_EQ(inCell(row.agreeOrRefuseLabel()), !buttons);
        if (!buttons) {
            EXPECT_EQ(row.agreeOrRefuseLabel().text(), c.outcome);
        }
    }
    EXPECT_EQ(cell(*screen, 0).nameLabel().text(), "人1");
    EXPECT_EQ(cell(*screen, 0).descriptionLabel().text(), "留言1");
    EXPECT_EQ(cell(*screen, 6).nameLabel().text(), "");
    EXPECT_EQ(cell(*screen, 6).descriptionLabel().text(), "");
}

TEST_F(FriendRequests, agreeingWaitsBehindACoverThenMarksLiftsTheBlockAndReadsAgreedWithoutAReload) {
    // Both applicants start out blocked, so the end of the test can show that agreeing to request
    // 2 unblocks "muyou102" and leaves "muyou101" alone.
    signInToImBlocking({"muyou101", "muyou102"});
    api.route(kFindFriendListPath, accepted("[" + applicationEntry(1) + "," + applicationEntry(2) + "]"));
    auto screen = open();
    // Set up before the tap: the answer has to stay out long enough for the cover to be looked at,
    // and an ordinary route could reply before that.
    auto held = holdNext(kAddFriendListUpdatePath, accepted(), accepted());
    ui.tap(cell(*screen, 1).agreeBtn());
    ASSERT_TRUE(waitFor([&] { return api.inFlight() == 1; }));
    EXPECT_EQ(ui.huds(), std::vector<std::string>{"正在请求..."});
    // The wait's cover takes the touch meant for another row's button.
    const auto* hud = platform::StatusHUD::visible();
    ASSERT_NE(hud, nullptr);
    // Touches the window at a point inside the other row's button, {25, 15} in the button's own
    // coordinates, so that whatever lies on top receives it. The loop below then climbs from the
    // view hit to the cover; if the cover is not among its ancestors, `hit` ends null and the
    // comparison fails.
    const auto* hit = ui.tapAt(cell(*screen, 0).refuseBtn().convertPointTo({25, 15}, nullptr));
    while (hit && hit != hud) hit = hit->superview();
    EXPECT_EQ(hit, hud);

    // Counted before the answer is let go, so that a list request caused by the answer would show
    // as a difference below.
    const auto loads = api.requestsTo(kFindFriendListPath).size();
    held->release();
    finishRequests();
    const auto sent = api.last(kAddFriendListUpdatePath);
    // Two ids travel here: "id" is the request's own, 2, and "friendid" the applicant's user id,
    // 100 + 2. "personChatId" is the signed-in person's IM id, not the applicant's, and status "1"
    // means agreed.
    EXPECT_EQ(sent.form, (std::vector<std::pair<std::string, std::string>>{
                             {"token", kToken}, {"personChatId", kOwnImId}, {"id", "2"}, {"friendid", "102"}, {"status", "1"}}));
    EXPECT_EQ(api.requestsTo(kAddFriendListUpdatePath).size(), 1u) << "the covered tap sent nothing";
    EXPECT_EQ(ui.huds(), std::vector<std::string>{"成功添加对方为好友"});
    EXPECT_EQ(blockWay("muyou102"), platform::kits::IMBlockWay::None);
    EXPECT_EQ(blockWay("muyou101"), platform::kits::IMBlockWay::BothWays);
    EXPECT_EQ(cell(*screen, 1).agreeOrRefuseLabel().text(), "已同意");
    EXPECT_FALSE(inCell(cell(*screen, 1).agreeBtn()));
    EXPECT_TRUE(inCell(cell(*screen, 0).agreeBtn()));
    EXPECT_EQ(api.requestsTo(kFindFriendListPath).size(), loads) << "no reload";
    ui.advance(1.0);
    ui.settle();
    EXPECT_TRUE(ui.huds().empty());
}

// The list is pulled again while the answer is on its way and the request's row moves away, or
// goes: the block is lifted for the request agreed to all the same.
TEST_F(FriendRequests, agreeingLiftsTheBlockOfTheRequestWhereverItsRowWentMeanwhile) {
    struct Case {
        const char* what;
        std::string pageAfter;   // what the pull brings
    };
    // In both cases row 1, where the button was tapped, holds request 1 after the pull. Code that
    // remembered the row instead of the request would therefore unblock "muyou101", which the
    // checks at the end of the loop would catch.
    const Case cases[] = {
        {"moved down", "[" + applicationEntry(3) + "," + applicationEntry(1) + "," + applicationEntry(2) + "]"},
        {"gone", "[" + applicationEntry(3) + "," + applicationEntry(1) + "]"},
    };
    bool first = true;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The first round signs in and blocks the three ids. Its agreement lifts the block on
        // "muyou102", so later rounds only have to put that one back; "muyou101" is still blocked
        // from the start.
        if (first) signInToImBlocking({"muyou101", "muyou102", "muyou103"});
        else ASSERT_FALSE(platform::kits::IMClient::shared().blockUser("muyou102", true).has_value());
        first = false;
        ASSERT_EQ(blockWay("muyou102"), platform::kits::IMBlockWay::BothWays);
        api.route(kFindFriendListPath, accepted("[" + applicationEntry(1) + "," + applicationEntry(2) + "]"));
        auto screen = open();
        ASSERT_EQ(shownIds(*screen), (std::vector<std::string>{"1", "2"}));
        // The order matters: the pull is held first, then the agreement is sent from the old rows
        // and held as well. Releasing the page before the answer makes the rows change while the
        // agreement is still under way.
        auto page = holdNext(kFindFriendListPath, accepted(c.pageAfter), accepted(c.pageAfter));
        ASSERT_TRUE(ui.pullToRefresh(table(*screen)));
        ASSERT_TRUE(waitFor([&] { return page->holding(); }));
        auto answer = holdNext(kAddFriendListUpdatePath, accepted(), accepted());
        ui.tap(cell(*screen, 1).agreeBtn());
        ASSERT_TRUE(waitFor([&] { return answer->holding(); }));
        page->release();
        // The size alone cannot tell that the page has landed, since the "gone" page has two rows
        // like the old one; there the first id, 3 instead of 1, shows it. The ids are read only
        // when there are two rows, so front() has something to return.
        ASSERT_TRUE(waitFor([&] { return screen->applications().size() != 2 || shownIds(*screen).front() == "3"; }));
        ASSERT_EQ(shownIds(*screen).front(), "3");
        answer->release();
        finishRequests();
        EXPECT_EQ(api.last(kAddFriendListUpdatePath).field("id"), "2");
        EXPECT_EQ(blockWay("muyou102"), platform::kits::IMBlockWay::None);
        EXPECT_EQ(blockWay("muyou101"), platform::kits::IMBlockWay::BothWays);
        // Leaves the screen and lets the success message run out, so that the next round starts
        // without a message or a request left over from this one.
        ui.tapBack();
        ui.settle();
        ui.advance(1.0);
        ui.settle();
        finishRequests();
    }
}

TEST_F(FriendRequests, refusingReadsRefusedWithoutAMarkAndKeepsTheBlock) {
    signInToImBlocking({"muyou101"});
    api.route(kFindFriendListPath, accepted("[" + applicationEntry(1) + "]"));
    api.route(kAddFriendListUpdatePath, accepted());
    auto screen = open();
    // Refusing takes the same path as agreeing but sends status "2". It shows no success message,
    // and since the applicant stays unwanted, the IM block must survive it.
    ui.tap(cell(*screen, 0).refuseBtn());
    finishRequests();
    EXPECT_EQ(api.last(kAddFriendListUpdatePath).field("status"), "2");
    EXPECT_EQ(cell(*screen, 0).agreeOrRefuseLabel().text(), "已拒绝");
    EXPECT_TRUE(ui.huds().empty());
    EXPECT_EQ(blockWay("muyou101"), platform::kits::IMBlockWay::BothWays);
}

TEST_F(FriendRequests, aRefusedAnswerShowsItsWordsForHalfASecondAndTheRowStaysPending) {
    struct Case {
        const char* name;
        platform::test::Reply reply;
        const char* toast;  // "": none
    };
    // An expired session gets the app's own wording, another refusal is shown in the service's
    // words, and a body that cannot be parsed says nothing.
    const Case cases[] = {
        {"an expired session", refused("token错误"), "请重新登录"},
        {"another refusal", refused("该申请已处理"), "该申请已处理"},
        {"not JSON", platform::test::Reply::text("<html>", "text/html"), ""},
    };
    signInToImBlocking({"muyou101"});
    api.route(kFindFriendListPath, accepted("[" + applicationEntry(1) + "]"));
    // One screen serves the three cases: a failed answer leaves the row pending, so the next case
    // can tap the same button again.
    auto screen = open();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        api.route(kAddFriendListUpdatePath, c.reply);
        ui.tap(cell(*screen, 0).agreeBtn());
        finishRequests(0);
        EXPECT_TRUE(ui.huds().empty());
        if (*c.toast) {
            EXPECT_EQ(ui.toasts(), std::vector<std::string>{c.toast});
            // The toast still stands at 0.45 seconds and must be gone after 0.3 more, at 0.75,
            // which brackets the half second from both sides.
            ui.advance(0.45);
            EXPECT_EQ(ui.toasts().size(), 1u);
            ui.advance(0.3);
        }
        EXPECT_TRUE(ui.toasts().empty());
        EXPECT_TRUE(inCell(cell(*screen, 0).agreeBtn()));
        EXPECT_EQ(screen->applications().at(0).status, 0);
        EXPECT_EQ(blockWay("muyou101"), platform::kits::IMBlockWay::BothWays);
    }
}

TEST_F(FriendRequests, pullsPageOnAndAPullDownOrAnAppearanceStartsAgainFromTheFirstPage) {
    // Each request answers the page its offset asks for: 20 from 0, then a short page of 3.
    api.routeHandler(kFindFriendListPath, [](const platform::test::RecordedRequest& r) {
        // The offset picks the page, so a wrong offset shows up in the rows as well: anything but
        // 0 and 20 gets an empty list.
        const auto from = std::stoi(r.field("from").value_or("0"));
        return accepted(from == 0 ? applicationPage(1, 20) : from == 20 ? applicationPage(21, 3) : "[]");
    });
    auto screen = open();
    ASSERT_EQ(screen->applications().size(), 20u);
    ASSERT_TRUE(ui.pullToLoadMore(table(*screen)));
    finishRequests();
    EXPECT_EQ(screen->applications().size(), 23u);
    // A short page does not stop the pulls.
    ASSERT_TRUE(ui.pullToLoadMore(table(*screen)));
    finishRequests();
    // Offsets grow by the page size, not by the rows received: with 23 rows loaded the next
    // request asks from 40, not from 23. The empty page it gets leaves the 23 rows as they were.
    EXPECT_EQ(askedOffsets(), (std::vector<std::string>{"0", "20", "40"}));
    EXPECT_EQ(screen->applications().size(), 23u);

    ASSERT_TRUE(ui.pullToRefresh(table(*screen)));
    finishRequests();
    EXPECT_EQ(askedOffsets().back(), "0");
    EXPECT_EQ(screen->applications().size(), 20u);

    // After pulls up, coming back to the screen asks for the first page and replaces the rows.
    ASSERT_TRUE(ui.pullToLoadMore(table(*screen)));
    finishRequests();
    ASSERT_EQ(screen->applications().size(), 23u);
    // Opening a row covers the list with the applicant's page, so that going back makes the list
    // appear again.
    ui.tapRow(table(*screen), IndexPath{0, 0});
    ui.settle();
    ui.tapBack();
    ui.settle();
    finishRequests();
    EXPECT_EQ(askedOffsets().back(), "0");
    EXPECT_EQ(shownIds(*screen).size(), 20u);
    // The last id tells replacing from appending: rows kept from the earlier pulls would leave
    // "23" or a repeated page at the end.
    EXPECT_EQ(shownIds(*screen).back(), "20");
}

TEST_F(FriendRequests, aFailedPullUpKeepsTheRowsAndAsksForTheSamePageNext) {
    // The replies are used up in order: the first page for opening, two failures for the two pulls
    // in the loop, then the second page for the pull after it.
    api.routeSequence(kFindFriendListPath, {accepted(applicationPage(1, 20)), platform::test::Reply::text("<html>", "text/html"),
                                            refused("服务器忙"), accepted(applicationPage(21, 2))});
    auto screen = open();
    for (const char* failure : {"a body that is not JSON", "a refusal"}) {
        SCOPED_TRACE(failure);
        ASSERT_TRUE(ui.pullToLoadMore(table(*screen)));
        finishRequests();
        EXPECT_EQ(screen->applications().size(), 20u);
        // The offset moves on only with a page that arrived. It stays 0 through both failures, so
        // each later pull asks from 20 again and no page is skipped.
        EXPECT_EQ(screen->from(), 0);
        EXPECT_FALSE(screen->refreshFooter()->isRefreshing());
        EXPECT_TRUE(ui.toasts().empty());
    }
    ASSERT_TRUE(ui.pullToLoadMore(table(*screen)));
    finishRequests();
    EXPECT_EQ(askedOffsets(), (std::vector<std::string>{"0", "20", "20", "20"}));
    EXPECT_EQ(screen->applications().size(), 22u);
}

TEST_F(FriendRequests, presentedForANotificationTheFanhuiButtonDismissesItPushedItHasTheBackButton) {
    api.route(kFindFriendListPath, accepted("[]"));
    auto pushed = open();
    EXPECT_TRUE(ui.shows("返回"));
    EXPECT_EQ(ui.findByAccessibilityLabel("fanhui"), nullptr);
    EXPECT_EQ(pushed->titleLabelString(), "租友自荐");
    ui.tapBack();
    ui.settle();

    auto presented = std::make_shared<friendApplicationViewController>();
    // Set before the screen is presented. The screen is the root of its own navigation stack here,
    // so there is no back item to leave by and the "fanhui" button takes its place.
    presented->isPop = true;
    auto& root = *ui.window().rootViewController();
    root.presentViewController(std::make_shared<BaseNavigationViewController>(presented), true);
    ui.settle();
    finishRequests();
    EXPECT_EQ(ui.top<friendApplicationViewController>(), presented.get());
    EXPECT_FALSE(ui.shows("返回"));
    auto* fanhui = ui.findByAccessibilityLabel("fanhui");
    ASSERT_NE(fanhui, nullptr);
    ui.tap(*fanhui);
    ui.settle();
    EXPECT_EQ(root.presentedViewController(), nullptr);
}

TEST_F(FriendRequests, aRowOpensTheApplicantsPageInFriendRequestMode) {
    api.route(kFindFriendListPath, accepted("[" + applicationEntry(1) + "," + applicationEntry(2) + "]"));
    auto screen = open();
    ui.tapRow(table(*screen), IndexPath{0, 1});
    ui.settle();
    auto* page = ui.top<UserViewController>();
    ASSERT_NE(page, nullptr);
    // Row 1 is request 2, whose applicant is user 102. The page must get that id, not the
    // request's own 2 or the 7 in "friendId".
    EXPECT_EQ(page->userId(), "102");
    EXPECT_TRUE(page->isFriendApplicationView());
    EXPECT_TRUE(ui.shows("返回"));
}

}  // namespace
}  // namespace muyou::test
