// The screen benchmarks' start: user 1 signed in (token "bench", nickname "我") and a navigation
// stack shown as the window's root, laid out; and the scene of a screen benchmark around it, its
// own home and a loopback server as the API. Included by one benchmark source each.

#pragma once

#include <memory>
#include <string>

#include "ScreenFrames.h"
#include "net/UserPersonalInfo.h"
#include "platform/core/Settings.h"
#include "platform/testing/LoopbackServer.h"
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

namespace bench {

// A home of the benchmark's own (BenchHome: `name`), a loopback server the app's requests go to
// (routes are added by the benchmark) and a window showing the signed-in stack.
struct SignedInScene {
    BenchHome home;
    platform::test::LoopbackServer api;
    std::shared_ptr<platform::Window> window = platform::View::make<platform::Window>();
    std::shared_ptr<platform::NavigationController> stack;

    explicit SignedInScene(const std::string& name, platform::test::LoopbackServer::Connections connections =
                                                        platform::test::LoopbackServer::Connections::CloseAfterAnswer)
        : home(name), api(connections) {
        platform::Settings::set("APIBaseURL", api.baseUrl());
        stack = showSignedInStack(*window);
    }
};

}  // namespace bench
