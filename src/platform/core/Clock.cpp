/*
 * Reads the system's clocks or, once manual, derives wall time from a stored wall and monotonic
 * anchor plus the distance advanceTo has moved since.
 */
#include "platform/core/Clock.h"

namespace platform {

WallTime Clock::now() const {
    if (manual_) return manualWall_ + std::chrono::floor<WallTime::duration>(manualMono_ - manualMonoAtWall_);
    return std::chrono::floor<WallTime::duration>(std::chrono::system_clock::now());
}

MonoTime Clock::monotonic() const {
    return manual_ ? manualMono_ : std::chrono::steady_clock::now();
}

long long Clock::nowMillis() const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(now().time_since_epoch()).count();
}

void Clock::setManual(bool manual) {
    // Anchors are taken only on the switch to manual, so a repeated call keeps the time already
    // advanced to.
    if (manual && !manual_) {
        manualWall_ = std::chrono::floor<WallTime::duration>(std::chrono::system_clock::now());
        manualMono_ = manualMonoAtWall_ = std::chrono::steady_clock::now();
    }
    manual_ = manual;
}

void Clock::setManualWallTime(WallTime wall) {
    setManual(true);
    manualWall_ = wall;
    // Without this new anchor, earlier advances would be added to the given wall time.
    manualMonoAtWall_ = manualMono_;
}

void Clock::advanceTo(MonoTime t) {
    if (!manual_ || t <= manualMono_) return;
    manualMono_ = t;
}

}  // namespace platform
