/*
 * Turns moments into labels, shifts them and compares them, always measuring "now" with the main
 * run loop's clock. Texts are made in two ways: write() puts a date through a shared formatter,
 * and fill() puts a number or a ready text into a string from the strings table. Questions about
 * elapsed time work on plain seconds, while questions about days, weeks, months and years read
 * calendar fields, so two moments minutes apart can still fall on different days. Most public
 * functions are thin layers over plusSeconds, wholeUnits and the field readers at the end.
 */
#include "ui/texts/DateCategory.h"

#include <cmath>
#include <cstdio>

#include "platform/core/DateFormatter.h"
#include "platform/core/DateSettings.h"
#include "platform/core/RunLoop.h"
#include "platform/core/UnixTime.h"
#include "platform/views/core/Bundle.h"

namespace muyou {

using platform::Calendar;
using platform::DateFormatter;

namespace {

// The single source of the current time here; each call reads the clock again, so a function that
// needs one consistent moment must keep the result.
WallTime now() {
    return platform::RunLoop::main().clock().now();
}

// Seconds from `from` to `to`.
double secondsBetween(WallTime from, WallTime to) {
    return std::chrono::duration<double>(to - from).count();
}

WallTime plusSeconds(WallTime date, std::int64_t seconds) {
    return date + std::chrono::seconds(seconds);
}

std::int64_t wholeUnits(WallTime from, WallTime to, std::int64_t unit) {
    // Truncation makes swapping the arguments change only the sign: 150 seconds in units of 60
    // give 2, and -150 give -2.
    return std::int64_t(std::trunc(secondsBetween(from, to) / double(unit)));
}

std::string write(WallTime date, const std::string& pattern) {
    return DateFormatter::shared(pattern).string(date);
}

std::string localized(const std::string& key) {
    return platform::Bundle::main().localizedString(key);
}

// A text of the strings table with its one number put in, the way a printf format takes it:
// "%d" (and "%ld", "%i"...) takes the whole number, "%f" and "%.1f" a fraction, "%@" the
// number's plain text; "%%" is a percent sign. A format without a place for the number, such as
// a missing key that came back as itself, stays as it is.
std::string fill(const std::string& format, double value) {
    std::string out;
    // One value is available, so only the first usable conversion takes it: "%d/%d" with 3 gives
    // "3/%d".
    bool used = false;
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%') {
            out += format[i];
            continue;
        }
        std::size_t j = i + 1;
        if (j < format.size() && format[j] == '%') {
            out += '%';
            i = j;
            continue;
        }
        // Flags, width and precision are kept in spec, while length letters are skipped, because
        // the argument's real type decides the length below.
        std::string spec = "%";
        while (j < format.size() && std::string_view("-+ #0123456789.").find(format[j]) != std::string_view::npos)
            spec += format[j++];
        while (j < format.size() && std::string_view("lhqzjt").find(format[j]) != std::string_view::npos) ++j;
        // A format that ends inside a conversion is copied as it stands, as is a conversion after
        // the first. For "50%" j equals the size, substr stops at the end of the string, and the
        // loop finishes with "50%".
        if (j >= format.size() || used) {
            out += format.substr(i, j - i + 1);
            i = j;
            continue;
        }
        const char conversion = format[j];
        char buffer[64];
        if (conversion == 'd' || conversion == 'i' || conversion == 'u') {
            // "%ld" with 5.9 becomes "%lld" with 5; the length must match the long long argument.
            std::snprintf(buffer, sizeof buffer, (spec + "lld").c_str(), static_cast<long long>(std::trunc(value)));
        } else if (std::string_view("fFeEgG").find(conversion) != std::string_view::npos) {
            std::snprintf(buffer, sizeof buffer, (spec + conversion).c_str(), value);
        } else if (conversion == '@') {
            // Drops needless zeros: 3.0 is written "3" and 2.5 is written "2.5". Any width or
            // precision in spec is not applied here.
            std::snprintf(buffer, sizeof buffer, "%.15g", value);
        } else {
            // An unknown conversion is copied without setting used, so a later one can still take
            // the number.
            out += format.substr(i, j - i + 1);
            i = j;
            continue;
        }
        out += buffer;
        used = true;
        i = j;
    }
    return out;
}

