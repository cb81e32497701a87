// Pickers: a picker card's wheels (rows per component, widths, choosing by spinning, by tapping
// and by code, snapping to rows, rows handed back for reuse, reloads) and the date picker (the
// locale's wheels in date, time and date-and-time modes, minute intervals, a maximum date that
// spins back, the month-length rule).

#include <chrono>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "platform/testing/ui/UIFixture.h"
#include "platform/views/controls/Label.h"
#include "platform/views/pickers/DatePicker.h"
#include "platform/views/pickers/PickerView.h"

using namespace platform;

namespace {

using platform::test::shanghai;

std::vector<std::string> numbered(int from, int to, const char* format = "%02d") {
    std::vector<std::string> rows;
    for (int i = from; i <= to; ++i) {
        char text[16];
        std::snprintf(text, sizeof text, format, i);
        rows.push_back(text);
    }
    return rows;
}

// The card's wheels: a table of titles per component; it writes down what it is asked and told.
struct Card : PickerViewDataSource, PickerViewDelegate {
    std::vector<std::vector<std::string>> columns;
    std::vector<std::optional<double>> widths;
    std::vector<std::pair<int, int>> chosen;  // (component, row), as the delegate heard them
    bool ownViews = false;                    // rows as the card's own labels, not titles
    std::set<const View*> made;
    std::vector<const View*> handedBack;

    int numberOfComponents(PickerView&) override { return int(columns.size()); }
    int numberOfRowsInComponent(PickerView&, int component) override { return int(columns[component].size()); }
    std::optional<double> widthForComponent(PickerView&, int component) override {
        return std::size_t(component) < widths.size() ? widths[component] : std::nullopt;
    }
    std::optional<double> rowHeightForComponent(PickerView& picker, int) override { return picker.bounds().height() / 3; }
    std::optional<std::string> titleForRow(PickerView&, int row, int component) override { return columns[component][row]; }
    ViewRef viewForRow(PickerView&, int row, int component, ViewRef reusing) override {
        if (!ownViews) return nullptr;
        auto label = std::dynamic_pointer_cast<Label>(reusing);
        if (label) {
            handedBack.push_back(label.get());
        } else {
            label = View::make<Label>();
            made.insert(label.get());
        }
        label->setText(columns[component][row]);
        return label;
    }
    void didSelectRow(PickerView&, int row, int component) override { chosen.emplace_back(component, row); }
};

class PickerTest : public test::UIFixture {
protected:
    void SetUp() override {
        UIFixture::SetUp();
        loop().clock().setManualWallTime(shanghai(2016, 5, 7, 9, 12));
        screen = ViewController::make();
        show(screen);
        card->columns = {{"2016", "2017"}, numbered(1, 12), {"月"}};
        picker->setDataSource(card);
        picker->setDelegate(card);
        screen->view()->addSubview(picker);
    }

    // A finger drag on a wheel by `rows` rows (up: later rows), held still before it lifts.
    void dragHeld(int component, double rows) {
        const Rect wheel = picker->wheel(component)->convertRectTo(picker->wheel(component)->bounds(), nullptr);
        const double distance = rows * picker->wheel(component)->rowHeight();
        const Point from{wheel.midX(), wheel.midY()}, to{wheel.midX(), wheel.midY() - distance};
        window().sendTouch(TouchPhase::Began, from);
        for (int i = 1; i <= 8; ++i) {
            advance(0.02);
            window().sendTouch(TouchPhase::Moved, {from.x, from.y + (to.y - from.y) * i / 8});
        }
        advance(0.1);
        window().sendTouch(TouchPhase::Moved, to);
        window().sendTouch(TouchPhase::Ended, to);
        advance(0.5);
    }

    std::string shownTitle(int component) {
        auto* label = dynamic_cast<Label*>(picker->viewForRow(picker->selectedRowInComponent(component), component));
        return label ? label->text() : "(no label)";
    }

