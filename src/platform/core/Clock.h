#pragma once
// Time as the system sees it: wall time for dates, monotonic time for timers. In tests the clock
// is manual and moves only when the run loop is told to advance it.

#include <chrono>

namespace platform {

using Duration = std::chrono::duration<double>;  // seconds, as the screens speak of them
// A date: microseconds since 1970 in 64 bits, some 292,000 years either way, so that any moment
// a reply or a store names (year 6406 as well as 1000) is kept as it is. Not the system clock's
// own time point, whose nanoseconds end in 2262.
using WallTime = std::chrono::time_point<std::chrono::system_clock, std::chrono::microseconds>;
using MonoTime = std::chrono::steady_clock::time_point;

class Clock {
public:
    // Wall time: dates, timestamps. Manual clocks move it together with the monotonic time.
    WallTime now() const;
    // Monotonic time: timers, delays, animations.
    MonoTime monotonic() const;
    // Unix-epoch milliseconds of now().
    long long nowMillis() const;

    bool isManual() const { return manual_; }

    // Freezes the clock at the present moment, or at the given wall time. Test use.
    void setManual(bool manual);
    void setManualWallTime(WallTime wall);
    // Moves a manual clock forward; the run loop calls this while it fires due timers.
    void advanceTo(MonoTime t);

private:
    bool manual_ = false;
    // A manual clock's wall time is manualWall_ at manualMonoAtWall_, moved on with the
    // monotonic time, so the two never drift apart however fine the steps.
    WallTime manualWall_{};
    MonoTime manualMonoAtWall_{};
    MonoTime manualMono_{};
};

}  // namespace platform
