#include "platform/views/screens/NavigationController.h"

#include <algorithm>

#include "platform/core/Log.h"
#include "platform/views/core/Application.h"
#include "platform/views/screens/TabBarController.h"
#include "platform/views/screens/Toolbar.h"
#include "platform/views/screens/Transition.h"

namespace platform {

NavigationController::NavigationController(ViewControllerRef root) : bar_(View::make<NavigationBar>()) {
    bar_->onBack = [this] { popViewController(true); };
    if (root) setViewControllers({std::move(root)});
}

NavigationController::~NavigationController() {
    bar_->onBack = nullptr;
    bar_->setItems(nullptr, nullptr);
}

ViewController* NavigationController::topViewController() const {
    return viewControllers().empty() ? nullptr : viewControllers().back().get();
}

ViewController* NavigationController::visibleViewController() const {
    ViewController* top = topViewController();
    if (!top) return nullptr;
    while (auto* presented = top->presentedViewController()) top = presented;
    return top;
}

std::vector<ViewController*> NavigationController::shownChildren() const {
    if (auto* top = topViewController()) return {top};
    return {};
}

bool NavigationController::hidesBottomBar() const {
    const auto& stack = viewControllers();
    return std::any_of(stack.begin() + (stack.empty() ? 0 : 1), stack.end(),
                       [](auto& c) { return c->hidesBottomBarWhenPushed(); });
}

// --- Stack changes ---

void NavigationController::pushViewController(const ViewControllerRef& controller, bool animated) {
    if (!controller || controller->parentViewController() || controller->presentingViewController() ||
        controller.get() == this) {
        logWarning("pushViewController: {} is shown elsewhere already", controller ? controller->className() : "none");
        return;
    }
    ViewController* from = topViewController();
    adoptChild(controller, viewControllers().size());
    showTop(from, animated, true, {});
}

ViewControllerRef NavigationController::popViewController(bool animated) {
    if (viewControllers().size() < 2) return nullptr;
    auto popped = popToViewController(viewControllers()[viewControllers().size() - 2].get(), animated);
    return popped.front();
}

std::vector<ViewControllerRef> NavigationController::popToViewController(const ViewController* controller,
                                                                         bool animated) {
    const auto& stack = viewControllers();
    auto it = std::find_if(stack.begin(), stack.end(), [&](auto& c) { return c.get() == controller; });
    if (it == stack.end() || it + 1 == stack.end()) return {};
    std::vector<ViewControllerRef> popped(it + 1, stack.end());
    ViewControllerRef from = popped.back();
    for (auto& c : popped) releaseChild(c.get());
    showTop(from.get(), animated, false, popped);
    return popped;
}

std::vector<ViewControllerRef> NavigationController::popToRootViewController(bool animated) {
    if (viewControllers().empty()) return {};
    return popToViewController(viewControllers().front().get(), animated);
}

void NavigationController::setViewControllers(std::vector<ViewControllerRef> controllers, bool animated) {
    std::erase(controllers, nullptr);
    ViewControllerRef from = viewControllers().empty() ? nullptr : viewControllers().back();
    std::vector<ViewControllerRef> dropped;
    for (auto& old : std::vector<ViewControllerRef>(viewControllers())) {
        dropped.push_back(releaseChild(old.get()));
    }
    for (auto& c : controllers) {
        // Presented screens stay where they are; a screen listed twice is taken once.
        if (c->presentingViewController() || c->parentViewController() == this) continue;
        c->removeFromParentViewController();
        adoptChild(c, viewControllers().size());
    }
    // A new top comes in as pushed; one that was on the stack comes back as popped to.
    const bool forward = std::none_of(dropped.begin(), dropped.end(), [&](auto& c) { return c.get() == topViewController(); });
    showTop(from.get(), animated, forward, std::move(dropped));
}

void NavigationController::childRemoved(ViewController* child) {
    // Only a screen that was on top leaves the screen; the bar shows the new top in any case.
    const bool wasTop = child->isViewLoaded() && isViewLoaded() && child->view()->superview() == view().get();
    if (wasTop) showTop(child, false, false, {});
    else updateBar();
}

// --- Showing the top screen ---

void NavigationController::showTop(ViewController* from, bool animated, bool forward,
                                   std::vector<ViewControllerRef> dropped) {
    finishTransition();  // a transition under way ends at once
    updateBar();
    if (auto* tabs = tabBarController()) tabs->updateTabBar();
    ViewController* to = topViewController();
    if (from == to || !isViewLoaded()) return;  // a stack not loaded shows its top when it loads

    const ViewRef& content = view();
    const ViewRef toView = to ? to->view() : nullptr;  // the new screen loads first
    const ViewRef fromView = from && from->isViewLoaded() ? from->view() : nullptr;
    if (toView) {
        // Pushed screens come in above the old one, popped-to ones come back below it.
        if (!forward && fromView && fromView->superview() == content.get()) content->insertSubviewBelow(toView, fromView.get());
        else content->insertSubviewBelow(toView, bar_.get());
    }
    layoutContent();

    const bool shown = isShown();
    animated = animated && shown && fromView && toView;
    if (shown) beginHandOver(from, to, animated);
    pendingEnd_ = [this, from = from ? from->sharedFromThis() : nullptr, to, fromView, dropped = std::move(dropped)] {
        if (fromView && fromView->superview() == view().get()) fromView->removeFromSuperview();
        endHandOver(from.get(), to);
    };

    const double width = content->bounds().width();
    Rect toEnd, fromEnd;
    if (animated) {
        toEnd = toView->frame();
        fromEnd = fromView->frame().offsetBy(forward ? -width * 0.3 : width, 0);
        toView->setFrame(toEnd.offsetBy(forward ? width : -width * 0.3, 0));
    }
    const unsigned serial = ++transitionSerial_;
    runTransition(animated, transitionDuration,
                  [&] {
                      if (!animated) return;
                      toView->setFrame(toEnd);
                      fromView->setFrame(fromEnd);
                  },
                  [weak = weak_from_this(), serial] {
                      auto self = std::static_pointer_cast<NavigationController>(weak.lock());
                      if (self && self->transitionSerial_ == serial) self->finishTransition();
                  });
}

void NavigationController::finishTransition() {
    if (auto end = std::exchange(pendingEnd_, nullptr)) end();
}

void NavigationController::updateBar() {
    const auto& stack = viewControllers();
    bar_->setItems(stack.empty() ? nullptr : &stack.back()->navigationItem(),
                   stack.size() < 2 ? nullptr : &stack[stack.size() - 2]->navigationItem());
}

// --- Views and bars ---

void NavigationController::loadView() {
    ViewController::loadView();
    const ViewRef& root = view();
    root->addSubview(bar_);
    if (toolbar_) root->addSubview(toolbar_);
    if (auto* top = topViewController()) root->insertSubviewBelow(top->view(), bar_.get());
    layoutContent();
}

void NavigationController::layoutContent() {
    if (!isViewLoaded()) return;
    const Rect bounds = view()->bounds();
    bar_->setFrame(Rect(0, Application::shared().statusBarFrame().height(), bounds.width(), NavigationBar::height));
    bar_->setHidden(barHidden_);
    if (toolbar_) {
        toolbar_->setFrame(Rect(0, bounds.height() - tabBarInset() - Toolbar::height, bounds.width(), Toolbar::height));
        toolbar_->setHidden(toolbarHidden_);
    }
    if (auto* top = topViewController(); top && top->isViewLoaded()) top->view()->setFrame(contentFrame(*top, bounds));
}

const TabBar* NavigationController::shownTabBar() const {
    auto* tabs = tabBarController();
    return tabs && !hidesBottomBar() ? &tabs->tabBar() : nullptr;
}

double NavigationController::tabBarInset() const {
    return shownTabBar() ? TabBar::height : 0;
}

Rect NavigationController::contentFrame(const ViewController& controller, const Rect& bounds) const {
    const bool extendsTop = controller.edgesForExtendedLayout() & RectEdgeTop;
    const bool extendsBottom = controller.edgesForExtendedLayout() & RectEdgeBottom;
    double top = 0, bottom = 0;
    if (!barHidden_ && !(bar_->isTranslucent() && extendsTop)) top = bar_->frame().maxY();
    if (!toolbarHidden_ && !extendsBottom) bottom += Toolbar::height;
    if (auto* tabBar = shownTabBar(); tabBar && !(tabBar->isTranslucent() && extendsBottom)) bottom += TabBar::height;
    return Rect(0, top, bounds.width(), std::max(bounds.height() - top - bottom, 0.0));
}

void NavigationController::setNavigationBarHidden(bool hidden, bool animated) {
    if (hidden == barHidden_) return;
    barHidden_ = hidden;
    runTransition(animated && isViewLoaded(), barAnimationDuration, [this] { layoutContent(); }, {});
}

Toolbar& NavigationController::toolbar() {
    if (!toolbar_) {
        toolbar_ = View::make<Toolbar>();
        if (isViewLoaded()) {
            view()->addSubview(toolbar_);
            layoutContent();
        }
    }
    return *toolbar_;
}

void NavigationController::setToolbarHidden(bool hidden, bool animated) {
    if (hidden == toolbarHidden_) return;
    toolbarHidden_ = hidden;
    if (!hidden) toolbar();
    runTransition(animated && isViewLoaded(), barAnimationDuration, [this] { layoutContent(); }, {});
}

}  // namespace platform
