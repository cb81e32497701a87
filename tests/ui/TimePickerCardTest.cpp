// The time-picker card: the booking screen's four wheels start on now + 30 minutes and report
// "HH:mm"; cards of one, two and three wheels report their chosen texts; the unit wheels change
// nothing; cards of no or more wheels report the owner's text.

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/views/controls/Label.h"
#include "platform/views/pickers/PickerView.h"
#include "PickerFixture.h"
#include "ui/pickers/MVCustomPickerFooterView.h"
#include "ui/pickers/MVCustomPickerView.h"

using namespace muyou;
using muyou::test::Heard;
using platform::Rect;
using platform::View;

namespace {

// Both ends are included and numbers are padded to two digits: numbered(0, 59) gives 60 rows from
// "00" to "59". When it starts at 0, a row's index equals its number, which the spins below rely
// on.
std::vector<std::string> numbered(int from, int to) {
    std::vector<std::string> rows;
    for (int i = from; i <= to; ++i) {
        char text[8];
        std::snprintf(text, sizeof text, "%02d", i);
        rows.push_back(text);
    }
    return rows;
}

// "00:00", "00:30" ... "23:30".
std::vector<std::string> halfHours() {
    std::vector<std::string> rows;
    for (const std::string& hour : numbered(0, 23)) {
        rows.push_back(hour + ":00");
        rows.push_back(hour + ":30");
    }
    return rows;
}

// Wheels 0 and 2 hold the hours and minutes, 1 and 3 their unit signs; the tests address the
// wheels by these indexes.
const MVCustomPickerView::NameArray bookingWheels{numbered(0, 23), {"时"}, numbered(0, 59), {"分"}};

// Keeps what the card reports in one list, in order: "cancel", or the confirmed text just as it
// came.
struct TimeDelegate : MVCustomPickerViewDelegate, Heard {
    void transformCancelAction() override { messages.push_back("cancel"); }
    void transformConfirmAction(const std::string& text) override { messages.push_back(text); }
};

class TimeCard : public muyou::test::PickerFixture {
protected:
    // At the booking screen's frame: x 50, screen width - 100 wide, 268 high, centred vertically.
    std::shared_ptr<MVCustomPickerView> open(MVCustomPickerView::NameArray wheels) {
        addCover();
        // 375 - 100 = 275 wide, and 667 / 2 - 134 = 199.5 from the top, 134 being half of the
        // height 268.
        auto card = add(View::make<MVCustomPickerView>(Rect(50, 667 / 2.0 - 134, 275, 268), std::move(wheels)));
        card->setDelegate(delegate);
        window().layoutIfNeeded();
        return card;
    }

    std::string confirm() {
        // Emptied first, so that a card that reports nothing cannot pass with the text of an
        // earlier confirm.
        delegate->messages.clear();
        EXPECT_TRUE(ui.tap("确定"));
        return delegate->last();
    }

