#include "platform/views/overlays/Keyboard.h"

#include <memory>
#include <optional>

#include "platform/core/Json.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/RunLoop.h"
#include "platform/views/core/Application.h"
#include "platform/views/core/Screen.h"
#include "platform/views/core/View.h"
#include "platform/views/core/Window.h"
#include "platform/views/overlays/KeyboardLayer.h"
#include "platform/views/text/TextPositions.h"

namespace platform {

namespace {

struct State {
    std::weak_ptr<Responder> shownFor;     // the responder it slid in for
    Rect frame;                            // its frame while shown
    TimerRef pendingDid;                   // the did-show or did-hide still to come
    std::weak_ptr<KeyboardLayer> layer;    // the layer showing it, in the responder's window
    std::optional<double> panelHeight;     // the input method's panel height, when switched
};

State& state() {
    static State s;
    return s;
}

bool wantsKeyboard(const Responder* r) {
    return r && (r->acceptsKeyboardInput() || r->inputView());
}

// Posts the will notifications now and the did ones after the slide; `willName` and `didName`
// none: the change-frame pair alone.
void post(const char* willName, const char* didName, const Rect& begin, const Rect& end) {
    Json info = {{KeyboardFrameBeginUserInfoKey, toJson(begin)},
                 {KeyboardFrameEndUserInfoKey, toJson(end)},
                 {KeyboardAnimationDurationUserInfoKey, Keyboard::animationDuration},
                 {KeyboardAnimationCurveUserInfoKey, static_cast<int>(AnimationCurve::EaseInOut)}};
    auto& s = state();
    if (s.pendingDid) s.pendingDid->invalidate();
    auto& center = NotificationCenter::defaultCenter();
    center.post(KeyboardWillChangeFrameNotification, nullptr, info);
    if (willName) center.post(willName, nullptr, info);
    s.pendingDid = RunLoop::main().postAfter(Duration(Keyboard::animationDuration), [didName, info] {
        state().pendingDid.reset();
        auto& center = NotificationCenter::defaultCenter();
        if (didName) center.post(didName, nullptr, info);
        center.post(KeyboardDidChangeFrameNotification, nullptr, info);
    });
}

// Where the keyboard sits for `r`: the input view's height (or the panel's) and the accessory
// view's above it, across the bottom of the screen.
Rect frameFor(const Responder& r) {
    const Rect screen = Screen::main().bounds();
    const View* input = r.inputView();
    const View* accessory = r.inputAccessoryView();
    const double panel = state().panelHeight.value_or(Keyboard::height());
    const double h = (input ? input->bounds().height() : panel) + (accessory ? accessory->bounds().height() : 0);
    return Rect(0, screen.height() - h, screen.width(), h);
}

Rect below(const Rect& frame) {
    return Rect(frame.x(), Screen::main().bounds().height(), frame.width(), frame.height());
}

// The window the keyboard shows in for `r`: its own, else the key window.
Window* windowFor(Responder& r) {
    auto* view = dynamic_cast<View*>(&r);
    Window* window = view ? view->window() : nullptr;
    return window ? window : Application::shared().keyWindow();
}

// Whether `key` (UTF-8) is exactly one character.
bool isOneCharacter(std::string_view key) {
    return !key.empty() && nextCharacter(key, 0) == key.size();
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

double Keyboard::height() {
    return Screen::main().keyboardHeight;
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
    return isVisible() ? state().frame : below(Rect(0, 0, Screen::main().bounds().width(), height()));
}

bool Keyboard::hasKey(KeyboardType type, std::string_view key) {
    if (!isOneCharacter(key)) return false;
    const char c = key[0];
    const bool digit = key.size() == 1 && c >= '0' && c <= '9';
    const bool ascii = key.size() == 1 && (c == '\n' || (c >= 0x20 && c < 0x7F));
    switch (type) {
        case KeyboardType::NumberPad: return digit;
        case KeyboardType::DecimalPad: return digit || key == ".";
        case KeyboardType::PhonePad: return digit || key == "+" || key == "*" || key == "#";
        case KeyboardType::ASCIICapable:
        case KeyboardType::URL:
        case KeyboardType::EmailAddress: return ascii;
        case KeyboardType::Default:
        case KeyboardType::NumbersAndPunctuation:
        case KeyboardType::NamePhonePad: return true;
    }
    return false;
}

KeyInput* Keyboard::input() {
    Responder* responder = Responder::firstResponder();
    if (!isVisible() || !responder || responder->inputView()) return nullptr;
    return dynamic_cast<KeyInput*>(responder);
}

KeyPress Keyboard::typeKey(const std::string& key) {
    KeyInput* in = input();
    if (!in) return KeyPress::NoKeyboard;
    if (!hasKey(in->keyboardType(), key)) return KeyPress::NoSuchKey;
    const auto keep = Responder::firstResponder()->shared_from_this();
    in->insertText(key);
    return KeyPress::Typed;
}

KeyPress Keyboard::pressDelete() {
    KeyInput* in = input();
    if (!in) return KeyPress::NoKeyboard;
    const auto keep = Responder::firstResponder()->shared_from_this();
    in->deleteBackward();
    return KeyPress::Typed;
}

void Keyboard::firstResponderChanged(Responder* old, Responder* now) {
    auto& s = state();
    const bool wasVisible = wantsKeyboard(old) && s.shownFor.lock().get() == old;
    if (wantsKeyboard(now)) {
        const Rect end = frameFor(*now);
        const Rect begin = wasVisible ? s.frame : below(end);
        s.shownFor = now->weak_from_this();
        s.frame = end;
        Window* window = windowFor(*now);
        auto layer = window ? KeyboardLayer::of(*window) : nullptr;
        if (auto previous = s.layer.lock(); previous && previous != layer) previous->slideOut(below(previous->frame()));
        s.layer = layer;
        if (layer) layer->slideIn(*now, end);
        post(KeyboardWillShowNotification, KeyboardDidShowNotification, begin, end);
    } else if (wasVisible) {
        s.shownFor.reset();
        if (auto layer = s.layer.lock()) layer->slideOut(below(s.frame));
        post(KeyboardWillHideNotification, KeyboardDidHideNotification, s.frame, below(s.frame));
    }
}

bool Keyboard::switchInputMethod(double panelHeight) {
    auto& s = state();
    s.panelHeight = panelHeight;
    auto shown = s.shownFor.lock();
    if (!isVisible() || shown->inputView()) return false;
    const Rect begin = s.frame, end = frameFor(*shown);
    if (begin == end) return true;
    s.frame = end;
    if (auto layer = s.layer.lock()) layer->slideIn(*shown, end);
    post(nullptr, nullptr, begin, end);
    return true;
}

void Keyboard::reset() {
    auto& s = state();
    if (s.pendingDid) s.pendingDid->invalidate();
    s = State{};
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
