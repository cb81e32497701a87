#pragma once
// Delivers the touches of one finger to a view tree. The window calls dispatchTouch() for each
// phase; tests tap with tap().
//
// When a touch begins, hit testing from `root` picks the touched view (hidden views, views with
// alpha below 0.01 and views with user interaction off get nothing, nor do their subviews). The
// gesture recognizers of that view and of its superviews see each phase first; one that begins
// or recognizes can claim the touch, and the view then gets touchesCancelled. Otherwise the
// touched view gets touchesBegan/Moved/Ended, which responders pass up the responder chain.
//
// The dispatch counts taps: a touch that begins soon after and near the end of a tap on the same
// tree is its next tap (Touch::tapCount). Recognizers still undecided when their sequence ends
// (waiting for a second tap, or for a recognizer they require to fail) stay in play until they
// decide, or until a touch begins that they do not see.

#include <optional>

#include "platform/core/Geometry.h"
#include "platform/views/core/Touch.h"

namespace platform {

class View;
class GestureRecognizer;

// `windowPoint` is in the window's coordinates: those of the topmost view above `root`. `at` is
// when the finger was there, on the main run loop's clock, where the system knows it (input
// drained a frame's worth at a time happened before it is handled); none: now. A touch is never
// stamped later than now, nor earlier than the one before it in its sequence.
void dispatchTouch(View& root, TouchPhase phase, Point windowPoint, std::optional<double> at = std::nullopt);

// A tap (began and ended at the point); returns the view it hit, if any.
View* tap(View& root, Point windowPoint);

// The view the touch under way began on; none between touches.
View* touchedView();

// Ends the touch under way as cancelled (its tree is going away, say).
void cancelTouch();

// A two-finger pinch about `windowPoint`, the fingers' distance being `scale` times what it was
// when the pinch began (1 at Began). It goes to the pinch recognizers of the view under the
// middle and of its superviews; it ends any one-finger touch under way.
void dispatchPinch(View& root, TouchPhase phase, Point windowPoint, double scale);

// Forgets the tap series and drops undecided recognizers without letting them decide (between
// tests).
void resetTouchState();

namespace detail {
// Asked by a recognizer before it begins or recognizes; told after.
bool gestureMayBegin(GestureRecognizer& recognizer);
void gestureDidBegin(GestureRecognizer& recognizer);
// Told when a recognizer fails, and when one that began or recognized has run its actions.
void gestureDidFail(GestureRecognizer& recognizer);
void gestureDidResolve(GestureRecognizer& recognizer);
// Whether the recognizer sees the touch under way or is still undecided after its own.
bool gestureIsInPlay(const GestureRecognizer& recognizer);
}  // namespace detail

}  // namespace platform
