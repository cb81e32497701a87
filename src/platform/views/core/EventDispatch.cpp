#include "platform/views/core/EventDispatch.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "platform/core/RunLoop.h"
#include "platform/views/core/GestureRecognizer.h"
#include "platform/views/core/View.h"

namespace platform {

namespace {

using RecognizerRef = std::shared_ptr<GestureRecognizer>;

// The touch sequence under way. It keeps the touched view and the recognizers alive until the
// finger lifts, whatever the actions do to the tree meanwhile.
struct Sequence {
    ViewRef view;
    std::weak_ptr<View> root;
    std::vector<RecognizerRef> recognizers;
    Touch touch;
    Point start;
    double travelled = 0;   // the furthest the finger went from where it began
    bool viewTold = false;  // the view got touchesBegan
    bool claimed = false;   // a recognizer took the touch from the view
};

// The last tap, which the next touch may continue as a series.
struct TapSeries {
    std::weak_ptr<View> root;
    Point location;
    double endedAt = 0;
    int count = 0;  // 0: no series to continue
};

struct DispatchState {
    Sequence sequence;
    std::vector<RecognizerRef> pending;  // undecided after their sequence ended
    TapSeries taps;
};

DispatchState& dispatchState() {
    static DispatchState s;
    return s;
}

Sequence& sequence() {
    return dispatchState().sequence;
}

double now() {
    return std::chrono::duration<double>(RunLoop::main().clock().monotonic().time_since_epoch()).count();
}

bool finished(GestureState s) {
    return s == GestureState::Ended || s == GestureState::Cancelled || s == GestureState::Failed;
}

bool contains(const std::vector<RecognizerRef>& list, const GestureRecognizer* r) {
    return std::any_of(list.begin(), list.end(), [&](const RecognizerRef& x) { return x.get() == r; });
}

bool simultaneous(GestureRecognizer& a, GestureRecognizer& b) {
    auto da = a.delegate(), db = b.delegate();
    return (da && da->shouldRecognizeSimultaneously(a, b)) || (db && db->shouldRecognizeSimultaneously(b, a));
}

// Every recognizer in play, those of the sequence first.
std::vector<RecognizerRef> inPlay() {
    std::vector<RecognizerRef> all = sequence().recognizers;
    for (auto& r : dispatchState().pending) {
        if (!contains(all, r.get())) all.push_back(r);
    }
    return all;
}

// Lets go of the undecided recognizers that have decided (or whose view has gone).
void settlePending() {
    auto& pending = dispatchState().pending;
    for (auto& r : std::vector(pending)) {
        if (r->view() && r->isWaiting()) continue;
        std::erase(pending, r);
        r->resetAfterSequence();
    }
}

void tellView(void (Responder::*handler)(const TouchEvent&)) {
    Sequence& s = sequence();
    if (s.claimed) return;
    s.viewTold = true;
    (s.view.get()->*handler)(TouchEvent{s.touch});
}

int tapCountFor(View& root, Point windowPoint, double at) {
    const TapSeries& last = dispatchState().taps;
    const bool continues = last.count > 0 && last.root.lock().get() == &root && at >= last.endedAt &&
                           at - last.endedAt <= Touch::multiTapInterval &&
                           distance(windowPoint, last.location) <= Touch::multiTapDistance;
    return continues ? last.count + 1 : 1;
}

void begin(View& root, Point windowPoint, double at) {
    Sequence& s = sequence();
    root.layoutIfNeeded();
    const int tapCount = tapCountFor(root, windowPoint, at);
    dispatchState().taps.count = 0;
    View* hit = root.hitTest(root.convertPointFrom(windowPoint, nullptr));
    const Touch touch{windowPoint, windowPoint, tapCount, TouchPhase::Began, hit, at};
    std::vector<RecognizerRef> recognizers;
    for (View* v = hit; v; v = v->superview()) {
        for (auto& r : v->gestureRecognizers()) {
            auto d = r->delegate();
            if (r->isEnabled() && (!d || d->shouldReceiveTouch(*r, touch))) recognizers.push_back(r);
        }
    }
    s.recognizers = std::move(recognizers);
    // Undecided recognizers that do not see this touch give up; those waiting for a further tap
    // first, so that those waiting for them to fail may still act.
    for (bool dependants : {false, true}) {
        for (auto& r : std::vector(dispatchState().pending)) {
            if (r->waitsForAnother() != dependants) continue;
            if (contains(s.recognizers, r.get())) {
                std::erase(dispatchState().pending, r);
            } else if (r->view()) {
                r->fail();
            }
        }
    }
    settlePending();
    if (!hit) {
        s = Sequence{};
        return;
    }
    s.view = hit->sharedFromThis();
    s.root = root.weakView();
    s.touch = touch;
    s.start = windowPoint;
    for (auto& r : std::vector(s.recognizers)) r->handleTouch(s.touch);
    tellView(&Responder::touchesBegan);
}

void follow(TouchPhase phase, Point windowPoint, std::optional<double> at) {
    Sequence& s = sequence();
    s.touch.previousLocationInWindow = s.touch.locationInWindow;
    s.touch.locationInWindow = windowPoint;
    s.touch.phase = phase;
    // When it happened as far as known: never after now, never before the touch before it.
    s.touch.timestamp = std::max(std::min(at.value_or(now()), now()), s.touch.timestamp);
    s.travelled = std::max(s.travelled, distance(windowPoint, s.start));
    for (auto& r : std::vector(s.recognizers)) {
        if (r->isEnabled() && !finished(r->state())) r->handleTouch(s.touch);
    }
    if (phase == TouchPhase::Moved) {
        tellView(&Responder::touchesMoved);
        return;
    }
    tellView(phase == TouchPhase::Ended ? &Responder::touchesEnded : &Responder::touchesCancelled);
    const Sequence done = std::exchange(s, Sequence{});
    if (phase == TouchPhase::Ended && done.travelled <= 10) {
        dispatchState().taps = TapSeries{done.root, windowPoint, done.touch.timestamp, done.touch.tapCount};
    }
    for (auto& r : done.recognizers) {
        if (r->view() && r->isWaiting()) {
            if (!contains(dispatchState().pending, r.get())) dispatchState().pending.push_back(r);
        } else {
            r->resetAfterSequence();
        }
    }
}

}  // namespace

void dispatchTouch(View& root, TouchPhase phase, Point windowPoint, std::optional<double> at) {
    if (phase == TouchPhase::Began) {
        cancelTouch();
        begin(root, windowPoint, std::min(at.value_or(now()), now()));
    } else if (sequence().view) {
        follow(phase, windowPoint, at);
    }
}

View* tap(View& root, Point windowPoint) {
    dispatchTouch(root, TouchPhase::Began, windowPoint);
    const ViewRef hit = sequence().view;
    dispatchTouch(root, TouchPhase::Ended, windowPoint);
    return hit.get();
}

View* touchedView() {
    return sequence().view.get();
}

void cancelTouch() {
    if (sequence().view) follow(TouchPhase::Cancelled, sequence().touch.locationInWindow, std::nullopt);
}

namespace {
std::vector<std::shared_ptr<PinchGestureRecognizer>>& pinchers() {
    static std::vector<std::shared_ptr<PinchGestureRecognizer>> list;
    return list;
}
}  // namespace

void dispatchPinch(View& root, TouchPhase phase, Point windowPoint, double scale) {
    auto& list = pinchers();
    Touch middle{windowPoint, windowPoint, 1, phase, nullptr, now()};
    if (phase == TouchPhase::Began) {
        cancelTouch();
        for (auto& r : std::exchange(list, {})) r->resetAfterSequence();
        root.layoutIfNeeded();
        middle.view = root.hitTest(root.convertPointFrom(windowPoint, nullptr));
        for (View* v = middle.view; v; v = v->superview()) {
            for (auto& r : v->gestureRecognizers()) {
                auto pinch = std::dynamic_pointer_cast<PinchGestureRecognizer>(r);
                auto d = r->delegate();
                if (pinch && pinch->isEnabled() && (!d || d->shouldReceiveTouch(*r, middle))) list.push_back(pinch);
            }
        }
    }
    for (auto& r : std::vector(list)) {
        if (r->isEnabled() && !finished(r->state())) r->handlePinch(middle, scale);
    }
    if (phase == TouchPhase::Ended || phase == TouchPhase::Cancelled) {
        for (auto& r : std::exchange(list, {})) r->resetAfterSequence();
    }
}

void resetTouchState() {
    cancelTouch();
    for (auto& r : std::exchange(pinchers(), {})) r->resetAfterSequence();
    const auto pending = std::exchange(dispatchState().pending, {});
    for (auto& r : pending) r->resetAfterSequence();
    dispatchState().taps = TapSeries{};
}

Point Touch::locationIn(const View* view) const {
    return view ? view->convertPointFrom(locationInWindow, nullptr) : locationInWindow;
}

Point Touch::previousLocationIn(const View* view) const {
    return view ? view->convertPointFrom(previousLocationInWindow, nullptr) : previousLocationInWindow;
}

namespace detail {

bool gestureMayBegin(GestureRecognizer& recognizer) {
    Sequence& s = sequence();
    if (!s.view || !contains(s.recognizers, &recognizer)) return true;
    if (!s.view->gestureRecognizerShouldBegin(recognizer)) return false;
    View* own = recognizer.view();
    if (own && own != s.view.get() && !own->gestureRecognizerShouldBegin(recognizer)) return false;
    for (auto& other : s.recognizers) {
        const bool begun = other->state() == GestureState::Began || other->state() == GestureState::Changed ||
                           other->state() == GestureState::Ended;
        if (other.get() != &recognizer && begun && !simultaneous(recognizer, *other)) return false;
    }
    return true;
}

void gestureDidBegin(GestureRecognizer& recognizer) {
    for (auto& other : inPlay()) {
        if (other.get() != &recognizer && other->view() && other->requiresFailureOf(recognizer)) {
            other->requiredRecognizerBegan();
        }
    }
    Sequence& s = sequence();
    if (!s.view || !contains(s.recognizers, &recognizer)) return;
    for (auto& other : std::vector(s.recognizers)) {
        if (other.get() != &recognizer && other->state() == GestureState::Possible && !simultaneous(recognizer, *other)) {
            other->fail();
        }
    }
    if (recognizer.cancelsTouchesInView() && !s.claimed) {
        if (s.viewTold) {
            Touch cancelled = s.touch;
            cancelled.phase = TouchPhase::Cancelled;
            s.view->touchesCancelled(TouchEvent{cancelled});
        }
        s.claimed = true;
    }
}

void gestureDidFail(GestureRecognizer& recognizer) {
    for (auto& other : inPlay()) {
        if (other.get() != &recognizer && other->view() && other->requiresFailureOf(recognizer)) {
            other->requiredRecognizerFailed();
        }
    }
    settlePending();
}

void gestureDidResolve(GestureRecognizer&) {
    settlePending();
}

bool gestureIsInPlay(const GestureRecognizer& recognizer) {
    return contains(sequence().recognizers, &recognizer) || contains(dispatchState().pending, &recognizer);
}

}  // namespace detail

}  // namespace platform
