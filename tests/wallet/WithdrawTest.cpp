// Withdrawing to WeChat: binding through the stored tokens or WeChat, the checks before the
// keypad, the request, and "重试" after a failure; the OAuth calls and the service on `api`.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "account/SocialCredentials.h"
#include "account/WeChatOAuth.h"
#include "app/BaseTabBarViewController.h"
#include "app/testing/AppFixture.h"
#include "net/UserPersonalInfo.h"
#include "platform/core/Settings.h"
#include "platform/kits/OtherApps.h"
#include "platform/views/controls/Button.h"
#include "platform/views/screens/NavigationController.h"
#include "ui/base/BaseNavigationViewController.h"
#include "wallet/WalletScreens.h"
#include "wallet/withdrawViewController.h"

namespace muyou::test {

namespace {

using platform::test::Reply;

// Each test starts on the withdrawal screen, pushed over the wallet on the personal tab, with the
// account unbound and without a pay password. A test then writes the account fields or the stored
// tokens it needs, routes replies on `api`, taps through `ui`, and reads back the recorded
// requests and the shown texts.
class WithdrawTest : public AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        launch();
        // The OAuth calls go to the same test server as the service, under "wechat/", so one
        // record holds both kinds in the order they were sent.
        platform::Settings::set(WeChatOAuth::kBaseURLSetting, api.baseUrl() + "wechat/");
        UserPersonalInfo::instance()->token = "withdraw-token";
        // The account object is shared through instance(), so both fields are set here rather than
        // trusted to hold their defaults.
        UserPersonalInfo::instance()->wechatOpenid = std::nullopt;
        UserPersonalInfo::instance()->containspaypwd = 0;
        // Routed for all tests because both ways of binding, stored tokens and WeChat, read the
        // user info before they ask the service to bind.
        api.route("wechat/sns/userinfo", Reply::json(R"({"openid":"wx-open-1","nickname":"小柚","sex":2})"));
        api.route("queryUserBalance.do", Reply::json(R"({"errorCode":0,"errormsg":"","data":{"balance":5000}})"));
        tabBar().setSelectedIndex(3);
        ui.settle();
        // The wallet below, as a person comes to the withdrawal.
        auto wallet = std::make_shared<myWalletViewController>();
        wallet->setHidesBottomBarWhenPushed(true);
        pushOnPersonalTab(wallet, false);
        ui.settle();
        screen = std::make_shared<withdrawViewController>();
        pushOnPersonalTab(screen, false);
        ui.settle();
        // Requests started by launching and by opening the screens must finish before the record
        // is cleared; otherwise a late one would show up in a test's list.
        finishRequests();
        api.clearRecord();
    }
    // The stored openid is the one the user info reply carries, so both agree on who is being
    // bound.
    void storeTokens() {
        social::setValue("WXAccessToken", "stored-access");
        social::setValue("WXOpenId", "wx-open-1");
        social::setValue("WXRefreshToken", "stored-refresh");
    }
    // Needs the keypad already open, so callers tap "提现" or "重试" and settle first. Nothing is
    // submitted until "确定" is tapped after the digits.
    void typeDigits(const std::string& digits) {
        auto keypad = screen->keypad();
        ASSERT_TRUE(keypad && keypad->isVisible());
        for (char digit : digits) ASSERT_TRUE(ui.tap(*keypad->key(std::string(1, digit))));
        ASSERT_TRUE(ui.tap(*keypad->key("确定")));
        finishRequests();
    }
    // Lists the requested paths in order, without the leading slash: "/wechatGrant.do" becomes
    // "wechatGrant.do". Balance queries are dropped so that the lists compare only the binding
    // steps.
    std::vector<std::string> asked() {
        std::vector<std::string> paths;
        for (const auto& request : api.requests()) {
            if (request.path != "/queryUserBalance.do") paths.push_back(request.path.substr(1));
        }
        return paths;
    }

    // Holding a shared pointer keeps the controller alive after it is popped, so its address can
    // still be compared with the top controller.
    std::shared_ptr<withdrawViewController> screen;
};

}  // namespace

