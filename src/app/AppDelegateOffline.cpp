// The application delegate's forced sign-out: the account signed in on another device.

#include "account/SocialCredentials.h"
#include "app/AppDelegate.h"
#include "app/BaseTabBarViewController.h"
#include "account/SignInSequence.h"
#include "account/SignOut.h"
#include "platform/views/screens/NavigationController.h"

namespace muyou {

using namespace platform;

void AppDelegate::didLoginFromOtherDevice() {
    doBackAction();
    auto alert = View::make<AlertView>("您的账号在别的手机登陆,已被迫下线,请修改密码!", "",
                                       std::weak_ptr<AlertViewDelegate>(shared_from_this()), "确定");
    alert->setTag(kOfflineAlertTag);
    alert->show();
}

void AppDelegate::doBackAction() {
    signout::leaveService(social::kSignOutKeys);
    // The phone number and password stay for the next launch; in this run the home screen that
    // shows now (a new tab bar's loads at this point) must not sign this device straight back in.
    holdAutomaticSignIn();
    if (const auto& tabBar = baseTabBarVC()) {
        tabBar->setSelectedIndex(0);
        const auto& stacks = tabBar->viewControllers();
        if (!stacks.empty()) {
            if (auto* home = dynamic_cast<NavigationController*>(stacks.front().get())) home->popToRootViewController(true);
        }
    }
    signout::announce();
}

}  // namespace muyou
