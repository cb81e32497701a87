#pragma once
// Dates as the app speaks of them: the chat's time labels, dates from the IM service's Unix
// time in milliseconds, "how long ago" texts, fixed-length date arithmetic, comparisons by day,
// week, month and year, differences in whole units and calendar fields.
//
// "Now" is the main run loop's clock; calendar fields are read in the device's calendar and
// time zone (platform::DateSettings). Formatters are shared per pattern and follow the device's
// settings, so a call builds none after the first.
//
// Fixed-length units: a minute is 60 seconds, an hour 3600, a day 86400, a week 604800, a month
// 2592000 (30 days), a year 31536000 (365 days). Arithmetic with them ignores daylight saving
// and month lengths. Differences in whole units are cut toward zero (-90 minutes: -1 hour).

#include <cstdint>
#include <string>

#include "platform/core/Calendar.h"
#include "platform/core/Clock.h"

namespace muyou {

using platform::WallTime;

inline constexpr std::int64_t D_MINUTE = 60;
inline constexpr std::int64_t D_HOUR = 3600;
inline constexpr std::int64_t D_DAY = 86400;
inline constexpr std::int64_t D_WEEK = 604800;
inline constexpr std::int64_t D_MONTH = 2592000;
inline constexpr std::int64_t D_YEAR = 31536000;

// --- Texts and Unix time ---

// The chat's time label of a date, by its calendar day in the device's zone:
//   today           "HH:mm"; on a 12-hour clock the hour's part of the day and "hh:mm":
//                   "凌晨" 0-6 h, "上午" 7-11 h, "下午" 12-17 h, "晚上" 18-23 h;
//   tomorrow 0 h    the same clock text as late evening ("00:30"; "晚上12:30");
//   yesterday       "昨天HH:mm", whatever the clock;
//   any other day   "yyyy-MM-dd HH:mm".
std::string formattedTime(WallTime date);
// formattedTime of the Unix time, read as dateWithTimeIntervalInMilliSecondSince1970 reads it.
std::string formattedTimeFromTimeInterval(std::int64_t interval);
// The moment of a Unix time: milliseconds above 1.4e11 (140 000 000 000), seconds otherwise.
WallTime dateWithTimeIntervalInMilliSecondSince1970(double interval);
// The date's Unix time in seconds, times 1000.
double timeIntervalSince1970InMilliSecond(WallTime date);

// How long ago, from the strings table: under a minute (future dates too) "NSDateCategory.text1";
// under an hour, minutes ("text2"); under a day, hours ("text3"); under 30 days, days
// ("text4"); under 365 days the date in the pattern "text5"; else years ("text6"). Numbers are
// whole, cut toward zero.
std::string timeIntervalDescription(WallTime date);
// The day and clock with its day period: today "ah:mm"; yesterday "NSDateCategory.text7" filled
// with "ah:mm"; under a week (by local midnights) "EEEE ah:mm"; else "yyyy-MM-dd ah:mm".
std::string minuteDescription(WallTime date);
// Under six hours ago, as timeIntervalDescription counts minutes and hours; later, today's
// ("NSDateCategory.text14") or yesterday's ("text7") clock time "HH:mm", else
// "yyyy-MM-dd HH:mm".
std::string formattedDateDescription(WallTime date);

// --- Dates relative to now, and arithmetic ---

WallTime dateWithDaysFromNow(std::int64_t days);
WallTime dateWithDaysBeforeNow(std::int64_t days);
WallTime dateTomorrow();
WallTime dateYesterday();
WallTime dateWithHoursFromNow(std::int64_t hours);
WallTime dateWithHoursBeforeNow(std::int64_t hours);
WallTime dateWithMinutesFromNow(std::int64_t minutes);
WallTime dateWithMinutesBeforeNow(std::int64_t minutes);
WallTime dateByAddingDays(WallTime date, std::int64_t days);
WallTime dateBySubtractingDays(WallTime date, std::int64_t days);
WallTime dateByAddingHours(WallTime date, std::int64_t hours);
WallTime dateBySubtractingHours(WallTime date, std::int64_t hours);
WallTime dateByAddingMinutes(WallTime date, std::int64_t minutes);
WallTime dateBySubtractingMinutes(WallTime date, std::int64_t minutes);
// Local midnight of the date's day.
WallTime dateAtStartOfDay(WallTime date);

// --- Comparisons ---

bool isEqualToDateIgnoringTime(WallTime date, WallTime other);  // same year, month and day
bool isToday(WallTime date);
bool isTomorrow(WallTime date);   // the day of now plus 86400 seconds
bool isYesterday(WallTime date);  // the day of now minus 86400 seconds
// The same week of the year, and less than 604800 seconds apart (so not a year apart).
bool isSameWeekAsDate(WallTime date, WallTime other);
bool isThisWeek(WallTime date);
bool isNextWeek(WallTime date);  // the week of now plus 604800 seconds
bool isLastWeek(WallTime date);
bool isSameMonthAsDate(WallTime date, WallTime other);  // same month and year
bool isThisMonth(WallTime date);
bool isSameYearAsDate(WallTime date, WallTime other);
bool isThisYear(WallTime date);
bool isNextYear(WallTime date);
bool isLastYear(WallTime date);
bool isEarlierThanDate(WallTime date, WallTime other);  // strictly: a date is neither to itself
bool isLaterThanDate(WallTime date, WallTime other);
bool isInFuture(WallTime date);
bool isInPast(WallTime date);
bool isTypicallyWeekend(WallTime date);  // Saturday or Sunday
bool isTypicallyWorkday(WallTime date);

// --- Differences and fields ---

std::int64_t minutesAfterDate(WallTime date, WallTime other);  // (date - other) / 60
std::int64_t minutesBeforeDate(WallTime date, WallTime other);  // (other - date) / 60
std::int64_t hoursAfterDate(WallTime date, WallTime other);
std::int64_t hoursBeforeDate(WallTime date, WallTime other);
std::int64_t daysAfterDate(WallTime date, WallTime other);
std::int64_t daysBeforeDate(WallTime date, WallTime other);
// The whole calendar days (Gregorian, local zone) from the date to `other`; partial days do not
// count; negative when `other` is earlier.
int distanceInDaysToDate(WallTime date, WallTime other);
// The calendar fields from `other` to the date (platform::Calendar::difference).
platform::DateComponents componentsWithOffsetFromDate(WallTime date, WallTime other);

int nearestHour();  // the hour of now plus 30 minutes
int hour(WallTime date);
int minute(WallTime date);
int seconds(WallTime date);
int day(WallTime date);
int month(WallTime date);
int week(WallTime date);
int weekday(WallTime date);      // 1 Sunday ... 7 Saturday
int nthWeekday(WallTime date);   // 2: the month's second such weekday
int year(WallTime date);

}  // namespace muyou
