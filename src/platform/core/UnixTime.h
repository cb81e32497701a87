#pragma once
// Unix time (seconds since 1970-01-01 00:00 UTC, as a floating-point number) to and from
// WallTime, to the microsecond. WallTime spans some 292,000 years either side of 1970: times
// beyond that stop at its earliest or latest moment rather than wrapping around, and a time
// that is not a number is 1970.

#include <cmath>

#include "platform/core/Clock.h"

namespace platform {

inline WallTime fromUnixSeconds(double seconds) {
    using Ticks = WallTime::duration;
    using Rep = Ticks::rep;
    constexpr Rep perSecond = Ticks::period::den / Ticks::period::num;
    if (std::isnan(seconds)) return WallTime();
    // Whole seconds and the fraction apart, so the ticks keep all the precision of the number.
    const double whole = std::trunc(seconds);
    constexpr double limit = double(WallTime::max().time_since_epoch().count() / perSecond);
    if (whole >= limit) return WallTime::max();
    if (whole <= -limit) return WallTime::min();
    const auto fraction = static_cast<Rep>(std::llround((seconds - whole) * double(perSecond)));
    return WallTime(Ticks(static_cast<Rep>(whole) * perSecond + fraction));
}

inline double unixSeconds(WallTime time) {
    return std::chrono::duration<double>(time.time_since_epoch()).count();
}

}  // namespace platform
