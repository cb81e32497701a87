// The pickers' rules without a window: the booking day and time of a moment, month lengths and
// the cut-back of days, the time card's starting rows and reported texts, the choice pop-up's
// layout.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "PickerFixture.h"
#include "ui/pickers/PickerRules.h"

using namespace muyou;
using muyou::test::shanghai;

namespace {

class PickerRules : public muyou::test::PickerFixtureOf<platform::test::Fixture> {};

// 23:29 is the last minute that stays on its own day: half an hour on it is 23:59, while 23:30 is
// already 00:00 on the 8th. From 23:45 on 28 February the next day is the 29th in 2016 but 1 March
// in 2015.
TEST_F(PickerRules, theBookingMomentIsHalfAnHourOnReadInTheDevicesZone) {
    struct Case {
        platform::WallTime now;
        std::string day, clock;
    } cases[] = {
        {shanghai(2016, 5, 7, 9, 12), "2016-05-07", "09:42"},
        {shanghai(2016, 5, 7, 23, 29), "2016-05-07", "23:59"},
        {shanghai(2016, 5, 7, 23, 30), "2016-05-08", "00:00"},
        {shanghai(2016, 2, 28, 23, 45), "2016-02-29", "00:15"},
        {shanghai(2015, 2, 28, 23, 45), "2015-03-01", "00:15"},
        {shanghai(2016, 12, 31, 23, 45), "2017-01-01", "00:15"},
        {shanghai(2016, 5, 7, 0, 0), "2016-05-07", "00:30"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.day + " " + c.clock);
        const auto moment = bookingMoment(c.now);
        EXPECT_EQ(dayTextsOf(moment).joined(), c.day);
        EXPECT_EQ(clockTextOf(moment), c.clock);
        EXPECT_EQ(makeDateFormatter("yyyy-MM-dd HH:mm")(moment), c.day + " " + c.clock);
    }
    const DayTexts day = dayTextsOf(shanghai(2016, 5, 7, 9, 12));
    EXPECT_EQ(day, (DayTexts{"2016", "05", "07"}));
    EXPECT_EQ(day.number(), 20160507);
}

// Century years tell the Gregorian rule from plain division by four: 1900 and 2100 divide by 100
// but not by 400, so February has 28 days, while in 2000 and 2400 it has 29.
TEST_F(PickerRules, monthsHaveTheirLengthsAndLeapYearsFollowTheGregorianRule) {
    struct Case {
        const char* year;
        const char* month;
        int days;
    } cases[] = {
        {"2016", "01", 31}, {"2016", "03", 31}, {"2016", "04", 30}, {"2016", "06", 30}, {"2016", "07", 31},
        {"2016", "08", 31}, {"2016", "09", 30}, {"2016", "10", 31}, {"2016", "11", 30}, {"2016", "12", 31},
        {"2016", "02", 29}, {"2000", "02", 29}, {"1950", "02", 28}, {"2100", "02", 28}, {"2017", "02", 28},
        {"1900", "02", 28}, {"2400", "02", 29}, {"", "02", 29},  // no year reads as 0, a leap year
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.year) + "-" + c.month);
        EXPECT_EQ(monthLength(c.year, c.month), c.days);
    }
}

// Days go in and come out as text, so an unchanged 07 keeps its zero. The 29th of February stays
// in 2016 and becomes 28 in 2017.
TEST_F(PickerRules, aDayPastTheMonthsEndIsCutBackAndOthersStay) {
    struct Case {
        const char *year, *month, *day, *kept;
    } cases[] = {
        {"2016", "04", "31", "30"}, {"2016", "04", "30", "30"}, {"2016", "02", "31", "29"}, {"2016", "02", "30", "29"},
        {"2016", "02", "29", "29"}, {"2017", "02", "29", "28"}, {"2017", "02", "31", "28"}, {"2017", "02", "07", "07"},
        {"2017", "01", "31", "31"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.year) + "-" + c.month + "-" + c.day);
        EXPECT_EQ(dayWithinMonth(c.year, c.month, c.day), c.kept);
    }
}