TEST_F(WithdrawTest, theAmountGoesInWholeFen) {
    struct Case {
        const char* yuan;
        const char* fen;
    };
    // 0.29 is the telling case: in doubles 0.29 * 100 is 28.999999999999996, which plain
    // truncation would turn into 28. Empty or non-numeric text gives "0".
    for (const Case& c : {Case{"12.34", "1234"}, Case{"0.29", "29"}, Case{"", "0"}, Case{"abc", "0"}}) {
        SCOPED_TRACE(c.yuan);
        EXPECT_EQ(withdrawViewController::amountInFen(c.yuan), c.fen);
    }
}

// Both conditions are unmet at the first tap, yet only the binding message is expected, which
// fixes the order of the two checks.
TEST_F(WithdrawTest, anUnboundAccountOrNoPayPasswordStopsBeforeTheKeypad) {
    EXPECT_TRUE(ui.shows("微信未绑定（点击绑定）"));
    ASSERT_TRUE(ui.tap("提现"));
    EXPECT_TRUE(ui.shows("请先绑定微信"));
    EXPECT_FALSE(screen->keypad());
    ui.advance(1.5);

    // Only the binding changes; containspaypwd is still 0 from SetUp, so the second tap gets past
    // the first check and stops at the next.
    UserPersonalInfo::instance()->wechatOpenid = "wx-open-1";
    ASSERT_TRUE(ui.tap("提现"));
    EXPECT_TRUE(ui.shows("请先设置支付密码"));
    EXPECT_FALSE(screen->keypad());
    EXPECT_TRUE(api.requestsTo("UserWechartGetMoney.do").empty());
}

TEST_F(WithdrawTest, aWithdrawalSendsTheKeypadsDigitsAndAFailureOffersToTryAgain) {
    UserPersonalInfo::instance()->wechatOpenid = "wx-open-1";
    UserPersonalInfo::instance()->containspaypwd = 1;
    ASSERT_TRUE(ui.typeInto(*screen->rechargeAccountTextField, "12.34"));
    ASSERT_TRUE(ui.typeInto(*screen->nameTextField, "王小柚"));
    api.route("UserWechartGetMoney.do", Reply::json(R"({"errorCode":31,"errormsg":"支付密码错误"})"));
    ASSERT_TRUE(ui.tap("提现"));
    ui.settle();
    typeDigits("111111");

    auto sent = api.requestsTo("UserWechartGetMoney.do");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].field("token"), "withdraw-token");
    // The field holds "12.34" yuan, and the request carries it as 1234 fen.
    EXPECT_EQ(sent[0].field("amount"), "1234");
    EXPECT_EQ(sent[0].field("re_user_name"), "王小柚");
    EXPECT_EQ(sent[0].field("desc"), "IOS微信提现");
    EXPECT_EQ(sent[0].field("payPwd"), "111111");
    ASSERT_EQ(ui.alerts().size(), 1u);
    EXPECT_EQ(ui.alerts()[0].title, "提现失败");
    EXPECT_EQ(ui.alerts()[0].buttons, (std::vector<std::string>{"重试", "放弃"}));

    // Replaces the refusal for the same path, and has to be in place before the digits are
    // confirmed again.
    api.route("UserWechartGetMoney.do", Reply::json(R"({"errorCode":0,"errormsg":"提现成功"})"));
    ASSERT_TRUE(ui.tapAlertButton("重试"));
    ui.settle();
    // Trying again opens the keypad anew, and different digits prove that the second request
    // carries the new password instead of repeating the refused one.
    typeDigits("246810");
    sent = api.requestsTo("UserWechartGetMoney.do");
    // The record was not cleared, so it holds both attempts: index 0 is the refused one, index 1
    // the retry.
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1].field("payPwd"), "246810");
    EXPECT_TRUE(ui.shows("提现成功"));
}

