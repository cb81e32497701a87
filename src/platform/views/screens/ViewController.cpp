#include "platform/views/screens/ViewController.h"

#include <algorithm>

#include "platform/core/Log.h"
#include "platform/core/NotificationCenter.h"
#include "platform/views/core/Application.h"
#include "platform/views/core/Screen.h"
#include "platform/views/core/Window.h"
#include "platform/views/screens/Transition.h"

namespace platform {

// The root view that loadView makes: tells its controller around each layout.
class ControllerRootView : public View {
public:
    using View::View;
    void layoutSubviews() override {
        if (auto* controller = owningController()) {
            controller->viewWillLayoutSubviews();
            controller->layoutContent();
            controller->viewDidLayoutSubviews();
        }
    }
};

ViewController::ViewController() = default;

ViewController::~ViewController() {
    NotificationCenter::defaultCenter().removeObserver(static_cast<const void*>(this));
    for (auto& child : children_) child->parent_ = nullptr;
    if (presented_) presented_->presenting_ = nullptr;
    if (view_ && view_->owningController() == this) view_->setOwningController(static_cast<ViewController*>(nullptr));
}

const ViewRef& ViewController::view() {
    if (!view_) {
        loadView();
        if (!view_) setView(View::make<ControllerRootView>(Screen::main().bounds()));
        viewDidLoad();
    }
    return view_;
}

void ViewController::loadView() {
    auto root = View::make<ControllerRootView>(Screen::main().bounds());
    root->setBackgroundColor(Color::whiteColor());
    setView(root);
}

void ViewController::setView(ViewRef view) {
    if (view_ && view_->owningController() == this) view_->setOwningController(static_cast<ViewController*>(nullptr));
    view_ = std::move(view);
    if (view_) view_->setOwningController(this);
}

void ViewController::setTitle(std::string title) {
    navigationItem_.setTitle(title);
    tabBarItem_.setTitle(title);
    title_ = std::move(title);
}

// --- Containment ---

void ViewController::addChildViewController(const ViewControllerRef& child) {
    if (!child || child.get() == this || child->parent_ == this) return;
    child->removeFromParentViewController();
    adoptChild(child, children_.size());
}

void ViewController::removeFromParentViewController() {
    if (!parent_) return;
    ViewController* parent = parent_;
    const ViewControllerRef keep = parent->releaseChild(this);
    parent->childRemoved(this);
}

void ViewController::adoptChild(const ViewControllerRef& child, std::size_t index) {
    child->parent_ = this;
    children_.insert(children_.begin() + static_cast<std::ptrdiff_t>(std::min(index, children_.size())), child);
}

ViewControllerRef ViewController::releaseChild(const ViewController* child) {
    auto it = std::find_if(children_.begin(), children_.end(), [&](auto& c) { return c.get() == child; });
    if (it == children_.end()) return nullptr;
    ViewControllerRef released = *it;
    children_.erase(it);
    released->parent_ = nullptr;
    return released;
}

NavigationController* ViewController::navigationController() const {
    for (auto* p = parent_; p; p = p->parent_)
        if (auto* nav = p->asNavigationController()) return nav;
    return nullptr;
}

TabBarController* ViewController::tabBarController() const {
    for (auto* p = parent_; p; p = p->parent_)
        if (auto* tabs = p->asTabBarController()) return tabs;
    return nullptr;
}

ViewController* ViewController::outermost() {
    auto* c = this;
    while (c->parent_) c = c->parent_;
    return c;
}

// --- Modal presentation ---

ViewController* ViewController::presentedViewController() const {
    return presented_ ? presented_.get() : parent_ ? parent_->presentedViewController() : nullptr;
}

ViewController* ViewController::presentingViewController() const {
    return presenting_ ? presenting_ : parent_ ? parent_->presentingViewController() : nullptr;
}

void ViewController::presentViewController(const ViewControllerRef& controller, bool animated,
                                           std::function<void()> completion) {
    ViewController* host = outermost();
    if (!controller || controller->parent_ || controller->presenting_ || controller.get() == host) {
        logWarning("presentViewController: {} cannot be presented", controller ? controller->className() : "none");
        return;
    }
    if (host->presented_) {
        logWarning("presentViewController: {} already presents {}", host->className(), host->presented_->className());
        return;
    }
    Window* window = host->isViewLoaded() ? host->view_->window() : nullptr;
    if (!window) window = Application::shared().keyWindow();
    if (!window) {
        logWarning("presentViewController: no window to present {} on", controller->className());
        return;
    }

    host->presented_ = controller;
    controller->presenting_ = host;
    const bool covers = controller->modalStyle_ == ModalPresentationStyle::FullScreen;
    const bool slides = covers && controller->transitionStyle_ == ModalTransitionStyle::CoverVertical;
    const ViewRef& view = controller->view();
    const Rect bounds = window->bounds();
    view->setFrame(animated && slides ? bounds.offsetBy(0, bounds.height()) : bounds);
    if (animated && !slides) view->setAlpha(0);
    window->addSubview(view);
    ViewController* below = covers ? host : nullptr;
    if (host->isShown()) beginHandOver(below, controller.get(), animated);
    auto keepHost = host->sharedFromThis();
    runTransition(animated, transitionDuration,
                  [view, bounds] {
                      view->setFrame(bounds);
                      view->setAlpha(1);
                  },
                  [keep = below ? keepHost : nullptr, controller, completion = std::move(completion)] {
                      endHandOver(keep.get(), controller.get());
                      if (completion) completion();
                  });
}

void ViewController::dismissViewController(bool animated, std::function<void()> completion) {
    ViewController* host = outermost();
    if (!host->presented_) host = host->presenting_;
    if (!host || !host->presented_) return;

    // A chain of presentations goes at once; only the top one is seen leaving. The host shows
    // again if any of them covered it.
    ViewControllerRef top = host->presented_;
    bool uncovers = top->modalStyle_ == ModalPresentationStyle::FullScreen;
    while (top->presented_) {
        top = top->presented_;
        uncovers = uncovers || top->modalStyle_ == ModalPresentationStyle::FullScreen;
    }
    const bool slides = top->modalStyle_ == ModalPresentationStyle::FullScreen &&
                        top->transitionStyle_ == ModalTransitionStyle::CoverVertical;
    if (top->isShown()) beginHandOver(top.get(), uncovers ? host : nullptr, animated);
    const ViewRef& view = top->view();
    const Rect end = view->frame().offsetBy(0, view->superview() ? view->superview()->bounds().height() : 0);
    runTransition(animated, transitionDuration,
                  [view, end, slides] {
                      if (slides) view->setFrame(end);
                      else view->setAlpha(0);
                  },
                  [keepHost = host->sharedFromThis(), top, uncovers, completion = std::move(completion)]() mutable {
                      keepHost->finishDismissal(top, uncovers, std::move(completion));
                  });
}

void ViewController::finishDismissal(const ViewControllerRef& top, bool uncovers, std::function<void()> completion) {
    // Nothing to do when that presentation has gone already (dismissed twice).
    ViewController* c = presented_.get();
    while (c && c != top.get()) c = c->presented_.get();
    if (!c) return;
    dropPresentations();
    endHandOver(top.get(), uncovers ? this : nullptr);
    if (completion) completion();
}

void ViewController::dropPresentations() {
    for (ViewControllerRef c = std::exchange(presented_, nullptr); c;) {
        if (c->view_) c->view_->removeFromSuperview();
        c->presenting_ = nullptr;
        c = std::exchange(c->presented_, nullptr);
    }
}

// --- Appearance ---

std::vector<ViewController*> ViewController::shownChildren() const {
    std::vector<ViewController*> shown;
    for (auto& child : children_) shown.push_back(child.get());
    return shown;
}

void ViewController::beginAppearanceTransition(bool appearing, bool animated) {
    const Appearance target = appearing ? Appearance::Appearing : Appearance::Disappearing;
    const Appearance done = appearing ? Appearance::Appeared : Appearance::Disappeared;
    if (appearance_ == target || appearance_ == done) return;
    appearance_ = target;
    animated_ = animated;
    if (appearing) {
        view();
        viewWillAppear(animated);
    } else {
        viewWillDisappear(animated);
    }
    for (auto* child : shownChildren()) child->beginAppearanceTransition(appearing, animated);
}

void ViewController::endAppearanceTransition() {
    if (appearance_ == Appearance::Appearing) {
        appearance_ = Appearance::Appeared;
        viewDidAppear(animated_);
    } else if (appearance_ == Appearance::Disappearing) {
        appearance_ = Appearance::Disappeared;
        viewDidDisappear(animated_);
    } else {
        return;
    }
    for (auto* child : shownChildren()) child->endAppearanceTransition();
}

Responder* ViewController::nextResponder() const {
    if (parent_) return parent_;
    if (presenting_) return presenting_;
    return view_ ? view_->superview() : nullptr;
}

}  // namespace platform
