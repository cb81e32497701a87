// The offer detail opened from the records: its values, its rows' heights and the delete button
// with its confirmation, which pops the detail before the records screen deletes.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "RentRecordsFixture.h"
#include "platform/views/controls/Button.h"
#include "platform/views/controls/ImageView.h"
#include "platform/views/text/TextLayout.h"
#include "platform/views/core/Screen.h"
#include "rentout/RequirementRentDetailCells.h"
#include "rentout/RequirementRentDetailController.h"
#include "ui/forms/MVSaveButtonView.h"

using namespace muyou;
using namespace muyou::test;

namespace {

// Takes the tests from the list to the detail and back. openDetail() works through a real tap on a
// row, so the record reaches the detail the way the records screen hands it over. The reference it
// returns is borrowed: nothing in the fixture keeps the detail alive, so a test must not use it
// once the detail has been popped.
class RentRecordDetail : public RentRecordsFixture {
protected:
    // Opens the records with `offers` and taps row `index`; the detail is on top when it returns.
    RequirementRentDetailController& openDetail(const platform::Json& offers, int index) {
        // Routed before the screen opens, since openRecords() waits until the list request has
        // been answered.
        api.route("letoneself/findletlist", ok(offers));
        records = openRecords();
        ui.tapRow(table(*records), {0, index});
        ui.settle();
        finishRequests();  // the personal image
        auto* detail = ui.top<RequirementRentDetailController>();
        // Throws because an ASSERT needs a function returning void, and there is no reference to
        // give back here.
        if (!detail) throw std::runtime_error("no detail on top");
        return *detail;
    }

    // The value shown beside `title`.
    std::string valueOf(RequirementRentDetailController& detail, const std::string& title) {
        // Titles and values are parallel arrays: the value of the title at index i is at index i
        // of the other. If a title came twice, the first would count.
        for (std::size_t i = 0; i < detail.labelArray().size(); ++i) {
            if (detail.labelArray()[i] == title) return detail.placeholderArray()[i];
        }
        // Records the failure without leaving the function. A test that expects "" therefore still
        // fails when the row itself is absent.
        ADD_FAILURE() << "no row " << title;
        return {};
    }

    platform::Button& deleteButton() { return *ui.find<MVSaveButtonView>().button; }

    // Shared with the navigation stack, so the list can still be inspected after the detail has
    // gone. It stays null in a test that pushes the detail by itself.
    std::shared_ptr<RequirementRentRecodeViewController> records;
};

}  // namespace

TEST_F(RentRecordDetail, showsTheOfferWithTheRowsTagTextAndItsPersonalImage) {
    auto& detail = openDetail(threeOffers(), 0);
    EXPECT_TRUE(ui.shows("详情"));
    EXPECT_EQ(detail.labelArray(), (std::vector<std::string>{"出租内容", "均价", "档期时间", "手机", "微信", "具体内容"}));
    // Record 11 has the ids "1,2" and the custom tag 唱歌, hence three names. Its price 12345 reads
    // as 123 and its minutes 600 and 1320 as 10:00 and 22:00. The phone comes as a number and is
    // shown as text.
    EXPECT_EQ(detail.placeholderArray(),
              (std::vector<std::string>{"吃饭,逛街,唱歌", "123元/小时", "10:00-22:00", "13800000000", "wx_summer",
                                        "周末下午有空，可以一起看电影或者逛街。"}));
    for (const char* shown : {"首页形象图", "吃饭,逛街,唱歌", "123元/小时", "10:00-22:00", "13800000000", "wx_summer"}) {
        SCOPED_TRACE(shown);
        EXPECT_TRUE(ui.shows(shown));
    }
    auto& image = ui.find<RequirementRentRecodeHeadImgCell>();
    EXPECT_EQ(image.url(), api.baseUrl() + "picture/offer.png");
    // Fatal, as the next line dereferences the image. It has arrived by now because openDetail()
    // ends with finishRequests().
    ASSERT_NE(image.headImg->image(), nullptr);
    EXPECT_EQ(image.headImg->image()->size().width, 120);

    const double W = platform::Screen::main().points.width;
    auto& rows = *detail.mainTableView();
    // The image row grows with the screen: at a width of 375 it is 375 * 140 / 414 + 30, about
    // 156.8.
    EXPECT_DOUBLE_EQ(rows.rectForRow({0, 0}).height(), W * 140 / 414 + 30);
    // Rows 0 to 4 have a fixed height. Row 5 holds the description and takes its height from the
    // text, which the next two tests check.
    for (int i = 0; i < 5; ++i) EXPECT_DOUBLE_EQ(rows.rectForRow({1, i}).height(), 48);
    EXPECT_DOUBLE_EQ(rows.rectForHeaderInSection(0).height(), 10);
    EXPECT_DOUBLE_EQ(rows.rectForHeaderInSection(1).height(), 10);
}

