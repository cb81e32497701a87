#pragma once
// Screens side by side under a tab bar; one shows at a time. A tap on a tab asks the delegate
// first; switching sends the old screen viewWillDisappear, the new one viewWillAppear, then the
// old one viewDidDisappear and the new one viewDidAppear.

#include <memory>
#include <vector>

#include "platform/views/screens/TabBar.h"
#include "platform/views/screens/ViewController.h"

namespace platform {

class TabBarController;

// What the tab bar asks and tells about the user's taps. The defaults let every tab be chosen.
class TabBarControllerDelegate {
public:
    virtual ~TabBarControllerDelegate() = default;
    // Asked for every tap on a tab, the one shown included; refusing keeps the tab as it is.
    virtual bool shouldSelect(TabBarController& tabs, ViewController& controller) {
        (void)tabs; (void)controller;
        return true;
    }
    virtual void didSelect(TabBarController& tabs, ViewController& controller) {
        (void)tabs; (void)controller;
    }
};

class TabBarController : public ViewController {
public:
    TabBarController();
    ~TabBarController() override;
    std::string className() const override { return "TabBarController"; }

    const std::vector<ViewControllerRef>& viewControllers() const { return childViewControllers(); }
    void setViewControllers(std::vector<ViewControllerRef> controllers);

    // Settable before the controllers or the view exist (an index past the controllers set later
    // becomes 0); past the end of the controllers there are it is ignored. The delegate is not asked.
    std::size_t selectedIndex() const { return selected_; }
    void setSelectedIndex(std::size_t index);
    ViewController* selectedViewController() const;
    void setSelectedViewController(const ViewController* controller);

    TabBar& tabBar() { return *tabBar_; }
    const TabBar& tabBar() const { return *tabBar_; }

    std::shared_ptr<TabBarControllerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<TabBarControllerDelegate> delegate) { delegate_ = std::move(delegate); }

    // The user's tap on tab `index`: asks the delegate, selects (a tap on the stack shown pops
    // it to its root), tells the delegate.
    void tapTab(std::size_t index);

    // Shows or hides the bar for the selected screen (a navigation stack whose screens hide it)
    // and refreshes its items. Stacks call this when they change.
    void updateTabBar();

protected:
    void loadView() override;
    std::vector<ViewController*> shownChildren() const override;
    void layoutContent() override;
    void childRemoved(ViewController* child) override;

private:
    TabBarController* asTabBarController() override { return this; }
    void showSelected(ViewController* from);

    std::shared_ptr<TabBar> tabBar_;
    std::weak_ptr<TabBarControllerDelegate> delegate_;
    std::size_t selected_ = 0;
};

}  // namespace platform