TEST_F(PickerRules, theTimeCardStartsOnTheHourAndMinuteItsListsHave) {
    const std::vector<std::string> hours{"08", "09", "10"}, minutes{"00", "30", "42"};
    // Hour and minute wheels start on the row whose text equals that half of the clock, unit
    // wheels on 0: 09 is at row 1 and 42 at row 2, giving 1, 0, 2, 0. A text the list lacks, such
    // as 07, falls back to row 0.
    EXPECT_EQ(timeCardStartRows({hours, {"时"}, minutes, {"分"}}, "09:42"), (std::vector<int>{1, 0, 2, 0}));
    EXPECT_EQ(timeCardStartRows({hours, {"时"}, minutes}, "10:30"), (std::vector<int>{2, 0, 1}));
    EXPECT_EQ(timeCardStartRows({hours, {"时"}, minutes, {"分"}}, "07:15"), (std::vector<int>{0, 0, 0, 0}));
    // With two wheels the clock is not followed: 09 and 42 are in these lists at rows 1 and 2, yet
    // both wheels start on 0.
    EXPECT_EQ(timeCardStartRows({hours, minutes}, "09:42"), (std::vector<int>{0, 0}));
    EXPECT_EQ(timeCardStartRows({hours}, "09:42"), (std::vector<int>{0}));
    EXPECT_EQ(timeCardStartRows({}, "09:42"), (std::vector<int>{}));
    EXPECT_EQ(timeCardStartRows({{}, {}, {}, {}}, "09:42"), (std::vector<int>{0, 0, 0, 0}));
}

TEST_F(PickerRules, theTimeCardReportsByItsNumberOfWheels) {
    struct Case {
        int wheels;
        std::optional<std::string> reported;
    } cases[] = {
        {0, std::nullopt}, {1, "09"}, {2, "09~30"}, {3, "09:30"}, {4, "09:30"}, {5, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.wheels);
        // The separator counts only with two wheels, 09~30; three and four join with a colon. Zero
        // or five wheels give no value at all, which differs from an empty text.
        EXPECT_EQ(timeCardResult(c.wheels, "09", "30", "~"), c.reported);
    }
    // The first argument is the number of wheels, the second a wheel's index from 0.
    EXPECT_TRUE(TimeWheels::isUnitWheel(4, 3));
    EXPECT_TRUE(TimeWheels::isUnitWheel(3, 1));
    EXPECT_FALSE(TimeWheels::isUnitWheel(2, 1));
    EXPECT_EQ(TimeWheels::secondValueWheel(2), 1);
    EXPECT_EQ(TimeWheels::secondValueWheel(1), TimeWheels::noWheel);
}

TEST_F(PickerRules, theChoiceListTakesFortyARowUpToSixTenthsOfTheScreenLessTheBar) {
    struct Case {
        int rows;
        platform::Size screen;
        double height;
    } cases[] = {
        {5, {320, 568}, 200}, {7, {320, 568}, 280}, {8, {320, 568}, 290},   // 320 + 50 >= 340.8
        {8, {375, 667}, 320}, {9, {375, 667}, 350}, {0, {375, 667}, 0},    // 360 + 50 >= 400.2
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.rows) + " rows on " + std::to_string(int(c.screen.height)));
        // On the smaller screen the cap on the list's height is 0.6 x 568 - 50 = 290.8, and the
        // height expected is its whole points, 290. Seven rows stay uncapped because 280 + 50 is
        // under 340.8.
        const platform::Size list{0.8 * c.screen.width, 0.6 * c.screen.height - 50};
        const platform::Size bar{0.8 * c.screen.width, 50};
        const ChooseLayout layout = chooseLayout(c.rows, c.screen, list, bar);
        EXPECT_DOUBLE_EQ(layout.list.height(), c.height);
        EXPECT_DOUBLE_EQ(layout.list.width(), list.width);
        EXPECT_DOUBLE_EQ(layout.list.midY(), c.screen.height / 2);
        EXPECT_DOUBLE_EQ(layout.list.midX(), c.screen.width / 2);
        // The bar is 50 high and its centre is 20 above the list's top, so its lowest 5 points
        // overlap the list.
        EXPECT_DOUBLE_EQ(layout.header.midY(), layout.list.minY() - 20);
        EXPECT_DOUBLE_EQ(layout.header.midX(), c.screen.width / 2);
        EXPECT_EQ(layout.header.size, bar);
    }
}

TEST_F(PickerRules, numbersAreReadFromTheFrontOfTheText) {
    EXPECT_EQ(leadingNumber("2016"), 2016);
    EXPECT_EQ(leadingNumber("07日"), 7);
    EXPECT_EQ(leadingNumber("年"), 0);
    EXPECT_EQ(leadingNumber(""), 0);
    // Only the sign is fixed: a number too long for the type must not wrap to a negative one.
    EXPECT_GT(leadingNumber("99999999999999999999999"), 0);  // no overflow
    EXPECT_EQ(twoDigits(7), "07");
    EXPECT_EQ(rowOf({"a", "b", "b"}, "b"), 1);
    EXPECT_EQ(rowOf({"a"}, "c"), std::nullopt);
}

}  // namespace
