// The stand-in's wallet and its payment services over HTTP: pay passwords, trade numbers, the
// WeChat Pay unified order signed both ways, Alipay orders checked with the merchant's RSA key,
// each payment credited once; and the meeting requests of the reservation form.

#include <httplib.h>

#include <gtest/gtest.h>

#include <atomic>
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
        options.clock = [this] { return now_.load(); };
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

    // A trade number issued to the session of `token`.
    std::string tradeNumber(const std::string& token) {
        return post("getTradeNo.do", {{"token", token}, {"iosOrAd", "2"}})["data"].value("out_trade_no", "");
    }
    // Another account signed up and signed in: its session token and id.
    std::pair<std::string, std::int64_t> otherAccount(const std::string& phone) {
        EXPECT_EQ(post("user/getphonecode", {{"phone", phone}, {"isSingn", "1"}})["errorCode"], 0);
        EXPECT_EQ(post("user/signup", {{"phone", phone}, {"pwd", "secret2"}, {"phoneCode", "246810"}})["errorCode"], 0);
        const auto login = post("user/login", {{"phone", phone}, {"pwd", "secret2"}});
        return {login["data"]["token"], login["data"]["_id"]};
    }
    // Binds a WeChat account of the stand-in's open platform to the session, as a withdrawal needs.
    void bindWeChat() {
        const auto tokens = client_->Get("/wechat/sns/oauth2/access_token",
                                         httplib::Params{{"appid", "wx0123456789abcdef"}, {"secret", "s"},
                                                         {"code", "bind-" + token_}, {"grant_type", "authorization_code"}},
                                         httplib::Headers{});
        ASSERT_TRUE(tokens);
        const auto issued = json::parse(tokens->body);
        const json info = {{"nickname", "阿微"}, {"access_token", issued["access_token"]}, {"openid", issued["openid"]}};
        ASSERT_EQ(post("wechatGrant.do", {{"token", token_}, {"jsonObejct", info.dump()}})["errorCode"], 0);
    }
    json withdraw(const std::string& fen, const std::string& payPassword) {
        return post("UserWechartGetMoney.do", {{"token", token_}, {"amount", fen}, {"re_user_name", "王小柚"},
                                               {"desc", "IOS微信提现"}, {"payPwd", payPassword}});
    }

    std::atomic<platform::WallTime> now_{platform::WallTime(std::chrono::hours(24 * 365 * 50))};
    std::unique_ptr<StandinService> service_;
    std::unique_ptr<httplib::Client> client_;
    std::string token_;
    std::int64_t id_ = 0;
};

}  // namespace

TEST_F(StandinWalletTest, aPayPasswordIsSetOnceThenChangedOnlyWithTheOldOne) {
    EXPECT_EQ(post("setPayPwd.do", {{"token", token_}, {"payPwd", ""}})["errormsg"], "缺少参数");
    EXPECT_EQ(post("setPayPwd.do", {{"token", token_}, {"payPwd", "123400"}})["errorCode"], 0);
    EXPECT_EQ(post("setPayPwd.do", {{"token", token_}, {"payPwd", "567800"}})["errormsg"], "已设置支付密码");
    EXPECT_EQ(post("updatePayPwd.do", {{"token", token_}, {"oldPaypwd", "000000"}, {"newPayPwd", "567800"}})["errormsg"],
              "支付密码错误");
    EXPECT_EQ(post("updatePayPwd.do", {{"token", token_}, {"oldPaypwd", "123400"}, {"newPayPwd", "567800"}})["errorCode"], 0);
    EXPECT_EQ(post("user/login", {{"phone", "13912345678"}, {"pwd", "secret1"}})["data"]["containspaypwd"], 1);
    EXPECT_EQ(post("setPayPwd.do", {{"token", "nobody"}, {"payPwd", "123456"}})["errormsg"], "token错误");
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

    // The marketplace's notify path takes only a notification signed with the merchant key, and
    // credits only what the platform says was paid.
    const std::string second = post("getTradeNo.do", {{"token", token_}, {"iosOrAd", "2"}})["data"]["out_trade_no"];
    const auto placedSecond = payService("pay/unifiedorder", order(second, "100"));
    ASSERT_EQ(placedSecond.at("result_code"), "SUCCESS");
    const auto notify = [&](const std::string& key) {
        const auto reply = client_->Post(
            "/muyou/wechatNotifyServlet.do",
            StandinWeChatPay::signedDocument({{"result_code", "SUCCESS"}, {"out_trade_no", second}}, key), "text/xml");
        return StandinWeChatPay::readDocument(reply->body).value_or(Elements{})["return_code"];
    };
    EXPECT_EQ(notify("forged"), "FAIL");
    EXPECT_EQ(notify(kPayKey), "FAIL") << "not paid yet";
    EXPECT_EQ(balance(), 1234);
    EXPECT_EQ(confirm(placedSecond.at("prepay_id"))["return_code"], "SUCCESS");
    EXPECT_EQ(notify(kPayKey), "SUCCESS") << "a notification again is acknowledged";
    EXPECT_EQ(balance(), 1334);
}

