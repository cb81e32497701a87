// The stand-in's wallet and its payment services over HTTP: pay passwords, trade numbers, the
// WeChat Pay unified order signed both ways, Alipay orders checked with the merchant's RSA key,
// each payment credited once; and the meeting requests of the reservation form.

#include <httplib.h>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "../wallet/ThrowawayKeys.h"
#include "platform/core/Base64.h"
#include "platform/core/PaySignature.h"
#include "platform/core/RsaSignature.h"
#include "platform/core/Settings.h"
#include "platform/http/HttpClient.h"
#include "platform/testing/Fixture.h"
#include "standin/StandinAlipay.h"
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
        const auto login = post("user/login", {{"phone", "13912345678"}, {"pwd", "secret1"}});
        token_ = login["data"]["token"];
        id_ = login["data"]["_id"];
    }
    void TearDown() override {
        client_.reset();
        service_.reset();
        platform::Settings::set(StandinWeChatPay::kMerchantKeySetting, std::nullopt);
        platform::Settings::set(StandinAlipay::kPublicKeySetting, std::nullopt);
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

    std::int64_t balance() { return post("queryUserBalance.do", {{"token", token_}})["data"]["balance"]; }

    static std::string signature(const std::string& text, const std::string& privateKey) {
        const std::string pem = "-----BEGIN PRIVATE KEY-----\n" + platform::pemLines(privateKey, 64) + "\n-----END PRIVATE KEY-----\n";
        return platform::base64Encode(platform::rsaSha1Sign(pem, text).value());
    }
    // The order string the app signs: its pairs, then the signature and its type.
    static std::string alipayOrder(const std::string& trade, const std::string& fee, const std::string& body,
                                   const std::string& privateKey) {
        const std::string text = "partner=\"2088000000000000\"&seller_id=\"pay@muyou.example\"&out_trade_no=\"" + trade +
                                 "\"&subject=\"标题\"&body=\"" + body + "\"&total_fee=\"" + fee +
                                 "\"&notify_url=\"http://127.0.0.1/muyou/androidAlipayNotyfy.do\"&service=\"mobile.securitypay.pay\"";
        return text + "&sign=\"" + platform::http::percentEncode(signature(text, privateKey)) + "\"&sign_type=\"RSA\"";
    }
    std::string alipayConfirm(const std::string& order) {
        const auto reply = client_->Post("/alipay/pay/confirm", httplib::Params{{"order", order}});
        return reply ? reply->body : std::string();
    }

    std::unique_ptr<StandinService> service_;
    std::unique_ptr<httplib::Client> client_;
    std::string token_;
    std::int64_t id_ = 0;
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

TEST_F(StandinWalletTest, anAlipayOrderIsCreditedOnceToTheAccountItNamesAndOnlyWhenSigned) {
    const auto keys = muyou::test::ThrowawayKeys::make();
    const auto forger = muyou::test::ThrowawayKeys::make();
    platform::Settings::set(StandinAlipay::kPublicKeySetting, keys.publicKey);
    const std::string mine = R"({"uid":)" + std::to_string(id_) + R"(,"vertionType":1})";

    struct Case {
        const char* what;
        std::string order;
        const char* reply;
        std::int64_t balance;
    };
    const Case cases[] = {
        {"signed with another key", alipayOrder("T0000000000000A", "12.34", mine, forger.privateKey), "fail", 0},
        {"a changed amount", [&] {
             auto order = alipayOrder("T0000000000000A", "0.01", mine, keys.privateKey);
             return order.replace(order.find("\"0.01\""), 6, "\"9.99\"");
         }(), "fail", 0},
        {"no signature", "partner=\"1\"&total_fee=\"1\"", "fail", 0},
        {"an amount of nothing", alipayOrder("T0000000000000B", "0.00", mine, keys.privateKey), "fail", 0},
        {"an amount that is not money", alipayOrder("T0000000000000B", "1.234", mine, keys.privateKey), "fail", 0},
        {"nobody's account", alipayOrder("T0000000000000B", "1", R"({"uid":987654,"vertionType":1})", keys.privateKey), "fail", 0},
        {"signed and mine", alipayOrder("T0000000000000A", "12.34", mine, keys.privateKey), "success", 1234},
        {"the same trade again", alipayOrder("T0000000000000A", "12.34", mine, keys.privateKey), "fail", 1234},
        {"a second trade", alipayOrder("T0000000000000C", "0.5", mine, keys.privateKey), "success", 1284},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(alipayConfirm(c.order), c.reply) << c.what;
        EXPECT_EQ(balance(), c.balance) << c.what;
    }

    // The notify path: the service's notification, signed over its sorted fields.
    const auto notify = [&](const std::string& trade, const std::string& status, const std::string& key) {
        httplib::Params fields{{"out_trade_no", trade}, {"total_fee", "1.00"}, {"body", mine}, {"trade_status", status}};
        fields.emplace("sign_type", "RSA");
        fields.emplace("sign", signature(StandinAlipay::notificationText(fields), key));
        return client_->Post("/muyou/androidAlipayNotyfy.do", fields)->body;
    };
    EXPECT_EQ(notify("T0000000000000D", "TRADE_SUCCESS", forger.privateKey), "fail");
    EXPECT_EQ(notify("T0000000000000D", "WAIT_BUYER_PAY", keys.privateKey), "fail");
    EXPECT_EQ(balance(), 1284);
    EXPECT_EQ(notify("T0000000000000D", "TRADE_SUCCESS", keys.privateKey), "success");
    EXPECT_EQ(notify("T0000000000000D", "TRADE_FINISHED", keys.privateKey), "fail") << "credited once";
    EXPECT_EQ(balance(), 1384);
}

TEST_F(StandinWalletTest, aMeetingRequestIsKeptForTheInvitedAccountOnly) {
    ASSERT_EQ(post("user/getphonecode", {{"phone", "13912345679"}, {"isSingn", "1"}})["errorCode"], 0);
    ASSERT_EQ(post("user/signup", {{"phone", "13912345679"}, {"pwd", "secret2"}, {"phoneCode", "246810"}})["errorCode"], 0);
    const std::int64_t invited = post("user/login", {{"phone", "13912345679"}, {"pwd", "secret2"}})["data"]["_id"];
    const auto request = [&](std::string yid, std::string place) {
        return post("queryPlaceInsert.do", {{"token", token_}, {"yid", yid}, {"reservationdate", "16年05月20日"},
                                            {"reservationtime", "09:05"}, {"reservation", place}, {"iphone", "13800000000"},
                                            {"willing", "未填写"}, {"ask", "喝咖啡'); DROP TABLE meeting_requests;--"}});
    };
    EXPECT_NE(request(std::to_string(id_), "咖啡馆")["errorCode"], 0) << "not oneself";
    EXPECT_NE(request("987654", "咖啡馆")["errorCode"], 0) << "not nobody";
    EXPECT_NE(request(std::to_string(invited), "")["errorCode"], 0) << "a place is needed";
    EXPECT_EQ(post("queryPlaceInsert.do", {{"token", "nobody"}, {"yid", std::to_string(invited)}})["errormsg"], "token错误");
    EXPECT_EQ(request(std::to_string(invited), "咖啡馆")["errorCode"], 0);
    EXPECT_EQ(service_->meetingRequestCount(invited), 1);
    EXPECT_EQ(service_->meetingRequestCount(id_), 0);
}

}  // namespace muyou::standin
