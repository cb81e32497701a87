#pragma once
// The friend requests and the request form in the whole app against the loopback server `api`:
// the app is launched with a session (token, user id, own IM id) on the "租友" tab, and a screen
// is opened the way its openers open it: pushed on the tab's stack with the bottom bar hidden
// and "返回" as the back item, or, for the requests, presented for a notification.

#include <memory>
#include <string>

#include <fmt/format.h>

#include "app/AppDelegate.h"
#include "app/BaseTabBarViewController.h"
#include "app/testing/AppFixture.h"
#include "chat/FriendApplicationCell.h"
#include "chat/friendApplicationViewController.h"
#include "chat/friendVerifyViewController.h"
#include "net/UserPersonalInfo.h"
#include "platform/http/HttpClient.h"
#include "platform/kits/IMBlockRules.h"
#include "platform/kits/IMKit.h"
#include "platform/views/controls/Button.h"
#include "platform/views/controls/Label.h"
#include "platform/views/lists/TableView.h"
#include "platform/views/screens/BarButtonItem.h"
#include "platform/views/screens/NavigationController.h"
#include "ui/base/BaseNavigationViewController.h"

namespace muyou::test {

class FriendRequestsFixture : public AppFixture {
protected:
    static constexpr const char* kToken = "tok&en+7";
    static constexpr const char* kOwnImId = "muyou7";

    void SetUp() override {
        AppFixture::SetUp();
        launch();
        auto& session = *UserPersonalInfo::instance();
        session.token = kToken;
        session._id = 7;
        session.personChatId = kOwnImId;
        // The tab's conversation list asks for its peers and the friends' activity as it shows.
        api.route("friendlist/friendXX", accepted("[]"));
        api.route("friendlist/findfriendListcount", accepted(R"({"count":0})"));
        tabBar().setSelectedIndex(2);
        ui.settle();
        finishRequests();
    }
    void TearDown() override {
        platform::http::Client::shared().cancelAll();
        AppFixture::TearDown();
    }

    platform::NavigationController& chatTab() { return *tabBar()._messageNaVC; }

    // Pushes `screen` on the "租友" tab's stack and lets its first load end.
    template <class Screen>
    std::shared_ptr<Screen> push(std::shared_ptr<Screen> screen) {
        screen->setHidesBottomBarWhenPushed(true);
        chatTab().topViewController()->navigationItem().setBackBarButtonItem(
            platform::BarButtonItem::withTitle("返回"));
        chatTab().pushViewController(screen, true);
        ui.settle();
        finishRequests();
        return screen;
    }

    static platform::test::Reply accepted(const std::string& data = "null") {
        return platform::test::Reply::json(R"({"errorCode":0,"errormsg":"成功","data":)" + data + "}");
    }
    static platform::test::Reply refused(const std::string& message) {
        return platform::test::Reply::json(R"({"errorCode":9,"errormsg":")" + message + R"("})");
    }

    // Logs the app's IM client in to the user's own IM account and blocks each of `blocked` both
    // ways, as a deleted friendship leaves them.
    void signInToImBlocking(const std::vector<std::string>& blocked) {
        namespace kits = platform::kits;
        auto& service = *kits::IMService::shared();
        service.registerAccount(kOwnImId, "im-password");
        for (const auto& id : blocked) service.registerAccount(id, "im-password");
        bool done = false;
        kits::IMClient::shared().asyncLogin(kOwnImId, "im-password",
                                            [&](const kits::IMLoginInfo&, const std::optional<kits::IMError>& error) {
                                                EXPECT_FALSE(error.has_value());
                                                done = true;
                                            });
        ASSERT_TRUE(waitFor([&] { return done; }));
        for (const auto& id : blocked) {
            ASSERT_FALSE(kits::IMClient::shared().blockUser(id, true).has_value()) << id;
        }
    }
    static platform::kits::IMBlockWay blockWay(const std::string& other) {
        return platform::kits::IMService::shared()->blockWay(kOwnImId, other);
    }
};

}  // namespace muyou::test