TEST_F(StandinWalletTest, anAlipayOrderIsCreditedOnceToItsTradesOwnerAndOnlyWhenSigned) {
    const auto keys = muyou::test::ThrowawayKeys::make();
    const auto forger = muyou::test::ThrowawayKeys::make();
    platform::Settings::set(StandinAlipay::kPublicKeySetting, keys.publicKey);
    const std::string mine = R"({"uid":)" + std::to_string(id_) + R"(,"vertionType":1})";
    const auto [theirToken, theirId] = otherAccount("13912345679");
    const std::string theirs = R"({"uid":)" + std::to_string(theirId) + R"(,"vertionType":1})";
    const std::string a = tradeNumber(token_), b = tradeNumber(token_), c = tradeNumber(token_);
    const auto theirBalance = [&] { return post("queryUserBalance.do", {{"token", theirToken}})["data"]["balance"]; };

    struct Case {
        const char* what;
        std::string order;
        const char* reply;
        std::int64_t balance;
    };
    const Case cases[] = {
        {"signed with another key", alipayOrder(a, "12.34", mine, forger.privateKey), "fail", 0},
        {"a changed amount", [&] {
             auto order = alipayOrder(a, "0.01", mine, keys.privateKey);
             return order.replace(order.find("\"0.01\""), 6, "\"9.99\"");
         }(), "fail", 0},
        {"no signature", "partner=\"1\"&total_fee=\"1\"", "fail", 0},
        {"an amount of nothing", alipayOrder(b, "0.00", mine, keys.privateKey), "fail", 0},
        {"an amount that is not money", alipayOrder(b, "1.234", mine, keys.privateKey), "fail", 0},
        {"an amount beyond a recharge", alipayOrder(b, "10000.01", mine, keys.privateKey), "fail", 0},
        {"a second amount pasted in", alipayOrder(b, "0.01\"&total_fee=\"9999", mine, keys.privateKey), "fail", 0},
        {"nobody's account", alipayOrder(b, "1", R"({"uid":987654,"vertionType":1})", keys.privateKey), "fail", 0},
        {"another's account on my trade", alipayOrder(b, "1", theirs, keys.privateKey), "fail", 0},
        {"a trade the service never issued", alipayOrder("T0000000000000A", "1", mine, keys.privateKey), "fail", 0},
        {"signed and mine", alipayOrder(a, "12.34", mine, keys.privateKey), "success", 1234},
        {"the same trade again", alipayOrder(a, "12.34", mine, keys.privateKey), "fail", 1234},
        {"a second trade", alipayOrder(c, "0.5", mine, keys.privateKey), "success", 1284},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(alipayConfirm(c.order), c.reply);
        EXPECT_EQ(balance(), c.balance);
        EXPECT_EQ(theirBalance(), 0);
    }
}

TEST_F(StandinWalletTest, aSelfSignedOrderAndNotificationCreditNothingSoNothingCanBeWithdrawn) {
    // Everything the app's merchant key can sign: the order at any price, then the notification.
    const auto probe = [&](const std::string& fee) {
        const std::string trade = tradeNumber(token_);
        payService("pay/unifiedorder", order(trade, fee));
        const auto reply = client_->Post(
            "/muyou/wechatNotifyServlet.do",
            StandinWeChatPay::signedDocument({{"return_code", "SUCCESS"}, {"result_code", "SUCCESS"},
                                              {"out_trade_no", trade}, {"total_fee", fee}},
                                             kPayKey),
            "text/xml");
        return reply ? StandinWeChatPay::readDocument(reply->body).value_or(Elements{})["return_code"] : "";
    };
    for (const char* fee : {"99999999", "100"}) {
        SCOPED_TRACE(fee);
        EXPECT_EQ(probe(fee), "FAIL") << "no payer confirmed the trade";
        EXPECT_EQ(balance(), 0);
    }
    bindWeChat();
    ASSERT_EQ(post("setPayPwd.do", {{"token", token_}, {"payPwd", "246810"}})["errorCode"], 0);
    EXPECT_EQ(withdraw("99999999", "246810")["errormsg"], "余额不足");
    EXPECT_EQ(balance(), 0);
}

