#include "ui/texts/PostTimeText.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>

#include <fmt/format.h>

#include "platform/core/RunLoop.h"

namespace muyou {

namespace {

// The post's moment in whole seconds, inside the years 1 to 9999 that dates can be written in.
platform::WallTime postMomentInWholeSeconds(double milliseconds) {
    constexpr double kEarliest = -62135596800000.0;  // 0001-01-01 UTC
    constexpr double kLatest = 253402300799000.0;    // 9999-12-31 23:59:59 UTC
    if (!std::isfinite(milliseconds)) milliseconds = 0;
    const double seconds = std::floor(std::clamp(milliseconds, kEarliest, kLatest) / 1000.0);
    return platform::WallTime(std::chrono::seconds(static_cast<std::int64_t>(seconds)));
}

}  // namespace

std::string relativePostTimeText(double createTimeMs, platform::WallTime now, const platform::Calendar& calendar) {
    const platform::WallTime made = postMomentInWholeSeconds(createTimeMs);
    const auto t = calendar.components(made);
    const auto today = calendar.components(now);
    if (t.year != today.year) {
        return fmt::format("{:04}年{:02}月{:02}日 {:02}:{:02}", t.year, t.month, t.day, t.hour, t.minute);
    }
    const int dayGap = calendar.dayNumber(now) - calendar.dayNumber(made);
    if (dayGap == 1) return fmt::format("昨天 {:02}:{:02}", t.hour, t.minute);
    if (dayGap == 0) {
        const auto since = calendar.difference(made, now);
        if (since.hour >= 1) return fmt::format("{}小时前", since.hour);
        if (since.minute >= 1) return fmt::format("{}分钟前", since.minute);
        return "刚刚";
    }
    return fmt::format("{:02}月{:02}日 {:02}:{:02}", t.month, t.day, t.hour, t.minute);
}

std::string relativePostTimeText(double createTimeMs) {
    return relativePostTimeText(createTimeMs, platform::RunLoop::main().clock().now());
}

}  // namespace muyou
