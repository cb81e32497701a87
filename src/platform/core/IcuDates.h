#pragma once
// Shared glue between the platform's dates and ICU, for the platform's own sources: moments as
// ICU dates and back, UTF-8 texts, and the locale and time zone an id names (an empty id: the
// device's, as DateSettings has it). Not for the marketplace code, which speaks WallTime.

#include <memory>
#include <string>
#include <string_view>

#include <unicode/locid.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include "platform/core/Clock.h"

namespace platform::icudates {

UDate toUDate(WallTime t);
WallTime toWallTime(UDate d);
std::string utf8(const icu::UnicodeString& s);
icu::UnicodeString unicode(std::string_view s);

// The locale an id names ("zh-CN", "zh_CN"); empty: the device's, with its hour cycle.
icu::Locale localeFor(const std::string& id);
// The zone an id names; an unknown id gives GMT, as ICU does. Empty: the device's.
std::unique_ptr<icu::TimeZone> timeZoneFor(const std::string& id);

}  // namespace platform::icudates
