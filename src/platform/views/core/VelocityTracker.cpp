#include "platform/views/core/VelocityTracker.h"

namespace platform {

void VelocityTracker::add(double time, Point location) {
    if (!samples_.empty() && time <= samples_.back().time) {
        samples_.back().location = location;
        return;
    }
    samples_.push_back({time, location});
    // What the speed needs: the samples of the horizon, or the newest and the one before it
    // where that lies beyond.
    while (samples_.size() > 2 && time - samples_.front().time > horizon) samples_.pop_front();
}

Point VelocityTracker::velocity() const {
    if (samples_.size() < 2) return {};
    const Sample &from = samples_.front(), &to = samples_.back();
    const double dt = to.time - from.time;  // above 0: samples come in order of time
    return {(to.location.x - from.location.x) / dt, (to.location.y - from.location.y) / dt};
}

}  // namespace platform
