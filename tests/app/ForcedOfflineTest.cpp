// Signing out on this device when the account signs in on another one: what is forgotten, what
// stays, where the screens end up, and the alert after it all.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <optional>
#include <string>
#include <vector>

#include "account/SocialCredentials.h"
#include "account/StoredCredentials.h"
#include "app/AppDelegate.h"
#include "app/BaseTabBarViewController.h"
#include "account/SignOut.h"
#include "app/testing/AppFixture.h"
#include "home/HomeViewController1.h"
#include "net/UserPersonalInfo.h"
#include "platform/core/Keychain.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/UserDefaults.h"
#include "platform/kits/IMKit.h"
#include "platform/kits/KitJournal.h"
#include "platform/kits/PushKit.h"
#include "ui/base/BaseNavigationViewController.h"
#include "ui/base/BaseViewController.h"

using namespace muyou;
using namespace platform;
using platform::kits::KitJournal;

namespace {

const std::vector<std::string> kForgotten = {
    "WXAccessToken", "WXOpenId",     "WXRefreshToken", "AccessToken", "OpenId", "ExpirationDate",
    "WXCode",        "xinLangToken", "xinLangUid",     "bindAccount", "gender",
};
const std::vector<std::string> kTokens = {"WXAccessToken", "WXRefreshToken", "AccessToken", "xinLangToken"};
// Defaults that a sign-out keeps.
const std::vector<std::string> kKept = {"kSavingKeyA", "kSavingKeyP", "firstLaunch", "Appdelegate", "XLlogin",
                                        "PushInterfaceViewControllerData"};

class ForcedOffline : public muyou::test::AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        launch();
        ui.settle();
        auto& defaults = UserDefaults::standard();
        for (const auto& key : kForgotten) social::setValue(key, "v-" + key);
        for (const auto& key : kKept) defaults.setString("v-" + key, key);
        UserPersonalInfo::instance()->token = "session-1";
        kits::PushKit::shared().setTags(std::set<std::string>{"city_1"}, std::string("u1"));
        // The user is somewhere deep: a screen pushed on the home stack, and on tab 2.
        tabBar().homeNaVC->pushViewController(std::make_shared<BaseViewController>(), false);
        tabBar()._messageNaVC->pushViewController(std::make_shared<BaseViewController>(), false);
        ASSERT_TRUE(ui.tapTab(2));
        ui.settle();
    }

    // Signs the app's IM client in to `account`, with this device's token bound to it.
    static void signInToIM(const std::string& account, kits::IMClient& client) {
        kits::IMService::shared()->registerAccount(account, "pw");
        bool done = false;
        client.asyncLogin(account, "pw", [&](const auto&, const auto&) { done = true; });
        RunLoop::main().runUntilIdle();
        ASSERT_TRUE(done);
    }

    // What the app looked like when "registerMyAccount" went out.
    struct AtAnnounce {
        bool posted = false;
        std::size_t selectedTab = 99;
        bool keysGone = false;
        bool alertShown = true;
    };
    AtAnnounce watchAnnounce() {
        auto seen = std::make_shared<AtAnnounce>();
        NotificationCenter::defaultCenter().addObserver(this, "registerMyAccount", [this, seen](const Notification& n) {
            seen->posted = true;
            seen->selectedTab = tabBar().selectedIndex();
            seen->keysGone = !social::value("WXAccessToken") && !social::value("gender");
            seen->alertShown = !ui.alerts().empty();
            EXPECT_EQ(n.object, nullptr);
            EXPECT_TRUE(n.userInfo.is_null());
        });
        seen_ = seen;
        return *seen;
    }
    const AtAnnounce& announced() const { return *seen_; }

    void expectSignedOut() {
        for (const auto& key : kForgotten) {
            SCOPED_TRACE(key);
            EXPECT_FALSE(social::value(key).has_value());
            EXPECT_FALSE(UserDefaults::standard().objectForKey(key).has_value());
            EXPECT_FALSE(Keychain::get(key).has_value());
        }
        for (const auto& key : kKept) {
            SCOPED_TRACE(key);
            EXPECT_EQ(UserDefaults::standard().stringForKey(key), "v-" + key);
        }
        EXPECT_FALSE(UserPersonalInfo::instance()->token.has_value());
        EXPECT_EQ(kits::PushKit::shared().alias(), "");
        EXPECT_EQ(kits::PushKit::shared().tags(), (std::set<std::string>{"city_1"}));
        EXPECT_EQ(tabBar().selectedIndex(), 0u);
        EXPECT_EQ(tabBar().homeNaVC->viewControllers().size(), 1u);
        EXPECT_EQ(tabBar()._messageNaVC->viewControllers().size(), 2u);  // the other stacks keep theirs
        EXPECT_TRUE(announced().posted);
        EXPECT_EQ(announced().selectedTab, 0u);
        EXPECT_TRUE(announced().keysGone);
    }

