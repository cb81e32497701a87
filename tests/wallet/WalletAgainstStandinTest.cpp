// A user sets a pay password and recharges by WeChat Pay and by Alipay end to end against the
// stand-in, which also plays the WeChat Pay ("/wxpay/") and Alipay ("/alipay/") services; the log
// and the home folder keep no secret.

#include <httplib.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "account/WeChatOAuth.h"
#include "app/BaseTabBarViewController.h"
#include "app/UnlinkedScreens.h"
#include "app/testing/AppFixture.h"
#include "net/UserPersonalInfo.h"
#include "platform/core/Log.h"
#include "platform/core/Settings.h"
#include "platform/http/HttpClient.h"
#include "ThrowawayKeys.h"
#include "platform/kits/AlipayKit.h"
#include "platform/kits/OtherApps.h"
#include "platform/kits/SocialKits.h"
#include "platform/views/screens/NavigationController.h"
#include "standin/StandinService.h"
#include "ui/base/BaseNavigationViewController.h"
#include "wallet/AlipayOrder.h"
#include "wallet/WalletScreens.h"
#include "wallet/rechargeViewController.h"
#include "wallet/WeChatPay.h"
#include "wallet/withdrawViewController.h"

namespace muyou::test {

namespace {

// Goes into the app's settings below and is searched for in the log and the home folder at the
// end, so it must be a text that cannot turn up there by chance.
constexpr const char* kStandinMerchantKey = "5e7d0c9a4b3f21e8d6c5b4a392817f60";
// Six digits, because the withdrawal enters it key by key on the keypad, and different from the
// wrong password tried there first.
constexpr const char* kPayPassword = "246810";

class WalletAgainstStandin : public AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        // The manual wall clock starts at the machine's present time, floored to the clock's own
        // tick because the system clock may count finer.
        loop().clock().setManualWallTime(
            std::chrono::floor<platform::WallTime::duration>(std::chrono::system_clock::now()));
        auto& standin = useStandin();
        launch();
        platform::Settings::set(kWeChatPayMerchantIdSetting, "1900000109");
        platform::Settings::set(platform::kits::wechat::kPayKeySetting, kStandinMerchantKey);
        platform::Settings::set(kWeChatPayClientIPSetting, "127.0.0.1");
        const std::string origin = "http://127.0.0.1:" + std::to_string(standin.port());
        platform::Settings::set(kWeChatPayBaseURLSetting, origin + "/wxpay/");
        platform::Settings::set(WeChatOAuth::kBaseURLSetting, origin + "/wechat/");

        // The account is made over plain HTTP beside the app, so the test starts with a signed-in
        // user without going through the sign-in screens.
        httplib::Client client("127.0.0.1", standin.port());
        const std::string phone = "13912340077";
        client.Post("/muyou/user/getphonecode", httplib::Params{{"phone", phone}, {"isSingn", "1"}});
        const auto code = standin.issuedCodes().at(phone).code;
        client.Post("/muyou/user/signup", httplib::Params{{"phone", phone}, {"pwd", "secret1"}, {"phoneCode", code}});
        const auto login = client.Post("/muyou/user/login", httplib::Params{{"phone", phone}, {"pwd", "secret1"}});
        const auto user = platform::Json::parse(login->body)["data"];
        // Token, id and pay password flag are copied by hand from the login reply, since the app
        // itself made no sign-in here.
        UserPersonalInfo::instance()->token = user["token"].get<std::string>();
        UserPersonalInfo::instance()->_id = user["_id"].get<std::int64_t>();
        UserPersonalInfo::instance()->containspaypwd = user.value("containspaypwd", 0);
        tabBar().setSelectedIndex(3);
        ui.settle();
    }
    // Running requests are cancelled before the fixture comes down. The Alipay settings are
    // written in the test body rather than in SetUp, and are reset here so that a later test does
    // not find them.
    void TearDown() override {
        platform::http::Client::shared().cancelAll();
        for (const char* setting : {kAlipayPartnerSetting, kAlipaySellerSetting, kAlipayPrivateKeySetting,
                                    platform::kits::AlipayKit::kPublicKeySetting, platform::kits::AlipayKit::kServiceSetting}) {
            platform::Settings::set(setting, std::nullopt);
        }
        AppFixture::TearDown();
    }
    template <class Screen>
    Screen* top() {
        // Gives null when another kind of screen is on top, so callers check the result before
        // using it. The pointer does not keep the screen alive.
        return dynamic_cast<Screen*>(ui.topController());
    }
    // When nothing carries the title it returns false at once, without waiting for requests.
    bool tapAndWait(const std::string& title) {
        if (!ui.tap(title)) return false;
        finishRequests();
        return true;
    }
};

}  // namespace