TEST_F(RentRecordDetail, missingAndEmptyValuesShowAsTheRecordHasThem) {
    struct Case {
        const char* what;
        platform::Json offer;
        std::string wechat, ask;
    };
    // A missing field and a null both give 未填, whereas an empty string is a value of its own and
    // stays empty.
    const std::vector<Case> cases = {
        {"no WeChat and no description", {{"_id", 1}}, "未填", "未填"},
        {"null counts as none", {{"_id", 1}, {"wechat", nullptr}, {"ask", nullptr}}, "未填", "未填"},
        {"empty texts show empty", {{"_id", 1}, {"wechat", ""}, {"ask", ""}}, "", ""},
        {"numbers show as text", {{"_id", 1}, {"wechat", 12345}, {"ask", 6}}, "12345", "6"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto& detail = openDetail(platform::Json::array({c.offer}), 0);
        EXPECT_EQ(valueOf(detail, "微信"), c.wechat);
        EXPECT_EQ(valueOf(detail, "具体内容"), c.ask);
        EXPECT_EQ(ui.find<RequirementRentDetailCell>().textView->text(), c.ask);
        // The text begins 58 below the top of the row and leaves 10 under it. The sum holds for
        // the empty text too.
        EXPECT_DOUBLE_EQ(detail.mainTableView()->rectForRow({1, 5}).height(),
                         RequirementRentDetailCell::heightForString(c.ask) + 58 + 10);
        // Takes off both the detail and its records screen, so the next case starts from the root
        // again. `detail` must not be used after this.
        stack->popToRootViewController(false);
        ui.settle();
    }
}

TEST_F(RentRecordDetail, aLongDescriptionMakesTheLastRowAsHighAsItsWrappedTextPlus68) {
    std::string longAsk;
    // Gives 120 characters without a space or line break, so the height can only come from
    // wrapping.
    for (int i = 0; i < 60; ++i) longAsk += "可以";
    auto& detail = openDetail(platform::Json::array({{{"_id", 1}, {"ask", longAsk}}}), 0);
    auto& cell = ui.find<RequirementRentDetailCell>();
    const double textHeight = RequirementRentDetailCell::heightForString(longAsk);
    // Makes sure the text really takes more than three lines. Without this the equalities below
    // could also hold for a text that never wrapped.
    EXPECT_GT(textHeight, 3 * platform::textSize("吃", platform::Font::system(16)).height);
    EXPECT_DOUBLE_EQ(cell.textView->frame().height(), textHeight);
    EXPECT_DOUBLE_EQ(cell.textView->frame().minY(), 58);
    EXPECT_DOUBLE_EQ(detail.mainTableView()->rectForRow({1, 5}).height(), textHeight + 68);
}

TEST_F(RentRecordDetail, aRowShownWithoutTagNamesGivesAnEmptyTagValue) {
    // SetUp() has already written the names, so the file has to go before the records open.
    std::filesystem::remove(ReferenceLists::path(ReferenceLists::kRentalrangeFile));
    api.route("cacheData/getSkillTagList", ok({{"陪伴", {{"tagList", {{{"_id", 1}, {"tag", "吃饭"}}}}}}}));
    auto& detail = openDetail(threeOffers(), 0);
    // The value is empty as a whole: even the custom tag 唱歌 of record 11, which needs no name, is
    // left out.
    EXPECT_EQ(valueOf(detail, "出租内容"), "");
}

TEST_F(RentRecordDetail, cancelInTheConfirmationKeepsTheDetailAndTheRecord) {
    // The deletion would succeed if it were sent, so a wrong request would show both in the
    // server's log and in the list.
    api.route("letoneself/letdel", ok(nullptr));
    auto& detail = openDetail(threeOffers(), 1);
    ui.tap(deleteButton());
    ui.settle();
    const auto alerts = ui.alerts();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].title, "您确认要删除这条记录吗");
    EXPECT_EQ(alerts[0].message, "");
    EXPECT_EQ(alerts[0].buttons, (std::vector<std::string>{"取消", "确定"}));

    ui.tapAlertButton("取消");
    ui.settle();
    // Gives a request sent by mistake the time to reach the server before the test claims there
    // was none.
    finishRequests();
    EXPECT_EQ(ui.top<RequirementRentDetailController>(), &detail);
    EXPECT_TRUE(ui.alerts().empty());
    EXPECT_TRUE(api.requestsTo("letoneself/letdel").empty());
    EXPECT_EQ(shownIds(*records), (std::vector<std::int64_t>{11, 12, 13}));
}