    ViewControllerRef screen;
    std::shared_ptr<Card> card = std::make_shared<Card>();
    std::shared_ptr<PickerView> picker = View::make<PickerView>(Rect(50, 200, 275, 198));
};

TEST_F(PickerTest, aCardShowsItsRowsPerComponentSideBySide) {
    EXPECT_EQ(picker->numberOfComponents(), 3);
    EXPECT_EQ(picker->numberOfRowsInComponent(0), 2);
    EXPECT_EQ(picker->numberOfRowsInComponent(1), 12);
    EXPECT_EQ(picker->numberOfRowsInComponent(2), 1);
    EXPECT_EQ(picker->numberOfRowsInComponent(3), 0);
    EXPECT_EQ(picker->selectedRowInComponent(1), 0);
    // Equal shares of the width, 5 apart; three rows show.
    EXPECT_EQ(picker->rowSizeForComponent(1), (Size{(275 - 10) / 3.0, 66}));
    EXPECT_NEAR(picker->wheel(2)->frame().maxX(), 275, 1e-9);
    EXPECT_EQ(shownTitle(0), "2016");
    EXPECT_TRUE(ui.shows("2017"));
    EXPECT_FALSE(ui.shows("03"));  // two rows below the band: out of sight

    // Widths the delegate gives are kept, the rest is shared, and the wheels are centred.
    card->widths = {std::nullopt, 20.0, 100.0};
    picker->setNeedsLayout();
    picker->layoutIfNeeded();
    EXPECT_EQ(picker->wheel(0)->frame(), Rect(0, 0, 275 - 120 - 10, 198));
    EXPECT_EQ(picker->wheel(1)->frame(), Rect(150, 0, 20, 198));
    EXPECT_EQ(picker->wheel(2)->frame(), Rect(175, 0, 100, 198));
}

TEST_F(PickerTest, spinningChoosesARowAndTellsTheDelegateButChoosingInCodeTellsNobody) {
    ASSERT_TRUE(ui.spinPicker(*picker, 1, 5));
    EXPECT_EQ(picker->selectedRowInComponent(1), 5);
    EXPECT_EQ(shownTitle(1), "06");
    ASSERT_FALSE(card->chosen.empty());
    EXPECT_EQ(card->chosen.back(), std::make_pair(1, 5));
    ASSERT_TRUE(ui.spinPicker(*picker, 1, 0));
    EXPECT_EQ(card->chosen.back(), std::make_pair(1, 0));

    card->chosen.clear();
    picker->selectRow(11, 1, false);
    EXPECT_EQ(picker->selectedRowInComponent(1), 11);
    EXPECT_EQ(shownTitle(1), "12");
    picker->selectRow(3, 1, true);
    EXPECT_EQ(picker->selectedRowInComponent(1), 3);
    EXPECT_TRUE(picker->wheel(1)->isMoving());
    advance(0.3);
    EXPECT_FALSE(picker->wheel(1)->isMoving());
    EXPECT_EQ(shownTitle(1), "04");
    picker->selectRow(40, 1, false);  // past the end: the last row
    EXPECT_EQ(picker->selectedRowInComponent(1), 11);
    EXPECT_TRUE(card->chosen.empty());

    EXPECT_NONFATAL_FAILURE(ui.spinPicker(*picker, 1, 12), "has no row 12");
    EXPECT_NONFATAL_FAILURE(ui.spinPicker(*picker, 5, 0), "has no component 5");
}

TEST_F(PickerTest, aWheelComesToRestOnTheRowNearestWhereItStops) {
    struct Case {
        double rows;  // dragged, from row 5
        int rests;
    };
    for (const Case& c : {Case{0.4, 5}, Case{0.6, 6}, Case{1.4, 6}, Case{-0.6, 4}, Case{-1.45, 4}, Case{2.3, 7}}) {
        SCOPED_TRACE("dragged " + std::to_string(c.rows) + " rows");
        picker->selectRow(5, 1, false);
        card->chosen.clear();
        dragHeld(1, c.rows);
        EXPECT_EQ(picker->selectedRowInComponent(1), c.rests);
        PickerWheel& wheel = *picker->wheel(1);
        EXPECT_EQ(wheel.contentOffset().y, wheel.offsetForRow(c.rests));
        EXPECT_EQ(card->chosen, (std::vector<std::pair<int, int>>{{1, c.rests}}));
    }
    // Past the ends it springs back to the first or last row.
    dragHeld(1, 30);
    EXPECT_EQ(picker->selectedRowInComponent(1), 11);
    dragHeld(1, -30);
    EXPECT_EQ(picker->selectedRowInComponent(1), 0);

    // A flick carries on after the finger lifts, and still stops on a row, as it lifts.
    card->chosen.clear();
    const Rect wheel = picker->wheel(1)->convertRectTo(picker->wheel(1)->bounds(), nullptr);
    ui.drag({wheel.midX(), wheel.maxY() - 10}, {wheel.midX(), wheel.minY() + 10}, 0.1, 4);
    EXPECT_FALSE(picker->wheel(1)->isMoving());
    const int rested = picker->selectedRowInComponent(1);
    EXPECT_GT(rested, 2);
    EXPECT_EQ(picker->wheel(1)->contentOffset().y, picker->wheel(1)->offsetForRow(rested));
    EXPECT_EQ(card->chosen, (std::vector<std::pair<int, int>>{{1, rested}}));
}

TEST_F(PickerTest, aTapOnARowOutsideTheBandTurnsTheWheelToIt) {
    const Rect wheel = picker->wheel(1)->convertRectTo(picker->wheel(1)->bounds(), nullptr);
    ui.tapAt({wheel.midX(), wheel.maxY() - 20});  // the row below the band
    EXPECT_EQ(picker->selectedRowInComponent(1), 1);
    EXPECT_FALSE(picker->wheel(1)->isMoving());  // it rests there at once, and says so
    EXPECT_EQ(card->chosen, (std::vector<std::pair<int, int>>{{1, 1}}));
    ui.tapAt({wheel.midX(), wheel.midY()});  // the band: nothing to turn
    EXPECT_EQ(card->chosen.size(), 1u);
}

TEST_F(PickerTest, rowViewsThatScrollAwayAreHandedBackForReuse) {
    card->ownViews = true;
    picker->reloadAllComponents();
    ASSERT_TRUE(ui.spinPicker(*picker, 1, 11));
    EXPECT_EQ(shownTitle(1), "12");
    // The wheel holds the rows in sight and one beyond each end, not one view a row.
    EXPECT_LE(card->made.size(), 2u + 4u + 4u);  // two years, one unit, months in sight
    EXPECT_FALSE(card->handedBack.empty());
    for (const View* v : card->handedBack) EXPECT_TRUE(card->made.count(v)) << "handed back a view it never made";
    // A reload hands every shown view back.
    const std::size_t before = card->handedBack.size();
    picker->reloadComponent(1);
    EXPECT_GT(card->handedBack.size(), before);
}

TEST_F(PickerTest, aReloadAsksAgainAndKeepsTheRowCutBackToTheLastOne) {
    card->columns[1] = numbered(1, 31);
    picker->reloadComponent(1);
    picker->selectRow(30, 1, false);
    EXPECT_EQ(shownTitle(1), "31");

    card->columns[1] = numbered(1, 30);
    picker->reloadComponent(1);
    EXPECT_EQ(picker->numberOfRowsInComponent(1), 30);
    EXPECT_EQ(picker->selectedRowInComponent(1), 29);
    EXPECT_EQ(shownTitle(1), "30");

    card->columns = {{"甲"}};
    picker->reloadAllComponents();
    EXPECT_EQ(picker->numberOfComponents(), 1);
    EXPECT_EQ(picker->wheel(1), nullptr);
    EXPECT_EQ(picker->selectedRowInComponent(1), -1);
    EXPECT_EQ(picker->rowSizeForComponent(0).width, 275);
}

// --- The date picker ---

class DatePickerTest : public test::UIFixture {
protected:
    void SetUp() override {
        UIFixture::SetUp();
        loop().clock().setManualWallTime(shanghai(2016, 5, 7, 9, 12));
        screen = ViewController::make();
        show(screen);
        picker = View::make<DatePicker>(Rect(0, 300, 375, 216));  // on the clock's present moment
        picker->setLocale("zh-CN");
        picker->setTimeZone("Asia/Shanghai");
        picker->addTarget(ControlEventValueChanged, [this](Control&) { ++changes; });
        screen->view()->addSubview(picker);
    }

