// The records screen worked with a finger: the list as the service gives it, the row texts, the
// swipe to delete and the deletions' replies in any order.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "RentRecordsFixture.h"
#include "platform/views/controls/Button.h"
#include "platform/views/text/TextLayout.h"

using namespace muyou;
using namespace muyou::test;
using platform::test::Reply;

namespace {

// Opens the records screen through the shared fixture, feeds it scripted replies and checks what
// its table then shows. A test routes its replies before openRecords(), because the list is
// requested on opening. A deletion runs from swipe to button to request, and its row goes when a
// successful reply arrives, not at the tap. Tests that depend on reply order hold the deletion
// replies and release them by record id.
class RentRecordsScreen : public RentRecordsFixture {};

}  // namespace

TEST_F(RentRecordsScreen, listsTheOffersInReplyOrderWithTheirTagsAgesPricesAndWindows) {
    api.route("letoneself/findletlist", ok(threeOffers()));
    auto records = openRecords();

    ASSERT_EQ(api.requestsTo("letoneself/findletlist").size(), 1u);
    EXPECT_EQ(api.last("letoneself/findletlist").field("token"), kToken);
    EXPECT_TRUE(ui.shows("出租记录"));
    ASSERT_EQ(shownIds(*records), (std::vector<std::int64_t>{11, 12, 13}));

    struct Shown {
        std::string tags, age, price, window;
    };
    // The second offer carries no tag names and falls back to 可以租. Its window also shows the zero
    // padding of hours and minutes, as in 01:05.
    const std::vector<Shown> expected = {
        {"吃饭,逛街,唱歌", "刚刚", "均价:123元/小时", "档期时间:10:00-22:00"},
        {"可以租", "5分钟前", "均价:88元/小时", "档期时间:01:05-21:30"},
        {"看电影", "昨天 23:10", "均价:200元/小时", "档期时间:09:00-21:00"},
    };
    // The height of one line of 16 point text is measured rather than written down, so the row
    // height check below follows the font in use.
    const double h = platform::textSize("吃", platform::Font::system(16)).height;
    for (int i = 0; i < int(expected.size()); ++i) {
        SCOPED_TRACE(i);
        auto& cell = row(*records, i);
        EXPECT_EQ(cell.typeLabel().text(), expected[i].tags);
        EXPECT_EQ(cell.timeLabel().text(), expected[i].age);
        EXPECT_EQ(cell.priceLabel().text(), expected[i].price);
        EXPECT_EQ(cell.diaryLabel().text(), expected[i].window);
        // A row is three text lines plus 40 high, whatever its texts are.
        EXPECT_DOUBLE_EQ(table(*records).rectForRow({0, i}).height(), 3 * h + 40);
    }
    // Nothing asked for the tag list: the names were on the device.
    EXPECT_TRUE(api.requestsTo("cacheData/getSkillTagList").empty());
}

// A refusal's own message becomes the toast. Advancing 0.6 seconds steps just past its half second
// on screen.
TEST_F(RentRecordsScreen, aFailedLoadShowsItsErrorForHalfASecondAndLeavesTheListEmpty) {
    api.route("letoneself/findletlist", refused("token错误"));
    auto records = openRecords();
    ui.expectToast("token错误");
    EXPECT_TRUE(records->dataSource().empty());
    EXPECT_EQ(table(*records).numberOfRows(0), 0);
    ui.advance(0.6);
    EXPECT_TRUE(ui.toasts().empty());
}

