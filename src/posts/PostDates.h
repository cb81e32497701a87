#pragma once
// The date rules of skill and demand posts, on the main loop's clock and the device calendar:
// the weekday name of a "yyyy-MM-dd" date, and the days a demand post stays valid. A demand date
// is valid through its 23:59:59; its validity is the whole days (86,400 seconds each, cut) from
// now to that moment, and only 1 to 7 such days are accepted.

#include <optional>
#include <string>
#include <string_view>

#include "platform/core/Clock.h"

namespace muyou::postdates {

// "周一" for a Monday ... "周日" for a Sunday; none for a text that is not "yyyy-MM-dd".
std::optional<std::string> weekdayName(std::string_view date);
// The name of the day a moment falls on, in the device's zone.
std::string weekdayName(platform::WallTime moment);
// 23:59:59 of the "yyyy-MM-dd" date; none for another text.
std::optional<platform::WallTime> endOfDate(std::string_view date);
// The whole days from `now` to 23:59:59 of the date (negative for a past date); none for a text
// that is not a date.
std::optional<long long> daysLeft(std::string_view date, platform::WallTime now);
// The validity of a demand post on the date: the days left when they are 1 to 7, else none.
std::optional<int> demandValidity(std::string_view date, platform::WallTime now);
// The same on the main loop's clock.
std::optional<int> demandValidity(std::string_view date);

}  // namespace muyou::postdates
