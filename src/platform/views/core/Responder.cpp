#include <memory>
#include <utility>
#include <vector>

#include "platform/views/core/Touch.h"
#include "platform/views/core/View.h"

namespace platform {

namespace {
std::weak_ptr<Responder>& current() {
    static std::weak_ptr<Responder> responder;
    return responder;
}

std::vector<std::pair<std::size_t, Responder::FirstResponderObserver>>& observers() {
    static std::vector<std::pair<std::size_t, Responder::FirstResponderObserver>> list;
    return list;
}

void tellObservers(Responder* old, Responder* now) {
    for (const auto& [id, observer] : std::vector(observers())) observer(old, now);
}
}  // namespace

std::size_t Responder::addFirstResponderObserver(FirstResponderObserver observer) {
    static std::size_t lastId = 0;
    observers().emplace_back(++lastId, std::move(observer));
    return lastId;
}

void Responder::removeFirstResponderObserver(std::size_t id) {
    std::erase_if(observers(), [&](const auto& entry) { return entry.first == id; });
}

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
    tellObservers(old.get(), this);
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
    tellObservers(this, nullptr);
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