// Unlike a refusal, a reply that cannot be read as a list of records is passed over silently, even
// when it is not JSON at all.
TEST_F(RentRecordsScreen, repliesOfOtherShapesLeaveAnEmptyOrPartialListWithoutAMessage) {
    struct Case {
        const char* what;
        Reply reply;
        std::vector<std::int64_t> shown;
    };
    // In the last case the number, the string and the null are dropped, while the object with id 4
    // stays: a price or creation time that cannot be read does not cost a record its row.
    const std::vector<Case> cases = {
        {"not JSON", Reply::text("<html>busy</html>", "text/html"), {}},
        {"data is no list", ok(platform::Json{{"_id", 1}}), {}},
        {"no data", ok(nullptr), {}},
        {"an empty list", ok(platform::Json::array()), {}},
        {"entries that are no records are skipped",
         ok(platform::Json::array({5, "x", nullptr, {{"_id", 4}, {"price", "abc"}, {"createTime", "soon"}}})), {4}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        api.route("letoneself/findletlist", c.reply);
        auto records = openRecords();
        EXPECT_EQ(shownIds(*records), c.shown);
        EXPECT_TRUE(ui.toasts().empty());
        // The screen is popped and the transition settled so that the next case opens a new one,
        // which loads the list again with its own reply.
        stack->popViewController(false);
        ui.settle();
    }
}

TEST_F(RentRecordsScreen, aSwipeOffersDeleteWhichPostsTheOffersIdAndRemovesItsRowOnSuccess) {
    api.route("letoneself/findletlist", ok(threeOffers()));
    // The deletion's reply is held back so that the state between tap and reply can be examined:
    // waiting icon visible, three rows still there.
    holdDeletions(ok(nullptr));
    auto records = openRecords();

    auto* button = ui.swipeToDelete(table(*records), {0, 1});
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(platform::test::Driver::textOf(*button), "删除");
    ui.tap(*button);
    // The tap only starts the request, so the test waits until it is in flight before looking at
    // the waiting icon.
    ASSERT_TRUE(runUntil([&] { return api.inFlight() == 1; }));
    ASSERT_NE(records->waitingIcon(), nullptr);
    EXPECT_FALSE(records->waitingIcon()->isHidden());
    EXPECT_EQ(shownIds(*records).size(), 3u) << "the row stays until the reply";
    release("12");
    finishRequests();

    ASSERT_EQ(api.requestsTo("letoneself/letdel").size(), 1u);
    EXPECT_EQ(api.last("letoneself/letdel").field("id"), "12");
    EXPECT_EQ(api.last("letoneself/letdel").field("token"), kToken);
    EXPECT_EQ(shownIds(*records), (std::vector<std::int64_t>{11, 13}));
    EXPECT_EQ(table(*records).numberOfRows(0), 2);
    // The texts must move along with the ids: row 1 showed record 12 before and must now show the
    // third offer's tag.
    EXPECT_EQ(row(*records, 1).typeLabel().text(), "看电影");
    EXPECT_TRUE(records->waitingIcon()->isHidden());
    EXPECT_TRUE(ui.toasts().empty());
}

TEST_F(RentRecordsScreen, deletingTheLastRowLeavesAnEmptyListWithoutAHint) {
    // The list is cut to the first of the three offers, so one deletion empties it.
    api.route("letoneself/findletlist", ok(platform::Json::array({threeOffers()[0]})));
    api.route("letoneself/letdel", ok(nullptr));
    auto records = openRecords();
    ui.tap(*ui.swipeToDelete(table(*records), {0, 0}));
    finishRequests();
    EXPECT_TRUE(records->dataSource().empty());
    EXPECT_EQ(table(*records).numberOfRows(0), 0);
    // Checks the views as well as the data: a cell left on screen after the list emptied would be
    // found here.
    EXPECT_TRUE(ui.findAll<RequirementRentRecodeCell>().empty());
}

// A failed deletion is silent, in contrast to a failed load, which shows its message. The waiting
// icon must still go away, or the screen would seem busy for good.
TEST_F(RentRecordsScreen, aFailedDeletionShowsNothingAndKeepsTheRow) {
    struct Case {
        const char* what;
        Reply reply;
    };
    // The two ways to fail: a well-formed reply that refuses, and a status 500 whose body is not
    // JSON.
    const std::vector<Case> cases = {
        {"refused", refused("删除失败")},
        {"not JSON", Reply::text("oops", "text/plain", 500)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        api.route("letoneself/findletlist", ok(threeOffers()));
        api.route("letoneself/letdel", c.reply);
        auto records = openRecords();
        ui.tap(*ui.swipeToDelete(table(*records), {0, 0}));
        finishRequests();
        EXPECT_EQ(shownIds(*records), (std::vector<std::int64_t>{11, 12, 13}));
        EXPECT_TRUE(ui.toasts().empty());
        EXPECT_TRUE(records->waitingIcon()->isHidden());
        stack->popViewController(false);
        ui.settle();
    }
}

TEST_F(RentRecordsScreen, twoDeletionsInFlightEachRemoveTheRowOfTheRecordTheyDeleted) {
    api.route("letoneself/findletlist", ok(threeOffers()));
    holdDeletions(ok(nullptr));
    auto records = openRecords();

    // Neither reply has come when the second swipe is made, so row 1 is still record 12 and the
    // two requests carry the ids 11 and 12.
    ui.tap(*ui.swipeToDelete(table(*records), {0, 0}));
    ui.tap(*ui.swipeToDelete(table(*records), {0, 1}));
    ASSERT_TRUE(runUntil([&] { return api.inFlight() == 2; }));

    // The first reply takes row 0 away, so the second record now stands in row 0 and the
    // third in row 1: the second reply must still remove record 12, not what row 1 shows.
    release("11");
    // Waits for the row count rather than for all requests to finish, because the request for
    // record 12 is still held.
    ASSERT_TRUE(runUntil([&] { return shownIds(*records).size() == 2; }));
    EXPECT_EQ(shownIds(*records), (std::vector<std::int64_t>{12, 13}));
    release("12");
    finishRequests();
    EXPECT_EQ(shownIds(*records), (std::vector<std::int64_t>{13}));
    EXPECT_EQ(table(*records).numberOfRows(0), 1);
    EXPECT_EQ(row(*records, 0).typeLabel().text(), "看电影");
}

TEST_F(RentRecordsScreen, aReplyForARecordNoLongerShownRemovesNothing) {
    api.route("letoneself/findletlist", ok(threeOffers()));
    holdDeletions(ok(nullptr));
    auto records = openRecords();

    // The same row deleted twice before the first reply.
    ui.tap(*ui.swipeToDelete(table(*records), {0, 0}));
    // Row 0 is still record 11, as no reply has arrived, so this sends a second request with the
    // same id.
    ui.tap(*ui.swipeToDelete(table(*records), {0, 0}));
    ASSERT_TRUE(runUntil([&] { return api.inFlight() == 2; }));
    // The number tells the two held requests for id 11 apart; the first one's reply removes the
    // record.
    release("11", 1);
    ASSERT_TRUE(runUntil([&] { return shownIds(*records).size() == 2; }));
    // Record 11 is gone by now and row 0 shows record 12. Removing by remembered row, or without
    // checking that the id was found, would take a wrong record here.
    release("11", 2);
    finishRequests();
    EXPECT_EQ(shownIds(*records), (std::vector<std::int64_t>{12, 13}));
    EXPECT_EQ(table(*records).numberOfRows(0), 2);
}

TEST_F(RentRecordsScreen, withoutTheTagFileRowsShowNoTagsAndTheFetchWritesItForTheNextOpening) {
    // The file has to go before the screen opens, since the rows look up their tag names while
    // they are being filled.
    std::filesystem::remove(ReferenceLists::path(ReferenceLists::kRentalrangeFile));
    api.route("letoneself/findletlist", ok(threeOffers()));
    // The reply maps a category name to an object with a tagList. It has no 唱歌, yet the first row
    // shows that tag on the next opening, so that name does not come from this reply.
    api.route("cacheData/getSkillTagList",
              ok({{"陪伴", {{"tagList", {{{"_id", 1}, {"tag", "吃饭"}}, {{"_id", 2}, {"tag", "逛街"}}}}}},
                  {"娱乐", {{"tagList", {{{"_id", 12}, {"tag", "看电影"}}}}}}}));
    auto records = openRecords();

    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        // The whole text is empty, not just the missing names: the second row does not even show
        // its 可以租.
        EXPECT_EQ(row(*records, i).typeLabel().text(), "");
    }
    finishRequests();
    // Every row filled while the file was missing asked for the list.
    EXPECT_EQ(api.requestsTo("cacheData/getSkillTagList").size(), 3u);
    EXPECT_TRUE(std::filesystem::exists(ReferenceLists::path(ReferenceLists::kRentalrangeFile)));
    // Rows already shown keep their empty text; the next opening names the tags.
    EXPECT_EQ(row(*records, 0).typeLabel().text(), "");
    stack->popViewController(false);
    ui.settle();
    // Clears the recorded requests, so that the check at the end sees those of the second opening
    // alone.
    api.clearRecord();
    auto again = openRecords();
    EXPECT_EQ(row(*again, 0).typeLabel().text(), "吃饭,逛街,唱歌");
    EXPECT_TRUE(api.requestsTo("cacheData/getSkillTagList").empty());
}

// A refused tag fetch stays silent: the rows simply lack their tags, and no file is left behind
// that a later opening could take for a valid list.
TEST_F(RentRecordsScreen, aFailedTagFetchWritesNoFileAndTheTextsStayEmpty) {
    std::filesystem::remove(ReferenceLists::path(ReferenceLists::kRentalrangeFile));
    api.route("letoneself/findletlist", ok(threeOffers()));
    api.route("cacheData/getSkillTagList", refused("服务器忙"));
    auto records = openRecords();
    EXPECT_EQ(row(*records, 2).typeLabel().text(), "");
    EXPECT_FALSE(std::filesystem::exists(ReferenceLists::path(ReferenceLists::kRentalrangeFile)));
    EXPECT_TRUE(ui.toasts().empty());
}

TEST_F(RentRecordsScreen, editingIsPassedOnToTheTable) {
    api.route("letoneself/findletlist", ok(threeOffers()));
    auto records = openRecords();
    // Both directions are checked, because passing on only the start of editing would leave the
    // table stuck in it.
    records->setEditing(true, false);
    EXPECT_TRUE(table(*records).isEditing());
    records->setEditing(false, false);
    EXPECT_FALSE(table(*records).isEditing());
}

TEST_F(RentRecordsScreen, looksAsDrawnWithThreeOffers) {
    api.route("letoneself/findletlist", ok(threeOffers()));
    // The returned screen is not needed here, as the comparison is made on what the driver
    // displays.
    openRecords();
    EXPECT_TRUE(ui.matchesReference("rentout-records"));
}
