// The day-picker card as a person uses it on the booking screen: the wheels start on the day of
// now + 30 minutes, months are cut to their length, a day before today turns the wheels back,
// "确定" and "取消" reach the delegate; the date-of-birth twin; the date field's keyboard.

#include <memory>
#include <string>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "platform/views/controls/Button.h"
#include "platform/views/controls/Label.h"
#include "platform/views/pickers/DatePicker.h"
#include "platform/views/pickers/PickerView.h"
#include "platform/views/screens/Toolbar.h"
#include "PickerFixture.h"
#include "ui/pickers/DatePickerKeyBoard.h"
#include "ui/pickers/MVCustomPickerFooterView.h"
#include "ui/pickers/PersonInfoDatePickerView.h"
#include "ui/pickers/YCJDatePickerView.h"

using namespace muyou;
using muyou::test::Heard;
using platform::Rect;
using platform::View;

namespace {

// Both callbacks append to the one inherited message list, a cancel as the word "cancel" and a
// confirm as the date text itself, so a test can check what arrived and in which order.
struct DateDelegate : YCJDatePickerViewDelegate, Heard {
    void transformDatePickerCancelAction() override { messages.push_back("cancel"); }
    void transformDatePickerConfirmAction(const std::string& date) override { messages.push_back(date); }
};

// The values are the picker's component indexes and go straight into its calls. YearWheel has to
// stay 0, because shown() leaves out the dash for a wheel whose value is zero.
enum Wheel { YearWheel = 0, MonthWheel = 1, DayWheel = 2 };

class DateCard : public muyou::test::PickerFixture {
protected:
    // The booking screen's card: x 50, screen width - 100 wide, 268 high, centred vertically.
    template <typename Card = YCJDatePickerView>
    std::shared_ptr<Card> open() {
        addCover();
        // Half of 268 is 134, so the card's top lies at 333.5 - 134 = 199.5 on a screen 667 high,
        // and its width is 275, with 50 points free on either side.
        auto card = add(View::make<Card>(Rect(50, 667 / 2.0 - 134, 375 - 100, 268)));
        card->setDelegate(delegate);
        // Layout is forced here so that frames and wheel rows can be read right after open(),
        // without waiting for a frame to pass.
        window().layoutIfNeeded();
        return card;
    }

    // The tap leaves the card open, so a test may confirm again after each turn of the wheels. The
    // list is cleared first, so the answer cannot be a date left from an earlier confirm. The tap
    // is checked with EXPECT because gtest's ASSERT macros cannot be used in a function that
    // returns a value.
    std::string confirm() {
        delegate->messages.clear();
        EXPECT_TRUE(ui.tap("确定"));
        return delegate->last();
    }

    // The texts of the rows in the band, wheel by wheel.
    static std::string shown(const YCJDatePickerView& card) {
        std::string text;
        for (int wheel : {YearWheel, MonthWheel, DayWheel}) {
            if (wheel) text += "-";
            // The row comes from the wheel itself and not from the card's stored choice. Checking
            // both shown() and confirm() therefore catches a card whose wheels and reported date
            // have drifted apart.
            text += card.titleForRow(card.datePicker().selectedRowInComponent(wheel), wheel);
        }
        return text;
    }

    // The fixture holds the delegate's shared pointer and the card is handed it in open(). A test
    // can end the delegate's life by resetting this member.
    std::shared_ptr<DateDelegate> delegate = std::make_shared<DateDelegate>();
};

// The cases sit on both sides of midnight: 23:29 plus 30 minutes is 23:59, still the 7th, while
// 23:30 gives 00:00 on the 8th. 28 February rolls to the 29th because 2016 is a leap year. On 31
// December the list of years starts from the shifted date too.
TEST_F(DateCard, untouchedItReportsTheDayOfHalfAnHourFromNow) {
    struct Case {
        int month, day, hour, minute;
        std::string reported, years;
    } cases[] = {
        {5, 7, 9, 12, "2016-05-07", "2016 2017"},
        {5, 7, 23, 29, "2016-05-07", "2016 2017"},
        {5, 7, 23, 30, "2016-05-08", "2016 2017"},
        {5, 7, 23, 45, "2016-05-08", "2016 2017"},
        {2, 28, 23, 45, "2016-02-29", "2016 2017"},
        {12, 31, 23, 45, "2017-01-01", "2017 2018"},  // both years one on from the clock's
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reported + " at " + std::to_string(c.hour) + ":" + std::to_string(c.minute));
        // The clock has to be set before the card is opened, since the starting rows are taken
        // from it.
        setNow(2016, c.month, c.day, c.hour, c.minute);
        auto card = open();
        EXPECT_EQ(card->yearArray().size(), 2u);
        EXPECT_EQ(card->yearArray()[0] + " " + card->yearArray()[1], c.years);
        EXPECT_EQ(shown(*card), c.reported);
        EXPECT_EQ(confirm(), c.reported);
        // The card is taken off the screen so that the next case's tap finds only its own confirm
        // button.
        card->removeFromSuperview();
    }
}

