#include <memory>

#include "platform/views/overlays/Keyboard.h"
#include "platform/views/core/Touch.h"
#include "platform/views/core/View.h"

namespace platform {

namespace {
std::weak_ptr<Responder>& current() {
    static std::weak_ptr<Responder> responder;
    return responder;
}
}  // namespace

Responder* Responder::firstResponder() {
    return current().lock().get();
}

bool Responder::isFirstResponder() const {
    return firstResponder() == this;
}

bool Responder::becomeFirstResponder() {
    if (isFirstResponder()) return true;
    auto self = weak_from_this();
    if (self.expired() || !canBecomeFirstResponder()) return false;
    const auto old = current().lock();
    if (old && !old->canResignFirstResponder()) return false;
    current() = self;
    if (old) old->didResignFirstResponder();
    didBecomeFirstResponder();
    Keyboard::firstResponderChanged(old.get(), this);
    return true;
}

bool Responder::resignFirstResponder() {
    return giveUpFirstResponder(false);
}

bool Responder::giveUpFirstResponder(bool force) {
    if (!isFirstResponder()) return true;
    if (!force && !canResignFirstResponder()) return false;
    const auto keep = current().lock();
    current().reset();
    didResignFirstResponder();
    Keyboard::firstResponderChanged(this, nullptr);
    return true;
}

void Responder::touchesBegan(const TouchEvent& event) {
    if (auto* next = nextResponder()) next->touchesBegan(event);
}

void Responder::touchesMoved(const TouchEvent& event) {
    if (auto* next = nextResponder()) next->touchesMoved(event);
}

void Responder::touchesEnded(const TouchEvent& event) {
    if (auto* next = nextResponder()) next->touchesEnded(event);
}

void Responder::touchesCancelled(const TouchEvent& event) {
    if (auto* next = nextResponder()) next->touchesCancelled(event);
}

}  // namespace platform
