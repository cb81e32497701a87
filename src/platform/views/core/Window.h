#pragma once
// The window: the root of the view tree on screen. It shows its root controller's view at the
// back, the views of presented controllers above it, the keyboard layer above the screens while
// the keyboard shows, and overlays (alerts, HUDs, toasts) added straight to it above everything.
// The key window takes the touches and the keyboard input.

#include <memory>
#include <optional>

#include "platform/views/core/Touch.h"
#include "platform/views/core/View.h"
#include "platform/views/screens/ViewController.h"

namespace platform {

class Window : public View {
public:
    // A window the size of the main screen; hidden until made key and visible.
    Window();
    explicit Window(const Rect& frame);
    ~Window() override;

    std::string className() const override { return "Window"; }

    const ViewControllerRef& rootViewController() const { return root_; }
    // The old root's tree (with what it presents) leaves the window and is dropped; the new
    // root's view fills the window at the back. Appearance calls go to both while visible.
    void setRootViewController(ViewControllerRef root);

    // Shows the window, makes it the application's key window and lets the root appear.
    void makeKeyAndVisible();
    bool isKeyWindow() const;
    bool isVisible() const { return visible_; }

    // The first responder when it is a view of this window.
    Responder* firstResponder() const;

    // A touch from the system (the desktop shell or the test driver), in window coordinates, at
    // the time the system saw it where it knows (see dispatchTouch): hit testing picks the view
    // and counts taps (EventDispatch). Nothing is delivered while the window is hidden or the
    // application ignores interaction events.
    void sendTouch(TouchPhase phase, Point location, std::optional<double> at = std::nullopt);
    // A two-finger pinch about `location` (see dispatchPinch), under the same rules.
    void sendPinch(TouchPhase phase, Point location, double scale);

    Responder* nextResponder() const override;

    // The keyboard layer (overlays/KeyboardLayer.h), made by the keyboard when it first shows in
    // this window. Screens presented later go under it; other views added later go above it.
    const ViewRef& keyboardLayer() const { return keyboardLayer_; }
    void setKeyboardLayer(ViewRef layer);

    void didAddSubview(View* subview) override;

private:
    ViewControllerRef root_;
    ViewRef keyboardLayer_;
    bool visible_ = false;
};

}  // namespace platform
