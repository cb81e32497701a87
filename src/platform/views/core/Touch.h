#pragma once
// One finger on the screen. The system follows a single touch at a time: a sequence is one
// Began, any number of Moved, then Ended or Cancelled. A double tap is two sequences close in
// time and place: the dispatch counts them (tapCount).

#include "platform/core/Geometry.h"

namespace platform {

class View;

enum class TouchPhase { Began, Moved, Ended, Cancelled };

struct Touch {
    // Taps count together (tapCount 2, 3, ...) when each begins within this many seconds of the
    // end of the one before, within multiTapDistance points of it, and neither moved further
    // than a tap may.
    static constexpr double multiTapInterval = 0.35;
    static constexpr double multiTapDistance = 40;

    Point locationInWindow;
    Point previousLocationInWindow;
    int tapCount = 1;                     // 2 for the second tap of a double tap, ...
    TouchPhase phase = TouchPhase::Began;
    View* view = nullptr;                 // the view hit when the touch began
    double timestamp = 0;                 // when it was there, in seconds on the main run loop's clock

    // The location in `view`'s bounds coordinates; none: the window's.
    Point locationIn(const View* view) const;
    Point previousLocationIn(const View* view) const;
};

struct TouchEvent {
    Touch touch;
};

}  // namespace platform
