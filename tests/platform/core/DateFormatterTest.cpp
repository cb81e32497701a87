#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>

#include "platform/core/Calendar.h"
#include "platform/core/DateFormatter.h"
#include "platform/core/DateSettings.h"
#include "platform/core/UnixTime.h"
#include "platform/testing/Fixture.h"

using namespace platform;

namespace platform {
void PrintTo(const DateComponents& c, std::ostream* out) {
    *out << c.year << '-' << c.month << '-' << c.day << ' ' << c.hour << ':' << c.minute << ':' << c.second
         << " week " << c.week << " weekday " << c.weekday << " ordinal " << c.weekdayOrdinal;
}
}  // namespace platform

namespace {

// 2017-07-14 02:40:00 UTC: 10:40 in Shanghai, 22:40 the evening before in New York.
const WallTime kMoment = WallTime(std::chrono::seconds(1500000000));

// Every test starts and ends on the process's own date settings.
class DateFormatterTest : public test::Fixture {
protected:
    void SetUp() override {
        test::Fixture::SetUp();
        DateSettings::reset();
    }
    void TearDown() override {
        DateSettings::reset();
        test::Fixture::TearDown();
    }

    // The moment of a wall-clock time in a zone.
    static WallTime at(const std::string& zone, int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
        return Calendar::gregorian(zone).date({y, mo, d, h, mi, s});
    }
};

TEST_F(DateFormatterTest, writesPatternsInTheLocaleAndZone) {
    struct Case {
        const char* pattern;
        const char* locale;
        const char* zone;
        const char* text;
    };
    const Case cases[] = {
        {"yyyy-MM-dd HH:mm", "zh-CN", "Asia/Shanghai", "2017-07-14 10:40"},
        {"yyyy-MM-dd HH:mm", "zh-CN", "UTC", "2017-07-14 02:40"},
        {"yyyy-MM-dd HH:mm", "en_US", "America/New_York", "2017-07-13 22:40"},
        {"ah:mm", "zh-CN", "Asia/Shanghai", "上午10:40"},
        {"ah:mm", "en-US", "America/New_York", "PM10:40"},
        {"EEEE ah:mm", "zh-CN", "Asia/Shanghai", "星期五 上午10:40"},
        // Han characters are literal text of a pattern; so is a quoted letter.
        {"凌晨hh:mm", "zh-CN", "Asia/Shanghai", "凌晨10:40"},
        {"昨天HH:mm", "en-US", "UTC", "昨天02:40"},
        {"'at' HH:mm", "en-US", "UTC", "at 02:40"},
        {"yyyy-MM-dd HH:mm:ss zzz", "zh-CN", "Asia/Shanghai", "2017-07-14 10:40:00 GMT+8"},
        {"", "zh-CN", "UTC", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.pattern) + " " + c.locale + " " + c.zone);
        EXPECT_EQ(DateFormatter(c.pattern, c.locale, c.zone).string(kMoment), c.text);
    }
}

TEST_F(DateFormatterTest, readsOnlyTextsThatMatchThePatternWhole) {
    struct Case {
        const char* pattern;
        const char* text;
        std::optional<WallTime> date;
    };
    const WallTime midnight = at("Asia/Shanghai", 2017, 7, 14);
    const Case cases[] = {
        {"yyyy-MM-dd HH:mm", "2017-07-14 10:40", kMoment},
        {"yyyy-MM-dd HH:mm:ss zzz", "2017-07-14 10:40:00 GMT+8", kMoment},
        {"yyyy-MM-dd HH:mm:ss zzz", "2017-07-14 02:40:00 GMT", kMoment},  // the zone of the text wins
        {"yyyy-MM-dd", "2017-07-14", midnight},  // missing fields: midnight of the zone
        {"yyyy-MM-dd HH:mm", "2017-07-14", std::nullopt},
        {"yyyy-MM-dd HH:mm", "2017-07-14 10:40 ", std::nullopt},
        {"yyyy-MM-dd HH:mm", "2017-07-14 10:40x", std::nullopt},
        {"yyyy-MM-dd", "2017-13-01", std::nullopt},
        {"yyyy-MM-dd", "2017-02-30", std::nullopt},
        {"yyyy-MM-dd", "", std::nullopt},
        {"yyyy-MM-dd", "今天", std::nullopt},
        // Far from 1970 too; the year 1000 is a date of the Julian calendar, as it was then.
        {"yyyy-MM-dd", "9999-12-31", fromUnixSeconds(253402185600)},
        {"yyyy-MM-dd", "1000-01-01", fromUnixSeconds(-30609821143)},  // local mean time, +8:05:43
        {"", "", std::nullopt},
        {"", "2017-07-14", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.pattern) + " / " + c.text);
        EXPECT_EQ(DateFormatter(c.pattern, "zh-CN", "Asia/Shanghai").date(c.text), c.date);
    }
}