// The same with a text in the place of "%@".
std::string fill(const std::string& format, const std::string& text) {
    const auto at = format.find("%@");
    if (at == std::string::npos) return format;
    // Only the first "%@" is replaced, and the 2 skips its two characters.
    return format.substr(0, at) + text + format.substr(at + 2);
}

}  // namespace

// --- Texts and Unix time ---

std::string formattedTime(WallTime date) {
    const Calendar& calendar = Calendar::current();
    // Counts calendar days, not spans of 24 hours: at 00:10, a date twenty minutes earlier already
    // gives -1.
    const int days = calendar.dayNumber(date) - calendar.dayNumber(now());
    const int clockHour = calendar.components(date).hour;
    // The first hour of tomorrow still reads as a clock time, counted as hour 24 of today.
    const bool clockOnly = days == 0 || (days == 1 && clockHour == 0);
    const char* pattern = "yyyy-MM-dd HH:mm";
    if (clockOnly) {
        if (!platform::DateSettings::usesTwelveHourClock()) {
            pattern = "HH:mm";
        } else {
            const int h = days == 1 ? 24 : clockHour;
            // The bounds are tested upward, so 24 passes them all and lands on the evening text. h
            // picks only the pattern; the digits still come from the date itself.
            pattern = h <= 6 ? "凌晨hh:mm" : h <= 11 ? "上午hh:mm" : h <= 17 ? "下午hh:mm" : "晚上hh:mm";
        }
    } else if (days == -1) {
        pattern = "昨天HH:mm";
    }
    return write(date, pattern);
}

std::string formattedTimeFromTimeInterval(std::int64_t interval) {
    return formattedTime(dateWithTimeIntervalInMilliSecondSince1970(double(interval)));
}

WallTime dateWithTimeIntervalInMilliSecondSince1970(double interval) {
    // 1700000000000 is above the bound and becomes 1700000000 seconds, while 1700000000 is taken
    // as seconds already. A value equal to the bound counts as seconds.
    return platform::fromUnixSeconds(interval > 1.4e11 ? interval / 1000 : interval);
}

double timeIntervalSince1970InMilliSecond(WallTime date) {
    return platform::unixSeconds(date) * 1000;
}

std::string timeIntervalDescription(WallTime date) {
    // Negative for a past date. The tests run from the nearest limit outward, so each needs only
    // its lower bound. 5400 seconds ago fails the first two and passes 1.5 to the hours text,
    // where "%d" writes 1; exactly 60 seconds ago already counts as a minute.
    const double t = secondsBetween(now(), date);
    if (t > -60) return localized("NSDateCategory.text1");
    if (t > -3600) return fill(localized("NSDateCategory.text2"), -t / 60);
    if (t > -86400) return fill(localized("NSDateCategory.text3"), -t / 3600);
    if (t > -2592000) return fill(localized("NSDateCategory.text4"), -t / 86400);
    // This table entry is a date pattern, so it goes to write() and not to fill().
    if (t > -31536000) return write(date, localized("NSDateCategory.text5"));
    return fill(localized("NSDateCategory.text6"), -t / 31536000);
}

namespace {

// Today's local midnight minus the date's, in seconds, the two days read back from their
// "yyyy-MM-dd" texts; whether the texts are the same.
struct DayGap {
    bool sameDay = false;
    double seconds = 0;
};

// Writing and reading back the day drops the clock time, so 23:50 yesterday and 00:10 today are a
// whole day apart, not 20 minutes. A date later than today gives a negative gap.
DayGap dayGap(WallTime date, WallTime today) {
    const DateFormatter& days = DateFormatter::shared("yyyy-MM-dd");
    const std::string dateDay = days.string(date), todayDay = days.string(today);
    DayGap gap;
    gap.sameDay = dateDay == todayDay;
    const auto dateMidnight = days.date(dateDay), todayMidnight = days.date(todayDay);
    // If either text cannot be read back, seconds stays 0, which callers treat as less than a
    // week.
    if (dateMidnight && todayMidnight) gap.seconds = secondsBetween(*dateMidnight, *todayMidnight);
    return gap;
}

}  // namespace

std::string minuteDescription(WallTime date) {
    const DayGap gap = dayGap(date, now());
    if (gap.sameDay) return write(date, "ah:mm");
    if (gap.seconds == 86400) return fill(localized("NSDateCategory.text7"), write(date, "ah:mm"));
    // A gap of 259200 (three days) shows the weekday and one of 604800 the full date. Future days
    // have a negative gap and therefore show the weekday too.
    return write(date, gap.seconds < 604800 ? "EEEE ah:mm" : "yyyy-MM-dd ah:mm");
}

