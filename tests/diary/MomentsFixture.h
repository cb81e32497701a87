#pragma once
// The moments feed and the photo browser run in the whole app against the loopback server
// `api`, signed in: a screen is pushed on the first tab's stack the way the chat list pushes the
// feed (the tab bar hidden). Pictures are served by `api` under "pics/".

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "app/BaseTabBarViewController.h"
#include "app/testing/AppFixture.h"
#include "net/UserPersonalInfo.h"
#include "platform/core/Json.h"
#include "platform/http/HttpClient.h"
#include "platform/media/MediaScript.h"
#include "platform/views/screens/NavigationController.h"
#include "ui/base/BaseNavigationViewController.h"

namespace muyou::test {

class MomentsFixture : public AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        platform::resetMediaScript();
    }
    void TearDown() override {
        platform::http::Client::shared().cancelAll();
        platform::resetMediaScript();
        AppFixture::TearDown();
    }

    // Signs in and launches the app on its first tab.
    void signIn() {
        UserPersonalInfo::instance()->setValuesForKeysWithDictionary(
            platform::Json{{"token", "tok-9"}, {"_id", 9}, {"nickname", "小柚"}, {"type", 2}});
        launch();
        finishRequests();
    }

    platform::NavigationController& stack() const { return *tabBar().homeNaVC; }

    // Pushes `screen` on the first tab's stack, the tab bar hidden, and lets the push end.
    template <typename Screen>
    Screen& push(std::shared_ptr<Screen> screen) {
        screen->setHidesBottomBarWhenPushed(true);
        stack().pushViewController(screen, true);
        EXPECT_TRUE(ui.settle());
        return *screen;
    }
};

}  // namespace muyou::test
