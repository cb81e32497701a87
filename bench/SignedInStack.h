// The screen benchmarks' start: user 1 signed in (token "bench", nickname "我") and a navigation
// stack shown as the window's root, laid out. Included by one benchmark source each.

#pragma once

#include <memory>

#include "net/UserPersonalInfo.h"
#include "platform/views/core/Window.h"
#include "platform/views/screens/NavigationController.h"
#include "platform/views/screens/ViewController.h"

inline std::shared_ptr<platform::NavigationController> showSignedInStack(platform::Window& window) {
    auto user = muyou::UserPersonalInfo::instance();
    user->_id = 1;
    user->token = "bench";
    user->nickname = "我";
    auto stack = std::make_shared<platform::NavigationController>(platform::ViewController::make());
    window.setRootViewController(stack);
    window.makeKeyAndVisible();
    window.layoutIfNeeded();
    return stack;
}
