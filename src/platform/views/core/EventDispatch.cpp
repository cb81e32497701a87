#include "platform/views/core/EventDispatch.h"

#include <memory>
#include <utility>
#include <vector>

#include "platform/core/RunLoop.h"
#include "platform/views/core/GestureRecognizer.h"
#include "platform/views/core/View.h"

namespace platform {

namespace {

// The touch sequence under way. It keeps the touched view and the recognizers alive until the
// finger lifts, whatever the actions do to the tree meanwhile.
struct Sequence {
    ViewRef view;
    std::vector<std::shared_ptr<GestureRecognizer>> recognizers;
    Touch touch;
    bool viewTold = false;  // the view got touchesBegan
    bool claimed = false;   // a recognizer took the touch from the view
};

Sequence& sequence() {
    static Sequence s;
    return s;
}

double now() {
    return std::chrono::duration<double>(RunLoop::main().clock().monotonic().time_since_epoch()).count();
}

bool finished(GestureState s) {
    return s == GestureState::Ended || s == GestureState::Cancelled || s == GestureState::Failed;
}

bool simultaneous(GestureRecognizer& a, GestureRecognizer& b) {
    auto da = a.delegate(), db = b.delegate();
    return (da && da->shouldRecognizeSimultaneously(a, b)) || (db && db->shouldRecognizeSimultaneously(b, a));
}

void tellView(void (Responder::*handler)(const TouchEvent&)) {
    Sequence& s = sequence();
    if (s.claimed) return;
    s.viewTold = true;
    (s.view.get()->*handler)(TouchEvent{s.touch});
}

void begin(View& root, Point windowPoint, int tapCount) {
    Sequence& s = sequence();
    root.layoutIfNeeded();
    View* hit = root.hitTest(root.convertPointFrom(windowPoint, nullptr));
    if (!hit) return;
    s.view = hit->sharedFromThis();
    s.touch = Touch{windowPoint, windowPoint, tapCount, TouchPhase::Began, hit, now()};
    for (View* v = hit; v; v = v->superview()) {
        for (auto& r : v->gestureRecognizers()) {
            auto d = r->delegate();
            if (r->isEnabled() && (!d || d->shouldReceiveTouch(*r, s.touch))) s.recognizers.push_back(r);
        }
    }
    for (auto& r : std::vector(s.recognizers)) r->handleTouch(s.touch);
    tellView(&Responder::touchesBegan);
}

void follow(TouchPhase phase, Point windowPoint) {
    Sequence& s = sequence();
    s.touch.previousLocationInWindow = s.touch.locationInWindow;
    s.touch.locationInWindow = windowPoint;
    s.touch.phase = phase;
    s.touch.timestamp = now();
    for (auto& r : std::vector(s.recognizers)) {
        if (r->isEnabled() && !finished(r->state())) r->handleTouch(s.touch);
    }
    if (phase == TouchPhase::Moved) {
        tellView(&Responder::touchesMoved);
        return;
    }
    tellView(phase == TouchPhase::Ended ? &Responder::touchesEnded : &Responder::touchesCancelled);
    const Sequence done = std::exchange(s, Sequence{});
    for (auto& r : done.recognizers) r->resetAfterSequence();
}

}  // namespace

void dispatchTouch(View& root, TouchPhase phase, Point windowPoint, int tapCount) {
    if (phase == TouchPhase::Began) {
        cancelTouch();
        begin(root, windowPoint, tapCount);
    } else if (sequence().view) {
        follow(phase, windowPoint);
    }
}

View* tap(View& root, Point windowPoint, int tapCount) {
    dispatchTouch(root, TouchPhase::Began, windowPoint, tapCount);
    const ViewRef hit = sequence().view;
    dispatchTouch(root, TouchPhase::Ended, windowPoint, tapCount);
    return hit.get();
}

View* touchedView() {
    return sequence().view.get();
}

void cancelTouch() {
    if (sequence().view) follow(TouchPhase::Cancelled, sequence().touch.locationInWindow);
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
    if (!s.view) return true;
    if (!s.view->gestureRecognizerShouldBegin(recognizer)) return false;
    for (auto& other : s.recognizers) {
        const bool begun = other->state() == GestureState::Began || other->state() == GestureState::Changed ||
                           other->state() == GestureState::Ended;
        if (other.get() != &recognizer && begun && !simultaneous(recognizer, *other)) return false;
    }
    return true;
}

void gestureDidBegin(GestureRecognizer& recognizer) {
    Sequence& s = sequence();
    if (!s.view) return;
    for (auto& other : s.recognizers) {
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

}  // namespace detail

}  // namespace platform
