// The stand-in's wallet and its WeChat Pay service over HTTP: pay passwords, trade numbers, the
// unified order signed both ways, and a payment credited once.

#include <httplib.h>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "platform/core/PaySignature.h"
#include "platform/core/Settings.h"
#include "platform/testing/Fixture.h"
#include "standin/StandinService.h"
#include "standin/StandinWeChatPay.h"

namespace muyou::standin {
namespace {

using nlohmann::json;
using Elements = std::map<std::string, std::string>;

constexpr const char* kPayKey = "0a1b2c3d4e5f60718293a4b5c6d7e8f9";

class StandinWalletTest : public platform::test::Fixture {
protected:
    void SetUp() override {
        Fixture::SetUp();
        platform::Settings::set(StandinWeChatPay::kMerchantKeySetting, kPayKey);
        StandinOptions options;
        options.smsCode = "246810";
        service_ = std::make_unique<StandinService>(options);
        service_->start();
        client_ = std::make_unique<httplib::Client>("127.0.0.1", service_->port());
        ASSERT_EQ(post("user/getphonecode", {{"phone", "13912345678"}, {"isSingn", "1"}})["errorCode"], 0);
        ASSERT_EQ(post("user/signup", {{"phone", "13912345678"}, {"pwd", "secret1"}, {"phoneCode", "246810"}})["errorCode"], 0);
        token_ = post("user/login", {{"phone", "13912345678"}, {"pwd", "secret1"}})["data"]["token"];
    }
    void TearDown() override {
        client_.reset();
        service_.reset();
        platform::Settings::set(StandinWeChatPay::kMerchantKeySetting, std::nullopt);
        Fixture::TearDown();
    }
    json post(const std::string& path, httplib::Params fields) {
        const auto reply = client_->Post("/muyou/" + path, fields);
        return reply ? json::parse(reply->body) : json();
    }
    Elements payService(const std::string& path, const std::string& xml) {
        const auto reply = client_->Post("/wxpay/" + path, xml, "text/xml");
        return reply ? StandinWeChatPay::readDocument(reply->body).value_or(Elements{}) : Elements{};
    }
    std::string order(const std::string& tradeNumber, const std::string& fee, const std::string& key = kPayKey) {
        return StandinWeChatPay::signedDocument({{"appid", "wx7c0d3a91b5e26f48"}, {"mch_id", "1900000109"},
                                                 {"out_trade_no", tradeNumber}, {"total_fee", fee},
                                                 {"trade_type", "APP"}, {"nonce_str", "1"}},
                                                key);
    }
    // WeChat's word that the user paid the order of `prepay`.
    Elements confirm(const std::string& prepay, const std::string& key = kPayKey) {
        Elements payment = {{"appid", "wx7c0d3a91b5e26f48"}, {"noncestr", "N"}, {"package", "Sign=WXPay"},
                            {"partnerid", "1900000109"},     {"prepayid", prepay}, {"timestamp", "1800000000"}};
        payment["sign"] = platform::weChatPaySign({payment.begin(), payment.end()}, key);
        const auto reply = client_->Post("/wxpay/pay/confirm", httplib::Params(payment.begin(), payment.end()));
        return reply ? StandinWeChatPay::readDocument(reply->body).value_or(Elements{}) : Elements{};
    }

    std::unique_ptr<StandinService> service_;
    std::unique_ptr<httplib::Client> client_;
    std::string token_;
};

}  // namespace

TEST_F(StandinWalletTest, aPayPasswordIsSetOnceThenChangedOnlyWithTheOldOne) {
    EXPECT_EQ(post("setPayPwd.do", {{"token", token_}, {"payPwd", ""}})["errormsg"], "缺少参数");
    EXPECT_EQ(post("setPayPwd.do", {{"token", token_}, {"payPwd", "1234"}})["errorCode"], 0);
    EXPECT_EQ(post("setPayPwd.do", {{"token", token_}, {"payPwd", "5678"}})["errormsg"], "已设置支付密码");
    EXPECT_EQ(post("updatePayPwd.do", {{"token", token_}, {"oldPaypwd", "0000"}, {"newPayPwd", "5678"}})["errormsg"],
              "支付密码错误");
    EXPECT_EQ(post("updatePayPwd.do", {{"token", token_}, {"oldPaypwd", "1234"}, {"newPayPwd", "5678"}})["errorCode"], 0);
    EXPECT_EQ(post("user/login", {{"phone", "13912345678"}, {"pwd", "secret1"}})["data"]["containspaypwd"], 1);
    EXPECT_EQ(post("setPayPwd.do", {{"token", "nobody"}, {"payPwd", "1"}})["errormsg"], "token错误");
}

TEST_F(StandinWalletTest, aRechargeIsCreditedOnceAndOnlyForASignedOrderOfAnIssuedTrade) {
    const std::string trade = post("getTradeNo.do", {{"token", token_}, {"iosOrAd", "2"}})["data"]["out_trade_no"];
    EXPECT_EQ(trade.size(), 15u);

    EXPECT_EQ(payService("pay/unifiedorder", order(trade, "1234", "another key"))["return_code"], "FAIL");
    EXPECT_EQ(payService("pay/unifiedorder", "<xml><a>")["return_code"], "FAIL");
    EXPECT_EQ(payService("pay/unifiedorder", order("NOTISSUED000000", "1234"))["result_code"], "FAIL");

    auto placed = payService("pay/unifiedorder", order(trade, "1234"));
    ASSERT_EQ(placed["return_code"], "SUCCESS");
    ASSERT_EQ(placed["result_code"], "SUCCESS");
    const std::string sign = placed["sign"];
    placed.erase("sign");
    EXPECT_EQ(sign, platform::weChatPaySign({placed.begin(), placed.end()}, kPayKey)) << "the reply is signed";

    EXPECT_EQ(confirm(placed["prepay_id"], "another key")["return_code"], "FAIL");
    EXPECT_EQ(post("queryUserBalance.do", {{"token", token_}})["data"]["balance"], 0);
    EXPECT_EQ(confirm(placed["prepay_id"])["return_code"], "SUCCESS");
    EXPECT_EQ(confirm(placed["prepay_id"])["return_code"], "FAIL") << "paid once";
    const auto wallet = post("queryUserBalance.do", {{"token", token_}})["data"];
    EXPECT_EQ(wallet["balance"], 1234);
    EXPECT_EQ(wallet["completCount"], 1);
    EXPECT_EQ(wallet["payCount"], 0);

    // The marketplace's notify path takes only a notification signed with the merchant key.
    const std::string second = post("getTradeNo.do", {{"token", token_}, {"iosOrAd", "2"}})["data"]["out_trade_no"];
    ASSERT_EQ(payService("pay/unifiedorder", order(second, "100"))["result_code"], "SUCCESS");
    const auto notify = [&](const std::string& key) {
        const auto reply = client_->Post(
            "/muyou/wechatNotifyServlet.do",
            StandinWeChatPay::signedDocument({{"result_code", "SUCCESS"}, {"out_trade_no", second}}, key), "text/xml");
        return StandinWeChatPay::readDocument(reply->body).value_or(Elements{})["return_code"];
    };
    EXPECT_EQ(notify("forged"), "FAIL");
    EXPECT_EQ(notify(kPayKey), "SUCCESS");
    EXPECT_EQ(post("queryUserBalance.do", {{"token", token_}})["data"]["balance"], 1334);
}

}  // namespace muyou::standin
