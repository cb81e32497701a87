/*
 * Follows a WeChat Pay recharge from an amount in yuan to the payment handed to WeChat.
 * GBWXPayManager posts a signed unified order to `api`; a reply whose signature and result codes
 * hold leads to a payment request to the scripted WeChat app, and otherwise the handler's trace is
 * shown in an alert. The fixture signs its replies with the same merchant key that SetUp stores in
 * the settings, so a reply fails the check only where a test alters it. Replies and WeChat's
 * answer must be set before the order is started. The handler, the XML reader and the hashes are
 * also tested directly.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "app/testing/AppFixture.h"
#include "platform/core/Log.h"
#include "platform/core/Settings.h"
#include "platform/kits/KitJournal.h"
#include "platform/kits/OtherApps.h"
#include "platform/kits/SocialKits.h"
#include "wallet/WeChatPay.h"

namespace muyou::test {

namespace {

namespace wechat = platform::kits::wechat;
using platform::test::Reply;

// Both sides sign with this value, and the tests search logs, traces and alerts for it to show
// that it never gets out.
constexpr const char* kMerchantKey = "0123456789abcdef0123456789abcdef";

// The WeChat Pay service the app pays through, answered by `api` under "wxpay/".
class WeChatPayTest : public AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        launch();
        platform::Settings::set(kWeChatPayMerchantIdSetting, "1900000109");
        platform::Settings::set(wechat::kPayKeySetting, kMerchantKey);
        platform::Settings::set(kWeChatPayClientIPSetting, "196.168.1.1");
        platform::Settings::set(kWeChatPayBaseURLSetting, api.baseUrl() + "wxpay/");
    }

    // A unified-order reply signed with the merchant key over the elements it holds; `tamper`
    // changes a value after signing.
    static Reply signedReply(std::map<std::string, std::string> elements, const std::string& tamper = {}) {
        // The map yields its elements in name order, which is the order they are signed in. The
        // signature is added afterwards and so does not cover itself.
        std::vector<std::pair<std::string, std::string>> pairs(elements.begin(), elements.end());
        elements["sign"] = wechat::paySign(pairs, kMerchantKey);
        // Appending a character leaves the old signature in place over a changed value. `tamper`
        // should name an element that is there, since the index would otherwise create it.
        if (!tamper.empty()) elements[tamper] += "0";
        std::string body = "<xml>\n";
        // Values go into CDATA as they are, so they must not contain the sequence that closes it.
        for (const auto& [k, v] : elements) body += "<" + k + "><![CDATA[" + v + "]]></" + k + ">\n";
        return Reply::text(body + "</xml>", "text/xml");
    }
    static std::map<std::string, std::string> success() {
        return {{"return_code", "SUCCESS"}, {"return_msg", "OK"}, {"appid", "wx7c0d3a91b5e26f48"},
                {"mch_id", "1900000109"},   {"nonce_str", "IITRi8Iabbblz1Jc"}, {"result_code", "SUCCESS"},
                {"prepay_id", "wx2016121416420242444321ca0631331346"}, {"trade_type", "APP"}};
    }

    // The unified order the app sent, as element name to text.
    std::map<std::string, std::string> sentOrder() {
        // Looks only at the last order. With none sent the map is empty, and an index on it gives
        // an empty text, so the caller's comparison fails instead of crashing.
        const auto sent = api.requestsTo("wxpay/pay/unifiedorder");
        if (sent.empty()) return {};
        XMLHelper reader;
        EXPECT_TRUE(reader.startParse(sent.back().body));
        return reader.getDict();
    }
    std::string alertText() {
        std::string text;
        for (const auto& alert : ui.alerts()) text += alert.title + "|" + alert.message;
        return text;
    }
};

}  // namespace

TEST_F(WeChatPayTest, anAmountInYuanIsSentInWholeFenAndNothingHappensForAnythingElse) {
    struct Case {
        const char* amount;
        const char* fen;
    };
    // The result is a text in fen, empty when refused. 12.3 is filled up to 1230, and 10000 is the
    // largest amount taken, as 10000.01 shows. A digit is needed on both sides of the point, and
    // forms a general number parser would accept, such as 1e3, inf or +1, are refused.
    for (const Case& c : {Case{"0.01", "1"}, Case{"12.34", "1234"}, Case{"12.3", "1230"}, Case{"10000", "1000000"},
                          Case{"0.005", ""}, Case{"", ""}, Case{"abc", ""}, Case{"-3", ""}, Case{"nan", ""},
                          Case{"inf", ""}, Case{"1e3", ""}, Case{"10000.01", ""}, Case{"99999999999999999999", ""},
                          Case{"0", ""}, Case{"1.", ""}, Case{".5", ""}, Case{" 1", ""}, Case{"+1", ""}}) {
        SCOPED_TRACE(c.amount);
        EXPECT_EQ(GBWXPayManager::priceInFen(c.amount), c.fen);
    }

    for (const char* nothing : {"0.005", "", "abc", "-3", "nan", "inf", "99999999999"}) {
        GBWXPayManager::wxpayWithOrderID("T1", "微信IOS充值", nothing);
    }
    // Settling first gives a late request or alert the chance to appear, so that finding none
    // means something.
    ui.settle();
    EXPECT_TRUE(api.requestsTo("wxpay/pay/unifiedorder").empty());
    EXPECT_TRUE(ui.alerts().empty());

    api.route("wxpay/pay/unifiedorder", signedReply(success()));
    GBWXPayManager::wxpayWithOrderID("T2", "微信IOS充值", "12.34");
    // Read without waiting: the order has already gone out when the call returns.
    EXPECT_EQ(sentOrder()["total_fee"], "1234");
}

TEST_F(WeChatPayTest, twoOrdersOfOneSecondCarryDifferentNonces) {
    api.route("wxpay/pay/unifiedorder", signedReply(success()));
    GBWXPayManager::wxpayWithOrderID("T3", "微信IOS充值", "1");
    // Copied before the second call, because sentOrder reads only the most recent order.
    const std::string first = sentOrder()["nonce_str"];
    GBWXPayManager::wxpayWithOrderID("T4", "微信IOS充值", "1");
    const std::string second = sentOrder()["nonce_str"];
    EXPECT_GE(first.size(), 16u);
    EXPECT_NE(first, second);
}

TEST_F(WeChatPayTest, aSignedReplyHandsWeChatAPaymentSignedOverItsSixEntries) {
    api.route("wxpay/pay/unifiedorder", signedReply(success()));
    api.route("wxpay/pay/confirm", platform::test::Reply::text(
                                       "<xml><return_code><![CDATA[SUCCESS]]></return_code><return_msg>OK</return_msg></xml>",
                                       "text/xml"));
    // The grant has to be scripted before the order starts, since the payment follows from its
    // reply.
    platform::kits::OtherApps::shared().script(platform::kits::OtherApp::WeChat,
                                               platform::kits::OtherAppAnswer::grant());
    platform::LogCapture log;
    GBWXPayManager::wxpayWithOrderID("A1B2C3D4E5F6G7H", "微信IOS充值", "0.01");

    const auto sent = api.requestsTo("wxpay/pay/unifiedorder");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].header("Content-Type"), "text/xml");
    EXPECT_EQ(sent[0].header("charset"), "UTF-8");
    auto order = sentOrder();
    EXPECT_EQ(order["appid"], "wx7c0d3a91b5e26f48");
    EXPECT_EQ(order["mch_id"], "1900000109");
    EXPECT_EQ(order["device_info"], "APP-001");
    EXPECT_EQ(order["trade_type"], "APP");
    EXPECT_EQ(order["body"], "微信IOS充值");
    EXPECT_EQ(order["out_trade_no"], "A1B2C3D4E5F6G7H");
    EXPECT_EQ(order["spbill_create_ip"], "196.168.1.1");
    EXPECT_EQ(order["notify_url"], api.baseUrl() + "wechatNotifyServlet.do");
    // The key takes part in the signature only and must not travel as an element of the order.
    EXPECT_EQ(order.count("key"), 0u);
    const std::string sign = order["sign"];
    // The signature is taken out and computed again over all the other elements, so one the app
    // sent but did not sign would make the two differ.
    order.erase("sign");
    EXPECT_EQ(sign, wechat::paySign({order.begin(), order.end()}, kMerchantKey)) << "the order's own signature";

    // WeChat checks the payment's signature with the merchant key: a grant means it matched, and
    // the payment service's answer to the payer's confirmation is what the app hears.
    ASSERT_TRUE(runUntil([&] { return api.requestsTo("wxpay/pay/confirm").size() == 1; }));
    ASSERT_TRUE(waitForRequests());
    ui.settle();
    const auto requests = platform::kits::OtherApps::shared().requests();
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests.back().kind, "pay");
    EXPECT_NE(alertText().find("支付结果：成功！"), std::string::npos) << alertText();

    for (const auto& line : log.lines()) EXPECT_EQ(line.find(kMerchantKey), std::string::npos) << line;
}

TEST_F(WeChatPayTest, theSignedTextRunsInKeyOrderAndTheTraceNeverHoldsTheKey) {
    payRequsestHandler handler;
    handler.init("wx7c0d3a91b5e26f48", "1900000109");
    handler.setKey(kMerchantKey);
    // Given out of order on purpose of the check: the text must come out sorted by name, with
    // total_fee before trade_type, and with nothing after "key=".
    const PayParameters order = {{"appid", "wx"},        {"mch_id", "m"},      {"device_info", "APP-001"},
                                 {"nonce_str", "7"},     {"trade_type", "APP"}, {"body", "b"},
                                 {"notify_url", "n"},    {"out_trade_no", "o"}, {"spbill_create_ip", "1.2.3.4"},
                                 {"total_fee", "1"}};
    handler.createMd5Sign(order);
    const std::string trace = handler.getDebugifo();
    EXPECT_EQ(trace,
              "MD5签名字符串：\nappid=wx&body=b&device_info=APP-001&mch_id=m&nonce_str=7&notify_url=n&out_trade_no=o&"
              "spbill_create_ip=1.2.3.4&total_fee=1&trade_type=APP&key=\n\n");
    // The first reading had to be kept in a string, because a second one returns nothing.
    EXPECT_TRUE(handler.getDebugifo().empty()) << "reading the trace empties it";
}

TEST_F(WeChatPayTest, aReplyThatDoesNotHoldShowsTheTraceAndSendsNothingToWeChat) {
    struct Case {
        const char* name;
        Reply reply;
        long errcode;
        const char* says;
    };
    // All but the non-XML reply carry a signature, and only the first no longer matches its
    // values. With result code FAIL the signature and the return code both hold, so no error code
    // is set and the trace reports just the missing prepay id.
    const Case cases[] = {
        {"one value changed after signing", signedReply(success(), "prepay_id"), payRequsestHandler::kSignatureMismatch,
         "服务器返回签名验证错误！！！\n"},
        {"return code FAIL", signedReply({{"return_code", "FAIL"}, {"return_msg", "签名错误"}}),
         payRequsestHandler::kReturnCodeFailed, "接口返回错误！！！\n"},
        {"not XML", Reply::text("<html>busy", "text/html", 502), payRequsestHandler::kReturnCodeFailed,
         "接口返回错误！！！\n"},
        {"result code FAIL", signedReply([&] { auto e = success(); e["result_code"] = "FAIL"; return e; }()),
         payRequsestHandler::kNoError, "获取prepayid失败！\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        api.route("wxpay/pay/unifiedorder", c.reply);
        // A new handler for each case, so that no error code or trace carries over from the one
        // before.
        payRequsestHandler handler;
        handler.init("wx7c0d3a91b5e26f48", "1900000109");
        handler.setKey(kMerchantKey);
        EXPECT_FALSE(handler.sendPay_demo("T", "微信IOS充值", "1"));
        EXPECT_EQ(handler.getLasterrCode(), c.errcode);
        const std::string trace = handler.getDebugifo();
        EXPECT_NE(trace.find(c.says), std::string::npos) << trace;
        // Whatever went wrong first, the trace closes with the line about the prepay id.
        EXPECT_TRUE(trace.ends_with("获取prepayid失败！\n")) << trace;
        EXPECT_EQ(trace.find(kMerchantKey), std::string::npos);
    }

    // The same altered reply, now through the manager: the trace becomes the alert's message, and
    // no payment request reaches WeChat.
    api.route("wxpay/pay/unifiedorder", signedReply(success(), "prepay_id"));
    GBWXPayManager::wxpayWithOrderID("T", "微信IOS充值", "1");
    ui.settle();
    ASSERT_EQ(ui.alerts().size(), 1u);
    EXPECT_EQ(ui.alerts()[0].title, "提示信息");
    EXPECT_NE(ui.alerts()[0].message.find("服务器返回签名验证错误！！！"), std::string::npos);
    EXPECT_EQ(ui.alerts()[0].message.find(kMerchantKey), std::string::npos);
    EXPECT_EQ(ui.alerts()[0].buttons, std::vector<std::string>{"OK"});
    EXPECT_TRUE(platform::kits::OtherApps::shared().requests().empty());
}

TEST_F(WeChatPayTest, noServiceEndsInTheAlertOfAFailedOrder) {
    // Nothing answers at this address, so the order fails without a reply and ends as the reply
    // that was not XML does.
    platform::test::ClosedPort closed;
    platform::Settings::set(kWeChatPayBaseURLSetting, closed.baseUrl());
    GBWXPayManager::wxpayWithOrderID("T", "微信IOS充值", "1");
    ui.settle();
    ASSERT_EQ(ui.alerts().size(), 1u);
    EXPECT_TRUE(ui.alerts()[0].message.ends_with("接口返回错误！！！\n获取prepayid失败！\n")) << ui.alerts()[0].message;
}

TEST_F(WeChatPayTest, valuesAreEscapedInTheOrderAndRepliesReadWhole) {
    api.route("wxpay/pay/unifiedorder", signedReply(success()));
    GBWXPayManager::wxpayWithOrderID("A<b>&c", "微信IOS充值", "1");
    // Unescaped, the angle brackets would open an element of their own and the ampersand would
    // break the XML.
    EXPECT_EQ(sentOrder()["out_trade_no"], "A<b>&c") << "one element, read back as sent";

    struct Case {
        const char* xml;
        std::map<std::string, std::string> dict;
    };
    // Entities are decoded, and text next to CDATA is joined, so c and d give "cd". Of two
    // elements with one name the last wins, those holding only white space are left out, and the
    // root may have any name.
    const Case cases[] = {
        {"<xml><a>a&amp;b</a></xml>", {{"a", "a&b"}}},
        {"<xml>\n<a>x\ny &lt; z</a>\n<b><![CDATA[c]]>d</b>\n</xml>", {{"a", "x\ny < z"}, {"b", "cd"}}},
        {"<root><a>1</a><a>2</a><n>\n</n></root>", {{"a", "2"}}},
        {"<xml><a>1</a></xml>", {{"a", "1"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.xml);
        XMLHelper reader;
        EXPECT_TRUE(reader.startParse(c.xml));
        EXPECT_EQ(reader.getDict(), c.dict);
    }
    XMLHelper reader;
    // The root is never closed, so the parse must fail although one element was complete.
    EXPECT_FALSE(reader.startParse("<xml><a>1</a>"));
}

TEST(WXUtilHashes, md5IsUpperCaseUpToTheFirstNulAndSha1CountsCharacters) {
    EXPECT_EQ(WXUtil::md5("abc"), "900150983CD24FB0D6963F7D28E17F72");
    // The length is passed because a string built from the literal alone would already end at the
    // zero byte. The digest equals that of "abc", so the bytes after the zero are not hashed.
    EXPECT_EQ(WXUtil::md5(std::string("abc\0def", 7)), "900150983CD24FB0D6963F7D28E17F72");
    // In ASCII the characters and bytes are equal in number, so this is the usual digest, in lower
    // case unlike md5.
    EXPECT_EQ(WXUtil::sha1("abc"), "a9993e364706816aba3e25717850c26c9cd0d89d");
    // Two characters, six bytes: the first two bytes are hashed.
    EXPECT_EQ(WXUtil::sha1("微信"), "ea26b2f0e639eaf7e85ac65af18d1fbeccfc32a1");
}

}  // namespace muyou::test
