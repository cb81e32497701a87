/*
 * Converts between moments and text through DateFormatter::shared; both shorter writers end in the
 * three-argument generateStringFromDate.
 */
#include "ui/texts/DateUtil.h"

#include "platform/core/Calendar.h"
#include "platform/core/DateFormatter.h"
#include "platform/core/UnixTime.h"

namespace muyou {

std::optional<platform::WallTime> DateUtil::convertDateFromString(std::string_view text, const std::string& format) {
    return platform::DateFormatter::shared(format).date(text);
}

std::string DateUtil::generateStringFromDate(platform::WallTime date, const std::string& format, bool timeZoneAdjust) {
    // The formatter adds the zone's offset when writing, so taking it off first cancels it: 20:00
    // at GMT+8 (28800 seconds) is written 12:00.
    if (timeZoneAdjust) date -= std::chrono::seconds(platform::Calendar::current().secondsFromGMT(date));
    return platform::DateFormatter::shared(format).string(date);
}

std::string DateUtil::generateStringFromDate(platform::WallTime date, const std::string& format) {
    return generateStringFromDate(date, format, false);
}

std::string DateUtil::commonTimeStringWithStamp(double stamp) {
    // 1700000000000000 microseconds become 1700000000 seconds.
    return generateStringFromDate(platform::fromUnixSeconds(stamp / 1000000), "yyyy-MM-dd HH:mm");
}

}  // namespace muyou
