#pragma once
// The base of the app's screens: the common look, a small waiting indicator, and the removal of
// the screen's notification observers when it goes away.
//
// When its view loads (subclasses override viewDidLoad and call this first) the screen paints
// its view RGB (245, 245, 245), keeps its content below the bars, and, unless it is the root of
// its navigation stack, sets the back item that the screens pushed above it show to "返回" and
// tints its navigation bar white. A screen not yet on a stack counts as not the root.
//
// The waiting indicator is a 60 x 60 black box at alpha 0.6 with a white spinner, made at the
// first show with its centre 30 points above the middle of the view (plus the offset given
// then) and kept there for the screen's life; it covers only its own square.
//
// Observers the screen adds to the default notification centre with itself as owner (`this` of
// the screen's class, or notificationOwner()) are removed when it is destroyed, after the
// subclasses' own clean-up.

#include <memory>
#include <string>

#include "platform/views/screens/NavigationController.h"
#include "platform/views/screens/ViewController.h"

namespace muyou {

class BaseViewController : public platform::ViewController {
public:
    BaseViewController() = default;
    ~BaseViewController() override;
    std::string className() const override { return "BaseViewController"; }

    // Stores the text and shows it as a white label in the 20-pt system font, sized to the text
    // (zero size when empty), as the navigation item's title view; a new label each call.
    void setTitleLabelString(std::string text);
    const std::string& titleLabelString() const { return titleLabelString_; }

    // Shows the waiting indicator in front of the view's content, making it at the first call
    // with its centre `offset` points further down; later offsets do not move it.
    void showWaitingIcon(double offset = 0);
    // Shows the same indicator; the text is not shown.
    void showWaitingIconWithText(const std::string& text);
    // Hides the indicator; nothing when it was never shown.
    void dismissWaitingIcon();
    // The indicator once made, or none.
    platform::View* waitingIcon() const { return waitingIcon_.get(); }

    // Pops this screen's navigation stack, animated.
    void leftButtonAction();
    // Puts a custom back button as the left bar item: 60 x 44, the "back_button" image and a
    // white 16-pt "返回" label, popping on tap; hidden while the item hides its back button.
    void initBackBarButton();

    // Makes a new screen of the class and pushes it, animated, on this screen's stack.
    template <class Screen>
    std::shared_ptr<Screen> pushViewControllerOfClass() {
        auto screen = std::make_shared<Screen>();
        if (auto* navigation = navigationController()) navigation->pushViewController(screen, true);
        return screen;
    }

    // Screens do not rotate.
    virtual bool shouldAutorotate() const { return false; }

    // The owner under which this screen's notification observers are removed.
    const void* notificationOwner() const { return this; }

protected:
    void viewDidLoad() override;

private:
    std::string titleLabelString_;
    platform::ViewRef waitingIcon_;
    const void* mostDerived_ = nullptr;  // `this` of the screen's own class, taken when the view loads
};

}  // namespace muyou
