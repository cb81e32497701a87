/*
 * Drives the recharge screen down its two roads, WeChat and Alipay. On both, the typed amount is
 * checked first, then the service is asked for a trade number, and that number goes into the
 * order. The WeChat order is read from the request the loopback server recorded; the Alipay order
 * goes to a scripted app, whose answer comes back as a URL. Merchant keys and addresses live in
 * global settings, which a test fills in before it taps a pay button.
 */
#include <gtest/gtest.h>

#include <string>

#include "app/BaseTabBarViewController.h"
#include "app/testing/AppFixture.h"
#include "net/UserPersonalInfo.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/Settings.h"
#include "platform/kits/AlipayKit.h"
#include "platform/kits/KitUrl.h"
#include "platform/kits/OtherApps.h"
#include "platform/kits/SocialKits.h"
#include "platform/views/screens/NavigationController.h"
#include "ui/base/BaseNavigationViewController.h"
#include "wallet/AlipayOrder.h"
#include "ThrowawayKeys.h"
#include "wallet/WeChatPay.h"
#include "wallet/rechargeViewController.h"

namespace muyou::test {

namespace {

using platform::test::Reply;
namespace kits = platform::kits;

class RechargeTest : public AppFixture {
protected:
    // The account is filled in before the screen is made. The token is sent with the trade number
    // request, and the id 4321 comes back in the Alipay order's body as "uid".
    void SetUp() override {
        AppFixture::SetUp();
        launch();
        UserPersonalInfo::instance()->token = "recharge-token";
        UserPersonalInfo::instance()->_id = 4321;
        tabBar().setSelectedIndex(3);
        ui.settle();
        screen = std::make_shared<rechargeViewController>();
        screen->setHidesBottomBarWhenPushed(true);
        pushOnPersonalTab(screen, false);
        ui.settle();
    }
    // The private key signs the order and the public key is the one the kit checks it with, so
    // passing halves of two different pairs gives an order that must be refused. The screen exists
    // before this runs and still picks up the values, so they may be changed between two payments.
    void useAlipayKeys(const std::string& privateKey, const std::string& publicKey) {
        platform::Settings::set(kAlipayPartnerSetting, "2088101568358171");
        platform::Settings::set(kAlipaySellerSetting, "pay@muyou.example");
        platform::Settings::set(kAlipayPrivateKeySetting, privateKey);
        platform::Settings::set(kits::AlipayKit::kPublicKeySetting, publicKey);
        platform::Settings::set(kAlipayShowURLSetting, "m.alipay.com");
    }
    // The answer URLs the Alipay app sent back.
    std::vector<std::string> alipayAnswers() {
        // The delivered URLs pile up over a test, so after a second payment the first answer is
        // still at index 0 and the new one is at index 1. The scheme filter leaves out URLs meant
        // for other handlers.
        std::vector<std::string> urls;
        for (const auto& url : kits::OtherApps::shared().deliveredURLs()) {
            if (url.starts_with(std::string(rechargeViewController::kAlipayScheme) + "://")) urls.push_back(url);
        }
        return urls;
    }

    std::shared_ptr<rechargeViewController> screen;
};

}  // namespace

TEST_F(RechargeTest, weChatAsksTheServiceForATradeNumberAndPaysTheTypedAmount) {
    api.route("getTradeNo.do", Reply::json(R"({"errorCode":0,"errormsg":"成功","data":{"out_trade_no":"N20161214"}})"));
    // Points the WeChat order at the loopback server, where it can be read. The FAIL reply below
    // ends the payment there; the test needs the order that was sent, not a completed payment.
    platform::Settings::set(kWeChatPayBaseURLSetting, api.baseUrl() + "wxpay/");
    api.route("wxpay/pay/unifiedorder", Reply::text("<xml><return_code>FAIL</return_code></xml>", "text/xml"));
    ASSERT_TRUE(ui.typeInto(*screen->accountTextField, "12.34"));
    ASSERT_TRUE(ui.tap("微信支付"));
    finishRequests();

    const auto asked = api.requestsTo("getTradeNo.do");
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].field("token"), "recharge-token");
    EXPECT_EQ(asked[0].field("iosOrAd"), "2");
    const auto orders = api.requestsTo("wxpay/pay/unifiedorder");
    ASSERT_EQ(orders.size(), 1u);
    // The order's XML is parsed back rather than compared as text, so the order of its elements
    // doesn't matter. The amount travels in hundredths: 12.34 becomes 1234.
    XMLHelper reader;
    reader.startParse(orders[0].body);
    EXPECT_EQ(reader.getDict().at("out_trade_no"), "N20161214");
    EXPECT_EQ(reader.getDict().at("total_fee"), "1234");
}

TEST_F(RechargeTest, aRefusedTradeNumberSaysWhyAndPaysNothing) {
    api.route("getTradeNo.do", Reply::json(R"({"errorCode":21,"errormsg":"token错误"})"));
    ASSERT_TRUE(ui.typeInto(*screen->accountTextField, "1"));
    ASSERT_TRUE(ui.tap("微信支付"));
    finishRequests();
    // For code 21 the screen shows its own request to sign in again, not the server's "token错误".
    EXPECT_TRUE(ui.shows("请重新登录"));
    EXPECT_TRUE(kits::OtherApps::shared().requests().empty());
}

