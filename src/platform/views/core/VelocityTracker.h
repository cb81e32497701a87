#pragma once
// The speed of a finger, taken over its last moments of movement as a phone's velocity tracker
// takes it: from where it was `horizon` seconds before its newest place to that place. Moves
// stamped with the same time arrived together (a frame's worth of events handled back to back):
// they are one sample, at the last of them, so no speed is ever measured between them.

#include <deque>

#include "platform/core/Geometry.h"

namespace platform {

class VelocityTracker {
public:
    // The stretch of time the speed is taken over, in seconds.
    static constexpr double horizon = 0.1;

    void clear() { samples_.clear(); }
    // The finger is at `location` at `time` (seconds; a sample earlier than the one before
    // counts as coming with it).
    void add(double time, Point location);
    // Points per second, from the oldest sample of the last `horizon` seconds to the newest; from
    // the sample before the newest when that one is older (moves came further apart). None
    // before the finger has moved.
    Point velocity() const;
    // The time of the newest sample; 0 with none.
    double lastTime() const { return samples_.empty() ? 0 : samples_.back().time; }

private:
    struct Sample {
        double time;
        Point location;
    };
    std::deque<Sample> samples_;  // oldest first; those the speed no longer needs are dropped
};

}  // namespace platform