std::string formattedDateDescription(WallTime date) {
    // Read once, so the elapsed seconds and the day gap refer to the same moment.
    const WallTime today = now();
    // Positive for a past date, the opposite sign to timeIntervalDescription, so any future date
    // falls under the first limit.
    const auto d = std::int64_t(std::trunc(secondsBetween(date, today)));
    if (d < 60) return localized("NSDateCategory.text1");
    if (d < 3600) return fill(localized("NSDateCategory.text2"), double(d / 60));
    // Elapsed time is tested before the day: at 01:00, a date from 23:00 the evening before reads
    // as two hours ago, not as yesterday. Integer division cuts the count, so 7199 seconds give 1.
    if (d < 21600) return fill(localized("NSDateCategory.text3"), double(d / 3600));
    const DayGap gap = dayGap(date, today);
    if (gap.sameDay) return fill(localized("NSDateCategory.text14"), write(date, "HH:mm"));
    if (gap.seconds == 86400) return fill(localized("NSDateCategory.text7"), write(date, "HH:mm"));
    return write(date, "yyyy-MM-dd HH:mm");
}

// --- Dates relative to now, and arithmetic ---

WallTime dateWithDaysFromNow(std::int64_t days) { return dateByAddingDays(now(), days); }
WallTime dateWithDaysBeforeNow(std::int64_t days) { return dateBySubtractingDays(now(), days); }
// Keeps the current clock time; dateAtStartOfDay gives the midnight.
WallTime dateTomorrow() { return dateWithDaysFromNow(1); }
WallTime dateYesterday() { return dateWithDaysBeforeNow(1); }
WallTime dateWithHoursFromNow(std::int64_t hours) { return dateByAddingHours(now(), hours); }
WallTime dateWithHoursBeforeNow(std::int64_t hours) { return dateBySubtractingHours(now(), hours); }
WallTime dateWithMinutesFromNow(std::int64_t minutes) { return dateByAddingMinutes(now(), minutes); }
WallTime dateWithMinutesBeforeNow(std::int64_t minutes) { return dateBySubtractingMinutes(now(), minutes); }
// Days here are fixed spans, so noon plus one day can read 11:00 or 13:00 when the clocks change
// in between.
WallTime dateByAddingDays(WallTime date, std::int64_t days) { return plusSeconds(date, days * D_DAY); }
WallTime dateBySubtractingDays(WallTime date, std::int64_t days) { return plusSeconds(date, -days * D_DAY); }
WallTime dateByAddingHours(WallTime date, std::int64_t hours) { return plusSeconds(date, hours * D_HOUR); }
WallTime dateBySubtractingHours(WallTime date, std::int64_t hours) { return plusSeconds(date, -hours * D_HOUR); }
WallTime dateByAddingMinutes(WallTime date, std::int64_t minutes) { return plusSeconds(date, minutes * D_MINUTE); }
WallTime dateBySubtractingMinutes(WallTime date, std::int64_t minutes) {
    return plusSeconds(date, -minutes * D_MINUTE);
}

WallTime dateAtStartOfDay(WallTime date) {
    return Calendar::current().startOfDay(date);
}

// --- Comparisons ---

bool isEqualToDateIgnoringTime(WallTime date, WallTime other) {
    const Calendar& calendar = Calendar::current();
    const platform::DateComponents a = calendar.components(date), b = calendar.components(other);
    // All three fields are needed, since the same day number returns every month and the same
    // month every year.
    return a.year == b.year && a.month == b.month && a.day == b.day;
}

bool isToday(WallTime date) { return isEqualToDateIgnoringTime(date, now()); }
bool isTomorrow(WallTime date) { return isEqualToDateIgnoringTime(date, dateTomorrow()); }
bool isYesterday(WallTime date) { return isEqualToDateIgnoringTime(date, dateYesterday()); }

bool isSameWeekAsDate(WallTime date, WallTime other) {
    if (week(date) != week(other)) return false;
    // Week numbers repeat each year, so equal numbers alone are not enough; the distance alone is
    // not either, as neighbouring days can belong to different weeks.
    return std::fabs(secondsBetween(date, other)) < double(D_WEEK);
}

