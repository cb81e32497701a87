#pragma once
// The navigation stack of every tab and of the screens opened from notifications. When its view
// loads it takes the hairline off its bar (every image view two levels down in the bar's
// subviews, but for those of the items already shown: their buttons and title view) and tints the bar white, so back arrows and bar-button texts are white over the
// app's accent-coloured bar.

#include <string>

#include "platform/views/screens/NavigationController.h"

namespace muyou {

class BaseNavigationViewController : public platform::NavigationController {
public:
    using platform::NavigationController::NavigationController;
    std::string className() const override { return "BaseNavigationViewController"; }

protected:
    void viewDidLoad() override;
};

}  // namespace muyou