// The vertical numbers add up within the 268 points: the title ends at 40, the wheels run from 40
// to 238 and the footer fills the last 40 from 228, so it covers the lowest 10 points of the
// wheels. Three rows of 66 make the wheels' 198, and the two buttons halve the width of 275 into
// 137.5 each.
TEST_F(DateCard, itIsTitledAndLaidOutAsAWhiteRoundedCardOverItsFooter) {
    setNow(2016, 5, 7, 9, 12);
    auto card = open();
    EXPECT_EQ(card->titleLabel().text(), "预约日期");
    EXPECT_EQ(card->titleLabel().frame(), Rect(0, 10, 275, 30));
    EXPECT_EQ(card->titleLabel().textColor().rgba8(), platform::Color::rgb(100, 100, 100).rgba8());
    EXPECT_EQ(card->datePicker().frame(), Rect(0, 40, 275, 198));
    EXPECT_EQ(card->footerView().frame(), Rect(0, 228, 275, 40));
    EXPECT_EQ(card->cornerRadius(), 4);
    EXPECT_TRUE(card->clipsToBounds());
    EXPECT_DOUBLE_EQ(card->datePicker().rowSizeForComponent(DayWheel).height, 66);  // three rows show
    EXPECT_EQ(card->footerView().cancelButton().frame(), Rect(0, 0, 137.5, 40));
    EXPECT_EQ(card->footerView().confirmButton().frame(), Rect(137.5, 0, 137.5, 40));
    EXPECT_EQ(card->monthArray().front() + ".." + card->monthArray().back(), "01..12");
    EXPECT_EQ(card->dayArray().size(), 31u);
}

TEST_F(DateCard, aDayPastTheEndOfTheChosenMonthIsCutBackToItsLastDay) {
    // Starting on 10 January keeps every date picked below later than today, so the rule about
    // past days does not interfere with the cutting of months.
    setNow(2016, 1, 10, 10, 0);
    auto card = open();
    auto& wheels = card->datePicker();

    // Rows count from zero while days and months count from one, so row 30 is the 31st and month
    // row 3 is April.
    ASSERT_TRUE(ui.spinPicker(wheels, DayWheel, 30));  // "31"
    ASSERT_TRUE(ui.spinPicker(wheels, MonthWheel, 3));  // "04"
    EXPECT_EQ(wheels.numberOfRowsInComponent(DayWheel), 30);
    // The card's stored day must be cut together with the wheel. If only the row count shrank, the
    // card would still report the 31st of April.
    EXPECT_EQ(card->currentDay(), "30");
    EXPECT_EQ(shown(*card), "2016-04-30");
    EXPECT_EQ(confirm(), "2016-04-30");

    ASSERT_TRUE(ui.spinPicker(wheels, MonthWheel, 1));  // February of a leap year
    EXPECT_EQ(wheels.numberOfRowsInComponent(DayWheel), 29);
    EXPECT_EQ(confirm(), "2016-02-29");
    ASSERT_TRUE(ui.spinPicker(wheels, YearWheel, 1));  // 2017 is not one
    EXPECT_EQ(wheels.numberOfRowsInComponent(DayWheel), 28);
    EXPECT_EQ(shown(*card), "2017-02-28");
    EXPECT_EQ(confirm(), "2017-02-28");

    ASSERT_TRUE(ui.spinPicker(wheels, MonthWheel, 0));  // January: the 28th stays the 28th
    EXPECT_EQ(wheels.numberOfRowsInComponent(DayWheel), 31);
    EXPECT_EQ(confirm(), "2017-01-28");
}

