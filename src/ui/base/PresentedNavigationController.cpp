/*
 * Shows and hides a navigation stack directly on the key window, by a slide or a fade. Each path
 * sets the view change between beginAppearanceTransition and endAppearanceTransition, and the
 * animated ones also block touches until their completion. Those completions own the stack, so it
 * survives until the end steps have run even if its caller lets go of it. isPresent changes in
 * these end steps, not when a call starts.
 */
#include "ui/base/PresentedNavigationController.h"

#include "platform/core/Log.h"
#include "platform/views/core/Application.h"
#include "platform/views/core/Window.h"

namespace muyou {

using namespace platform;

void PresentedNavigationController::presentWithAnimation(bool animated) {
    Window* window = Application::shared().keyWindow();
    if (!window) {
        logf("PresentedNavigationController: no window to present in");
        return;
    }
    // The stack must already be owned by a shared_ptr, since the completion takes a share of it.
    const auto keep = std::static_pointer_cast<PresentedNavigationController>(sharedFromThis());
    const ViewRef& v = view();
    const Rect wb = window->bounds();
    Rect frame = v->frame();  // only its top edge moves: x, width and height stay the view's own
    beginAppearanceTransition(true, animated);
    window->addSubview(v);
    if (!animated) {
        frame.origin.y = 0;
        v->setFrame(frame);
        v->layoutIfNeeded();
        isPresent = true;
        endAppearanceTransition();
        return;
    }
    // In a window 480 high the view starts at y = 480, just below the visible area. It is laid out
    // there first, so that the slide has only the frame left to change.
    frame.origin.y = wb.height();
    v->setFrame(frame);
    v->layoutIfNeeded();
    Application::shared().beginIgnoringInteractionEvents();
    frame.origin.y = 0;
    View::animate(
        slideDuration, 0, AnimationCurve::EaseInOut, [v, frame] { v->setFrame(frame); },
        [keep](bool) {
            Application::shared().endIgnoringInteractionEvents();
            keep->isPresent = true;
            keep->endAppearanceTransition();
        });
}

void PresentedNavigationController::presentWithAlphaAnimation() {
    Window* window = Application::shared().keyWindow();
    if (!window) {
        logf("PresentedNavigationController: no window to present in");
        return;
    }
    const auto keep = std::static_pointer_cast<PresentedNavigationController>(sharedFromThis());
    const ViewRef& v = view();
    // The fade takes the window's whole bounds, unlike the slide, which keeps the view's own x and
    // size. Alpha goes to 0 before the view is added, so it does not flash up opaque.
    v->setFrame(window->bounds());
    v->setAlpha(0);
    beginAppearanceTransition(true, true);
    window->addSubview(v);
    v->layoutIfNeeded();
    Application::shared().beginIgnoringInteractionEvents();
    View::animate(
        fadeInDuration, [v] { v->setAlpha(1); },
        [keep](bool) {
            Application::shared().endIgnoringInteractionEvents();
            keep->isPresent = true;
            keep->endAppearanceTransition();
        });
}

void PresentedNavigationController::dismissWithAlphaAnimation(std::function<void()> completion) {
    const auto keep = std::static_pointer_cast<PresentedNavigationController>(sharedFromThis());
    // Locked once and captured below, so the begin and end calls reach the same screen even if
    // rootViewController changes meanwhile.
    const auto root = rootViewController.lock();
    if (root) root->beginAppearanceTransition(true, false);
    Application::shared().beginIgnoringInteractionEvents();
    beginAppearanceTransition(false, true);
    const ViewRef& v = view();
    View::animate(
        fadeOutDuration,
        [v] {
            v->setAlpha(0);
            v->setTransform(AffineTransform::scale(fadeOutScale, fadeOutScale));
        },
        [keep, root, completion = std::move(completion)](bool) {
            if (keep->isViewLoaded()) keep->view()->removeFromSuperview();
            Application::shared().endIgnoringInteractionEvents();
            keep->isPresent = false;
            keep->endAppearanceTransition();
            if (root) root->endAppearanceTransition();
            // Runs last, when the view is off the window, touches are back and isPresent is false,
            // so it may present the stack again.
            if (completion) completion();
        });
}

void PresentedNavigationController::dismissWithCompletion(std::function<void()> completion, bool animated) {
    const auto keep = std::static_pointer_cast<PresentedNavigationController>(sharedFromThis());
    const auto root = rootViewController.lock();
    if (root) root->beginAppearanceTransition(true, false);
    Application::shared().beginIgnoringInteractionEvents();
    beginAppearanceTransition(false, animated);
    // Both branches below end through this one closure. It ignores its flag, so an interrupted
    // slide is finished in the same way as a complete one.
    auto finish = [keep, root, completion = std::move(completion)](bool) {
        if (keep->isViewLoaded()) keep->view()->removeFromSuperview();
        Application::shared().endIgnoringInteractionEvents();
        keep->isPresent = false;
        keep->endAppearanceTransition();
        if (root) root->endAppearanceTransition();
        if (completion) completion();
    };
    if (!animated) {
        finish(true);
        return;
    }
    const ViewRef& v = view();
    Window* window = v->window();
    Rect frame = v->frame();
    // Without a window the view moves down by its own height instead: y 0 and height 480 give 480.
    frame.origin.y = window ? window->bounds().height() : frame.maxY();
    View::animate(slideDuration, 0, AnimationCurve::EaseInOut, [v, frame] { v->setFrame(frame); }, std::move(finish));
}

}  // namespace muyou