private:
    std::shared_ptr<AtAnnounce> seen_;
};

TEST_F(ForcedOffline, theTokensWereInTheKeychainAndTheRestInTheDefaults) {
    for (const auto& key : kForgotten) {
        SCOPED_TRACE(key);
        const bool token = std::find(kTokens.begin(), kTokens.end(), key) != kTokens.end();
        EXPECT_EQ(Keychain::get(key).has_value(), token);
        EXPECT_EQ(UserDefaults::standard().objectForKey(key).has_value(), !token);
    }
}

TEST_F(ForcedOffline, doBackActionForgetsTheElevenKeysAndShowsTheHomeTabAtItsRoot) {
    watchAnnounce();
    Application::shared().receiveDeviceToken("device-A");
    signInToIM("u1", kits::IMClient::shared());
    ASSERT_EQ(kits::IMService::shared()->boundDeviceToken("u1"), "device-A");
    KitJournal::shared().clear();
    app().doBackAction();
    ui.settle();

    expectSignedOut();
    EXPECT_FALSE(kits::IMClient::shared().isLoggedIn());
    EXPECT_EQ(kits::IMService::shared()->boundDeviceToken("u1"), std::nullopt);
    const auto calls = KitJournal::shared().names();
    const std::vector<std::string> expected = {"im.logoff", "push.setTags"};
    EXPECT_EQ(calls, expected);
    EXPECT_EQ(KitJournal::shared().last("im.logoff")->args, (std::vector<std::string>{"true"}));
    EXPECT_EQ(tabBar().personCenterNaVC->tabBarItem().image()->name(), "我的--未选中");
    EXPECT_TRUE(ui.alerts().empty());
}

TEST_F(ForcedOffline, theSignOutRemovesItsKeysInTheirOrderEachFromItsStore) {
    std::vector<std::string> removed;
    signout::leaveService(social::kSignOutKeys, [&](std::string_view key) {
        removed.emplace_back(key);
        social::remove(key);
    });
    EXPECT_EQ(removed, kForgotten);
    for (const auto& key : kForgotten) EXPECT_FALSE(social::value(key).has_value()) << key;
}

TEST_F(ForcedOffline, aLoginOnAnotherDeviceSignsOutHereAndThenSaysWhy) {
    Application::shared().receiveDeviceToken("device-A");
    signInToIM("u1", kits::IMClient::shared());
    watchAnnounce();

    // The same account signs in on a second device.
    auto other = kits::IMClient::make(kits::IMService::shared());
    other->bindDeviceToken("device-B");
    signInToIM("u1", *other);
    ui.settle();

    expectSignedOut();
    EXPECT_FALSE(announced().alertShown);  // the alert comes after everything else
    const auto alerts = ui.alerts();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].title, "您的账号在别的手机登陆,已被迫下线,请修改密码!");
    EXPECT_EQ(alerts[0].message, "");
    EXPECT_EQ(alerts[0].buttons, (std::vector<std::string>{"确定"}));
    EXPECT_EQ(kits::IMService::shared()->boundDeviceToken("u1"), "device-B");

    KitJournal::shared().clear();
    ASSERT_TRUE(ui.tapAlertButton("确定"));
    ui.settle();
    EXPECT_TRUE(ui.alerts().empty());
    EXPECT_TRUE(KitJournal::shared().names().empty());
    EXPECT_EQ(tabBar().presentedViewController(), nullptr);
    EXPECT_EQ(tabBar().selectedIndex(), 0u);
}