TEST_F(DateCard, aDayBeforeTodayTurnsAllThreeWheelsBackToToday) {
    setNow(2016, 5, 7, 10, 0);
    auto card = open();
    auto& wheels = card->datePicker();

    ASSERT_TRUE(ui.spinPicker(wheels, DayWheel, 9));  // the 10th: later, it stands
    EXPECT_EQ(confirm(), "2016-05-10");

    // An earlier month: the wheels turn back, with animation, so the month wheel comes to rest
    // on May, not where the finger left it.
    EXPECT_NONFATAL_FAILURE(ui.spinPicker(wheels, MonthWheel, 2), "came to rest on row 4, not on row 2");
    // These are read before settle(): the stored choice must already be today's, whatever the
    // wheels still have to turn. The day has gone back from the 10th to the 7th along with the
    // month.
    EXPECT_EQ(card->currentMonth(), "05");
    EXPECT_EQ(card->currentDay(), "07");
    EXPECT_EQ(card->selectedMonthRow(), 4);
    ASSERT_TRUE(ui.settle());
    EXPECT_EQ(shown(*card), "2016-05-07");
    EXPECT_EQ(confirm(), "2016-05-07");

    // An earlier day of this month too.
    ASSERT_TRUE(ui.spinPicker(wheels, DayWheel, 9));
    // Row 5 is the 6th, one day before today, so the wheel goes on to row 6, the 7th. The spin to
    // the 10th just before gives it a later day to come back from.
    EXPECT_NONFATAL_FAILURE(ui.spinPicker(wheels, DayWheel, 5), "came to rest on row 6, not on row 5");
    ASSERT_TRUE(ui.settle());
    EXPECT_EQ(shown(*card), "2016-05-07");

    // Today itself stands, and so does an earlier month of the next year.
    ASSERT_TRUE(ui.spinPicker(wheels, DayWheel, 7));
    ASSERT_TRUE(ui.spinPicker(wheels, DayWheel, 6));  // the 7th
    EXPECT_EQ(confirm(), "2016-05-07");
    // The year has to be turned first. March chosen while the year is still 2016 would be in the
    // past and would be turned back to May.
    ASSERT_TRUE(ui.spinPicker(wheels, YearWheel, 1));
    ASSERT_TRUE(ui.spinPicker(wheels, MonthWheel, 2));
    EXPECT_EQ(shown(*card), "2017-03-07");
    EXPECT_EQ(confirm(), "2017-03-07");
}

// The card works out today again when a wheel turns and does not keep the value from opening. At
// 23:30 the half hour added reaches 00:00 on the 8th, so 7 May, accepted at 23:00, has become a
// past day.
TEST_F(DateCard, todayMovesOnWithTheClockWhileTheCardIsOpen) {
    setNow(2016, 5, 7, 23, 0);
    auto card = open();
    EXPECT_EQ(confirm(), "2016-05-07");
    advance(30 * 60);  // 23:30: today is now the 8th for the card
    ASSERT_TRUE(ui.spinPicker(card->datePicker(), MonthWheel, 5));  // June stands
    // This spin succeeds, unlike the turned-back ones in the test above, because today is in May
    // as well: the month wheel rests where it was asked to and only the day wheel moves on, from
    // the 7th to the 8th.
    ASSERT_TRUE(ui.spinPicker(card->datePicker(), MonthWheel, 4));  // May the 7th is past now
    ASSERT_TRUE(ui.settle());
    EXPECT_EQ(shown(*card), "2016-05-08");
    EXPECT_EQ(confirm(), "2016-05-08");
}

TEST_F(DateCard, cancelAndConfirmReachOnlyALiveDelegateAndNeverCloseTheCard) {
    setNow(2016, 5, 7, 9, 12);
    auto card = open();
    ASSERT_TRUE(ui.tap("取消"));
    EXPECT_EQ(delegate->messages, (std::vector<std::string>{"cancel"}));
    EXPECT_TRUE(ui.isOnScreen(*card));

    card->setFormatter(makeDateFormatter("yy年MM月dd日"));  // not consulted
    EXPECT_EQ(confirm(), "2016-05-07");
    EXPECT_TRUE(ui.isOnScreen(*card));

    // The fixture's pointer is the owner, so this destroys the delegate while the card stays up.
    // The taps are made directly from here on, because confirm() goes through the delegate
    // pointer, which is now null.
    delegate.reset();  // the owner went away: the buttons do nothing
    EXPECT_TRUE(ui.tap("确定"));
    EXPECT_TRUE(ui.tap("取消"));
    EXPECT_TRUE(ui.isOnScreen(*card));
}

TEST_F(DateCard, theFooterTellsItsOwnDelegateOnlyWhileItLives) {
    // A bare footer speaks through its own interface, which carries no date: it says only which
    // button was tapped, and turning that into a date is left to the card.
    struct Footer : MVCustomPickerFooterViewDelegate, Heard {
        void transformCancelBtnAction() override { messages.push_back("cancel"); }
        void transformConfirmBtnAction() override { messages.push_back("confirm"); }
    };
    auto footer = add(View::make<MVCustomPickerFooterView>(Rect(0, 300, 375, 40)));
    EXPECT_TRUE(ui.tap("确定"));  // no delegate: nothing to tell
    auto owner = std::make_shared<Footer>();
    footer->setDelegate(owner);
    EXPECT_TRUE(ui.tap("确定"));
    EXPECT_TRUE(ui.tap("取消"));
    EXPECT_EQ(owner->messages, (std::vector<std::string>{"confirm", "cancel"}));
    EXPECT_EQ(footer->backgroundColor()->rgba8(), platform::Color::whiteColor().rgba8());
    EXPECT_EQ(footer->cancelButton().currentTitleColor().rgba8(),
              platform::Color::black().rgba8());
}

