#include "platform/views/screens/TabBarController.h"

#include "platform/views/screens/NavigationController.h"
#include "platform/views/screens/Transition.h"

namespace platform {

TabBarController::TabBarController() : tabBar_(View::make<TabBar>()) {
    tabBar_->onSelect = [this](std::size_t index) { tapTab(index); };
}

TabBarController::~TabBarController() {
    tabBar_->onSelect = nullptr;
    tabBar_->setItems({}, 0);
}

ViewController* TabBarController::selectedViewController() const {
    return selected_ < viewControllers().size() ? viewControllers()[selected_].get() : nullptr;
}

std::vector<ViewController*> TabBarController::shownChildren() const {
    if (auto* selected = selectedViewController()) return {selected};
    return {};
}

void TabBarController::setViewControllers(std::vector<ViewControllerRef> controllers) {
    ViewController* from = selectedViewController();
    const ViewControllerRef keep = from ? from->sharedFromThis() : nullptr;
    // The bar lets go of the old screens' items before the screens (and their items) may go.
    tabBar_->setItems({}, 0);
    for (auto& old : std::vector<ViewControllerRef>(viewControllers())) releaseChild(old.get());
    for (auto& c : controllers) {
        // Presented screens stay where they are; a screen listed twice is taken once.
        if (!c || c->presentingViewController() || c->parentViewController() == this) continue;
        c->removeFromParentViewController();
        adoptChild(c, viewControllers().size());
    }
    if (selected_ >= viewControllers().size()) selected_ = 0;
    showSelected(from);
}

void TabBarController::childRemoved(ViewController* child) {
    const bool wasSelected = child->isViewLoaded() && isViewLoaded() && child->view()->superview() == view().get();
    if (selected_ >= viewControllers().size()) selected_ = 0;
    if (wasSelected) showSelected(child);
    else updateTabBar();
}

void TabBarController::setSelectedIndex(std::size_t index) {
    // Without controllers yet the index waits for them; past the end of them it is ignored.
    if (index == selected_ || (!viewControllers().empty() && index >= viewControllers().size())) return;
    ViewController* from = selectedViewController();
    selected_ = index;
    showSelected(from);
}

void TabBarController::setSelectedViewController(const ViewController* controller) {
    const auto& list = viewControllers();
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (list[i].get() == controller) setSelectedIndex(i);
    }
}

void TabBarController::tapTab(std::size_t index) {
    if (index >= viewControllers().size()) return;
    const ViewControllerRef controller = viewControllers()[index];
    const auto delegate = delegate_.lock();
    if (delegate && !delegate->shouldSelect(*this, *controller)) return;
    if (index == selected_) {
        if (auto* nav = dynamic_cast<NavigationController*>(controller.get())) nav->popToRootViewController(true);
    } else {
        setSelectedIndex(index);
    }
    if (delegate) delegate->didSelect(*this, *controller);
}

void TabBarController::showSelected(ViewController* from) {
    updateTabBar();
    ViewController* to = selectedViewController();
    if (!isViewLoaded() || from == to) return;
    if (to) view()->insertSubviewBelow(to->view(), tabBar_.get());  // the new screen loads first
    layoutContent();
    const bool shown = isShown();
    if (shown) beginHandOver(from, to, false);
    if (from && from->isViewLoaded() && from->view()->superview() == view().get()) from->view()->removeFromSuperview();
    if (shown) endHandOver(from, to);
}

void TabBarController::updateTabBar() {
    std::vector<TabBarItem*> items;
    for (auto& c : viewControllers()) items.push_back(&c->tabBarItem());
    tabBar_->setItems(items, selected_);
    layoutContent();
}

void TabBarController::loadView() {
    ViewController::loadView();
    view()->addSubview(tabBar_);
    if (auto* selected = selectedViewController()) view()->insertSubviewBelow(selected->view(), tabBar_.get());
    layoutContent();
}

void TabBarController::layoutContent() {
    if (!isViewLoaded()) return;
    const Rect bounds = view()->bounds();
    auto* selected = selectedViewController();
    auto* nav = dynamic_cast<NavigationController*>(selected);
    const bool barHidden = nav && nav->hidesBottomBar();
    tabBar_->setFrame(Rect(0, bounds.height() - TabBar::height, bounds.width(), TabBar::height));
    tabBar_->setHidden(barHidden);
    if (!selected || !selected->isViewLoaded()) return;
    // A stack keeps its screens clear of the bar itself; other screens stop at the bar unless
    // they reach under a translucent one.
    const bool under = nav || barHidden ||
                       (tabBar_->isTranslucent() && (selected->edgesForExtendedLayout() & RectEdgeBottom));
    selected->view()->setFrame(under ? bounds : Rect(0, 0, bounds.width(), bounds.height() - TabBar::height));
    selected->view()->setNeedsLayout();
    selected->view()->layoutIfNeeded();
}

}  // namespace platform
