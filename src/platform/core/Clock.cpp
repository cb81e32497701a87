#include "platform/core/Clock.h"

namespace platform {

WallTime Clock::now() const {
    return manual_ ? manualWall_ : std::chrono::system_clock::now();
}

MonoTime Clock::monotonic() const {
    return manual_ ? manualMono_ : std::chrono::steady_clock::now();
}

long long Clock::nowMillis() const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(now().time_since_epoch()).count();
}

void Clock::setManual(bool manual) {
    if (manual && !manual_) {
        manualWall_ = std::chrono::system_clock::now();
        manualMono_ = std::chrono::steady_clock::now();
    }
    manual_ = manual;
}

void Clock::setManualWallTime(WallTime wall) {
    setManual(true);
    manualWall_ = wall;
}

void Clock::advanceTo(MonoTime t) {
    if (!manual_ || t <= manualMono_) return;
    manualWall_ += std::chrono::duration_cast<std::chrono::system_clock::duration>(t - manualMono_);
    manualMono_ = t;
}

}  // namespace platform
