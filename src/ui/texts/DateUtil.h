#pragma once
// Dates to texts and back in a given pattern, in the device's locale and time zone, with an
// optional shift that writes the GMT wall clock. Formatters are shared per pattern.

#include <optional>
#include <string>
#include <string_view>

#include "platform/core/Clock.h"

namespace muyou {

class DateUtil {
public:
    // The moment the text names in the pattern; nothing when the whole text does not match.
    static std::optional<platform::WallTime> convertDateFromString(std::string_view text, const std::string& format);
    // The date written in the pattern. With `timeZoneAdjust`, the date is first moved back by the
    // device zone's offset from GMT at that date, so the text shows the GMT wall clock.
    static std::string generateStringFromDate(platform::WallTime date, const std::string& format, bool timeZoneAdjust);
    static std::string generateStringFromDate(platform::WallTime date, const std::string& format);
    // A stamp in microseconds since 1970, written "yyyy-MM-dd HH:mm".
    static std::string commonTimeStringWithStamp(double stamp);
};

}  // namespace muyou