    std::shared_ptr<TimeDelegate> delegate = std::make_shared<TimeDelegate>();
};

// The half hour carries into the hour and past midnight: 23:40 becomes 00:10, and 23:30 exactly
// 00:00. The start is read in three ways that must agree: from the rows the wheels stand on, from
// selectHour() and selectMin(), and from the confirmed text.
TEST_F(TimeCard, theBookingCardStartsOnHalfAnHourFromNowToTheMinute) {
    struct Case {
        int hour, minute;
        std::string reported;
    } cases[] = {
        {9, 12, "09:42"},
        {23, 29, "23:59"},
        {23, 30, "00:00"},
        {23, 40, "00:10"},
        {0, 0, "00:30"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reported);
        // The clock is set before the card opens, as the wheels take their start from it.
        setNow(2016, 5, 7, c.hour, c.minute);
        auto card = open(bookingWheels);
        auto& wheels = card->mainPickerView();
        EXPECT_EQ(card->titleForRow(wheels.selectedRowInComponent(0), 0) + ":" +
                      card->titleForRow(wheels.selectedRowInComponent(2), 2),
                  c.reported);
        EXPECT_EQ(card->selectHour(), std::stoi(c.reported.substr(0, 2)));
        EXPECT_EQ(card->selectMin(), std::stoi(c.reported.substr(3, 2)));
        EXPECT_EQ(confirm(), c.reported);
        // Taken away so that the next case's tap on "确定" meets its own card.
        card->removeFromSuperview();
    }
}

TEST_F(TimeCard, spinningTheHourAndMinuteWheelsReportsTheirTimeAndTheUnitWheelsChangeNothing) {
    setNow(2016, 5, 7, 9, 12);
    // The unit wheels get a second row here only so that they can be spun at all.
    auto card = open({numbered(0, 23), {"时", "点"}, numbered(0, 59), {"分", "刻"}});
    auto& wheels = card->mainPickerView();
    ASSERT_TRUE(ui.spinPicker(wheels, 0, 14));
    ASSERT_TRUE(ui.spinPicker(wheels, 2, 5));
    EXPECT_EQ(confirm(), "14:05");
    ASSERT_TRUE(ui.spinPicker(wheels, 1, 1));
    ASSERT_TRUE(ui.spinPicker(wheels, 3, 1));
    EXPECT_EQ(confirm(), "14:05");
    EXPECT_EQ(card->string(), "14:05");
    // No rule against past times.
    ASSERT_TRUE(ui.spinPicker(wheels, 0, 3));
    EXPECT_EQ(confirm(), "03:05");
}

// 09:12 and half an hour make 09:42, but the minute wheel has no "42". It falls back to its first
// row, "00", while the hour still stands on 09.
TEST_F(TimeCard, aMinuteTheListLacksStartsItsWheelOnTheFirstRow) {
    setNow(2016, 5, 7, 9, 12);
    auto card = open({numbered(0, 23), {"时"}, {"00", "30"}, {"分"}});
    EXPECT_EQ(card->selectMin(), 0);
    EXPECT_EQ(confirm(), "09:00");
}

TEST_F(TimeCard, itIsTitledAndItsUnitWheelsAreNarrow) {
    setNow(2016, 5, 7, 9, 12);
    auto card = open(bookingWheels);
    EXPECT_EQ(card->titleLabel().text(), "预约时间");
    EXPECT_EQ(card->titleLabel().frame(), Rect(0, 10, 275, 30));
    // The wheels end at 40 + 198 = 238 and the footer begins at 228, so they overlap by 10; the
    // footer ends at 268, the card's height.
    EXPECT_EQ(card->mainPickerView().frame(), Rect(0, 40, 275, 198));
    EXPECT_EQ(card->footerView().frame(), Rect(0, 228, 275, 40));
    EXPECT_EQ(card->subviews().back().get(), &card->titleLabel());  // added last
    EXPECT_EQ(card->cornerRadius(), 4);
    auto& wheels = card->mainPickerView();
    // 187.5 - 110 = 77.5, reckoned from the screen's width of 375 and not from the card's 275.
    // Wheels with odd indexes hold units and get 20; each row is a third of the wheels' height,
    // 198 / 3 = 66.
    const double value = 375 / 2.0 - 110;
    for (int wheel = 0; wheel < 4; ++wheel) {
        SCOPED_TRACE(wheel);
        EXPECT_DOUBLE_EQ(wheels.rowSizeForComponent(wheel).width, wheel % 2 ? 20 : value);
        EXPECT_DOUBLE_EQ(wheels.rowSizeForComponent(wheel).height, 66);
    }
}

// The cards of the unlinked forms: one wheel of bands, two wheels of times, and three.
TEST_F(TimeCard, cardsOfOneTwoAndThreeWheelsReportTheirChosenTexts) {
    setNow(2016, 5, 7, 9, 12);
    {
        SCOPED_TRACE("one wheel of age bands");
        auto card = open({{"不限", "20岁以下", "20-25岁", "25-35岁", "35岁以上"}});
        EXPECT_EQ(confirm(), "不限");
        ASSERT_TRUE(ui.spinPicker(card->mainPickerView(), 0, 2));
        EXPECT_EQ(confirm(), "20-25岁");
        EXPECT_DOUBLE_EQ(card->mainPickerView().rowSizeForComponent(0).width, 375 / 2.0 - 110);
        card->removeFromSuperview();
    }
    {
        SCOPED_TRACE("two wheels of half hours, a start and an end");
        auto card = open({halfHours(), halfHours()});
        card->setJoiningText("~");
        EXPECT_EQ(confirm(), "00:00~00:00");
        // Each hour takes two rows, so row 18 is 9 * 2, "09:00", and row 37 is 18 * 2 + 1,
        // "18:30". Both wheels began on row 0, not on the current time.
        ASSERT_TRUE(ui.spinPicker(card->mainPickerView(), 0, 18));
        ASSERT_TRUE(ui.spinPicker(card->mainPickerView(), 1, 37));
        EXPECT_EQ(confirm(), "09:00~18:30");
        // Both wheels carry values, so neither is narrow.
        EXPECT_DOUBLE_EQ(card->mainPickerView().rowSizeForComponent(1).width, 375 / 2.0 - 110);
        card->removeFromSuperview();
    }
    {
        SCOPED_TRACE("two wheels of hours and minutes, joined by the default");
        auto card = open({numbered(0, 23), numbered(0, 59)});
        ASSERT_TRUE(ui.spinPicker(card->mainPickerView(), 0, 8));
        ASSERT_TRUE(ui.spinPicker(card->mainPickerView(), 1, 5));
        EXPECT_EQ(confirm(), "08:05");
        card->removeFromSuperview();
    }
    {
        SCOPED_TRACE("three wheels: hours, unit, minutes");
        // The minutes are in wheel 2, as on the booking card, and this card also starts on now +
        // 30 minutes.
        auto card = open({numbered(0, 23), {"时"}, numbered(0, 59)});
        EXPECT_EQ(confirm(), "09:42");
        ASSERT_TRUE(ui.spinPicker(card->mainPickerView(), 2, 0));
        EXPECT_EQ(confirm(), "09:00");
        card->removeFromSuperview();
    }
}

// With no wheels or with five, nothing is read from the wheels: confirming hands back the text
// given to setString(), which is empty until then.
TEST_F(TimeCard, cardsOfNoOrFiveWheelsReportTheOwnersText) {
    setNow(2016, 5, 7, 9, 12);
    for (const auto& wheels : {MVCustomPickerView::NameArray{},
                               MVCustomPickerView::NameArray{{"a"}, {"b"}, {"c"}, {"d"}, {"e"}}}) {
        SCOPED_TRACE(wheels.size());
        auto card = open(wheels);
        EXPECT_EQ(confirm(), "");
        card->setString("上午");
        EXPECT_EQ(confirm(), "上午");
        card->removeFromSuperview();
    }
}

TEST_F(TimeCard, cancelReachesTheDelegateAndAGoneDelegateHearsNothing) {
    setNow(2016, 5, 7, 9, 12);
    auto card = open(bookingWheels);
    ASSERT_TRUE(ui.tap("取消"));
    EXPECT_EQ(delegate->messages, (std::vector<std::string>{"cancel"}));
    // Cancelling only tells the delegate; taking the card off the screen is left to its owner.
    EXPECT_TRUE(ui.isOnScreen(*card));
    // From here the tap is made directly, since confirm() would go through the pointer just reset.
    // The buttons must still work with nobody listening.
    delegate.reset();
    EXPECT_TRUE(ui.tap("确定"));
    EXPECT_TRUE(ui.isOnScreen(*card));
}

}  // namespace