TEST_F(RechargeTest, anAmountThatIsNotARechargesReachesNoOrderOnEitherRoad) {
    // Working keys and a trade number are supplied so that the amount is the one thing that can
    // stop a payment. Without keys the Alipay road would end in the missing-settings alert
    // instead.
    const auto keys = ThrowawayKeys::make();
    useAlipayKeys(keys.privateKey, keys.publicKey);
    api.route("getTradeNo.do", Reply::json(R"({"errorCode":0,"errormsg":"成功","data":{"out_trade_no":"N1"}})"));
    // Some rows are numbers in other clothes: 1e3 is 1000, inside the range, but is refused for
    // its form. 0.005 has a third decimal and 10000.01 lies one step above the limit. The row with
    // quotes would close its field in the Alipay order text and add a second total_fee.
    for (const char* amount : {"", "0", "0.00", "-1", "nan", "inf", "1e3", "0.005", "10000.01", "99999999999999",
                               "1\"&total_fee=\"9999", "12,5"}) {
        for (const char* road : {"微信支付", "支付宝支付"}) {
            SCOPED_TRACE(std::string(amount) + " " + road);
            ASSERT_TRUE(ui.replaceText(*screen->accountTextField, amount));
            ASSERT_TRUE(ui.tap(road));
            finishRequests();
            EXPECT_TRUE(ui.shows("请输入0.01至10000元之间的金额，最多两位小数"));
            // Both roads show the same message, so time passes between turns to keep an old toast
            // from answering for the next one.
            ui.advance(1.5);
        }
    }
    EXPECT_TRUE(api.requestsTo("getTradeNo.do").empty());
    EXPECT_TRUE(kits::OtherApps::shared().requests().empty());
}

TEST_F(RechargeTest, theWeChatResultShowsAsAToast) {
    struct Case {
        const char* object;
        const char* shown;
    };
    // "1" is the success value; "0" and a notification without an object both count as failure.
    for (const Case& c : {Case{"1", "微信支付成功"}, Case{"0", "微信支付失败"}, Case{nullptr, "微信支付失败"}}) {
        SCOPED_TRACE(c.object ? c.object : "none");
        platform::NotificationCenter::defaultCenter().post("WXpayresult", c.object);
        ui.settle();
        EXPECT_TRUE(ui.shows(c.shown));
        ui.advance(1.0);
    }
}

// No keys are set in this test, and no amount is typed either: the missing settings are reported
// by an alert, not by the toast about the amount.
TEST_F(RechargeTest, alipayWithoutMerchantSettingsAlertsAndCallsNoKit) {
    ASSERT_TRUE(ui.tap("支付宝支付"));
    ui.settle();
    ASSERT_EQ(ui.alerts().size(), 1u);
    EXPECT_EQ(ui.alerts()[0].title, "提示");
    EXPECT_EQ(ui.alerts()[0].message, "缺少partner或者seller或者私钥。");
    EXPECT_EQ(ui.alerts()[0].buttons, std::vector<std::string>{"确定"});
    EXPECT_TRUE(kits::OtherApps::shared().requests().empty());
}

TEST_F(RechargeTest, alipayGetsAnOrderSignedWithTheMerchantKeyThatItsPublicKeyChecks) {
    const auto keys = ThrowawayKeys::make();
    useAlipayKeys(keys.privateKey, keys.publicKey);
    kits::OtherApps::shared().script(kits::OtherApp::Alipay, kits::OtherAppAnswer::grant());
    api.route("getTradeNo.do", Reply::json(R"({"errorCode":0,"errormsg":"成功","data":{"out_trade_no":"N20161215"}})"));
    ASSERT_TRUE(ui.typeInto(*screen->accountTextField, "0.01"));
    ASSERT_TRUE(ui.tap("支付宝支付"));
    finishRequests();
    ui.settle();

    auto answers = alipayAnswers();
    ASSERT_EQ(answers.size(), 1u);
    auto answer = kits::KitUrl::parse(answers[0]);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->host, "safepay");
    EXPECT_EQ(answer->value("resultStatus"), "9000");
    // The answer carries the signed order back in "result", which lets the test read what the app
    // was given.
    const std::string order = answer->value("result").value_or("");
    EXPECT_TRUE(order.starts_with(R"(partner="2088101568358171"&seller_id="pay@muyou.example"&out_trade_no="N20161215")"))
        << order;
    // One long piece is searched for, so the order of the fields from subject to service is fixed
    // as well as their values. The JSON in "body" keeps its own quotes unescaped inside the quoted
    // field.
    EXPECT_NE(order.find(R"(&subject="标题"&body="{"uid":4321,"vertionType":1}"&total_fee="0.01"&notify_url=")" +
                         api.baseUrl() + R"(androidAlipayNotyfy.do"&service="mobile.securitypay.pay"&)"),
              std::string::npos)
        << order;
    EXPECT_NE(order.find(R"("&sign_type="RSA")"), std::string::npos);

    // Signed with another merchant's key, the order is refused.
    useAlipayKeys(ThrowawayKeys::make().privateKey, keys.publicKey);
    kits::OtherApps::shared().script(kits::OtherApp::Alipay, kits::OtherAppAnswer::grant());
    // The amount 0.01 is still in the field from the first payment, so nothing is typed again.
    ASSERT_TRUE(ui.tap("支付宝支付"));
    finishRequests();
    ui.settle();
    answers = alipayAnswers();
    ASSERT_EQ(answers.size(), 2u);
    answer = kits::KitUrl::parse(answers[1]);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->value("resultStatus"), "4000");
    EXPECT_EQ(answer->value("memo"), "签名错误");
}

}  // namespace muyou::test

namespace muyou::test {

TEST_F(RechargeTest, referencePictureOfTheRechargeScreen) {
    ASSERT_TRUE(ui.typeInto(*screen->accountTextField, "12.34"));
    // Ends editing first, so that the keyboard and the cursor stay out of the picture.
    screen->view()->endEditing(true);
    ui.settle();
    EXPECT_TRUE(ui.matchesReference("wallet-recharge"));
}

}  // namespace muyou::test