// One balance runs through the whole test: 12.34 in by WeChat Pay, 1 in by Alipay, 5 out again,
// shown with one decimal as 12.3, 13.3 and 8.3. Each part starts from the wallet screen the part
// before it went back to.
TEST_F(WalletAgainstStandin, aPayPasswordIsSetOnceAndARechargeByWeChatPayReachesTheBalance) {
    platform::LogCapture log;
    // No control opens the wallet: a script's `open` does, as a person at the desktop would.
    ASSERT_EQ(openUnlinkedScreen("myWalletViewController", ""), "");
    ui.settle();
    finishRequests();
    // The shared pointer keeps the wallet alive while other screens lie over it, so its labels can
    // be read after each return.
    auto wallet = std::dynamic_pointer_cast<myWalletViewController>(ui.topController()->shared_from_this());
    ASSERT_TRUE(wallet);
    EXPECT_EQ(wallet->leftCount->text(), "0.0");

    // The pay password, set once.
    auto* setting = ui.findByAccessibilityLabel("支付密码");
    ASSERT_NE(setting, nullptr);
    ASSERT_TRUE(ui.tap(*setting));
    ui.settle();
    ASSERT_TRUE(ui.tap("设置支付密码"));
    ui.settle();
    auto* form = top<setPwdViewController>();
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(ui.typeInto(*form->passWordTextField, kPayPassword));
    ASSERT_TRUE(ui.typeInto(*form->confirmPassWordTextField, kPayPassword));
    ASSERT_TRUE(tapAndWait("确定"));
    ui.settle();
    ASSERT_NE(top<settingPwdViewController>(), nullptr) << "the form pops back to the menu";
    EXPECT_TRUE(top<settingPwdViewController>()->settingPwdView->isHidden());
    {
        httplib::Client client("127.0.0.1", standinService()->port());
        const auto login = client.Post("/muyou/user/login", httplib::Params{{"phone", "13912340077"}, {"pwd", "secret1"}});
        EXPECT_EQ(platform::Json::parse(login->body)["data"].value("containspaypwd", 0), 1) << "the next sign-in says so";
    }
    ASSERT_TRUE(ui.tapBack());
    ui.settle();
    finishRequests();

    // 12.34 by WeChat Pay: the service's trade number, the unified order, WeChat's payment.
    platform::kits::OtherApps::shared().script(platform::kits::OtherApp::WeChat,
                                               platform::kits::OtherAppAnswer::grant());
    ASSERT_TRUE(ui.tap("充值"));
    ui.settle();
    auto* recharge = top<rechargeViewController>();
    ASSERT_NE(recharge, nullptr);
    ASSERT_TRUE(ui.typeInto(*recharge->accountTextField, "12.34"));
    ASSERT_TRUE(tapAndWait("微信支付"));
    ui.settle();
    // Waits for requests that start only while the screen settles, before the alert is looked at.
    finishRequests();
    ASSERT_EQ(ui.alerts().size(), 1u);
    EXPECT_EQ(ui.alerts()[0].message, "支付结果：成功！");
    ASSERT_TRUE(ui.tapAlertButton("OK"));
    ui.settle();
    ASSERT_TRUE(ui.tapBack());
    ui.settle();
    finishRequests();
    // 1234 fen are 12.34 yuan, and the label keeps one decimal.
    EXPECT_EQ(wallet->leftCount->text(), "12.3");
    EXPECT_EQ(wallet->completeCount->text(), "1");

    // 1 yuan by Alipay with this run's keys: the order of the service's trade number is signed on
    // the device, the Alipay platform takes the payment and notifies the service under its own
    // key, and the service credits the payer, whose trade it is; account 15 gets nothing.
    const auto keys = ThrowawayKeys::make();
    platform::Settings::set(kAlipayPartnerSetting, "2088000000000000");
    platform::Settings::set(kAlipaySellerSetting, "pay@muyou.example");
    platform::Settings::set(kAlipayPrivateKeySetting, keys.privateKey);
    platform::Settings::set(platform::kits::AlipayKit::kPublicKeySetting, keys.publicKey);
    platform::Settings::set(platform::kits::AlipayKit::kServiceSetting,
                            "http://127.0.0.1:" + std::to_string(standinService()->port()) + "/alipay/");
    // Reads the accounts afresh on each call. An empty result means there is no such account,
    // which a balance of 0 could not tell apart.
    const auto balanceOf15 = [&]() -> std::optional<std::int64_t> {
        for (const auto& account : standinService()->accounts())
            if (account.id == 15) return account.balance;
        return std::nullopt;
    };
    const auto before = balanceOf15();
    ASSERT_TRUE(before) << "the seed holds account 15";
    platform::kits::OtherApps::shared().script(platform::kits::OtherApp::Alipay,
                                               platform::kits::OtherAppAnswer::grant());
    ASSERT_TRUE(ui.tap("充值"));
    ui.settle();
    // The earlier recharge screen was left with the back button, so the pointer has to be fetched
    // again for the new one.
    recharge = top<rechargeViewController>();
    ASSERT_NE(recharge, nullptr);
    ASSERT_TRUE(ui.typeInto(*recharge->accountTextField, "1"));
    ASSERT_TRUE(tapAndWait("支付宝支付"));
    ui.settle();
    finishRequests();
    // Alipay's answer reaches the app as an opened URL, so the result is read from the last one
    // delivered.
    const auto delivered = platform::kits::OtherApps::shared().deliveredURLs();
    ASSERT_FALSE(delivered.empty());
    EXPECT_NE(delivered.back().find("resultStatus=9000"), std::string::npos) << delivered.back();
    EXPECT_EQ(balanceOf15(), *before) << "nothing to an account that did not pay";
    ASSERT_TRUE(ui.tapBack());
    ui.settle();
    finishRequests();
    // 12.34 + 1 = 13.34, so the payer was credited once.
    EXPECT_EQ(wallet->leftCount->text(), "13.3");

    // WeChat bound through the stand-in's open platform, then 5 yuan out: a wrong pay password
    // fails, the right one pays.
    platform::kits::OtherApps::shared().script(platform::kits::OtherApp::WeChat,
                                               platform::kits::OtherAppAnswer::grant());
    ASSERT_TRUE(ui.tap("提现"));
    ui.settle();
    ASSERT_TRUE(tapAndWait("微信未绑定（点击绑定）"));
    ui.settle();
    finishRequests();
    // The second call waits for requests that are started by the answers to the first round.
    finishRequests();
    ASSERT_TRUE(UserPersonalInfo::instance()->wechatOpenid) << "bound";
    // Comparing the pointers shows that this is the same wallet as before, not a new one pushed on
    // top.
    ASSERT_EQ(top<myWalletViewController>(), wallet.get()) << "the bound screen pops itself";
    finishRequests();
    ASSERT_TRUE(ui.tap("提现"));
    ui.settle();
    auto* withdraw = top<withdrawViewController>();
    ASSERT_NE(withdraw, nullptr);
    EXPECT_TRUE(ui.shows("微信已绑定"));
    ASSERT_TRUE(ui.typeInto(*withdraw->rechargeAccountTextField, "5"));
    ASSERT_TRUE(ui.typeInto(*withdraw->nameTextField, "王小柚"));
    // A failed ASSERT in here leaves only the lambda, not the test. The keypad is fetched after
    // each tap on the button, and its keys are tapped one by one before the confirming key.
    const auto pay = [&](const std::string& digits) {
        ASSERT_TRUE(ui.tap("提现"));
        ui.settle();
        auto keypad = withdraw->keypad();
        ASSERT_TRUE(keypad);
        for (char digit : digits) ASSERT_TRUE(ui.tap(*keypad->key(std::string(1, digit))));
        ASSERT_TRUE(ui.tap(*keypad->key("确定")));
        finishRequests();
    };
    pay("135791");
    ASSERT_EQ(ui.alerts().size(), 1u);
    EXPECT_EQ(ui.alerts()[0].title, "提现失败");
    // The alert is closed first; the second attempt then uses the same screen with the amount and
    // the name still filled in.
    ASSERT_TRUE(ui.tapAlertButton("放弃"));
    ui.settle();
    pay(kPayPassword);
    EXPECT_TRUE(ui.shows("提现成功"));
    ASSERT_TRUE(ui.tapBack());
    ui.settle();
    finishRequests();
    // 13.34 - 5 = 8.34. Had the refused attempt taken money too, 3.3 would show here.
    EXPECT_EQ(wallet->leftCount->text(), "8.3");

    for (const auto& line : log.lines()) {
        EXPECT_EQ(line.find(kStandinMerchantKey), std::string::npos) << line;
        EXPECT_EQ(line.find(kPayPassword), std::string::npos) << line;
        // A slice of 40 characters from inside the key is also found where only part of the key
        // was written. It skips the start, which holds the format's header and is much alike from
        // key to key.
        EXPECT_EQ(line.find(keys.privateKey.substr(100, 40)), std::string::npos) << line;
    }
    for (const auto& entry : std::filesystem::recursive_directory_iterator(home())) {
        if (!entry.is_regular_file()) continue;
        // Opened as binary and searched as one string, so zero bytes and line ends in a file do
        // not cut the search short.
        std::ifstream in(entry.path(), std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        EXPECT_EQ(bytes.str().find(kStandinMerchantKey), std::string::npos) << entry.path();
        EXPECT_EQ(bytes.str().find(kPayPassword), std::string::npos) << entry.path();
        EXPECT_EQ(bytes.str().find(keys.privateKey.substr(100, 40)), std::string::npos) << entry.path();
    }
}

}  // namespace muyou::test