TEST_F(RentRecordDetail, confirmPopsTheDetailThenDeletesItsRecordAtTheService) {
    api.route("letoneself/letdel", ok(nullptr));
    // Row 1 holds record 12, so its id differs from both its index and its position.
    openDetail(threeOffers(), 1);
    ui.tap(deleteButton());
    ui.settle();
    ui.tapAlertButton("确定");
    ui.settle();
    // The deletion starts after the pop, so the list is compared only once the reply has been
    // handled.
    finishRequests();
    EXPECT_EQ(ui.top<RequirementRentRecodeViewController>(), records.get());
    ASSERT_EQ(api.requestsTo("letoneself/letdel").size(), 1u);
    EXPECT_EQ(api.last("letoneself/letdel").field("id"), "12");
    EXPECT_EQ(shownIds(*records), (std::vector<std::int64_t>{11, 13}));
}

TEST_F(RentRecordDetail, theBlockRunsOnceTheDetailIsOffTheStack) {
    auto detail = std::make_shared<RequirementRentDetailController>();
    detail->model = std::make_shared<RequirementRentRecodeModel>();
    std::vector<bool> onStackWhenRun;
    // The detail holds this block, so the block takes a raw pointer: capturing the shared pointer
    // by value would make the two keep each other alive.
    detail->delegateBlock = [&, shownDetail = detail.get()] {
        bool onStack = false;
        for (const auto& screen : stack->viewControllers()) onStack = onStack || screen.get() == shownDetail;
        onStackWhenRun.push_back(onStack);
    };
    stack->pushViewController(detail, true);
    ui.settle();
    ui.tap(deleteButton());
    ui.settle();
    ui.tapAlertButton("确定");
    ui.settle();
    // A single false means two things: the block ran exactly once, and the detail was no longer
    // anywhere on the stack.
    EXPECT_EQ(onStackWhenRun, std::vector<bool>{false});
    EXPECT_EQ(ui.topController(), root.get());
}

TEST_F(RentRecordDetail, theDetailDeletesItsOwnRecordAfterAnotherDeletionMovedItsRow) {
    // Keeps both deletions waiting at the server, so the test decides when the first one changes
    // the list under the open detail.
    holdDeletions(ok(nullptr));
    api.route("letoneself/findletlist", ok(threeOffers()));
    records = openRecords();
    // Record 11 is being deleted by a swipe while the user opens record 13 in row 2.
    ui.tap(*ui.swipeToDelete(table(*records), {0, 0}));
    ASSERT_TRUE(runUntil([&] { return api.inFlight() == 1; }));
    ui.tapRow(table(*records), {0, 2});
    ui.settle();
    ASSERT_NE(ui.top<RequirementRentDetailController>(), nullptr);
    release("11");
    // The row must have moved before the user confirms. With 11 gone the list is 12, 13, so record
    // 13 went from row 2 to row 1 and a remembered index 2 would lie past the end.
    ASSERT_TRUE(runUntil([&] { return shownIds(*records).size() == 2; }));

    ui.tap(deleteButton());
    ui.settle();
    ui.tapAlertButton("确定");
    ui.settle();
    // The deletion of 11 has been answered, so the one request under way is that of 13.
    ASSERT_TRUE(runUntil([&] { return api.inFlight() == 1; }));
    release("13");
    finishRequests();
    EXPECT_EQ(api.requestsTo("letoneself/letdel").back().field("id"), "13");
    EXPECT_EQ(shownIds(*records), (std::vector<std::int64_t>{12}));
}

TEST_F(RentRecordDetail, looksAsDrawnWithItsImageAndValues) {
    openDetail(threeOffers(), 0);
    // The personal image is part of the picture compared, which is why it has to be loaded first;
    // openDetail() sees to that.
    EXPECT_TRUE(ui.matchesReference("rentout-record-detail"));
}
