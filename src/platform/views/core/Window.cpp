/*
 * Keeps one root controller's view at the back of the window and passes touches and pinches on to
 * hit testing while the window is shown. Replacing the root wraps the view swap in begin and end
 * appearance calls, but only once makeKeyAndVisible has set visible_. Controller views that arrive
 * later are moved below the keyboard layer and the overlays already there.
 */
#include "platform/views/core/Window.h"

#include <vector>

#include "platform/views/core/Application.h"
#include "platform/views/core/EventDispatch.h"
#include "platform/views/core/Screen.h"
#include "platform/views/overlays/Keyboard.h"
#include "platform/views/screens/Transition.h"

namespace platform {

Window::Window() : Window(Screen::main().bounds()) {}

Window::Window(const Rect& frame) : View(frame) {
    Keyboard::install();  // the keyboard shows for the window's text inputs
    selfWindow_ = this;
    setHidden(true);
}

Window::~Window() {
    // keyWindow_ is set to a bare this in makeKeyAndVisible, so it has to be cleared here or the
    // application would keep a dangling pointer.
    if (isKeyWindow()) Application::shared().keyWindow_ = nullptr;
    if (root_) root_->dropPresentations();
}

void Window::setRootViewController(ViewControllerRef root) {
    if (root == root_) return;
    ViewControllerRef old = std::exchange(root_, root);
    // The old root and the screens it presents leave (kept alive until told they did).
    std::vector<ViewControllerRef> leaving;
    for (ViewController* c = old.get(); c; c = c->presented_.get()) leaving.push_back(c->sharedFromThis());
    // The new view gets its size before the appearance calls below, so the controller hears that
    // it will appear with its view already at the window's bounds.
    if (root) {
        const ViewRef& view = root->view();
        view->setFrame(bounds());
        view->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
    }
    if (visible_) {
        for (auto& c : leaving) c->beginAppearanceTransition(false, false);
        if (root) root->beginAppearanceTransition(true, false);
    }
    if (old) {
        old->dropPresentations();
        // The superview check leaves the old view alone if it has since been moved into another
        // parent.
        if (old->isViewLoaded() && old->view()->superview() == this) old->view()->removeFromSuperview();
    }
    if (root) insertSubview(root->view(), 0);
    if (visible_) {
        for (auto& c : leaving) c->endAppearanceTransition();
        if (root) root->endAppearanceTransition();
    }
}

void Window::makeKeyAndVisible() {
    Application::shared().keyWindow_ = this;
    setHidden(false);
    // A later call only makes the window key and unhides it again; the root gets its appearance
    // hand-over once.
    if (visible_) return;
    visible_ = true;
    if (root_) {
        beginHandOver(nullptr, root_.get(), false);
        endHandOver(nullptr, root_.get());
    }
}

bool Window::isKeyWindow() const {
    return Application::shared().keyWindow() == this;
}

Responder* Window::firstResponder() const {
    auto* view = dynamic_cast<View*>(Responder::firstResponder());
    return view && view->window() == this ? view : nullptr;
}

void Window::sendTouch(TouchPhase phase, Point location, std::optional<double> at) {
    if (isHidden() || Application::shared().isIgnoringInteractionEvents()) return;
    dispatchTouch(*this, phase, location, at);
}

void Window::sendPinch(TouchPhase phase, Point location, double scale) {
    if (isHidden() || Application::shared().isIgnoringInteractionEvents()) return;
    dispatchPinch(*this, phase, location, scale);
}

Responder* Window::nextResponder() const {
    return &Application::shared();
}

void Window::setKeyboardLayer(ViewRef layer) {
    if (layer == keyboardLayer_) return;
    if (keyboardLayer_ && keyboardLayer_->superview() == this) keyboardLayer_->removeFromSuperview();
    keyboardLayer_ = std::move(layer);
    if (keyboardLayer_) addSubview(keyboardLayer_);
}

void Window::didAddSubview(View* subview) {
    // Views without an owning controller, such as overlays, stay where they were added.
    if (!subview->owningController()) return;
    // A screen presented while the keyboard shows stays under it, as the keyboard stays up; and
    // a screen goes under the alerts and sheets already shown.
    const bool keyboardUp = keyboardLayer_ && keyboardLayer_->superview() == this && !keyboardLayer_->isHidden();
    // The walk goes from back to front. With root, keyboard, alert and then a new screen, the
    // screen moves below the keyboard if that is up, or else below the alert if that stays above
    // screens. Meeting the new view first means nothing beneath it needs to be above it.
    for (const ViewRef& view : subviews()) {
        if (view.get() == subview) return;
        if ((keyboardUp && view == keyboardLayer_) || view->staysAboveScreens()) {
            insertSubviewBelow(subview->sharedFromThis(), view.get());
            return;
        }
    }
}

}  // namespace platform
