#pragma once
// The app's main screen: four navigation stacks under a tab bar ("发现", "我要出租", "租友",
// "我的"), a login gate that refuses every tab to a user without a session (it pushes the login
// screen on the home stack instead, set to come back to the tab tapped), the unread badge of the
// "租友" tab mirrored on the application icon, and the reactions to sign-in ("changeTabBarLast-
// ItemColor"), sign-up ("registerSuccessPushMyInfo") and sign-out ("registerMyAccount").
//
// A new one is made whenever the root screen is rebuilt; the application delegate keeps the
// current one. While alive it is an IM delegate and an observer of the three notifications.
// The centre publish menu is built as the app has it, though no control opens it.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/kits/IMKit.h"
#include "platform/views/screens/TabBarController.h"

namespace platform {
class Button;
class TapGestureRecognizer;
}  // namespace platform

namespace muyou {

class BaseNavigationViewController;
class HomeViewController1;
class LoginViewController;
class NoSelectedController;
class PersonalCenterViewController1;
class RequirementMyRentViewController;
class chatListViewController;

class BaseTabBarViewController : public platform::TabBarController,
                                 public platform::TabBarControllerDelegate,
                                 public platform::kits::IMClientDelegate {
public:
    BaseTabBarViewController();
    ~BaseTabBarViewController() override;
    std::string className() const override { return "BaseTabBarViewController"; }

    // The tab roots and their stacks, made when the view loads.
    std::shared_ptr<HomeViewController1> homeVC;
    std::shared_ptr<BaseNavigationViewController> homeNaVC;
    std::shared_ptr<RequirementMyRentViewController> publicVC;
    std::shared_ptr<BaseNavigationViewController> publicNaVC;
    std::shared_ptr<chatListViewController> _home;
    std::shared_ptr<BaseNavigationViewController> _messageNaVC;
    std::shared_ptr<PersonalCenterViewController1> personCenterVC;
    std::shared_ptr<BaseNavigationViewController> personCenterNaVC;

    // The centre menu: closed (true) from load on.
    bool isShow = false;
    std::shared_ptr<platform::Button> centerButton;  // never made
    platform::ViewRef menuView, buttonView;
    std::shared_ptr<platform::TapGestureRecognizer> tap;
    std::shared_ptr<NoSelectedController> naVC;  // never assigned

    // The gate: a tab is chosen only with a session.
    bool shouldSelect(platform::TabBarController& tabs, platform::ViewController& controller) override;

    // Recounts the unread messages of the IM kit's conversations: the "租友" badge (none at 0)
    // and the icon badge.
    void setupUnreadMessageCount();

    // The IM kit's calls: a recount, but for the offline command messages.
    void didUpdateConversationList(const platform::kits::IMConversations& conversations) override;
    void didUnreadMessagesCountChanged() override;
    void didFinishedReceiveOfflineMessages() override;
    void didFinishedReceiveOfflineCmdMessages() override {}

    // Adds the tab bar as a delegate of the IM kit (callbacks on the main loop), or removes it.
    void registerNotifications();
    void unregisterNotifications();

    // The notification handlers.
    // "changeTabBarLastItemColor": the signed-in look of "我的"; and a login screen the gate
    // pushed that is still on the home stack (the automatic sign-in at start succeeded while it
    // was open) is closed, with the tab that was tapped for it shown.
    void receiveNotification();
    void receivePushMyInfoNotification();   // "registerSuccessPushMyInfo": the profile editor
    void receiveRegister();                 // "registerMyAccount": the signed-out look of "我的"

    // The centre menu, as built (nothing opens it).
    void doButtonAction();
    void reqeustBtnAction();
    void publishBtnAction();
    void doTapAction();
    void myTransformAnimation();

protected:
    void viewDidLoad() override;

private:
    void addControllers();
    // Pushes a login screen on the home stack as the gate does: `selectItem` when given, and
    // `successBlock` as its success block.
    void pushLogin(std::optional<int> selectItem, std::function<void()> successBlock);
    // Closes the gate's login screen, and what was pushed over it, once a session is there.
    void closeGateLogin();
    int unreadMessageCount() const;
    void openMenu();
    void closeMenu(double stripEndY);

    std::weak_ptr<LoginViewController> gateLogin_;  // the last login screen pushLogin pushed
};

}  // namespace muyou
