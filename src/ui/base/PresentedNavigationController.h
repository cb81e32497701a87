#pragma once
// A navigation stack that shows itself over the whole application window with its own slide,
// instead of the platform's modal presentation.
//
// present() adds the stack's view to the key window (the application's one window) with its top
// edge at the window's height, and slides it up to the top over 2.0 seconds (ease in-out); only
// the top edge moves, the view keeps its x, width and height (a screen's size, made so); the
// application takes no touches while it slides, and isPresent turns on when the slide ends.
// dismiss() tells rootViewController (when set) that it will appear, slides the view down to the
// window's height over 2.0 seconds without touches, then takes the view off the window, takes
// touches again, turns isPresent off and runs the completion. Without animation both happen at
// once. An interrupted slide still runs its end steps, so touches always come back.
//
// presentWithAlphaAnimation() fades the view in over 1.0 second instead; dismissWithAlphaAnimation()
// fades it out over 0.8 second while it grows to 5 times its size, then ends as dismiss() does.
//
// The stack gets the appearance calls of a shown screen: its screens appear when it is presented
// and disappear when it is dismissed.

#include <functional>
#include <memory>

#include "ui/base/BaseNavigationViewController.h"

namespace muyou {

class PresentedNavigationController : public BaseNavigationViewController {
public:
    using BaseNavigationViewController::BaseNavigationViewController;
    std::string className() const override { return "PresentedNavigationController"; }

    static constexpr double slideDuration = 2.0;
    static constexpr double fadeInDuration = 1.0;
    static constexpr double fadeOutDuration = 0.8;
    static constexpr double fadeOutScale = 5.0;

    // Told that it will appear again when the stack is dismissed; held weakly, set by nobody but
    // the caller.
    std::weak_ptr<platform::ViewController> rootViewController;
    bool isPresent = false;

    void present() { presentWithAnimation(true); }
    void presentWithAnimation(bool animated);
    void presentWithAlphaAnimation();
    void dismissWithAlphaAnimation(std::function<void()> completion);
    void dismiss() { dismissWithCompletion({}); }
    void dismissWithCompletion(std::function<void()> completion) { dismissWithCompletion(std::move(completion), true); }
    void dismissWithCompletion(std::function<void()> completion, bool animated);
};

}  // namespace muyou
