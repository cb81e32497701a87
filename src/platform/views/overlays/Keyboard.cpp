#include "platform/views/overlays/Keyboard.h"

#include <memory>

#include "platform/core/Json.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/RunLoop.h"
#include "platform/views/core/Screen.h"
#include "platform/views/core/View.h"

namespace platform {

namespace {

struct State {
    std::weak_ptr<Responder> shownFor;  // the responder it slid in for
    Rect frame;                         // its frame while shown
    TimerRef pendingDid;                // the did-show or did-hide still to come
};

State& state() {
    static State s;
    return s;
}

bool wantsKeyboard(const Responder* r) {
    return r && (r->acceptsKeyboardInput() || r->inputView());
}

void post(const char* willName, const char* didName, const Rect& begin, const Rect& end) {
    Json info = {{KeyboardFrameBeginUserInfoKey, toJson(begin)},
                 {KeyboardFrameEndUserInfoKey, toJson(end)},
                 {KeyboardAnimationDurationUserInfoKey, Keyboard::animationDuration},
                 {KeyboardAnimationCurveUserInfoKey, static_cast<int>(AnimationCurve::EaseInOut)}};
    auto& s = state();
    if (s.pendingDid) s.pendingDid->invalidate();
    NotificationCenter::defaultCenter().post(willName, nullptr, info);
    s.pendingDid = RunLoop::main().postAfter(Duration(Keyboard::animationDuration), [didName, info] {
        NotificationCenter::defaultCenter().post(didName, nullptr, info);
    });
}

// Where the keyboard sits for `r`, placing r's input and accessory views on the way.
Rect placeFor(Responder& r) {
    const Rect screen = Screen::main().bounds();
    View* input = r.inputView();
    View* accessory = r.inputAccessoryView();
    const double inputHeight = input ? input->bounds().height() : Keyboard::height;
    const double accessoryHeight = accessory ? accessory->bounds().height() : 0;
    if (input) input->setFrame(Rect(0, screen.height() - inputHeight, screen.width(), inputHeight));
    if (accessory) {
        accessory->setFrame(Rect(0, screen.height() - inputHeight - accessoryHeight, screen.width(), accessoryHeight));
    }
    const double h = inputHeight + accessoryHeight;
    return Rect(0, screen.height() - h, screen.width(), h);
}

Rect below(const Rect& frame) {
    return Rect(frame.x(), Screen::main().bounds().height(), frame.width(), frame.height());
}

// The keyboard watches the first responder from the start of the process.
const bool installed = [] {
    Responder::addFirstResponderObserver(&Keyboard::firstResponderChanged);
    return true;
}();

}  // namespace

void Keyboard::install() {
    (void)installed;
}

bool Keyboard::isVisible() {
    auto shown = state().shownFor.lock();
    return shown && shown.get() == Responder::firstResponder();
}

bool Keyboard::isSliding() {
    const auto& pending = state().pendingDid;
    return pending && pending->isValid();
}

Rect Keyboard::frame() {
    return isVisible() ? state().frame : below(Rect(0, 0, Screen::main().bounds().width(), height));
}

void Keyboard::firstResponderChanged(Responder* old, Responder* now) {
    auto& s = state();
    const bool wasVisible = wantsKeyboard(old) && s.shownFor.lock().get() == old;
    if (wantsKeyboard(now)) {
        const Rect end = placeFor(*now);
        const Rect begin = wasVisible ? s.frame : below(end);
        s.shownFor = now->weak_from_this();
        s.frame = end;
        post(KeyboardWillShowNotification, KeyboardDidShowNotification, begin, end);
    } else if (wasVisible) {
        s.shownFor.reset();
        post(KeyboardWillHideNotification, KeyboardDidHideNotification, s.frame, below(s.frame));
    }
}

Json toJson(const Rect& r) {
    return {{"x", r.x()}, {"y", r.y()}, {"width", r.width()}, {"height", r.height()}};
}

Rect keyboardFrame(const Json& userInfo, const char* key) {
    if (!userInfo.is_object() || !userInfo.contains(key)) return {};
    const Json& r = userInfo[key];
    return Rect(r.value("x", 0.0), r.value("y", 0.0), r.value("width", 0.0), r.value("height", 0.0));
}

}  // namespace platform
