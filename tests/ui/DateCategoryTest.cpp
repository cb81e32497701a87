/*
 * Checks the date texts and the date arithmetic of DateCategory against a clock that the tests set
 * by hand. The texts depend on shared settings: the present, the time zone and, for chat labels,
 * the 12-hour or 24-hour clock. Each test therefore sets these first and then builds its dates
 * with local(), which reads the zone in force at that moment. The fixture starts each test in
 * Shanghai with a Chinese locale. Chat labels come first, then Unix times, relative texts,
 * fixed-length steps, day counts, comparisons and single calendar fields.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>

#include "platform/core/Calendar.h"
#include "platform/core/DateFormatter.h"
#include "platform/core/DateSettings.h"
#include "platform/testing/Fixture.h"
#include "ChineseDeviceFixture.h"
#include "ui/texts/DateCategory.h"

using namespace muyou;
using platform::DateFormatter;
using platform::DateSettings;
using platform::HourCycle;

namespace {

class DateCategoryTest : public muyou::test::ChineseDeviceFixture {
protected:
    // A wall-clock time on the device's zone.
    static WallTime local(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
        // Parts left out are zero, so local(2026, 3, 8) is midnight at the start of that day.
        return platform::Calendar::gregorian().date({y, mo, d, h, mi, s});
    }
    // Sets the present that the functions under test compare with. Call it before the first label
    // is asked for, as a label depends on it.
    void setNow(WallTime t) { loop().clock().setManualWallTime(t); }
    static std::string shown(WallTime t) { return DateFormatter("yyyy-MM-dd HH:mm:ss").string(t); }
};

struct LabelCase {
    WallTime date;
    const char* text;
};

// Compares each label under the clock and settings in force now, so callers set both first. The
// trace prints the full date, because the short label alone would not tell which row failed.
void expectLabels(const std::vector<LabelCase>& cases) {
    for (const LabelCase& c : cases) {
        SCOPED_TRACE(DateFormatter("yyyy-MM-dd HH:mm:ss").string(c.date));
        EXPECT_EQ(formattedTime(c.date), c.text);
    }
}

TEST_F(DateCategoryTest, chatLabelsOnA24HourDevice) {
    // The texts below hold for the 24-hour clock alone, so a wrong setting should stop the test
    // here and not fail row by row.
    ASSERT_FALSE(DateSettings::usesTwelveHourClock());
    setNow(local(2026, 6, 15, 14, 0));
    // The rows sit on both sides of each midnight, since the choice goes by calendar day and not
    // by hours elapsed. The last row has today's month and day but another year, so a comparison
    // that left out the year would show up.
    expectLabels({
        {local(2026, 6, 15, 9, 5), "09:05"},
        {local(2026, 6, 15, 0, 0), "00:00"},
        {local(2026, 6, 15, 14, 0), "14:00"},
        {local(2026, 6, 15, 23, 59, 59), "23:59"},  // later today: still today
        {local(2026, 6, 16, 0, 30), "00:30"},       // the first hour of tomorrow reads as a clock time
        {local(2026, 6, 16, 0, 59, 59), "00:59"},
        {local(2026, 6, 16, 1, 0), "2026-06-16 01:00"},
        {local(2026, 6, 14, 21, 30), "昨天21:30"},
        {local(2026, 6, 14, 0, 0), "昨天00:00"},
        {local(2026, 6, 14, 23, 30), "昨天23:30"},   // the last hour of yesterday is yesterday
        {local(2026, 6, 14, 23, 59, 59), "昨天23:59"},
        {local(2026, 6, 13, 23, 30), "2026-06-13 23:30"},  // the last hour two days ago is not
        {local(2026, 6, 13, 10, 0), "2026-06-13 10:00"},
        {local(2025, 6, 15, 10, 0), "2025-06-15 10:00"},
    });
}

TEST_F(DateCategoryTest, chatLabelsOnA12HourDevice) {
    struct Device {
        const char* locale;
        HourCycle cycle;
    };
    // A Chinese device with the 24-hour clock turned off, and a locale that keeps 12 hours.
    for (const Device& device : {Device{"zh-CN", HourCycle::Twelve}, Device{"en-US", HourCycle::Locale}}) {
        SCOPED_TRACE(device.locale);
        DateSettings::setLocale(device.locale);
        // The second device leaves the choice to its locale, so both ways of reaching a 12-hour
        // clock must give the same labels.
        DateSettings::setHourCycle(device.cycle);
        ASSERT_TRUE(DateSettings::usesTwelveHourClock());
        setNow(local(2026, 6, 15, 20, 0));
        // The period changes at 07:00, at noon and at 18:00, and the rows stand close to these
        // limits. The digits wrap at twelve with a leading zero: 17:59 reads 05:59, and midnight
        // and half past noon both read 12. The period is used for today's labels; yesterday and
        // full dates keep 24-hour digits.
        expectLabels({
            {local(2026, 6, 15, 0, 0), "凌晨12:00"},
            {local(2026, 6, 15, 5, 0), "凌晨05:00"},
            {local(2026, 6, 15, 6, 59), "凌晨06:59"},
            {local(2026, 6, 15, 7, 0), "上午07:00"},
            {local(2026, 6, 15, 9, 0), "上午09:00"},
            {local(2026, 6, 15, 11, 59), "上午11:59"},
            {local(2026, 6, 15, 12, 30), "下午12:30"},
            {local(2026, 6, 15, 17, 59), "下午05:59"},
            {local(2026, 6, 15, 18, 0), "晚上06:00"},
            {local(2026, 6, 15, 19, 0), "晚上07:00"},
            {local(2026, 6, 15, 23, 30), "晚上11:30"},
            {local(2026, 6, 16, 0, 30), "晚上12:30"},  // tomorrow's first hour counts as hour 24
            {local(2026, 6, 16, 1, 0), "2026-06-16 01:00"},
            {local(2026, 6, 14, 10, 0), "昨天10:00"},    // yesterday in 24-hour digits
            {local(2026, 6, 14, 23, 30), "昨天23:30"},   // not "凌晨11:30" of today
            {local(2026, 6, 13, 23, 30), "2026-06-13 23:30"},
        });
    }
}

TEST_F(DateCategoryTest, chatLabelsAcrossTheYearsEnd) {
    // Tomorrow's first hour now falls in another year and must still read as a clock time.
    setNow(local(2026, 12, 31, 10, 0));
    expectLabels({
        {local(2026, 12, 31, 0, 0), "00:00"},
        {local(2026, 12, 31, 8, 0), "08:00"},
        {local(2026, 12, 30, 23, 30), "昨天23:30"},
        {local(2026, 12, 29, 23, 30), "2026-12-29 23:30"},
        {local(2027, 1, 1, 0, 30), "00:30"},
    });
    // Yesterday is now in the previous year, so subtracting day or year numbers alone would not
    // recognise it.
    setNow(local(2027, 1, 1, 9, 0));
    expectLabels({
        {local(2027, 1, 1, 0, 0), "00:00"},
        {local(2027, 1, 1, 8, 59), "08:59"},
        {local(2026, 12, 31, 22, 0), "昨天22:00"},
        {local(2026, 12, 31, 23, 30), "昨天23:30"},
        {local(2026, 12, 30, 23, 30), "2026-12-30 23:30"},
    });
    // Just after midnight, a minute ago is yesterday.
    setNow(local(2027, 1, 1, 0, 0, 30));
    // 23:59:30 is just 60 seconds back, yet midnight lies between, so it is labelled as yesterday.
    expectLabels({
        {local(2026, 12, 31, 23, 59, 30), "昨天23:59"},
        {local(2027, 1, 1, 0, 0, 10), "00:00"},
    });
    // Late in the day, the day before yesterday begins more than 48 hours back.
    setNow(local(2027, 3, 1, 23, 59));
    // 2027 is not a leap year, so 28 February is yesterday. Its midnight is 47 hours 59 minutes
    // back, while 23:59 on the 27th is exactly 48 hours back and gets the full date.
    expectLabels({
        {local(2027, 2, 28, 0, 0), "昨天00:00"},
        {local(2027, 2, 27, 23, 59), "2027-02-27 23:59"},
    });
}

TEST_F(DateCategoryTest, chatLabelsFollowTheDevicesZone) {
    // One message, 17:00 UTC; the present 06:00 UTC the next morning.
    const WallTime message = platform::Calendar::gregorian("UTC").date({2026, 6, 14, 17, 0, 0});
    // 17:00 plus 13 hours is 06:00 UTC on 15 June. Neither instant changes below; the zone alone
    // moves the midnight between them.
    setNow(message + std::chrono::hours(13));
    EXPECT_EQ(formattedTime(message), "01:00");  // in Shanghai both are on 15 June
    DateSettings::setTimeZone("UTC");
    // In UTC the message is on 14 June and the present on 15 June.
    EXPECT_EQ(formattedTime(message), "昨天17:00");
    DateSettings::setTimeZone("America/Los_Angeles");
    // Los Angeles is seven hours behind UTC in June: 10:00 and 23:00, both on 14 June, so the
    // label is a plain clock time again.
    EXPECT_EQ(formattedTime(message), "10:00");
    DateSettings::setTimeZone("Asia/Shanghai");
    DateSettings::setHourCycle(HourCycle::Twelve);
    EXPECT_EQ(formattedTime(message), "凌晨01:00");
}

TEST_F(DateCategoryTest, unixTimeInMillisecondsOrSeconds) {
    using std::chrono::milliseconds;
    using std::chrono::seconds;
    struct Case {
        double interval;
        WallTime date;
    };
    // A number above 140000000000 is taken as milliseconds, otherwise as seconds. So 1500000000000
    // and 1500000000 give the same date, and negative numbers are seconds. Numbers beyond the
    // clock's range stop at its ends, and NaN gives the epoch.
    const Case cases[] = {
        {1500000000000, WallTime(seconds(1500000000))},
        {1500000000, WallTime(seconds(1500000000))},
        {1500000000123, WallTime(milliseconds(1500000000123))},
        {140000000001, WallTime(milliseconds(140000000001))},  // above the threshold: milliseconds
        {1.4e11 + 0.5, WallTime(std::chrono::microseconds(140000000000500))},
        // At the threshold: seconds, the year 6406.
        {140000000000, WallTime(seconds(140000000000))},
        {1e300, WallTime::max()},
        {-1e300, WallTime::min()},
        {0, WallTime()},
        {-1000, WallTime(seconds(-1000))},
        {std::nan(""), WallTime()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.interval));
        // Sub-microsecond rounding of the floating-point number does not count.
        EXPECT_LE(std::chrono::abs(dateWithTimeIntervalInMilliSecondSince1970(c.interval) - c.date),
                  std::chrono::microseconds(1));
    }
    // The way back gives milliseconds whatever the size, so small values do not survive a round
    // trip: two seconds before the epoch becomes -2000, which would be read as 2000 seconds before
    // it.
    EXPECT_DOUBLE_EQ(timeIntervalSince1970InMilliSecond(WallTime(milliseconds(1500000000123))), 1500000000123);
    EXPECT_DOUBLE_EQ(timeIntervalSince1970InMilliSecond(WallTime(seconds(-2))), -2000);

    setNow(WallTime(seconds(1500000000)) + std::chrono::hours(2));  // 12:40 in Shanghai
    // 1500000000 is 02:40 UTC, or 10:40 in Shanghai, two hours before the present set above.
    EXPECT_EQ(formattedTimeFromTimeInterval(1500000000000), "10:40");
    EXPECT_EQ(formattedTimeFromTimeInterval(1500000000), "10:40");
    EXPECT_EQ(formattedTimeFromTimeInterval(1500000000000 - 86400000), "昨天10:40");
    // Zero is a real date, the epoch, shown eight hours later in Shanghai; it does not mean "no
    // date".
    EXPECT_EQ(formattedTimeFromTimeInterval(0), "1970-01-01 08:00");
    EXPECT_EQ(formattedTimeFromTimeInterval(140000000000), "6406-06-04 16:53");
    EXPECT_EQ(formattedTimeFromTimeInterval(INT64_MAX), "294247-01-10 12:00");  // beyond the clock: its end
}

TEST_F(DateCategoryTest, chatLabelsReuseTheirFormatters) {
    setNow(local(2026, 6, 15, 14, 0));
    const WallTime dates[] = {local(2026, 6, 15, 9, 5), local(2026, 6, 14, 21, 30), local(2026, 6, 1, 8, 0)};
    // One date for each label shape: today, yesterday and the full date. This first pass lets the
    // formatters be built before the count is taken.
    for (WallTime d : dates) formattedTime(d);
    const std::uint64_t built = DateFormatter::buildCount();
    for (int i = 0; i < 1000; ++i) formattedTime(dates[i % 3]);
    // A thousand more labels must not build another formatter; the shared count would show it.
    EXPECT_EQ(DateFormatter::buildCount(), built);
    // A change of setting builds each pattern once more, and the labels follow it.
    DateSettings::setHourCycle(HourCycle::Twelve);
    EXPECT_EQ(formattedTime(dates[0]), "上午09:05");
    for (int i = 0; i < 1000; ++i) formattedTime(dates[i % 3]);
    // Three patterns are in use, so three more builds is the limit. The stored formatters must be
    // replaced when the setting changes, or the old clock style would go on showing.
    EXPECT_LE(DateFormatter::buildCount(), built + 3);
}

TEST_F(DateCategoryTest, howLongAgo) {
    const WallTime now = local(2026, 6, 15, 14, 0);
    setNow(now);
    // Goes through a floating-point duration so that fractions such as 59.9 seconds survive, then
    // converts to the clock's own unit.
    auto ago = [&](double s) { return now - std::chrono::duration_cast<WallTime::duration>(std::chrono::duration<double>(s)); };
    struct Case {
        double secondsAgo;
        const char* interval;  // timeIntervalDescription
        const char* date;      // formattedDateDescription
    };
    // The two texts agree below 21600 seconds, which is six hours. After that the first goes on by
    // elapsed time and the second by calendar day. From 14:00, 14 hours back is today at 00:00,
    // and one more second is yesterday at 23:59, though the first still says 14 hours. The first
    // turns to month and day at 30 days and to years at 365: 800 / 365 is cut to 2.
    const Case cases[] = {
        {-3600, "刚刚", "刚刚"},  // the future
        {0, "刚刚", "刚刚"},
        {59.9, "刚刚", "刚刚"},
        {60, "1分钟前", "1分钟前"},
        {119, "1分钟前", "1分钟前"},
        {3599, "59分钟前", "59分钟前"},
        {3600, "1小时前", "1小时前"},
        {21599, "5小时前", "5小时前"},
        {21600, "6小时前", "今天 08:00"},
        {14 * 3600, "14小时前", "今天 00:00"},
        {14 * 3600 + 1, "14小时前", "昨天 23:59"},
        {86399, "23小时前", "昨天 14:00"},
        {86400, "1天前", "昨天 14:00"},
        {38 * 3600, "1天前", "昨天 00:00"},
        {38 * 3600 + 60, "1天前", "2026-06-13 23:59"},
        {29 * 86400, "29天前", "2026-05-17 14:00"},
        {30 * 86400, "5月16日 14:00", "2026-05-16 14:00"},
        {364 * 86400, "6月16日 14:00", "2025-06-16 14:00"},
        {365 * 86400, "1年前", "2025-06-15 14:00"},
        {800 * 86400, "2年前", "2024-04-06 14:00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.secondsAgo);
        EXPECT_EQ(timeIntervalDescription(ago(c.secondsAgo)), c.interval);
        EXPECT_EQ(formattedDateDescription(ago(c.secondsAgo)), c.date);
    }
}

TEST_F(DateCategoryTest, dayAndClockWithTheDayPeriod) {
    setNow(local(2026, 6, 15, 14, 0));  // a Monday
    struct Case {
        WallTime date;
        const char* text;
    };
    // Weekday names serve for fewer than seven midnights back: 9 June is six days ago and gets its
    // name, 8 June is seven and gets the full date. Unlike the chat labels, these know two day
    // periods, print 9:05 without a leading zero and use 12-hour digits on this 24-hour device
    // too.
    const Case cases[] = {
        {local(2026, 6, 15, 9, 5), "上午9:05"},
        {local(2026, 6, 15, 23, 0), "下午11:00"},
        {local(2026, 6, 14, 21, 30), "昨天 下午9:30"},
        {local(2026, 6, 14, 0, 0), "昨天 上午12:00"},
        {local(2026, 6, 13, 23, 59), "星期六 下午11:59"},
        {local(2026, 6, 9, 10, 0), "星期二 上午10:00"},
        {local(2026, 6, 8, 10, 0), "2026-06-08 上午10:00"},  // a week back by midnights
        {local(2026, 6, 17, 10, 0), "星期三 上午10:00"},     // the future
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(shown(c.date));
        EXPECT_EQ(minuteDescription(c.date), c.text);
    }
}

TEST_F(DateCategoryTest, fixedLengthArithmeticIgnoresDaylightSaving) {
    DateSettings::setTimeZone("America/New_York");  // 8 March 2026 has 23 hours
    const WallTime saturday = local(2026, 3, 7, 12, 0);
    EXPECT_EQ(dateByAddingDays(saturday, 1) - saturday, std::chrono::seconds(86400));
    // A day is added as 86400 seconds. The clocks skip an hour that night, so noon on Saturday
    // becomes 13:00 on Sunday.
    EXPECT_EQ(hour(dateByAddingDays(saturday, 1)), 13);
    // A negative count turns the direction round, so subtracting -1 day is adding one.
    EXPECT_EQ(dateBySubtractingDays(saturday, -1), dateByAddingDays(saturday, 1));
    EXPECT_EQ(dateByAddingHours(saturday, 25), dateByAddingMinutes(saturday, 1500));
    EXPECT_EQ(dateBySubtractingHours(saturday, 2), dateBySubtractingMinutes(saturday, 120));
    // The start of day does follow the calendar: 13:00 on Sunday goes back to Sunday's local
    // midnight.
    EXPECT_EQ(dateAtStartOfDay(dateByAddingDays(saturday, 1)), local(2026, 3, 8));
    EXPECT_EQ(distanceInDaysToDate(saturday, local(2026, 3, 8, 12, 0)), 1);  // 23 hours, a calendar day
    // Noon to noon is 82800 seconds here, and 82800 / 86400 is cut to 0, while the calendar
    // distance above counts 1. Choose between the two functions with this in mind.
    EXPECT_EQ(daysAfterDate(local(2026, 3, 8, 12, 0), saturday), 0);         // but not 86400 seconds

    setNow(saturday);
    // Tomorrow is the present plus 24 fixed hours, not a midnight. Here it falls at 13:00 on
    // Sunday.
    EXPECT_EQ(dateTomorrow(), dateByAddingDays(saturday, 1));
    EXPECT_EQ(dateYesterday(), dateBySubtractingDays(saturday, 1));
    EXPECT_EQ(dateWithDaysFromNow(3), saturday + std::chrono::hours(72));
    EXPECT_EQ(dateWithDaysBeforeNow(3), saturday - std::chrono::hours(72));
    EXPECT_EQ(dateWithHoursFromNow(5), saturday + std::chrono::hours(5));
    EXPECT_EQ(dateWithHoursBeforeNow(5), saturday - std::chrono::hours(5));
    EXPECT_EQ(dateWithMinutesFromNow(7), saturday + std::chrono::minutes(7));
    EXPECT_EQ(dateWithMinutesBeforeNow(7), saturday - std::chrono::minutes(7));
}

TEST_F(DateCategoryTest, wholeUnitsAreCutTowardZero) {
    const WallTime t = local(2026, 6, 15, 14, 0);
    struct Case {
        double seconds;  // the date minus the other
        std::int64_t minutes, hours, days;
    };
    // Each unit is cut on its own, and toward zero on both sides. -86400 * 2.5 is -216000 seconds:
    // -3600 minutes, -60 hours and -2 days, where rounding down would give -3.
    const Case cases[] = {
        {0, 0, 0, 0},
        {59.9, 0, 0, 0},
        {119, 1, 0, 0},
        {-119, -1, 0, 0},
        {90 * 60, 90, 1, 0},
        {-90 * 60, -90, -1, 0},
        {86399, 1439, 23, 0},
        {-86400 * 2.5, -3600, -60, -2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seconds);
        const WallTime date = t + std::chrono::duration_cast<WallTime::duration>(std::chrono::duration<double>(c.seconds));
        EXPECT_EQ(minutesAfterDate(date, t), c.minutes);
        // The Before functions take the same two dates in reverse order and must give the same
        // number, sign included.
        EXPECT_EQ(minutesBeforeDate(t, date), c.minutes);
        EXPECT_EQ(hoursAfterDate(date, t), c.hours);
        EXPECT_EQ(hoursBeforeDate(t, date), c.hours);
        EXPECT_EQ(daysAfterDate(date, t), c.days);
        EXPECT_EQ(daysBeforeDate(t, date), c.days);
    }
    // Whole days are counted, not midnights passed: two midnights lie between, but one minute is
    // missing from the second full day.
    EXPECT_EQ(distanceInDaysToDate(t, local(2026, 6, 17, 13, 59)), 1);
    EXPECT_EQ(distanceInDaysToDate(t, local(2026, 6, 17, 14, 0)), 2);
    // 25 hours back is one full day and a remainder, which is cut toward zero here too.
    EXPECT_EQ(distanceInDaysToDate(t, local(2026, 6, 14, 13, 0)), -1);
}

TEST_F(DateCategoryTest, comparisonsByDayWeekMonthAndYear) {
    const WallTime now = local(2026, 6, 17, 10, 0);  // a Wednesday
    setNow(now);
    // Both comparisons are strict, so equal dates are neither earlier nor later, and the present
    // is neither past nor future.
    EXPECT_FALSE(isEarlierThanDate(now, now));
    EXPECT_FALSE(isLaterThanDate(now, now));
    EXPECT_TRUE(isEarlierThanDate(now, now + std::chrono::milliseconds(1)));
    EXPECT_TRUE(isLaterThanDate(now, now - std::chrono::milliseconds(1)));
    EXPECT_FALSE(isInFuture(now));
    EXPECT_FALSE(isInPast(now));
    EXPECT_TRUE(isInFuture(now + std::chrono::seconds(1)));
    EXPECT_TRUE(isInPast(now - std::chrono::seconds(1)));

    EXPECT_TRUE(isEqualToDateIgnoringTime(local(2026, 6, 17, 0, 0), local(2026, 6, 17, 23, 59, 59)));
    // The same day and month in another year must not match.
    EXPECT_FALSE(isEqualToDateIgnoringTime(local(2026, 6, 17), local(2027, 6, 17)));
    EXPECT_TRUE(isToday(local(2026, 6, 17, 0, 0)));
    EXPECT_TRUE(isToday(local(2026, 6, 17, 23, 59)));
    EXPECT_FALSE(isToday(local(2026, 6, 16, 23, 59)));
    EXPECT_TRUE(isYesterday(local(2026, 6, 16, 23, 59)));
    EXPECT_TRUE(isTomorrow(local(2026, 6, 18, 0, 0)));
    EXPECT_FALSE(isTomorrow(local(2026, 6, 19, 0, 0)));

    // Chinese weeks run Monday to Sunday.
    EXPECT_TRUE(isThisWeek(local(2026, 6, 15, 0, 0)));
    // The week of Wednesday 17 June runs from the 15th at 00:00 to the end of the 21st, and these
    // rows stand at its edges. With weeks starting on Sunday, the 14th would belong to it and the
    // 21st would not.
    EXPECT_TRUE(isThisWeek(local(2026, 6, 21, 23, 59)));
    EXPECT_FALSE(isThisWeek(local(2026, 6, 14, 23, 59)));
    EXPECT_TRUE(isLastWeek(local(2026, 6, 14, 23, 59)));
    EXPECT_TRUE(isNextWeek(local(2026, 6, 22, 0, 0)));
    // 604800 seconds is exactly seven days, which lands on the next Wednesday.
    EXPECT_FALSE(isSameWeekAsDate(now, now + std::chrono::seconds(604800)));
    // The same week number a year apart is not the same week.
    ASSERT_EQ(week(local(2025, 6, 18)), week(now));
    // Both dates are in week 25, so the number alone would call them equal.
    EXPECT_FALSE(isSameWeekAsDate(now, local(2025, 6, 18)));

    EXPECT_TRUE(isThisMonth(local(2026, 6, 1)));
    // The month is compared together with its year.
    EXPECT_FALSE(isThisMonth(local(2025, 6, 17)));
    EXPECT_TRUE(isSameMonthAsDate(local(2026, 6, 1), local(2026, 6, 30, 23, 59)));
    EXPECT_TRUE(isThisYear(local(2026, 1, 1)));
    EXPECT_TRUE(isSameYearAsDate(local(2026, 1, 1), local(2026, 12, 31, 23, 59)));
    EXPECT_TRUE(isNextYear(local(2027, 1, 1)));
    EXPECT_TRUE(isLastYear(local(2025, 12, 31, 23, 59)));
    // Next year means the one directly after the present, not a later one.
    EXPECT_FALSE(isNextYear(local(2028, 1, 1)));

    EXPECT_TRUE(isTypicallyWeekend(local(2026, 6, 20)));  // Saturday
    EXPECT_TRUE(isTypicallyWeekend(local(2026, 6, 21)));  // Sunday
    // Friday remains a workday up to its last minute.
    EXPECT_TRUE(isTypicallyWorkday(local(2026, 6, 19, 23, 59)));
    EXPECT_FALSE(isTypicallyWorkday(local(2026, 6, 21)));
}

TEST_F(DateCategoryTest, calendarFields) {
    const WallTime t = local(2026, 6, 15, 14, 5, 9);  // the third Monday of June
    EXPECT_EQ(year(t), 2026);
    EXPECT_EQ(month(t), 6);
    EXPECT_EQ(day(t), 15);
    EXPECT_EQ(hour(t), 14);
    EXPECT_EQ(minute(t), 5);
    EXPECT_EQ(seconds(t), 9);
    EXPECT_EQ(week(t), 25);
    // Weekdays count from Sunday as 1, so Monday is 2, even though the weeks here start on Monday.
    EXPECT_EQ(weekday(t), 2);
    // Days 1 to 7 of a month hold the first of each weekday, 8 to 14 the second and 15 to 21 the
    // third.
    EXPECT_EQ(nthWeekday(t), 3);

    setNow(local(2026, 6, 15, 14, 29));
    EXPECT_EQ(nearestHour(), 14);
    setNow(local(2026, 6, 15, 14, 30));
    // Half an hour rounds up: 14:29 stays at 14 and 14:30 gives 15.
    EXPECT_EQ(nearestHour(), 15);
    setNow(local(2026, 6, 15, 23, 45));
    // 23:45 rounds into the next day, and since the result is an hour without a date, it is 0 and
    // not 24.
    EXPECT_EQ(nearestHour(), 0);

    // The first date minus the second, split from the largest unit down. From 15 June 14:05:09 to
    // 24 June 16:30:00 is 9 days, 2 hours, 24 minutes and 51 seconds, and the 9 days become 1 week
    // and 2 days. So day holds what the weeks leave over, not the total.
    const platform::DateComponents offset = componentsWithOffsetFromDate(local(2026, 6, 24, 16, 30), t);
    EXPECT_EQ(offset.week, 1);
    EXPECT_EQ(offset.day, 2);
    EXPECT_EQ(offset.hour, 2);
    EXPECT_EQ(offset.minute, 24);
    EXPECT_EQ(offset.second, 51);
}

}  // namespace
