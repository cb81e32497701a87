/*
 * Ends the wizard in one of two ways and gives the steps their skip item, toast and screen size.
 * The skip item calls endWizard() just as a step can, so skipping and finishing take the same
 * path, and isGuide alone picks the branch.
 */
#include "account/RegisterWizardStep.h"

#include "frame/AppFrame.h"
#include "platform/core/NotificationCenter.h"
#include "platform/views/core/Screen.h"
#include "platform/views/overlays/Toast.h"
#include "platform/views/screens/BarButtonItem.h"
#include "platform/views/screens/TabBarController.h"

namespace muyou {

void RegisterWizardStep::endWizard() {
    // Popping to the root can drop the stack's reference to this step, so it is held until the
    // method returns.
    const auto keep = shared_from_this();
    if (isGuide) {
        if (const auto frame = AppFrame::shared()) presentViewController(frame->makeMainTabBar(), false);
        return;
    }
    platform::NotificationCenter::defaultCenter().post(popLoginNotification);
    // The tab is selected before the pop, while the step is still in the stack through which it
    // finds its tab bar.
    if (auto* tabBar = tabBarController()) tabBar->setSelectedIndex(0);
    if (auto* navigation = navigationController()) navigation->popToRootViewController(false);
}

void RegisterWizardStep::addSkipItem() {
    std::weak_ptr<RegisterWizardStep> weak = std::static_pointer_cast<RegisterWizardStep>(shared_from_this());
    navigationItem().setRightBarButtonItem(platform::BarButtonItem::withTitle(
        "跳过", platform::BarButtonItemStyle::Plain, [weak](platform::BarButtonItem&) {
            if (auto step = weak.lock()) step->endWizard();
        }));
}

void RegisterWizardStep::toast(const std::string& text) { platform::Toast::show(*view(), text, 0.5); }

platform::Size RegisterWizardStep::screenSize() { return platform::Screen::main().bounds().size; }

}  // namespace muyou
