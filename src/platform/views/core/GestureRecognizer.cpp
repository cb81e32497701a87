/*
 * Turns the phases of a touch into gesture states and runs the actions attached to them. A touch
 * enters at handleTouch, which passes it to the hook for its phase; the tap, long press, pan and
 * pinch hooks, and the timers of the first two, then propose a state through setState. That asks
 * the dispatch and the delegate before a gesture starts, and either parks the move in deferred_ or
 * hands it to enter, which commits it, tells the dispatch and runs the actions. A parked move is
 * resumed or dropped when the dispatch reports on the required recognizers. resetAfterSequence has
 * to run between sequences, since starting is only possible from Possible.
 */
#include "platform/views/core/GestureRecognizer.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/views/core/EventDispatch.h"
#include "platform/views/core/View.h"

namespace platform {

namespace {
// A window-coordinate vector in `view`'s coordinates (its transforms' linear part).
Point vectorIn(const View* view, Point v) {
    if (!view) return v;
    // Converting both ends and subtracting cancels the view's position: in a view scaled by 2, a
    // window vector (20, 0) becomes (10, 0) wherever the view lies.
    const Point a = view->convertPointFrom({0, 0}, nullptr), b = view->convertPointFrom(v, nullptr);
    return {b.x - a.x, b.y - a.y};
}
}  // namespace

void GestureRecognizer::setEnabled(bool enabled) {
    enabled_ = enabled;
    if (!enabled && (state_ == GestureState::Began || state_ == GestureState::Changed)) {
        setState(GestureState::Cancelled);
    }
}

Point GestureRecognizer::locationInView(const View* view) const {
    return lastTouch_.locationIn(view);
}

void GestureRecognizer::handleTouch(const Touch& touch) {
    // Stored before the hooks run, because actions called from within them read the location and
    // translation from it.
    lastTouch_ = touch;
    switch (touch.phase) {
        case TouchPhase::Began: touchBegan(touch); break;
        case TouchPhase::Moved: touchMoved(touch); break;
        case TouchPhase::Ended: touchEnded(touch); break;
        case TouchPhase::Cancelled: touchCancelled(touch); break;
    }
}

// A gesture that has begun tells its actions of the cancel; an undecided one fails without running
// them. Ended and Failed stay as they are.
void GestureRecognizer::touchCancelled(const Touch&) {
    if (state_ == GestureState::Began || state_ == GestureState::Changed) {
        setState(GestureState::Cancelled);
    } else if (state_ == GestureState::Possible) {
        setState(GestureState::Failed);
    }
}

void GestureRecognizer::resetAfterSequence() {
    // Written directly rather than through setState, so neither the actions nor the dispatch hear
    // of it.
    state_ = GestureState::Possible;
    deferred_.reset();
    reset();
}

void GestureRecognizer::fail() {
    if (state_ == GestureState::Possible) setState(GestureState::Failed);
}

void GestureRecognizer::requireGestureRecognizerToFail(const std::shared_ptr<GestureRecognizer>& other) {
    // Requiring itself would make it wait on its own Possible state, so that is ignored, as is
    // null.
    if (other && other.get() != this) requiredToFail_.push_back(other);
}

bool GestureRecognizer::requiresFailureOf(const GestureRecognizer& other) const {
    return std::any_of(requiredToFail_.begin(), requiredToFail_.end(),
                       [&](const auto& weak) { return weak.lock().get() == &other; });
}

bool GestureRecognizer::mustWait() const {
    for (const auto& weak : requiredToFail_) {
        const auto other = weak.lock();
        // Only a live, undecided recognizer that is in play holds this one back; one outside this
        // sequence may stay Possible without ever failing.
        if (other && other->state() == GestureState::Possible && detail::gestureIsInPlay(*other)) return true;
    }
    return false;
}

void GestureRecognizer::requiredRecognizerFailed() {
    // Runs for each failure: with two required recognizers, the first failure leaves mustWait()
    // true and the second lets the move go on.
    if (!deferred_ || state_ != GestureState::Possible || mustWait()) return;
    // Emptied before entering, so a call back from an action finds no move left to repeat. It uses
    // enter, not setState, as the dispatch and delegate agreed before the move was parked.
    const GestureState state = *std::exchange(deferred_, std::nullopt);
    enter(state);
}

void GestureRecognizer::requiredRecognizerBegan() {
    if (state_ != GestureState::Possible) return;
    deferred_.reset();
    setState(GestureState::Failed);
}

void GestureRecognizer::setState(GestureState state) {
    // Only leaving Possible counts as a start, so a long press going from Began to Ended is not
    // asked about again.
    const bool starting = state_ == GestureState::Possible && (state == GestureState::Began || state == GestureState::Ended);
    if (starting) {
        auto d = delegate();
        // The delegate is asked only if the dispatch agrees.
        if (!detail::gestureMayBegin(*this) || (d && !d->shouldBegin(*this))) {
            deferred_.reset();
            state_ = GestureState::Failed;
            detail::gestureDidFail(*this);
            return;
        }
        if (mustWait()) {
            // state_ stays Possible while the move is parked, which is what isWaiting() and
            // requiredRecognizerFailed() rely on.
            deferred_ = state;
            return;
        }
    }
    enter(state);
}

void GestureRecognizer::enter(GestureState state) {
    // Worked out before state_ is overwritten, and kept for the end, when actions may have changed
    // the state again.
    const bool starting = state_ == GestureState::Possible && (state == GestureState::Began || state == GestureState::Ended);
    const auto keep = weak_from_this().lock();  // an action may drop the last other owner
    state_ = state;
    if (starting) detail::gestureDidBegin(*this);
    if (state == GestureState::Failed) detail::gestureDidFail(*this);
    if (state == GestureState::Failed || state == GestureState::Possible) return;
    // Iterates over a copy, so an action may add or remove targets without invalidating the loop.
    const auto actions = actions_;
    for (auto& action : actions) action(*this);
    if (starting) detail::gestureDidResolve(*this);
}

// --- Tap ---

TapGestureRecognizer::~TapGestureRecognizer() {
    if (timer_) timer_->invalidate();
}

void TapGestureRecognizer::touchBegan(const Touch& touch) {
    // A live timer means the previous tap left the series unfinished; read before the timer is
    // dropped.
    const bool waited = timer_ != nullptr;
    if (timer_) timer_->invalidate();
    timer_.reset();
    start_ = touch.locationInWindow;
    // This touch starts a new series while the old one waited for its next tap.
    if (waited && touch.tapCount == 1) setState(GestureState::Failed);
}

void TapGestureRecognizer::touchMoved(const Touch& touch) {
    // Measured from where the current tap began, not the first of the series; exactly 10 points
    // still passes.
    if (distance(touch.locationInWindow, start_) > 10) setState(GestureState::Failed);
}

void TapGestureRecognizer::touchEnded(const Touch& touch) {
    // At least 1, which also keeps the remainder below from dividing by zero. With 2 required, tap
    // counts 1 and 3 wait and 2 and 4 recognize.
    const int required = std::max(numberOfTapsRequired, 1);
    if (touch.tapCount % required == 0) {
        setState(GestureState::Ended);
        return;
    }
    // Between the taps of a series: give up unless the next one comes in time.
    timer_ = RunLoop::main().postAfter(Duration(Touch::multiTapInterval),
                                       [weak = std::weak_ptr<GestureRecognizer>(weak_from_this()), this] {
                                           // The weak pointer is checked before `this` is touched.
                                           // It is empty for a recognizer no shared_ptr owns, so
                                           // the timeout then does nothing.
                                           if (!weak.lock()) return;
                                           // Cleared first, so waitsForMoreTouches() is already
                                           // false when the dispatch hears of the failure.
                                           timer_.reset();
                                           if (state() == GestureState::Possible) setState(GestureState::Failed);
                                       });
}

void TapGestureRecognizer::reset() {
    // A timer left running would find the next sequence Possible and fail it.
    if (timer_) timer_->invalidate();
    timer_.reset();
}

// --- Long press ---

LongPressGestureRecognizer::~LongPressGestureRecognizer() {
    if (timer_) timer_->invalidate();
}

void LongPressGestureRecognizer::touchBegan(const Touch& touch) {
    start_ = touch.locationInWindow;
    // The start comes from this timer, not from a touch, so a finger that stays perfectly still
    // begins too.
    timer_ = RunLoop::main().postAfter(Duration(minimumPressDuration),
                                       [weak = std::weak_ptr<GestureRecognizer>(weak_from_this()), this] {
                                           if (weak.lock() && state() == GestureState::Possible) setState(GestureState::Began);
                                       });
}

void LongPressGestureRecognizer::touchMoved(const Touch& touch) {
    // The movement limit applies only before the press begins, including while it waits for
    // another recognizer; afterwards a move of whatever length is a change.
    if (state() == GestureState::Possible) {
        if (distance(touch.locationInWindow, start_) > allowableMovement) setState(GestureState::Failed);
    } else {
        setState(GestureState::Changed);
    }
}

void LongPressGestureRecognizer::touchEnded(const Touch&) {
    // Lifting before the press has begun fails it, even if the time was up and it was waiting for
    // another recognizer.
    setState(state() == GestureState::Possible ? GestureState::Failed : GestureState::Ended);
}

void LongPressGestureRecognizer::reset() {
    if (timer_) timer_->invalidate();
    timer_.reset();
}

// --- Pan ---

Point PanGestureRecognizer::translationInView(const View* view) const {
    const Point now = lastTouch().locationInWindow;
    return vectorIn(view, {now.x - start_.x, now.y - start_.y});
}

void PanGestureRecognizer::setTranslation(Point translation, const View* view) {
    // Moves the starting point so that translationInView gives the requested value. With the
    // finger at (150, 80) and a translation of (30, 0) in window coordinates, start_ becomes (120,
    // 80). Subtracting the converted origin leaves out the view's position.
    const Point origin = view ? view->convertPointTo({0, 0}, nullptr) : Point{};
    const Point moved = view ? view->convertPointTo(translation, nullptr) : translation;
    const Point now = lastTouch().locationInWindow;
    start_ = {now.x - (moved.x - origin.x), now.y - (moved.y - origin.y)};
}

Point PanGestureRecognizer::velocityInView(const View* view) const {
    return heldStill_ ? Point{} : vectorIn(view, tracker_.velocity());
}

void PanGestureRecognizer::touchBegan(const Touch& touch) {
    start_ = touch.locationInWindow;
    tracker_.clear();
    tracker_.add(touch.timestamp, touch.locationInWindow);
    heldStill_ = false;
}

void PanGestureRecognizer::touchMoved(const Touch& touch) {
    // Sampled before the threshold check, so the velocity at Began already covers the moves
    // leading up to it.
    tracker_.add(touch.timestamp, touch.locationInWindow);
    if (state() == GestureState::Possible) {
        if (distance(touch.locationInWindow, start_) < hysteresis) return;
        // Along which axis the finger went, in the view's own coordinates.
        const Point moved = vectorIn(view(), {touch.locationInWindow.x - start_.x, touch.locationInWindow.y - start_.y});
        // A tie counts as vertical: (12, 5) is horizontal, (8, 8) vertical. The axis is judged
        // once, on the first move that reaches the threshold.
        const unsigned axis = std::abs(moved.x) > std::abs(moved.y) ? PanDirectionHorizontal : PanDirectionVertical;
        setState((directions_ & axis) ? GestureState::Began : GestureState::Failed);
    } else {
        setState(GestureState::Changed);
    }
}

void PanGestureRecognizer::touchEnded(const Touch& touch) {
    // A finger that lifts somewhere else made one more move. One that lifts where it was last
    // seen tells nothing of its speed but the time since its last move: long enough, and it had
    // stopped.
    if (touch.locationInWindow != touch.previousLocationInWindow) {
        tracker_.add(touch.timestamp, touch.locationInWindow);
    } else if (touch.timestamp - tracker_.lastTime() >= stillness) {
        heldStill_ = true;
    }
    // Comes after the velocity is settled, because the actions run on Ended may read it.
    setState(state() == GestureState::Possible ? GestureState::Failed : GestureState::Ended);
}

void PanGestureRecognizer::reset() {
    tracker_.clear();
    heldStill_ = false;
}

// --- Pinch ---

void PinchGestureRecognizer::handlePinch(const Touch& middle, double scale) {
    // Set before the touch is handled, since the hooks take the scale from here.
    rawScale_ = scale;
    handleTouch(middle);
}

void PinchGestureRecognizer::touchBegan(const Touch& touch) {
    // scale() divides by this, so a scale of zero or less falls back to 1.
    base_ = rawScale_ > 0 ? rawScale_ : 1;
    previousScale_ = rawScale_;
    previousTimestamp_ = touch.timestamp;
    velocity_ = 0;
}

void PinchGestureRecognizer::touchMoved(const Touch& touch) {
    const double dt = touch.timestamp - previousTimestamp_;
    // Going from 1.0 to 1.2 in 0.1 s gives 2 per second. Events with the same timestamp keep the
    // previous velocity instead of dividing by zero.
    if (dt > 0) velocity_ = (rawScale_ - previousScale_) / dt;
    previousScale_ = rawScale_;
    previousTimestamp_ = touch.timestamp;
    if (state() == GestureState::Possible) {
        // Moving both fingers without changing their distance does not begin a pinch, but once it
        // has begun such a move is reported as a change.
        if (rawScale_ != base_) setState(GestureState::Began);
    } else {
        setState(GestureState::Changed);
    }
}

void PinchGestureRecognizer::touchEnded(const Touch&) {
    setState(state() == GestureState::Possible ? GestureState::Failed : GestureState::Ended);
}

void PinchGestureRecognizer::reset() {
    // Raw and base scale return to 1 together, so scale() reads 1 between pinches.
    rawScale_ = base_ = previousScale_ = 1;
    velocity_ = 0;
}

}  // namespace platform