TEST_F(WithdrawTest, aStoredTokenBindsWithoutWeChatAndOnlyTheServicesYesBindsTheAccount) {
    storeTokens();
    // errcode 0 accepts the stored token, so no refresh call belongs in the expected list.
    api.route("wechat/sns/auth", Reply::json(R"({"errcode":0,"errmsg":"ok"})"));
    api.route("wechatGrant.do", Reply::json(R"({"errorCode":12,"errormsg":"该账号已绑定其他用户"})"));
    ASSERT_TRUE(ui.tap("微信未绑定（点击绑定）"));
    finishRequests();
    EXPECT_EQ(asked(), (std::vector<std::string>{"wechat/sns/auth", "wechat/sns/userinfo", "wechatGrant.do"}));
    EXPECT_TRUE(platform::kits::OtherApps::shared().requests().empty()) << "WeChat is not opened";
    EXPECT_TRUE(ui.shows("绑定失败"));
    EXPECT_FALSE(UserPersonalInfo::instance()->wechatOpenid) << "a refused bind binds nothing";
    EXPECT_TRUE(ui.shows("微信未绑定（点击绑定）"));
    ui.advance(1.0);

    // A rejected token is refreshed, still without WeChat; the service's yes binds and pops.
    api.clearRecord();
    api.route("wechat/sns/auth", Reply::json(R"({"errcode":42001,"errmsg":"access_token expired"})"));
    // Asked only once the check above has refused the stored token; the flow then carries on to
    // the user info and the binding as before.
    api.route("wechat/sns/oauth2/refresh_token",
              Reply::json(R"({"access_token":"fresh","openid":"wx-open-1","refresh_token":"fresh-refresh"})"));
    api.route("wechatGrant.do", Reply::json(R"({"errorCode":0,"errormsg":"绑定成功"})"));
    ASSERT_TRUE(ui.tap("微信未绑定（点击绑定）"));
    finishRequests();
    EXPECT_EQ(asked(), (std::vector<std::string>{"wechat/sns/auth", "wechat/sns/oauth2/refresh_token",
                                                 "wechat/sns/userinfo", "wechatGrant.do"}));
    EXPECT_EQ(UserPersonalInfo::instance()->wechatOpenid, "wx-open-1");
    ui.settle();
    EXPECT_NE(ui.topController(), screen.get()) << "the screen pops itself";
    EXPECT_EQ(platform::kits::OtherApps::shared().requests().size(), 0u);
}

// Without storeTokens() there is nothing to check or refresh, so the list starts with the
// access_token exchange and has no "sns/auth".
TEST_F(WithdrawTest, withoutStoredTokensWeChatIsAskedAndItsAnswerBinds) {
    api.route("wechat/sns/oauth2/access_token",
              Reply::json(R"({"access_token":"new","openid":"wx-open-1","refresh_token":"new-refresh"})"));
    api.route("wechatGrant.do", Reply::json(R"({"errorCode":0,"errormsg":"绑定成功"})"));
    // WeChat's answer is scripted before the tap, since the tap is what sends the request to it.
    platform::kits::OtherApps::shared().script(platform::kits::OtherApp::WeChat,
                                               platform::kits::OtherAppAnswer::grant());
    ASSERT_TRUE(ui.tap("微信未绑定（点击绑定）"));
    finishRequests();
    finishRequests();
    EXPECT_EQ(platform::kits::OtherApps::shared().requests().size(), 1u);
    EXPECT_EQ(asked(), (std::vector<std::string>{"wechat/sns/oauth2/access_token", "wechat/sns/userinfo",
                                                 "wechatGrant.do"}));
    EXPECT_EQ(UserPersonalInfo::instance()->wechatOpenid, "wx-open-1");
    // The new refresh token is kept under the key storeTokens() fills, where a later binding can
    // find it.
    EXPECT_EQ(social::value("WXRefreshToken"), "new-refresh");
}

}  // namespace muyou::test

namespace muyou::test {

TEST_F(WithdrawTest, referencePictureOfTheWithdrawalWithItsKeypad) {
    UserPersonalInfo::instance()->wechatOpenid = "wx-open-1";
    UserPersonalInfo::instance()->containspaypwd = 1;
    // SetUp built its screen while the account was unbound, so a new one is made after the fields
    // change. Assigning it to `screen` makes the steps below act on the one in front.
    screen = std::make_shared<withdrawViewController>();
    pushOnPersonalTab(screen, false);
    ui.settle();
    ASSERT_TRUE(ui.typeInto(*screen->rechargeAccountTextField, "50"));
    ASSERT_TRUE(ui.typeInto(*screen->nameTextField, "王小柚"));
    // Ends text entry first, so the picture doesn't depend on which field was edited last.
    screen->view()->endEditing(true);
    ui.settle();
    EXPECT_TRUE(ui.matchesReference("wallet-withdraw"));
    ASSERT_TRUE(ui.tap("提现"));
    ui.settle();
    // One digit without "确定" shows the keypad partly filled and submits nothing.
    ASSERT_TRUE(ui.tap(*screen->keypad()->key("1")));
    ui.settle();
    EXPECT_TRUE(ui.matchesReference("wallet-withdraw-keypad"));
}

}  // namespace muyou::test
