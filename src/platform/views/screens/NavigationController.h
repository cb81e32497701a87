#pragma once
// A stack of screens under a navigation bar. Pushing slides the new screen in from the right,
// popping slides it out; the appearance calls come in the platform's order (the new screen's
// viewDidLoad, old viewWillDisappear, new viewWillAppear, old viewDidDisappear, new
// viewDidAppear), the did- calls when the slide has run on the main loop's clock.
//
// The top screen's view fills the stack's view between the bar (under the status bar) and the
// bottom bars (the toolbar when shown, the tab bar unless a screen of the stack hides it), but
// reaches under translucent bars on the edges it extends (edgesForExtendedLayout: all at first).

#include <functional>
#include <memory>
#include <vector>

#include "platform/views/screens/NavigationBar.h"
#include "platform/views/screens/ViewController.h"

namespace platform {

class TabBar;
class Toolbar;

class NavigationController : public ViewController {
public:
    explicit NavigationController(ViewControllerRef root = nullptr);
    ~NavigationController() override;
    std::string className() const override { return "NavigationController"; }

    // The stack, root first.
    const std::vector<ViewControllerRef>& viewControllers() const { return childViewControllers(); }
    void setViewControllers(std::vector<ViewControllerRef> controllers, bool animated = false);
    ViewController* topViewController() const;
    // The top screen, or what it presents.
    ViewController* visibleViewController() const;

    // Ignored (logged) for a screen that is in a stack or presented already.
    void pushViewController(const ViewControllerRef& controller, bool animated);
    // Pops the top screen (never the root); returns it, or none at the root.
    ViewControllerRef popViewController(bool animated);
    // Pops the screens above `controller` (when it is in the stack); returns them.
    std::vector<ViewControllerRef> popToViewController(const ViewController* controller, bool animated);
    std::vector<ViewControllerRef> popToRootViewController(bool animated);

    // How long the bars take to slide in or out when hidden or shown animated.
    static constexpr double barAnimationDuration = 0.2;

    NavigationBar& navigationBar() { return *bar_; }
    bool isNavigationBarHidden() const { return barHidden_; }
    void setNavigationBarHidden(bool hidden, bool animated = false);

    // The toolbar at the bottom of the stack, hidden unless asked for.
    Toolbar& toolbar();
    bool isToolbarHidden() const { return toolbarHidden_; }
    void setToolbarHidden(bool hidden, bool animated = false);

    // Whether a screen of the stack above the root hides the tab bar.
    bool hidesBottomBar() const;

protected:
    void loadView() override;
    std::vector<ViewController*> shownChildren() const override;
    void layoutContent() override;
    void childRemoved(ViewController* child) override;

private:
    NavigationController* asNavigationController() override { return this; }
    // Hands the screen over from `from` to the present top, sliding forward (push) or back.
    // `dropped` are kept alive until the hand-over ends.
    void showTop(ViewController* from, bool animated, bool forward, std::vector<ViewControllerRef> dropped);
    void finishTransition();
    void updateBar();
    // The tab bar below the stack, while it shows.
    const TabBar* shownTabBar() const;
    double tabBarInset() const;
    // The frame of a screen's view in the stack's view of `bounds`: below the bar and above the
    // bottom bars unless it extends under translucent ones.
    Rect contentFrame(const ViewController& controller, const Rect& bounds) const;

    std::shared_ptr<NavigationBar> bar_;
    std::shared_ptr<Toolbar> toolbar_;
    bool barHidden_ = false;
    bool toolbarHidden_ = true;
    std::function<void()> pendingEnd_;  // of the transition under way
    unsigned transitionSerial_ = 0;
};

}  // namespace platform
