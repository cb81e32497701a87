#pragma once
// The account screens' tests run in the whole app against the loopback server `api`: the app is
// launched, the screen opened the way its opener does it, the kits start clean, and the journal
// of kit calls and the notifications the tab bar listens to are there to read.

#include <future>
#include <memory>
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
#include "ui/base/BaseNavigationViewController.h"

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

    // The login screen that the tab bar's gate opens for a signed-out tap on tab `selectItem`.
    LoginViewController& openLoginFromGate(int selectItem) {
        ui.tapTab(static_cast<std::size_t>(selectItem));
        ui.settle();
        auto* login = ui.top<LoginViewController>();
        if (!login || login->selectItem != selectItem) throw std::logic_error("the gate opened no login screen");
        return *login;
    }

    // A login screen pushed on the first tab's stack as the gate pushes it, signed in or not.
    LoginViewController& pushLoginScreen() {
        auto login = std::make_shared<LoginViewController>();
        login->setHidesBottomBarWhenPushed(true);
        tabBar().homeNaVC->pushViewController(login, true);
        ui.settle();
        return *login;
    }

    // Every request to `path` waits for the held reply's release(), then gets `reply`.
    std::unique_ptr<HeldReply> hold(const std::string& path, platform::test::Reply reply) {
        auto held = std::make_unique<HeldReply>();
        api.routeHandler(path, [released = held->future(), reply](const platform::test::RecordedRequest&) {
            released.wait();
            return reply;
        });
        return held;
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
