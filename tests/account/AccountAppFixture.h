#pragma once
// The account screens' tests run in the whole app against the loopback server `api`: the app is
// launched, the screen opened the way its opener does it, the kits start clean, and the journal
// of kit calls and the notifications the tab bar listens to are there to read.

#include <string>
#include <vector>

#include "account/LoginViewController.h"
#include "app/AppDelegate.h"
#include "app/BaseTabBarViewController.h"
#include "app/testing/AppFixture.h"
#include "platform/core/NotificationCenter.h"
#include "platform/http/HttpClient.h"
#include "platform/kits/KitJournal.h"
#include "platform/views/screens/ViewController.h"
#include "standin/StandinService.h"
#include "ui/BaseNavigationViewController.h"

namespace muyou::test {

class AccountAppFixture : public AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        platform::kits::resetAllKits();
        auto& center = platform::NotificationCenter::defaultCenter();
        for (const char* name : {"changeTabBarLastItemColor", "registerSuccessPushMyInfo"}) {
            center.addObserver(this, name, [this](const platform::Notification& n) {
                // What was the root when the signal went out.
                auto* root = app().window() ? app().window()->rootViewController().get() : nullptr;
                signals.push_back({n.name, root});
            });
        }
    }
    void TearDown() override {
        platform::NotificationCenter::defaultCenter().removeObserver(this);
        platform::http::Client::shared().cancelAll();
        platform::kits::resetAllKits();
        AppFixture::TearDown();
    }

    // The login screen as the tab bar's gate opens it for a tap on tab `selectItem`: on the first
    // tab's stack, without the bottom bar.
    LoginViewController& openLoginFromGate(int selectItem) {
        auto login = std::make_shared<LoginViewController>();
        login->selectItem = selectItem;
        login->setHidesBottomBarWhenPushed(true);
        tabBar().homeNaVC->pushViewController(login, true);
        ui.settle();
        return *login;
    }

    // Runs the loop until no request is under way and what their replies started has run,
    // including requests started by those replies, then lets a push or pop they started end
    // (0.4 s of the clock, frame by frame: a toast shown by a reply is still on screen).
    void finishRequests() {
        auto& client = platform::http::Client::shared();
        for (int round = 0; round < 10; ++round) {
            ASSERT_TRUE(waitFor([&] { return client.runningCount() == 0 && client.queuedCount() == 0; }));
            loop().runUntilIdle();
            if (client.runningCount() == 0 && client.queuedCount() == 0) break;
        }
        for (double passed = 0; passed < 0.4; passed += 1.0 / 60) {
            advance(1.0 / 60);
            loop().runUntilIdle();
        }
    }

    // A reply envelope.
    static platform::test::Reply accepted(const std::string& data, const std::string& message = "成功") {
        return platform::test::Reply::json(R"({"errorCode":0,"errormsg":")" + message + R"(","data":)" + data + "}");
    }
    static platform::test::Reply refused(const std::string& message) {
        return platform::test::Reply::json(R"({"errorCode":1,"errormsg":")" + message + R"("})");
    }
    // A user record of a sign-in reply.
    static std::string userRecord(const std::string& extra = R"("personChatId":"im1234","chatpwd":"impw")") {
        return R"({"_id":1234,"token":"tok-1234","phone":13800000000,"nickname":"小柚")" +
               (extra.empty() ? std::string() : "," + extra) + "}";
    }

    std::vector<std::string> journal(const std::string& kit) const {
        return platform::kits::KitJournal::shared().names(kit);
    }
    std::vector<std::vector<std::string>> setTagsCalls() const {
        std::vector<std::vector<std::string>> calls;
        for (const auto& call : platform::kits::KitJournal::shared().callsNamed("push.setTags")) {
            calls.push_back(call.args);
        }
        return calls;
    }

    struct Signal {
        std::string name;
        platform::ViewController* root;
    };
    std::vector<Signal> signals;
};

}  // namespace muyou::test