TEST_F(StandinWalletTest, aConfirmedTradeIsCreditedAtThePlatformsFeeOnceWhateverTheNotificationSays) {
    const std::string trade = tradeNumber(token_);
    auto placed = payService("pay/unifiedorder", order(trade, "250"));
    ASSERT_EQ(placed["result_code"], "SUCCESS");
    EXPECT_EQ(payService("pay/unifiedorder", order(tradeNumber(token_), "1000000000"))["result_code"], "FAIL")
        << "more than a recharge may be";
    ASSERT_EQ(confirm(placed["prepay_id"])["return_code"], "SUCCESS");
    EXPECT_EQ(balance(), 250);
    // A notification of the paid trade naming another fee, again: the platform's fee, once.
    const auto reply = client_->Post(
        "/muyou/wechatNotifyServlet.do",
        StandinWeChatPay::signedDocument({{"return_code", "SUCCESS"}, {"result_code", "SUCCESS"},
                                          {"out_trade_no", trade}, {"total_fee", "99999999"}},
                                         kPayKey),
        "text/xml");
    ASSERT_TRUE(reply);
    EXPECT_EQ(balance(), 250);
    // The platform's own word on the trade, as a merchant asks it.
    const auto query = payService("pay/orderquery",
                                  StandinWeChatPay::signedDocument({{"appid", "wx7c0d3a91b5e26f48"}, {"mch_id", "1900000109"},
                                                                    {"out_trade_no", trade}, {"nonce_str", "2"}},
                                                                   kPayKey));
    EXPECT_EQ(query.at("trade_state"), "SUCCESS");
    EXPECT_EQ(query.at("total_fee"), "250");
}

TEST_F(StandinWalletTest, anAlipayNotificationIsTakenOnlyUnderThePlatformsOwnKey) {
    const auto merchant = muyou::test::ThrowawayKeys::make();
    platform::Settings::set(StandinAlipay::kPublicKeySetting, merchant.publicKey);
    const std::string mine = R"({"uid":)" + std::to_string(id_) + R"(,"vertionType":1})";
    const std::string trade = tradeNumber(token_);
    httplib::Params fields{{"out_trade_no", trade}, {"total_fee", "10000.00"}, {"body", mine},
                           {"trade_status", "TRADE_SUCCESS"}};
    fields.emplace("sign_type", "RSA");
    httplib::Params forged = fields;
    forged.emplace("sign", signature(StandinAlipay::notificationText(fields), merchant.privateKey));
    EXPECT_EQ(client_->Post("/muyou/androidAlipayNotyfy.do", forged)->body, "fail") << "the app's key signs orders only";
    EXPECT_EQ(balance(), 0);

    StandinAlipay::signNotification(fields);
    EXPECT_EQ(client_->Post("/muyou/androidAlipayNotyfy.do", fields)->body, "success");
    EXPECT_EQ(balance(), 1'000'000);
}

TEST_F(StandinWalletTest, payPasswordsAreSixDigitsOrRefusedWhenSetOrChanged) {
    const char* refused[] = {"1234", "12345", "1234567", "12345a", " 123456", "１２３４５６", "12 456"};
    for (const char* shape : refused) {
        SCOPED_TRACE(shape);
        const auto reply = post("setPayPwd.do", {{"token", token_}, {"payPwd", shape}});
        EXPECT_EQ(reply["errormsg"], "支付密码须为6位数字");
    }
    ASSERT_EQ(post("setPayPwd.do", {{"token", token_}, {"payPwd", "024680"}})["errorCode"], 0);
    for (const char* shape : refused) {
        SCOPED_TRACE(shape);
        EXPECT_EQ(post("updatePayPwd.do", {{"token", token_}, {"oldPaypwd", "024680"}, {"newPayPwd", shape}})["errormsg"],
                  "支付密码须为6位数字");
    }
    EXPECT_EQ(post("updatePayPwd.do", {{"token", token_}, {"oldPaypwd", "024680"}, {"newPayPwd", "135790"}})["errorCode"], 0);
}

TEST_F(StandinWalletTest, wrongPayPasswordsInARowStopAllTriesForAWhile) {
    bindWeChat();
    ASSERT_EQ(post("setPayPwd.do", {{"token", token_}, {"payPwd", "246810"}})["errorCode"], 0);
    // Tries on the withdrawal and on the change count together.
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const auto reply = i % 2 ? withdraw("1", "000000")
                                 : post("updatePayPwd.do", {{"token", token_}, {"oldPaypwd", "000000"}, {"newPayPwd", "111111"}});
        EXPECT_EQ(reply["errormsg"], "支付密码错误");
    }
    EXPECT_EQ(withdraw("1", "000000")["errormsg"], "支付密码错误次数过多，请稍后再试");
    EXPECT_EQ(withdraw("1", "246810")["errormsg"], "支付密码错误次数过多，请稍后再试") << "the right one waits too";
    EXPECT_EQ(post("updatePayPwd.do", {{"token", token_}, {"oldPaypwd", "246810"}, {"newPayPwd", "111111"}})["errormsg"],
              "支付密码错误次数过多，请稍后再试");
    now_ = now_.load() + std::chrono::minutes(14);
    EXPECT_EQ(withdraw("1", "246810")["errormsg"], "支付密码错误次数过多，请稍后再试");
    now_ = now_.load() + std::chrono::minutes(1);
    EXPECT_EQ(withdraw("1", "246810")["errormsg"], "余额不足") << "past the pay password";
    // A right try starts the count again.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(withdraw("1", "000000")["errormsg"], "支付密码错误");
    EXPECT_EQ(withdraw("1", "246810")["errormsg"], "余额不足");
    EXPECT_EQ(withdraw("1", "000000")["errormsg"], "支付密码错误");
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
