#pragma once
// Dates taken apart into calendar fields and put back together, in a time zone: the year,
// month and day, the clock time, the week of the year, the weekday (1 Sunday to 7 Saturday)
// and its ordinal in the month; local midnights, calendar days, and the fields between two
// dates. Through ICU.
//
// A calendar with no zone of its own follows the device's (DateSettings) and is built again
// after the settings change. One calendar serves one thread at a time; current() gives each
// thread its own.

#include <memory>
#include <string>

#include "platform/core/Clock.h"

namespace platform {

struct DateComponents {
    int year = 0, month = 0, day = 0;  // month 1 to 12
    int hour = 0, minute = 0, second = 0;
    int week = 0;            // week of the year, by the locale's first weekday and minimal days
    int weekday = 0;         // 1 Sunday ... 7 Saturday
    int weekdayOrdinal = 0;  // 2: the second such weekday of its month

    friend bool operator==(const DateComponents&, const DateComponents&) = default;
};

class Calendar {
public:
    // The device's calendar: the kind its locale keeps (Gregorian for Chinese and English), its
    // zone. This thread's one, kept until the settings change.
    static const Calendar& current();
    // A new Gregorian calendar in the zone (empty: the device's), with the device's locale for
    // the week rules.
    static Calendar gregorian(std::string timeZone = {});

    Calendar(const Calendar& other);
    Calendar& operator=(const Calendar& other);
    Calendar(Calendar&&) noexcept;
    Calendar& operator=(Calendar&&) noexcept;
    ~Calendar();

    const std::string& timeZone() const;  // empty: the device's

    DateComponents components(WallTime date) const;
    // The moment of the year, month, day, hour, minute and second (the other fields are not
    // read); fields past their range carry over (month 13 is January of the next year).
    WallTime date(const DateComponents& c) const;
    // Local midnight of the date's day (the day's first moment where a zone skips midnight).
    WallTime startOfDay(WallTime date) const;
    // A number for the date's calendar day, one more for each following day.
    int dayNumber(WallTime date) const;
    // The whole years, months, weeks, days, hours, minutes and seconds from `from` to `to`, each
    // taken in that order from what the larger ones leave (all negative when `to` is earlier);
    // `weekday` and `weekdayOrdinal` stay 0. With `weeks` false, days take the weeks in.
    DateComponents difference(WallTime from, WallTime to, bool weeks = true) const;
    // The whole days alone from `from` to `to` (a day is midnight to midnight, 23 or 25 hours
    // where the clocks change).
    int days(WallTime from, WallTime to) const;
    // The zone's offset from GMT at the date, in seconds, east positive, daylight saving in.
    int secondsFromGMT(WallTime date) const;

private:
    Calendar(std::string timeZone, bool gregorian);
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace platform