bool isThisWeek(WallTime date) { return isSameWeekAsDate(date, now()); }
// Moving now by a week and comparing again, instead of adding 1 to its week number, also works
// where the numbering restarts at the new year.
bool isNextWeek(WallTime date) { return isSameWeekAsDate(date, plusSeconds(now(), D_WEEK)); }
bool isLastWeek(WallTime date) { return isSameWeekAsDate(date, plusSeconds(now(), -D_WEEK)); }

bool isSameMonthAsDate(WallTime date, WallTime other) {
    const Calendar& calendar = Calendar::current();
    const platform::DateComponents a = calendar.components(date), b = calendar.components(other);
    return a.year == b.year && a.month == b.month;
}

bool isThisMonth(WallTime date) { return isSameMonthAsDate(date, now()); }
bool isSameYearAsDate(WallTime date, WallTime other) { return year(date) == year(other); }
bool isThisYear(WallTime date) { return isSameYearAsDate(date, now()); }
// Compares year numbers because a shift by D_YEAR can stay in the same year: 1 January 2024 plus
// 365 days is 31 December 2024.
bool isNextYear(WallTime date) { return year(date) == year(now()) + 1; }
bool isLastYear(WallTime date) { return year(date) == year(now()) - 1; }
bool isEarlierThanDate(WallTime date, WallTime other) { return date < other; }
bool isLaterThanDate(WallTime date, WallTime other) { return date > other; }
bool isInFuture(WallTime date) { return isLaterThanDate(date, now()); }
bool isInPast(WallTime date) { return isEarlierThanDate(date, now()); }

bool isTypicallyWeekend(WallTime date) {
    const int w = weekday(date);
    // Fixed to Sunday and Saturday whatever the device's region; a public holiday on another day
    // counts as a workday.
    return w == 1 || w == 7;
}

bool isTypicallyWorkday(WallTime date) { return !isTypicallyWeekend(date); }

// --- Differences and fields ---

std::int64_t minutesAfterDate(WallTime date, WallTime other) { return wholeUnits(other, date, D_MINUTE); }
// The "After" functions pass `other` first and the "Before" ones pass `date` first, which sets the
// sign: for 10:00 against 08:30, hoursAfterDate gives 1 and hoursBeforeDate gives -1.
std::int64_t minutesBeforeDate(WallTime date, WallTime other) { return wholeUnits(date, other, D_MINUTE); }
std::int64_t hoursAfterDate(WallTime date, WallTime other) { return wholeUnits(other, date, D_HOUR); }
std::int64_t hoursBeforeDate(WallTime date, WallTime other) { return wholeUnits(date, other, D_HOUR); }
std::int64_t daysAfterDate(WallTime date, WallTime other) { return wholeUnits(other, date, D_DAY); }
std::int64_t daysBeforeDate(WallTime date, WallTime other) { return wholeUnits(date, other, D_DAY); }

int distanceInDaysToDate(WallTime date, WallTime other) {
    // Asks the calendar for days, unlike daysBeforeDate, which divides the seconds by 86400.
    return Calendar::gregorian().days(date, other);
}

platform::DateComponents componentsWithOffsetFromDate(WallTime date, WallTime other) {
    return Calendar::current().difference(other, date);
}

// Adding 1800 seconds rounds to the closer hour: 14:29 gives 14, 14:30 gives 15, and 23:45 gives
// 0.
int nearestHour() { return hour(plusSeconds(now(), 30 * D_MINUTE)); }
// Each reader works out the full set of fields for one value; code needing several can call
// components once, as isEqualToDateIgnoringTime does.
int hour(WallTime date) { return Calendar::current().components(date).hour; }
int minute(WallTime date) { return Calendar::current().components(date).minute; }
int seconds(WallTime date) { return Calendar::current().components(date).second; }
int day(WallTime date) { return Calendar::current().components(date).day; }
int month(WallTime date) { return Calendar::current().components(date).month; }
int week(WallTime date) { return Calendar::current().components(date).week; }
int weekday(WallTime date) { return Calendar::current().components(date).weekday; }
int nthWeekday(WallTime date) { return Calendar::current().components(date).weekdayOrdinal; }
int year(WallTime date) { return Calendar::current().components(date).year; }

}  // namespace muyou