TEST_F(DateFormatterTest, followsTheDeviceSettingsAndBuildsOnlyWhenTheyChange) {
    DateSettings::setLocale("zh-CN");
    DateSettings::setTimeZone("Asia/Shanghai");
    const DateFormatter device("yyyy-MM-dd HH:mm");
    const DateFormatter fixed("yyyy-MM-dd HH:mm", "zh-CN", "Asia/Shanghai");
    EXPECT_EQ(device.string(kMoment), "2017-07-14 10:40");
    EXPECT_EQ(fixed.string(kMoment), "2017-07-14 10:40");

    const std::uint64_t built = DateFormatter::buildCount();
    for (int i = 0; i < 100; ++i) {
        device.string(kMoment);
        fixed.date("2017-07-14 10:40");
    }
    EXPECT_EQ(DateFormatter::buildCount(), built);

    DateSettings::setTimeZone("America/New_York");
    EXPECT_EQ(device.string(kMoment), "2017-07-13 22:40");
    EXPECT_EQ(fixed.string(kMoment), "2017-07-14 10:40");
    EXPECT_EQ(DateFormatter::buildCount(), built + 1);  // only the one that follows the device

    DateSettings::setLocale("en-US");
    EXPECT_EQ(DateFormatter("EEEE").string(kMoment), "Thursday");
    DateSettings::reset();
    EXPECT_EQ(DateFormatter("yyyy", "en-US", "UTC").string(kMoment), "2017");
}

TEST_F(DateFormatterTest, sharedFormattersAreKeptPerPatternUntilTheSettingsChange) {
    DateSettings::setTimeZone("Asia/Shanghai");
    const DateFormatter& a = DateFormatter::shared("HH:mm");
    EXPECT_EQ(&DateFormatter::shared("HH:mm"), &a);
    EXPECT_NE(&DateFormatter::shared("yyyy"), &a);
    EXPECT_EQ(a.string(kMoment), "10:40");
    const std::uint64_t built = DateFormatter::buildCount();
    for (int i = 0; i < 100; ++i) EXPECT_EQ(DateFormatter::shared("HH:mm").string(kMoment), "10:40");
    EXPECT_EQ(DateFormatter::buildCount(), built);

    DateSettings::setTimeZone("UTC");
    EXPECT_EQ(DateFormatter::shared("HH:mm").string(kMoment), "02:40");
    EXPECT_EQ(DateFormatter::buildCount(), built + 1);
}

TEST_F(DateFormatterTest, changingThePatternLocaleOrZoneOfAFormatter) {
    DateFormatter f("HH:mm", "zh-CN", "UTC");
    EXPECT_EQ(f.string(kMoment), "02:40");
    f.setTimeZone("Asia/Shanghai");
    EXPECT_EQ(f.string(kMoment), "10:40");
    f.setPattern("EEEE");
    EXPECT_EQ(f.string(kMoment), "星期五");
    f.setLocale("en-US");
    EXPECT_EQ(f.string(kMoment), "Friday");
    const DateFormatter copy = f;
    f.setPattern("yyyy");
    EXPECT_EQ(copy.string(kMoment), "Friday");
    EXPECT_EQ(f.string(kMoment), "2017");
}

TEST_F(DateFormatterTest, twelveHourClockFromTheLocaleOrThePersonsChoice) {
    struct Case {
        const char* locale;
        HourCycle cycle;
        bool twelve;
    };
    const Case cases[] = {
        {"zh-CN", HourCycle::Locale, false},
        {"zh_CN", HourCycle::Locale, false},
        {"en-GB", HourCycle::Locale, false},
        {"ja-JP", HourCycle::Locale, false},
        {"en-US", HourCycle::Locale, true},
        {"zh-TW", HourCycle::Locale, true},
        {"ko-KR", HourCycle::Locale, true},
        {"zh-CN", HourCycle::Twelve, true},
        {"en-GB", HourCycle::Twelve, true},
        {"en-US", HourCycle::TwentyFour, false},
        {"zh-TW", HourCycle::TwentyFour, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.locale) + " " + std::to_string(int(c.cycle)));
        DateSettings::setLocale(c.locale);
        DateSettings::setHourCycle(c.cycle);
        EXPECT_EQ(DateSettings::usesTwelveHourClock(), c.twelve);
    }
    // The person's choice does not change what a written pattern says.
    DateSettings::setLocale("zh-CN");
    DateSettings::setHourCycle(HourCycle::Twelve);
    EXPECT_EQ(DateFormatter("HH:mm", {}, "UTC").string(kMoment), "02:40");
}

