/*
 * Computes weekday names and remaining days for post dates. The text-based functions go through
 * endOfDate, and a none from it passes up through daysLeft to demandValidity unchanged.
 */
#include "posts/PostDates.h"

#include <array>
#include <chrono>
#include <fmt/format.h>

#include "platform/core/Calendar.h"
#include "platform/core/RunLoop.h"
#include "ui/texts/DateUtil.h"

namespace muyou::postdates {

using platform::WallTime;

std::string weekdayName(WallTime moment) {
    static constexpr std::array<const char*, 7> names = {"周日", "周一", "周二", "周三", "周四", "周五", "周六"};
    const int weekday = platform::Calendar::current().components(moment).weekday;  // 1 Sunday ... 7 Saturday
    // Shifts the calendar's 1-based weekday to the table's index: Sunday 1 gives 7 % 7 = 0,
    // Saturday 7 gives 13 % 7 = 6.
    return names.at(std::size_t((weekday + 6) % 7));
}

std::optional<WallTime> endOfDate(std::string_view date) {
    // Turns away short forms such as "2024-1-5" (8 characters) before parsing.
    if (date.size() != 10) return std::nullopt;
    return DateUtil::convertDateFromString(fmt::format("{} 23:59:59", date), "yyyy-MM-dd HH:mm:ss");
}

std::optional<std::string> weekdayName(std::string_view date) {
    const auto end = endOfDate(date);
    if (!end) return std::nullopt;
    return weekdayName(*end);
}

std::optional<long long> daysLeft(std::string_view date, WallTime now) {
    const auto end = endOfDate(date);
    if (!end) return std::nullopt;
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(*end - now).count();
    // At noon, today's date leaves 43,199 seconds, which gives 0. A date that ended less than a
    // day ago gives 0 too.
    return seconds / 86400;  // cut towards zero
}

std::optional<int> demandValidity(std::string_view date, WallTime now) {
    const auto days = daysLeft(date, now);
    // Today's 0 is refused, so at noon on the 1st the 2nd gives 1, the 8th gives 7, and the 9th
    // gives 8 and is refused.
    if (!days || *days < 1 || *days > 7) return std::nullopt;
    return int(*days);
}

std::optional<int> demandValidity(std::string_view date) {
    return demandValidity(date, platform::RunLoop::main().clock().now());
}

}  // namespace muyou::postdates