// The years include both ends, so there are 2016 - 1949 + 1 = 68 of them and a year's row is the
// year minus 1949: 67 for 2016, 51 for 2000.
TEST_F(DateCard, theDateOfBirthCardRunsFrom1949ToThisYearWithoutThePastDayRule) {
    setNow(2016, 5, 7, 9, 12);
    auto card = open<PersonInfoDatePickerView>();
    ASSERT_EQ(card->yearArray().size(), 2016u - 1949 + 1);
    EXPECT_EQ(card->yearArray().front(), "1949");
    EXPECT_EQ(card->yearArray().back(), "2016");
    EXPECT_EQ(card->selectedYearRow(), 2016 - 1949);
    EXPECT_EQ(shown(*card), "2016-05-07");

    auto& wheels = card->datePicker();
    ASSERT_TRUE(ui.spinPicker(wheels, YearWheel, 2000 - 1949));
    ASSERT_TRUE(ui.spinPicker(wheels, MonthWheel, 1));
    // Row 28, the 29th, exists only because leap year 2000 and February were set first. Changing
    // the year to 1950 then cuts the day to the 28th, so this card shares the month-length rule
    // though it accepts past days.
    ASSERT_TRUE(ui.spinPicker(wheels, DayWheel, 28));
    EXPECT_EQ(confirm(), "2000-02-29");  // a past day stands
    ASSERT_TRUE(ui.spinPicker(wheels, YearWheel, 1950 - 1949));
    EXPECT_EQ(confirm(), "1950-02-28");
}

class DateField : public muyou::test::PickerFixture {};

// The first round stores 09:30. The second picks 18:05 and cancels, so the old text must survive
// even though the picker itself has moved on. Both buttons end the editing, which is why the field
// is tapped again between the rounds.
TEST_F(DateField, confirmWritesThePickedTimeThroughTheOwnersFormatterAndCancelKeepsTheText) {
    setNow(2016, 5, 7, 9, 12);
    auto field = add(View::make<DatePickerKeyBoard>(Rect(20, 100, 335, 30)));
    field->setPlaceholder("请选择时间");
    field->datePicker().setDatePickerMode(platform::DatePickerMode::Time);
    field->datePicker().setLocale("zh-CN");
    field->setFormatter(makeDateFormatter("HH:mm"));

    ASSERT_TRUE(ui.tap(*field));
    EXPECT_TRUE(field->isFirstResponder());
    EXPECT_TRUE(ui.isOnScreen(field->datePicker()));
    ASSERT_TRUE(ui.pickDate(field->datePicker(), muyou::test::shanghai(2016, 5, 7, 9, 30)));
    ASSERT_TRUE(ui.tap("确认"));
    EXPECT_EQ(field->text(), "09:30");
    EXPECT_FALSE(field->isFirstResponder());

    ASSERT_TRUE(ui.tap(*field));
    ASSERT_TRUE(ui.pickDate(field->datePicker(), muyou::test::shanghai(2016, 5, 7, 18, 5)));
    ASSERT_TRUE(ui.tap("取消"));
    EXPECT_EQ(field->text(), "09:30");
    EXPECT_FALSE(field->isFirstResponder());

    EXPECT_EQ(field->toolbar().frame().size, (platform::Size{375, 40}));
}

TEST_F(DateField, theDateRowsFormatterWritesTheDay) {
    setNow(2016, 5, 7, 9, 12);
    auto field = add(View::make<DatePickerKeyBoard>(Rect(20, 100, 335, 30)));
    field->datePicker().setDatePickerMode(platform::DatePickerMode::Date);
    field->datePicker().setLocale("zh-CN");
    ASSERT_TRUE(ui.tap(*field));
    // Confirming without a formatter must neither fail nor write a text in some default form. The
    // same field is then used again with a formatter, which shows that one set later takes effect.
    ASSERT_TRUE(ui.tap("确认"));  // no formatter yet: the text stays
    EXPECT_EQ(field->text(), "");

    field->setFormatter(makeDateFormatter("yy年MM月dd日"));
    ASSERT_TRUE(ui.tap(*field));
    ASSERT_TRUE(ui.pickDate(field->datePicker(), muyou::test::shanghai(2016, 12, 25, 9, 12)));
    ASSERT_TRUE(ui.tap("确认"));
    EXPECT_EQ(field->text(), "16年12月25日");
}

}  // namespace
