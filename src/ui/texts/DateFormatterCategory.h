#pragma once
// New date formatters in the device's locale, calendar and time zone.

#include <string>

#include "platform/core/DateFormatter.h"

namespace muyou {

platform::DateFormatter dateFormatter();
platform::DateFormatter dateFormatterWithFormat(std::string format);
// "yyyy-MM-dd HH:mm:ss".
platform::DateFormatter defaultDateFormatter();

}  // namespace muyou
