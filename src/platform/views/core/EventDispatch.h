#pragma once
// Delivers the touches of one finger to a view tree. The window calls dispatchTouch() for each
// phase; tests tap with tap().
//
// When a touch begins, hit testing from `root` picks the touched view (hidden views, views with
// alpha below 0.01 and views with user interaction off get nothing, nor do their subviews). The
// gesture recognizers of that view and of its superviews see each phase first; one that begins
// or recognizes can claim the touch, and the view then gets touchesCancelled. Otherwise the
// touched view gets touchesBegan/Moved/Ended, which responders pass up the responder chain.

#include "platform/core/Geometry.h"
#include "platform/views/core/Touch.h"

namespace platform {

class View;
class GestureRecognizer;

// `windowPoint` is in the window's coordinates: those of the topmost view above `root`.
void dispatchTouch(View& root, TouchPhase phase, Point windowPoint, int tapCount = 1);

// A tap (began and ended at the point); returns the view it hit, if any.
View* tap(View& root, Point windowPoint, int tapCount = 1);

// The view the touch under way began on; none between touches.
View* touchedView();

// Ends the touch under way as cancelled (its tree is going away, say).
void cancelTouch();

namespace detail {
// Asked by a recognizer before it begins or recognizes; told after.
bool gestureMayBegin(GestureRecognizer& recognizer);
void gestureDidBegin(GestureRecognizer& recognizer);
}  // namespace detail

}  // namespace platform