    std::vector<std::string> titles() {
        std::vector<std::string> shown;
        for (int w = 0; w < picker->pickerView().numberOfComponents(); ++w) {
            shown.push_back(picker->wheels().title(w, picker->pickerView().selectedRowInComponent(w)));
        }
        return shown;
    }

    Label* rowLabel(DateField field, int row) {
        const int wheel = picker->wheels().wheelOf(field);
        picker->pickerView().selectRow(row, wheel, false);
        return dynamic_cast<Label*>(picker->pickerView().viewForRow(row, wheel));
    }

    ViewControllerRef screen;
    std::shared_ptr<DatePicker> picker;
    int changes = 0;
};

TEST_F(DatePickerTest, inDateModeItShowsTheLocalesWheelsAndSpinsBackFromItsMaximum) {
    picker->setDatePickerMode(DatePickerMode::Date);
    picker->setMaximumDate(shanghai(2016, 6, 15, 0, 0));
    EXPECT_EQ(picker->wheels().fields(), (std::vector<DateField>{DateField::Year, DateField::Month, DateField::Day}));
    EXPECT_EQ(titles(), (std::vector<std::string>{"2016年", "5月", "7日"}));
    EXPECT_TRUE(ui.shows("2016年"));
    EXPECT_EQ(picker->pickerView().numberOfRowsInComponent(0), 2016 - 1900 + 1);  // up to the maximum's year
    EXPECT_EQ(picker->date(), shanghai(2016, 5, 7, 9, 12));

    // Months after the maximum are grey; the wheels spin back to it from one of them.
    EXPECT_EQ(rowLabel(DateField::Month, 6)->textColor(), Color::white(0.7));
    EXPECT_EQ(rowLabel(DateField::Month, 5)->textColor(), Color::black());
    picker->pickerView().selectRow(4, 1, false);
    EXPECT_NONFATAL_FAILURE(ui.spinPicker(picker->pickerView(), 1, 6), "came to rest on row 5, not on row 6");  // 7月
    EXPECT_EQ(picker->date(), shanghai(2016, 6, 15, 0, 0));
    EXPECT_EQ(titles(), (std::vector<std::string>{"2016年", "6月", "15日"}));
    EXPECT_EQ(changes, 1);

    // A leap day, then a year without one: the day is cut back to the month's end.
    ASSERT_TRUE(ui.pickDate(*picker, shanghai(2016, 2, 29, 0, 0)));
    EXPECT_EQ(titles(), (std::vector<std::string>{"2016年", "2月", "29日"}));
    ASSERT_TRUE(ui.spinPicker(picker->pickerView(), 0, 2015 - 1900));
    EXPECT_EQ(titles(), (std::vector<std::string>{"2015年", "2月", "28日"}));
    EXPECT_EQ(picker->pickerView().numberOfRowsInComponent(2), 28);

    EXPECT_NONFATAL_FAILURE(ui.pickDate(*picker, shanghai(2016, 7, 1, 0, 0)), "cannot show");
    // Setting a later date in code shows the maximum, and tells nobody.
    changes = 0;
    picker->setDate(shanghai(2017, 1, 1, 0, 0));
    EXPECT_EQ(picker->date(), shanghai(2016, 6, 15, 0, 0));
    EXPECT_EQ(changes, 0);
}

TEST_F(DatePickerTest, inDateModeEnglishPutsTheMonthFirst) {
    picker->setDatePickerMode(DatePickerMode::Date);
    picker->setLocale("en_US");
    EXPECT_EQ(picker->wheels().fields(), (std::vector<DateField>{DateField::Month, DateField::Day, DateField::Year}));
    EXPECT_EQ(titles(), (std::vector<std::string>{"May", "7", "2016"}));
}

TEST_F(DatePickerTest, inTimeModeItTurnsHoursAndMinutesOnItsIntervalUpToItsMaximum) {
    picker->setDatePickerMode(DatePickerMode::Time);
    picker->setMinuteInterval(5);
    EXPECT_EQ(picker->wheels().fields(), (std::vector<DateField>{DateField::Hour, DateField::Minute}));
    EXPECT_EQ(picker->pickerView().numberOfRowsInComponent(0), 24);
    EXPECT_EQ(picker->pickerView().numberOfRowsInComponent(1), 12);
    EXPECT_EQ(titles(), (std::vector<std::string>{"09", "10"}));  // 09:12 on the 5-minute wheel

    ASSERT_TRUE(ui.pickDate(*picker, shanghai(2016, 5, 7, 23, 40)));
    EXPECT_EQ(picker->date(), shanghai(2016, 5, 7, 23, 40));  // the day kept, the seconds cleared
    EXPECT_GE(changes, 1);
    EXPECT_NONFATAL_FAILURE(ui.pickDate(*picker, shanghai(2016, 5, 7, 23, 42)), "cannot show");

    picker->setMaximumDate(shanghai(2016, 5, 7, 18, 0));
    EXPECT_EQ(picker->date(), shanghai(2016, 5, 7, 18, 0));
    EXPECT_EQ(rowLabel(DateField::Hour, 19)->textColor(), Color::white(0.7));
    EXPECT_NONFATAL_FAILURE(ui.spinPicker(picker->pickerView(), 0, 20), "came to rest on row 18, not on row 20");
    EXPECT_EQ(picker->date(), shanghai(2016, 5, 7, 18, 0));
    EXPECT_EQ(titles(), (std::vector<std::string>{"18", "00"}));

    // Minute intervals that do not divide an hour are ignored.
    picker->setMinuteInterval(7);
    EXPECT_EQ(picker->minuteInterval(), 5);
}

TEST_F(DatePickerTest, inTimeModeATwelveHourLocaleAddsItsMorningAndAfternoonWheel) {
    picker->setDatePickerMode(DatePickerMode::Time);
    picker->setLocale("en_US");
    EXPECT_EQ(picker->wheels().fields(), (std::vector<DateField>{DateField::Hour, DateField::Minute, DateField::AmPm}));
    EXPECT_EQ(picker->pickerView().numberOfRowsInComponent(0), 12);
    EXPECT_EQ(titles(), (std::vector<std::string>{"9", "12", "AM"}));
    EXPECT_EQ(picker->wheels().title(0, 0), "12");
    ASSERT_TRUE(ui.pickDate(*picker, shanghai(2016, 5, 7, 21, 30)));
    EXPECT_EQ(titles(), (std::vector<std::string>{"9", "30", "PM"}));
}

TEST_F(DatePickerTest, inDateAndTimeModeOneWheelOfDaysLeadsWithToday) {
    picker->setDatePickerMode(DatePickerMode::DateAndTime);
    EXPECT_EQ(picker->wheels().fields(), (std::vector<DateField>{DateField::Date, DateField::Hour, DateField::Minute}));
    EXPECT_EQ(titles(), (std::vector<std::string>{"今天", "09", "12"}));
    ASSERT_TRUE(ui.pickDate(*picker, shanghai(2016, 5, 8, 7, 0)));
    EXPECT_EQ(titles(), (std::vector<std::string>{"5月8日周日", "07", "00"}));
    EXPECT_EQ(picker->date(), shanghai(2016, 5, 8, 7, 0));
}

DateWheelsOptions dateModeInShanghai() {
    DateWheelsOptions options;
    options.mode = DatePickerMode::Date;
    options.locale = "zh-CN";
    options.timeZone = "Asia/Shanghai";
    return options;
}

TEST(DateWheels, aMonthHasItsDaysAndADayPastItsEndIsCutBack) {
    struct Case {
        int year;
        unsigned month;
        int days;
    };
    for (const Case& c : {Case{2000, 2, 29}, Case{2016, 2, 29}, Case{1950, 2, 28}, Case{2100, 2, 28}, Case{2016, 4, 30},
                          Case{2016, 12, 31}}) {
        SCOPED_TRACE(std::to_string(c.year) + "-" + std::to_string(c.month));
        DateWheels wheels(dateModeInShanghai(), shanghai(c.year, c.month, 1, 12, 0),
                          shanghai(2016, 5, 7, 9, 0));
        EXPECT_EQ(wheels.rowCount(wheels.wheelOf(DateField::Day)), c.days);
    }
    DateWheels wheels(dateModeInShanghai(), shanghai(2016, 3, 31, 12, 0), shanghai(2016, 5, 7, 9, 0));
    wheels.choose(wheels.wheelOf(DateField::Month), 3);  // April
    EXPECT_EQ(wheels.date(), shanghai(2016, 4, 30, 12, 0));
    EXPECT_EQ(wheels.title(wheels.wheelOf(DateField::Day), wheels.selectedRow(wheels.wheelOf(DateField::Day))), "30日");
}

}  // namespace
