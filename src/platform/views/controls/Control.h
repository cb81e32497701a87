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
    // its actions (none: only removeTarget(nullptr) drops them).
    void addTarget(unsigned events, Action action, const void* owner = nullptr);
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
