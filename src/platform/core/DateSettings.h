#pragma once
// The device's date settings: its locale, its time zone and its choice of a 12- or 24-hour
// clock. Every date formatter and calendar that is not given its own locale or zone follows
// these. Left empty, the locale and zone are the process's (ICU's default, from LANG and TZ) and
// the clock is the locale's.
//
// Each change moves version(): code that keeps formatters or calendars built from the settings
// keeps the version they were built at and builds them again when it differs. Readable from any
// thread; the settings are changed on the main thread.

#include <cstdint>
#include <string>

namespace platform {

enum class HourCycle {
    Locale,      // what the locale prefers
    Twelve,      // the person turned the 24-hour clock off
    TwentyFour,  // the person turned it on
};

class DateSettings {
public:
    // A locale id ("zh-CN", "zh_CN", "en_US"); empty: the process's.
    static std::string locale();
    static void setLocale(std::string locale);
    // A time zone id ("Asia/Shanghai"); empty: the process's.
    static std::string timeZone();
    static void setTimeZone(std::string timeZone);
    static HourCycle hourCycle();
    static void setHourCycle(HourCycle cycle);
    // Back to the process's locale and zone and the locale's clock.
    static void reset();

    // Whether the device shows a 12-hour clock: the locale's preferred hour pattern (the
    // template "j") holds a day-period marker, or the person chose one.
    static bool usesTwelveHourClock();

    static std::uint64_t version();
};

}  // namespace platform