TEST_F(DateFormatterTest, settingsMoveTheirVersion) {
    std::uint64_t version = DateSettings::version();
    auto moved = [&] {
        const std::uint64_t now = DateSettings::version();
        const bool changed = now != version;
        version = now;
        return changed;
    };
    DateSettings::setLocale("en-US");
    EXPECT_TRUE(moved());
    DateSettings::setTimeZone("UTC");
    EXPECT_TRUE(moved());
    DateSettings::setHourCycle(HourCycle::Twelve);
    EXPECT_TRUE(moved());
    EXPECT_FALSE(moved());
    EXPECT_EQ(DateSettings::locale(), "en-US");
    EXPECT_EQ(DateSettings::timeZone(), "UTC");
    EXPECT_EQ(DateSettings::hourCycle(), HourCycle::Twelve);
    DateSettings::reset();
    EXPECT_TRUE(moved());
    EXPECT_EQ(DateSettings::locale(), "");
    EXPECT_EQ(DateSettings::timeZone(), "");
    EXPECT_EQ(DateSettings::hourCycle(), HourCycle::Locale);
}

TEST_F(DateFormatterTest, unixSecondsWithinTheClocksRange) {
    using std::chrono::microseconds;
    using std::chrono::seconds;
    struct Case {
        double seconds;
        WallTime time;
    };
    const Case cases[] = {
        {0, WallTime()},
        {1500000000.5, WallTime(microseconds(1500000000500000))},
        {-0.25, WallTime(microseconds(-250000))},
        {1e-6, WallTime(microseconds(1))},
        {1.4e11, WallTime(seconds(140000000000))},  // the year 6406
        {-1e11, WallTime(seconds(-100000000000))},   // the year -1199
        {9.2e12, WallTime(seconds(9200000000000))},
        {9.3e12, WallTime::max()},
        {-9.3e12, WallTime::min()},
        {HUGE_VAL, WallTime::max()},
        {-HUGE_VAL, WallTime::min()},
        {std::nan(""), WallTime()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seconds);
        EXPECT_EQ(fromUnixSeconds(c.seconds), c.time);
    }
    EXPECT_DOUBLE_EQ(unixSeconds(WallTime(microseconds(1500000000500000))), 1500000000.5);
    EXPECT_DOUBLE_EQ(unixSeconds(WallTime(seconds(140000000000))), 1.4e11);
    // Dates past 2262 write as themselves, and the latest moment still writes as a date.
    EXPECT_EQ(DateFormatter("yyyy-MM-dd HH:mm", "en", "Asia/Shanghai").string(fromUnixSeconds(1.4e11)), "6406-06-04 16:53");
    EXPECT_EQ(DateFormatter("yyyy-MM-dd", "en", "UTC").string(WallTime::max()), "294247-01-10");
}

// --- Calendar ---

