#pragma once
// Controls: views that turn touches into target-action events, with enabled, highlighted and
// selected states.
//
// Tracking a touch: touch down highlights the control and sends TouchDown (TouchDownRepeat for a
// second tap); moving sends TouchDragInside or TouchDragOutside, and TouchDragExit or
// TouchDragEnter when the finger crosses the bounds (the highlight follows); lifting sends
// TouchUpInside or TouchUpOutside; a recognizer taking the touch sends TouchCancel. A disabled
// control sends nothing and passes its touches up the responder chain.

#include <functional>
#include <memory>
#include <type_traits>
#include <vector>

#include "platform/views/core/View.h"

namespace platform {

enum ControlEvents : unsigned {
    ControlEventTouchDown = 1 << 0,
    ControlEventTouchDownRepeat = 1 << 1,
    ControlEventTouchDragInside = 1 << 2,
    ControlEventTouchDragOutside = 1 << 3,
    ControlEventTouchDragEnter = 1 << 4,
    ControlEventTouchDragExit = 1 << 5,
    ControlEventTouchUpInside = 1 << 6,
    ControlEventTouchUpOutside = 1 << 7,
    ControlEventTouchCancel = 1 << 8,
    ControlEventValueChanged = 1 << 12,
    ControlEventEditingDidBegin = 1 << 16,
    ControlEventEditingChanged = 1 << 17,
    ControlEventEditingDidEnd = 1 << 18,
    ControlEventEditingDidEndOnExit = 1 << 19,
    ControlEventAllTouchEvents = 0x0FFF,
    ControlEventAllEditingEvents = 0xF0000,
    ControlEventAllEvents = 0xFFFFFFFF,
};

// A control's state: Normal, or any combination of the others.
enum ControlState : unsigned {
    ControlStateNormal = 0,
    ControlStateHighlighted = 1 << 0,
    ControlStateDisabled = 1 << 1,
    ControlStateSelected = 1 << 2,
};

enum class ContentHorizontalAlignment { Center, Left, Right, Fill };
enum class ContentVerticalAlignment { Center, Top, Bottom, Fill };

class Control : public View {
public:
    using Action = std::function<void(Control& sender)>;

    using View::View;
    std::string className() const override { return "Control"; }

    // Runs `action` for each of `events`. `owner` names the target so removeTarget() can drop
    // its actions (none: only removeTarget(nullptr) drops them). The action owns what it
    // captures: a screen that captures itself in its own button's action keeps itself alive;
    // such targets take the weak form below.
    void addTarget(unsigned events, Action action, const void* owner = nullptr);

    // The target-action of a screen or view: `owner`'s `member` runs for each of `events` while
    // the owner lives. The control holds the owner weakly, so a screen that owns the control
    // does not keep itself alive through it. `owner` may point to a base of the member's class
    // (weak_from_this() of a screen); removeTarget(owner) drops it. The member may take the
    // sender (Control& or the control's own class) or nothing.
    template <typename Base, typename Owner, typename Sender>
    void addTarget(const std::weak_ptr<Base>& owner, void (Owner::*member)(Sender&), unsigned events) {
        static_assert(std::is_base_of_v<Control, Sender>, "the sender is a control");
        addWeakTarget<Owner>(owner, events, [member](Owner& target, Control& sender) {
            if (auto* typed = dynamic_cast<Sender*>(&sender)) (target.*member)(*typed);
        });
    }
    template <typename Base, typename Owner>
    void addTarget(const std::weak_ptr<Base>& owner, void (Owner::*member)(), unsigned events) {
        addWeakTarget<Owner>(owner, events, [member](Owner& target, Control&) { (target.*member)(); });
    }
    template <typename Base, typename Member>
    void addTarget(const std::shared_ptr<Base>& owner, Member member, unsigned events) {
        addTarget(std::weak_ptr<Base>(owner), member, events);
    }
    // Drops the owner's actions for the events (owner none: every action for the events).
    void removeTarget(const void* owner, unsigned events = ControlEventAllEvents);
    bool hasActions(unsigned events) const;
    // Runs the actions registered for any of `events`, in the order they were added.
    void sendActionsForControlEvents(unsigned events);

    bool isEnabled() const { return enabled_; }
    virtual void setEnabled(bool enabled);
    bool isHighlighted() const { return highlighted_; }
    virtual void setHighlighted(bool highlighted);
    bool isSelected() const { return selected_; }
    virtual void setSelected(bool selected);
    unsigned state() const;

    bool isTracking() const { return tracking_; }
    bool isTouchInside() const { return touchInside_; }

    ContentHorizontalAlignment contentHorizontalAlignment() const { return horizontal_; }
    void setContentHorizontalAlignment(ContentHorizontalAlignment a) { horizontal_ = a; setNeedsLayout(); }
    ContentVerticalAlignment contentVerticalAlignment() const { return vertical_; }
    void setContentVerticalAlignment(ContentVerticalAlignment a) { vertical_ = a; setNeedsLayout(); }

    void touchesBegan(const TouchEvent& event) override;
    void touchesMoved(const TouchEvent& event) override;
    void touchesEnded(const TouchEvent& event) override;
    void touchesCancelled(const TouchEvent& event) override;
    // Single-tap recognizers of the superviews do not take a control's taps.
    bool gestureRecognizerShouldBegin(const GestureRecognizer& recognizer) const override;

protected:
    // Tracking hooks: return false from begin/continue to stop tracking the touch.
    virtual bool beginTracking(const Touch& touch);
    virtual bool continueTracking(const Touch& touch);
    virtual void endTracking(const Touch& touch);
    virtual void cancelTracking();
    // Called when enabled, highlighted or selected change.
    virtual void stateDidChange() { setNeedsDisplay(); }

private:
    template <typename Owner, typename Base, typename Call>
    void addWeakTarget(const std::weak_ptr<Base>& owner, unsigned events, Call call) {
        const auto alive = owner.lock();
        Owner* target = nullptr;
        if constexpr (std::is_same_v<Base, Owner>) {
            target = alive.get();
        } else {
            target = dynamic_cast<Owner*>(alive.get());
        }
        if (!target) return;  // gone already, or not of the member's class
        addTarget(events, [owner, call](Control& sender) {
            const auto alive = owner.lock();
            Owner* target = nullptr;
            if constexpr (std::is_same_v<Base, Owner>) {
                target = alive.get();
            } else {
                target = dynamic_cast<Owner*>(alive.get());
            }
            if (target) call(*target, sender);
        }, static_cast<const void*>(target));
    }

    struct Target {
        unsigned events;
        Action action;
        const void* owner;
    };
    std::vector<Target> targets_;
    bool enabled_ = true;
    bool highlighted_ = false;
    bool selected_ = false;
    bool touching_ = false;  // a touch began on the enabled control and has not ended
    bool tracking_ = false;  // ... and the tracking hooks still want it
    bool touchInside_ = false;
    ContentHorizontalAlignment horizontal_ = ContentHorizontalAlignment::Center;
    ContentVerticalAlignment vertical_ = ContentVerticalAlignment::Center;
};

// Places content of `size` inside `rect` by a control's content alignments.
Rect alignContent(Size size, const Rect& rect, ContentHorizontalAlignment horizontal,
                  ContentVerticalAlignment vertical);

}  // namespace platform
