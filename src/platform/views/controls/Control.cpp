#include "platform/views/controls/Control.h"

#include <algorithm>

#include "platform/views/core/GestureRecognizer.h"
#include "platform/views/core/Touch.h"

namespace platform {

void Control::addTarget(unsigned events, Action action, const void* owner) {
    if (action) targets_.push_back({events, std::move(action), owner});
}

void Control::removeTarget(const void* owner, unsigned events) {
    for (auto& t : targets_) {
        if (!owner || t.owner == owner) t.events &= ~events;
    }
    std::erase_if(targets_, [](const Target& t) { return t.events == 0; });
}

bool Control::hasActions(unsigned events) const {
    return std::any_of(targets_.begin(), targets_.end(), [&](const Target& t) { return t.events & events; });
}

void Control::sendActionsForControlEvents(unsigned events) {
    const auto keep = weakView().lock();  // an action may drop the control from its tree
    const auto targets = targets_;        // and may add or remove targets
    for (const auto& t : targets) {
        if (t.events & events) t.action(*this);
    }
}

void Control::setEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    stateDidChange();
}

void Control::setHighlighted(bool highlighted) {
    if (highlighted_ == highlighted) return;
    highlighted_ = highlighted;
    stateDidChange();
}

void Control::setSelected(bool selected) {
    if (selected_ == selected) return;
    selected_ = selected;
    stateDidChange();
}

unsigned Control::state() const {
    unsigned s = ControlStateNormal;
    if (highlighted_) s |= ControlStateHighlighted;
    if (!enabled_) s |= ControlStateDisabled;
    if (selected_) s |= ControlStateSelected;
    return s;
}

bool Control::beginTracking(const Touch&) {
    return true;
}

bool Control::continueTracking(const Touch&) {
    return true;
}

void Control::endTracking(const Touch&) {}

void Control::cancelTracking() {}

void Control::touchesBegan(const TouchEvent& event) {
    if (!enabled_) {
        View::touchesBegan(event);
        return;
    }
    const auto keep = weakView().lock();
    touching_ = true;
    touchInside_ = true;
    setHighlighted(true);
    unsigned events = ControlEventTouchDown;
    if (event.touch.tapCount > 1) events |= ControlEventTouchDownRepeat;
    sendActionsForControlEvents(events);
    tracking_ = touching_ && beginTracking(event.touch);
}

void Control::touchesMoved(const TouchEvent& event) {
    if (!touching_) {
        View::touchesMoved(event);
        return;
    }
    const auto keep = weakView().lock();
    const bool inside = bounds().contains(event.touch.locationIn(this));
    unsigned events = inside ? ControlEventTouchDragInside : ControlEventTouchDragOutside;
    if (inside != touchInside_) events |= inside ? ControlEventTouchDragEnter : ControlEventTouchDragExit;
    touchInside_ = inside;
    setHighlighted(inside);
    if (tracking_) tracking_ = continueTracking(event.touch);
    sendActionsForControlEvents(events);
}

void Control::touchesEnded(const TouchEvent& event) {
    if (!touching_) {
        View::touchesEnded(event);
        return;
    }
    const auto keep = weakView().lock();
    touching_ = tracking_ = false;
    touchInside_ = bounds().contains(event.touch.locationIn(this));
    setHighlighted(false);
    endTracking(event.touch);
    sendActionsForControlEvents(touchInside_ ? ControlEventTouchUpInside : ControlEventTouchUpOutside);
}

void Control::touchesCancelled(const TouchEvent& event) {
    if (!touching_) {
        View::touchesCancelled(event);
        return;
    }
    const auto keep = weakView().lock();
    touching_ = tracking_ = false;
    setHighlighted(false);
    cancelTracking();
    sendActionsForControlEvents(ControlEventTouchCancel);
}

bool Control::gestureRecognizerShouldBegin(const GestureRecognizer& recognizer) const {
    auto* tap = dynamic_cast<const TapGestureRecognizer*>(&recognizer);
    return !(enabled_ && tap && tap->numberOfTapsRequired == 1 && recognizer.view() != this);
}

Rect alignContent(Size size, const Rect& rect, ContentHorizontalAlignment horizontal,
                  ContentVerticalAlignment vertical) {
    Rect r(rect.origin, size);
    switch (horizontal) {
        case ContentHorizontalAlignment::Center: r.origin.x = rect.x() + (rect.width() - size.width) / 2; break;
        case ContentHorizontalAlignment::Right: r.origin.x = rect.maxX() - size.width; break;
        case ContentHorizontalAlignment::Fill: r.size.width = rect.width(); break;
        case ContentHorizontalAlignment::Left: break;
    }
    switch (vertical) {
        case ContentVerticalAlignment::Center: r.origin.y = rect.y() + (rect.height() - size.height) / 2; break;
        case ContentVerticalAlignment::Bottom: r.origin.y = rect.maxY() - size.height; break;
        case ContentVerticalAlignment::Fill: r.size.height = rect.height(); break;
        case ContentVerticalAlignment::Top: break;
    }
    return r;
}

}  // namespace platform