TEST_F(DateFormatterTest, calendarFieldsOfADate) {
    DateSettings::setLocale("zh-CN");
    const Calendar shanghai = Calendar::gregorian("Asia/Shanghai");
    struct Case {
        WallTime date;
        DateComponents fields;
    };
    const Case cases[] = {
        // Chinese weeks start on Monday. Friday, the second Friday of July, week 29.
        {kMoment, {2017, 7, 14, 10, 40, 0, 29, 6, 2}},
        // Monday 15 June 2026, the third Monday.
        {at("Asia/Shanghai", 2026, 6, 15, 14, 5, 9), {2026, 6, 15, 14, 5, 9, 25, 2, 3}},
        // New Year's Eve on a Thursday already lies in week 1 of the next year.
        {at("Asia/Shanghai", 2026, 12, 31, 23, 59, 59), {2026, 12, 31, 23, 59, 59, 1, 5, 5}},
        // Sunday the 1st ends week 9.
        {at("Asia/Shanghai", 2026, 3, 1), {2026, 3, 1, 0, 0, 0, 9, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(DateFormatter("yyyy-MM-dd HH:mm:ss", "en", "Asia/Shanghai").string(c.date));
        EXPECT_EQ(shanghai.components(c.date), c.fields);
    }
    EXPECT_EQ(Calendar::gregorian("America/New_York").components(kMoment).day, 13);
}

TEST_F(DateFormatterTest, calendarPutsFieldsBackTogetherCarryingOver) {
    const Calendar c = Calendar::gregorian("Asia/Shanghai");
    EXPECT_EQ(c.date({2017, 7, 14, 10, 40, 0}), kMoment);
    EXPECT_EQ(c.date({2016, 19, 14, 10, 40, 0}), kMoment);  // month 19 of 2016 is July 2017
    EXPECT_EQ(c.date({2017, 7, 13, 34, 40, 0}), kMoment);   // hour 34 is 10 the next day
    EXPECT_EQ(c.date({2017, 2, 29}), c.date({2017, 3, 1}));
}

TEST_F(DateFormatterTest, calendarDaysAreLocalDaysWhateverTheirLength) {
    // New York: 8 March 2026 has 23 hours, 1 November 2026 has 25.
    const Calendar ny = Calendar::gregorian("America/New_York");
    const WallTime before = at("America/New_York", 2026, 3, 7, 12);
    const WallTime after = at("America/New_York", 2026, 3, 8, 12);
    EXPECT_EQ(std::chrono::duration_cast<std::chrono::hours>(after - before).count(), 23);
    EXPECT_EQ(ny.days(before, after), 1);
    EXPECT_EQ(ny.days(after, before), -1);
    EXPECT_EQ(ny.dayNumber(after) - ny.dayNumber(before), 1);
    EXPECT_EQ(ny.days(before, at("America/New_York", 2026, 3, 8, 11, 59, 59)), 0);
    EXPECT_EQ(ny.startOfDay(after), at("America/New_York", 2026, 3, 8));
    EXPECT_EQ(ny.startOfDay(at("America/New_York", 2026, 11, 1, 23, 30)), at("America/New_York", 2026, 11, 1));
    EXPECT_EQ(ny.secondsFromGMT(before), -5 * 3600);
    EXPECT_EQ(ny.secondsFromGMT(after), -4 * 3600);
    EXPECT_EQ(Calendar::gregorian("Asia/Shanghai").secondsFromGMT(kMoment), 8 * 3600);

    // Where a zone skipped midnight (São Paulo, 4 November 2018), the day starts at 01:00.
    const Calendar sp = Calendar::gregorian("America/Sao_Paulo");
    const WallTime noon = at("America/Sao_Paulo", 2018, 11, 4, 12);
    EXPECT_EQ(sp.components(sp.startOfDay(noon)).hour, 1);
    EXPECT_EQ(sp.components(sp.startOfDay(noon)).day, 4);
}

TEST_F(DateFormatterTest, calendarDifferencesTakeTheLargerFieldsFirst) {
    const Calendar c = Calendar::gregorian("Asia/Shanghai");
    const WallTime from = at("Asia/Shanghai", 2026, 1, 31, 10);
    const WallTime to = at("Asia/Shanghai", 2027, 3, 15, 12, 30, 5);
    // 31 January + 1 year 1 month = 28 February 2027; 2 weeks to 14 March; 1 day; the clock.
    DateComponents weeks{};
    weeks.year = 1, weeks.month = 1, weeks.week = 2, weeks.day = 1, weeks.hour = 2, weeks.minute = 30, weeks.second = 5;
    EXPECT_EQ(c.difference(from, to), weeks);
    DateComponents days = weeks;
    days.week = 0, days.day = 15;
    EXPECT_EQ(c.difference(from, to, false), days);
    DateComponents back{};
    back.hour = -1, back.minute = -30;
    EXPECT_EQ(c.difference(from, from - std::chrono::minutes(90)), back);
}

TEST_F(DateFormatterTest, currentCalendarFollowsTheDeviceZone) {
    DateSettings::setTimeZone("Asia/Shanghai");
    const Calendar& current = Calendar::current();
    EXPECT_EQ(current.components(kMoment).hour, 10);
    DateSettings::setTimeZone("UTC");
    EXPECT_EQ(&Calendar::current(), &current);
    EXPECT_EQ(current.components(kMoment).hour, 2);
}

}  // namespace