TEST_F(ForcedOffline, theServicesEventOfAnotherDeviceDoesTheSame) {
    signInToIM("u1", kits::IMClient::shared());
    watchAnnounce();
    kits::IMService::shared()->loginFromOtherDevice("u1");
    ui.settle();
    expectSignedOut();
    ASSERT_EQ(ui.alerts().size(), 1u);
    EXPECT_EQ(ui.alerts()[0].title, "您的账号在别的手机登陆,已被迫下线,请修改密码!");
}

// A device signed in through the login gate, whose new tab bar's home screen has not loaded yet,
// hears that another device took the account: the forced sign-out shows that home screen. The
// phone number and password stay for the next launch, but the home screen must not sign this
// device straight back in with them, which would take the account from the device now using it,
// and back again for ever.
class ForcedOfflineAfterTheGate : public muyou::test::AppFixture {
protected:
    static constexpr const char* kPhone = "13800000000";
    static constexpr const char* kPassword = "pass123";

    void SetUp() override {
        AppFixture::SetUp();
        kits::IMService::shared()->registerAccount("im1024", "impw");
        api.route("user/login", platform::test::Reply::json(
            R"({"errorCode":0,"errormsg":"成功","data":{"_id":1024,"token":"tok-1024","personChatId":"im1024","chatpwd":"impw"}})"));
        launch();
        ui.settle();
        signInOnMyTab(kPhone, kPassword);
        ASSERT_TRUE(waitFor([] { return kits::IMClient::shared().isLoggedIn(); }));
        ASSERT_FALSE(tabBar().homeVC->isViewLoaded()) << "the new tab bar's home screen waits to be shown";

        api.clearRecord();
        kits::IMService::shared()->loginFromOtherDevice("im1024");
        ui.settle();
        finishRequests();
        ASSERT_TRUE(tabBar().homeVC->isViewLoaded()) << "the forced sign-out shows the home screen";
        ASSERT_EQ(ui.alerts().size(), 1u);
        EXPECT_EQ(ui.alerts()[0].title, "您的账号在别的手机登陆,已被迫下线,请修改密码!");
        ASSERT_TRUE(ui.tapAlertButton("确定"));
        ui.settle();
    }
};

TEST_F(ForcedOfflineAfterTheGate, theHomeScreenItShowsDoesNotSignBackInButTheNextLaunchDoes) {
    EXPECT_TRUE(api.requestsTo("user/login").empty());
    EXPECT_FALSE(UserPersonalInfo::instance()->token.has_value());
    EXPECT_FALSE(kits::IMClient::shared().isLoggedIn());
    EXPECT_EQ(StoredCredentials::phone(), kPhone);
    EXPECT_EQ(StoredCredentials::password(), kPassword);

    api.clearRecord();
    relaunch();
    finishRequests();
    const auto logins = api.requestsTo("user/login");
    ASSERT_EQ(logins.size(), 1u);
    EXPECT_EQ(logins[0].field("phone"), kPhone);
    EXPECT_EQ(logins[0].field("pwd"), kPassword);
    EXPECT_EQ(UserPersonalInfo::instance()->token, "tok-1024");
}

TEST_F(ForcedOfflineAfterTheGate, aSignInByHandFreesTheAutomaticSignInAgain) {
    // The login screen shows the stored phone number; the password is typed again.
    ASSERT_TRUE(ui.tapTab("我的"));
    ASSERT_TRUE(ui.settle());
    ASSERT_TRUE(ui.typeInto(ui.find("请输入6-12位密码"), kPassword));
    ASSERT_TRUE(ui.tap("登录"));
    finishRequests();
    EXPECT_EQ(api.requestsTo("user/login").size(), 1u);
    ASSERT_EQ(UserPersonalInfo::instance()->token, "tok-1024");

    // The new tab bar's home screen signs in by itself when it first shows, as before.
    ASSERT_TRUE(ui.tapTab(0));
    ui.settle();
    finishRequests();
    EXPECT_EQ(api.requestsTo("user/login").size(), 2u);
}

}  // namespace
