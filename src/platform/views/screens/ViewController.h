#pragma once
// A screen: a lazily loaded root view, the appearance calls of the containers that show it
// (will/did appear and disappear, in the order the platform makes them), the items it shows in
// a navigation bar and a tab bar, child controllers, and modal presentation.
//
// Controllers are owned by std::shared_ptr: a parent owns its children, a presenting controller
// owns the one it presents; the way back (parent, presenting) is a plain pointer that the owner
// clears when it lets go.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/views/core/View.h"
#include "platform/views/screens/BarItems.h"

namespace platform {

class NavigationController;
class TabBarController;

using ViewControllerRef = std::shared_ptr<ViewController>;

// Which edges of a screen's view reach under translucent bars.
enum RectEdge : unsigned {
    RectEdgeNone = 0,
    RectEdgeTop = 1 << 0,
    RectEdgeLeft = 1 << 1,
    RectEdgeBottom = 1 << 2,
    RectEdgeRight = 1 << 3,
    RectEdgeAll = 0xF,
};

// How a presented screen covers the one below: FullScreen covers it by its transition style
// (the one below disappears); OverFullScreen fades in above it (the one below stays shown, as
// under an alert).
enum class ModalPresentationStyle { FullScreen, OverFullScreen };

// How a full-screen presentation comes and goes: sliding up from the bottom (and down again),
// or fading in over the screen below (and out again).
enum class ModalTransitionStyle { CoverVertical, CrossDissolve };

class ViewController : public Responder {
public:
    ViewController();
    ~ViewController() override;
    ViewController(const ViewController&) = delete;
    ViewController& operator=(const ViewController&) = delete;

    template <typename T = ViewController, typename... Args>
    static std::shared_ptr<T> make(Args&&... args) {
        return std::make_shared<T>(std::forward<Args>(args)...);
    }

    // A short class name for the driver and tree dumps; subclasses override.
    virtual std::string className() const { return "ViewController"; }
    ViewControllerRef sharedFromThis() { return std::static_pointer_cast<ViewController>(shared_from_this()); }

    // --- The view ---
    // Loads the view on first use: loadView, then viewDidLoad.
    const ViewRef& view();
    bool isViewLoaded() const { return view_ != nullptr; }
    void setView(ViewRef view);

    // --- Items and options ---
    const std::string& title() const { return title_; }
    // Also the navigation item's and the tab bar item's title.
    void setTitle(std::string title);
    NavigationItem& navigationItem() { return navigationItem_; }
    TabBarItem& tabBarItem() { return tabBarItem_; }
    bool hidesBottomBarWhenPushed() const { return hidesBottomBarWhenPushed_; }
    void setHidesBottomBarWhenPushed(bool hides) { hidesBottomBarWhenPushed_ = hides; }
    unsigned edgesForExtendedLayout() const { return edgesForExtendedLayout_; }
    void setEdgesForExtendedLayout(unsigned edges) { edgesForExtendedLayout_ = edges; }

    // --- Containment ---
    ViewController* parentViewController() const { return parent_; }
    const std::vector<ViewControllerRef>& childViewControllers() const { return children_; }
    void addChildViewController(const ViewControllerRef& child);
    void removeFromParentViewController();
    // The nearest navigation or tab bar controller among the ancestors (self excluded).
    NavigationController* navigationController() const;
    TabBarController* tabBarController() const;

    // --- Modal presentation ---
    ModalPresentationStyle modalPresentationStyle() const { return modalStyle_; }
    void setModalPresentationStyle(ModalPresentationStyle style) { modalStyle_ = style; }
    ModalTransitionStyle modalTransitionStyle() const { return transitionStyle_; }
    void setModalTransitionStyle(ModalTransitionStyle style) { transitionStyle_ = style; }
    // Covers the window with `controller`'s view from the outermost ancestor, by the presented
    // screen's style; completion runs once it has appeared. Ignored (logged) when that ancestor
    // presents another screen already.
    void presentViewController(const ViewControllerRef& controller, bool animated,
                               std::function<void()> completion = {});
    // Dismisses what this screen (or its outermost ancestor) presents, or else the presentation
    // this screen belongs to; completion runs once the screen below has appeared again. With no
    // presentation at all nothing happens (the completion does not run).
    void dismissViewController(bool animated, std::function<void()> completion = {});
    ViewController* presentedViewController() const;
    ViewController* presentingViewController() const;

    // --- Appearance ---
    // Whether the screen is on screen: did appear, and not yet will disappear.
    bool isAppeared() const { return appearance_ == Appearance::Appeared; }
    // Sends viewWillAppear/viewWillDisappear once per change and passes it to the children that
    // are shown; the end sends the did- call. Containers and the window call these.
    void beginAppearanceTransition(bool appearing, bool animated);
    void endAppearanceTransition();

    Responder* nextResponder() const override;

    // The duration of the platform's animated push, pop, presentation and dismissal.
    static constexpr double transitionDuration = 0.35;

protected:
    // Makes the root view: by default a white view the size of the screen.
    virtual void loadView();
    virtual void viewDidLoad() {}
    virtual void viewWillAppear(bool animated) { (void)animated; }
    virtual void viewDidAppear(bool animated) { (void)animated; }
    virtual void viewWillDisappear(bool animated) { (void)animated; }
    virtual void viewDidDisappear(bool animated) { (void)animated; }
    // Around the layout of the root view (when it is the default one made by loadView).
    virtual void viewWillLayoutSubviews() {}
    virtual void viewDidLayoutSubviews() {}
    // Containers place their bars and children here, between the two calls above.
    virtual void layoutContent() {}

    // The children that share this controller's appearance; containers show only one.
    virtual std::vector<ViewController*> shownChildren() const;

    // Whether the screen is appearing or appeared: appearance calls reach it.
    bool isShown() const { return appearance_ == Appearance::Appearing || appearance_ == Appearance::Appeared; }

    // For containers: add or remove a child without the checks of the public calls.
    void adoptChild(const ViewControllerRef& child, std::size_t index);
    ViewControllerRef releaseChild(const ViewController* child);
    // Told when a child removed itself (removeFromParentViewController); it is alive until the
    // call returns. Containers show what remains.
    virtual void childRemoved(ViewController* child) { (void)child; }

private:
    friend class ControllerRootView;
    friend class Window;
    // Containers say what they are, so that a screen finds its own without knowing their classes.
    virtual NavigationController* asNavigationController() { return nullptr; }
    virtual TabBarController* asTabBarController() { return nullptr; }

    enum class Appearance { Disappeared, Appearing, Appeared, Disappearing };

    ViewController* outermost();
    // Takes the presented screens' views off the window at once, without appearance calls.
    void dropPresentations();
    void finishDismissal(const ViewControllerRef& top, bool uncovers, std::function<void()> completion);

    ViewRef view_;
    std::string title_;
    NavigationItem navigationItem_;
    TabBarItem tabBarItem_;
    bool hidesBottomBarWhenPushed_ = false;
    unsigned edgesForExtendedLayout_ = RectEdgeAll;
    ModalPresentationStyle modalStyle_ = ModalPresentationStyle::FullScreen;
    ModalTransitionStyle transitionStyle_ = ModalTransitionStyle::CoverVertical;
    ViewController* parent_ = nullptr;
    std::vector<ViewControllerRef> children_;
    ViewControllerRef presented_;
    ViewController* presenting_ = nullptr;
    Appearance appearance_ = Appearance::Disappeared;
    bool animated_ = false;  // of the appearance change under way
};

}  // namespace platform
