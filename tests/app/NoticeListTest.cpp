// The notice list: how a stored entry splits into text and date, the rows newest first under
// their dates, the bubble's height, and the close button of the list opened for a notification.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/NotificationModel.h"
#include "app/PushInterfaceViewController.h"
#include "platform/core/Json.h"
#include "platform/core/UserDefaults.h"
#include "platform/testing/ui/UIFixture.h"
#include "platform/views/controls/Button.h"
#include "platform/views/controls/ImageView.h"
#include "platform/views/controls/Label.h"
#include "platform/views/screens/BarButtonItem.h"
#include "platform/views/screens/NavigationBar.h"
#include "ui/base/BaseNavigationViewController.h"

using namespace muyou;
using namespace platform;

namespace {

// An entry that does not split comes back whole, with 2016-01-01 as its date. In "abc2016-03-05"
// there are thirteen units: the last ten read as a date, and the three before them are the
// content.
TEST(NoticeEntry, theLastTenUnitsAreTheDateOnlyWhenTheyReadAsOne) {
    struct Case {
        const char* entry;
        const char* content;
        const char* date;
    };
    // Length alone does not decide: the last case has eleven units, enough to split, but its last
    // ten are no date, so nothing is cut off.
    const Case cases[] = {
        {"abc2016-03-05", "abc", "2016-03-05"},
        {"x2016-12-31", "x", "2016-12-31"},                  // eleven units: the shortest that splits
        {"2016-03-05", "2016-03-05", "2016-01-01"},          // exactly ten: all content
        {"", "", "2016-01-01"},
        {"新订单到了2016-03-05", "新订单到了", "2016-03-05"},
        {"通知通知通知通知", "通知通知通知通知", "2016-01-01"},  // 24 bytes but 8 units
        {"hello abcdefghij", "hello abcdefghij", "2016-01-01"},  // ends in ten letters
        {"abc2016-13-45", "abc2016-13-45", "2016-01-01"},    // no such date
        {"abc2016/03/05", "abc2016/03/05", "2016-01-01"},
        {"好好好好好好好好好好好", "好好好好好好好好好好好", "2016-01-01"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        EXPECT_EQ(pushInterfaceModelFromEntry(c.entry), (PushInterfaceModel{c.content, c.date}));
    }
}

// The time is a count of microseconds: 1457136000000000 divided by 1,000,000 gives 1457136000
// seconds, midnight UTC on 2016-03-05.
TEST(NotificationRecord, readsItsKeysTimeInMicrosecondsAndReadFromStatusOne) {
    const NotificationModel model(Json::parse(
        R"({"id":"n1","from_userid":7,"from_user":"小明","content":"你好","datetime":1457136000000000,"status":1})"));
    EXPECT_EQ(model.notificationID, "n1");
    // The JSON holds the number 7, while the model keeps ids as text.
    EXPECT_EQ(model.fromUserID, "7");
    EXPECT_EQ(model.userName, "小明");
    EXPECT_EQ(model.content, "你好");
    // An assertion rather than an expectation, because the next line reads through the optional.
    ASSERT_TRUE(model.time);
    EXPECT_EQ(std::chrono::duration_cast<std::chrono::seconds>(model.time->time_since_epoch()).count(), 1457136000);
    EXPECT_TRUE(model.hasRead);
    // The record has no key for this field, so 3 is the value a model starts with.
    EXPECT_EQ(model.dealResult, 3);

    // A time that is not a number leaves the optional empty instead of giving a zero time, and
    // keys that are absent do not stop the model from being built.
    const NotificationModel unread(Json::parse(R"({"status":0,"datetime":"soon"})"));
    EXPECT_FALSE(unread.hasRead);
    EXPECT_FALSE(unread.time);
    // Even a root that is an array, not an object, gives a model with its starting values.
    EXPECT_EQ(NotificationModel(Json::parse("[1]")).dealResult, 3);
}

class NoticeList : public platform::test::UIFixture {
protected:
    // Replaces the whole stored list. The tests call it before they open the controller, so that
    // the rows are there when the table first loads.
    static void store(std::vector<std::string> entries) {
        PlistArray list(entries.begin(), entries.end());
        UserDefaults::standard().setObject(PlistValue(std::move(list)), kPushNoticesKey);
    }

    // Pushed on a stack, as the chat tab opens it.
    std::shared_ptr<PushInterfaceViewController> openPushed() {
        // The flag isPop is left at its default here, which is what sets this way of opening apart
        // from the one for a notification.
        auto list = std::make_shared<PushInterfaceViewController>();
        show(std::make_shared<BaseNavigationViewController>(list));
        return list;
    }

    static std::string text(const Label& label) { return label.text(); }

    // Scrolls to the row before taking its cell, since a table need not have cells for rows out of
    // view. A missing cell and a cell of another type both end in the exception; a gtest assertion
    // cannot be used in a function that returns a value.
    PushInterfaceTableViewCell& row(PushInterfaceViewController& list, int index) {
        auto* cell = dynamic_cast<PushInterfaceTableViewCell*>(ui.scrollToRow(*list.tableView, {0, index}));
        if (!cell) throw std::runtime_error("no row " + std::to_string(index));
        return *cell;
    }
};

// The rows follow the stored order and are not sorted by the date they show: the middle entry
// shows 2016-01-01 yet stays above the one from 2016-02-01.
TEST_F(NoticeList, rowsShowTheStoredNoticesNewestFirstUnderTheirDates) {
    store({"abc2016-03-05", "2016-03-05", "旧的通知2016-02-01"});
    const auto list = openPushed();
    EXPECT_TRUE(ui.shows("小柚推送"));
    // Stops the test here on a wrong count, since the loop below asks for rows 0 to 2.
    ASSERT_EQ(list->tableView->numberOfRows(0), 3);
    struct Row {
        const char* content;
        const char* date;
    };
    const Row rows[] = {{"abc", "2016-03-05"}, {"2016-03-05", "2016-01-01"}, {"旧的通知", "2016-02-01"}};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        PushInterfaceTableViewCell& cell = row(*list, i);
        EXPECT_EQ(text(*cell.contettLabel), rows[i].content);
        EXPECT_EQ(text(*cell.timeLabel), rows[i].date);
        EXPECT_TRUE(ui.isOnScreen(*cell.contettLabel));
        // The bubble sits under the date and right of the sender icon.
        EXPECT_GT(cell.backgrundImg->frame().minY(), cell.timeLabel->frame().maxY());
        EXPECT_GT(cell.backgrundImg->frame().minX(), cell.myImageView->frame().maxX());
    }
    // Rows take no taps.
    ui.tapRow(*list->tableView, {0, 0});
    EXPECT_EQ(ui.topController(), list.get());
}

// Nothing is stored before the first list opens, so this half relies on the fixture starting
// without the key. The second half stores a string where an array belongs and asks the reading
// function directly, without a screen.
TEST_F(NoticeList, noStoredKeyOrAWrongValueShowsAnEmptyList) {
    const auto empty = openPushed();
    EXPECT_EQ(empty->tableView->numberOfRows(0), 0);
    UserDefaults::standard().setObject(PlistValue("not a list"), kPushNoticesKey);
    EXPECT_TRUE(readPushNotices().empty());
}

TEST_F(NoticeList, aLongNoticeIsCutTo500PointsInItsBubbleWhileItsRowGrowsToTheText) {
    std::string longText;
    for (int i = 0; i < 60; ++i) longText += "这是一条很长很长的推送通知，";
    store({longText + "2016-03-05"});
    const auto list = openPushed();
    PushInterfaceTableViewCell& cell = row(*list, 0);
    // As many whole lines as fit in 500 points.
    const Rect text = cell.contettLabel->frame();
    // The bubble is laid out around the label: it starts 12 points to its left (78 against 90) and
    // 10 above it (70 against 80), and both end at x = 358. Its 15 extra points of height are
    // those 10 above and 5 below.
    EXPECT_EQ(text.origin, (Point{90, 80}));
    EXPECT_EQ(text.width(), 268);
    EXPECT_LE(text.height(), 500);
    EXPECT_GT(text.height(), 500 - 14 * 1.4);
    EXPECT_EQ(cell.backgrundImg->frame(), Rect(78, 70, 280, text.height() + 15));
    // The row is measured with a larger limit than the bubble. Sized from the cut text it could be
    // 610 points at most, so a height above that shows that up to 1000 points of text were
    // counted.
    const double rowHeight = list->tableView->rectForRow({0, 0}).height();
    EXPECT_GT(rowHeight, 500 + 110);
    EXPECT_LE(rowHeight, 1000 + 110);

    // Takes the content without its date. A short text adds less than 30 points to the fixed 110.
    const double shortRow = PushInterfaceTableViewCell::heightForCell("abc");
    EXPECT_GT(shortRow, 110);
    EXPECT_LT(shortRow, 140);
}

TEST_F(NoticeList, openedForANotificationItsFanhuiButtonClosesThePresentedStack) {
    store({"abc2016-03-05"});
    const auto root = show(ViewController::make());
    auto list = std::make_shared<PushInterfaceViewController>();
    // Set before the list goes into a stack and its view appears, so that the button is there from
    // the start.
    list->isPop = true;
    auto stack = std::make_shared<BaseNavigationViewController>(list);
    root->presentViewController(stack, true);
    ui.settle();
    EXPECT_TRUE(ui.shows("abc"));
    const auto item = list->navigationItem().leftBarButtonItem();
    // Both the item and its custom view must exist, as the lines below read through them.
    ASSERT_TRUE(item && item->customView());
    EXPECT_EQ(item->customView()->frame().size, (Size{45, 20}));
    NavigationBar& bar = stack->navigationBar();
    EXPECT_FALSE(bar.isTranslucent());
    EXPECT_EQ(bar.barTintColor(), std::optional(Color::black()));
    EXPECT_EQ(bar.titleTextAttributes().color, std::optional(Color::whiteColor()));

    ui.tap(*item->customView());
    ui.settle();
    // The test still holds the list and its stack by shared pointers, so closing is judged by the
    // presenter and the screen, not by whether the objects are gone.
    EXPECT_EQ(root->presentedViewController(), nullptr);
    EXPECT_FALSE(ui.shows("abc"));
}

TEST_F(NoticeList, pushedItShowsNoFanhuiButton) {
    const auto list = openPushed();
    EXPECT_EQ(list->navigationItem().leftBarButtonItem(), nullptr);
}

}  // namespace
