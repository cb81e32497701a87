#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <vector>
#include <string>

#include "platform/core/Log.h"
#include "platform/testing/Fixture.h"
#include "wallet/AlipayOrder.h"
#include "ThrowawayKeys.h"

namespace muyou::test {

namespace {

const ThrowawayKeys& throwawayKeys() {
    static const ThrowawayKeys keys = ThrowawayKeys::make();
    return keys;
}

std::string percentDecoded(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// Whether every character of `text` is one of `allowed`, and there are `length` of them (0: any).
bool onlyOf(const std::string& text, std::string_view allowed, std::size_t length = 0) {
    return (length == 0 || text.size() == length) && text.find_first_not_of(allowed) == std::string::npos;
}
constexpr std::string_view kDigitsAndCapitals = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";

class AlipayOrderTest : public platform::test::Fixture {};

}  // namespace

TEST_F(AlipayOrderTest, theOrderStringKeepsItsPairOrderAndTheValuesAsTyped) {
    Order order;
    order.partner = "2088101568358171";
    order.seller = "pay@muyou.example";
    order.tradeNO = "0123456789ABCDE";
    order.productName = "标题";
    order.productDescription = R"({"uid":15,"vertionType":1})";
    order.amount = "0.01";
    order.notifyURL = "http://api.example/androidAlipayNotyfy.do";
    order.service = "mobile.securitypay.pay";
    order.paymentType = "1";
    order.inputCharset = "utf-8";
    order.itBPay = "30m";
    order.showUrl = "m.alipay.com";
    EXPECT_EQ(order.description(),
              R"(partner="2088101568358171"&seller_id="pay@muyou.example"&out_trade_no="0123456789ABCDE"&)"
              R"(subject="标题"&body="{"uid":15,"vertionType":1}"&total_fee="0.01"&)"
              R"(notify_url="http://api.example/androidAlipayNotyfy.do"&service="mobile.securitypay.pay"&)"
              R"(payment_type="1"&_input_charset="utf-8"&it_b_pay="30m"&show_url="m.alipay.com")");

    Order sparse;
    sparse.seller = "s";
    sparse.amount = "";
    sparse.extraParams = {{"x", "1"}};
    EXPECT_EQ(sparse.description(), R"(seller_id="s"&total_fee=""&x="1")") << "an empty amount is still a pair";
    EXPECT_EQ(signedOrderString("a=\"1\"", "S%2B"), R"(a="1"&sign="S%2B"&sign_type="RSA")");
}

TEST_F(AlipayOrderTest, aSignatureIsURLEncodedBase64ThatTheMatchingPublicKeyVerifies) {
    const auto& keys = throwawayKeys();
    const auto signer = CreateRSADataSigner(keys.privateKey);
    EXPECT_EQ(signer->algorithmName(), "RSA");
    const RSADataVerifier verifier(keys.publicKey);

    // Sign until a signature's base64 holds "+" and "/" ("=" closes every 128-byte one).
    bool sawPlus = false, sawSlash = false;
    for (int i = 0; i < 64 && !(sawPlus && sawSlash); ++i) {
        const std::string message = "partner=\"2088\"&total_fee=\"" + std::to_string(i) + "\"";
        const auto signature = signer->signString(message);
        ASSERT_TRUE(signature);
        EXPECT_TRUE(onlyOf(*signature, "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789%")) << *signature;
        EXPECT_TRUE(signature->ends_with("%3D")) << *signature;
        const std::string base64 = percentDecoded(*signature);
        sawPlus = sawPlus || base64.find('+') != std::string::npos;
        sawSlash = sawSlash || base64.find('/') != std::string::npos;
        EXPECT_TRUE(verifier.verifyString(message, base64));
        EXPECT_FALSE(verifier.verifyString(message + " ", base64));
    }
    EXPECT_TRUE(sawPlus && sawSlash);
    EXPECT_FALSE(verifier.verifyString("m", "not base64!"));

    // The keys stay in memory.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(home())) {
        EXPECT_EQ(entry.path().filename().string().find("AlixPay"), std::string::npos) << entry.path();
    }
}

TEST_F(AlipayOrderTest, aKeyThatCannotBeReadGivesNoSignatureAndSaysSoInTheLog) {
    platform::LogCapture log;
    for (const std::string& key : std::vector<std::string>{"", "bm90IGEga2V5", throwawayKeys().publicKey}) {
        SCOPED_TRACE(key);
        EXPECT_FALSE(RSADataSigner(key).signString("m"));
    }
    ASSERT_FALSE(log.lines().empty());
    EXPECT_NE(log.lines().back().find("rsa_private read error : private key is NULL"), std::string::npos);
    EXPECT_EQ(MD5DataSigner().signString("m"), std::string());
}

TEST_F(AlipayOrderTest, keysBecomePEMLinesOf79And76Characters) {
    const std::string key(200, 'A');
    EXPECT_EQ(RSADataSigner::formatPrivateKey("AB\r\nC"), "-----BEGIN PRIVATE KEY-----\nABC\n-----END PRIVATE KEY-----");
    const std::string pem = RSADataSigner::formatPrivateKey(key);
    EXPECT_EQ(pem, "-----BEGIN PRIVATE KEY-----\n" + std::string(79, 'A') + "\n" + std::string(79, 'A') + "\n" +
                       std::string(42, 'A') + "\n-----END PRIVATE KEY-----");
    EXPECT_EQ(RSADataVerifier::formatPublicKey(std::string(76, 'B')),
              "-----BEGIN PUBLIC KEY-----\n" + std::string(76, 'B') + "\n\n-----END PUBLIC KEY-----\n");
}

TEST_F(AlipayOrderTest, tradeNumbersAreFifteenCharactersAndNeverRepeat) {
    std::set<std::string> seen;
    for (int i = 0; i < 200; ++i) {
        const std::string number = generateTradeNO();
        EXPECT_TRUE(onlyOf(number, kDigitsAndCapitals, 15)) << number;
        seen.insert(number);
    }
    EXPECT_EQ(seen.size(), 200u) << "two orders in one second must not share a number";
}

TEST_F(AlipayOrderTest, theAuthorisationInfoNeedsSixteenCharacterIdsAndFillsDefaults) {
    APAuthV2Info info;
    info.appID = "2014122500021234";
    info.pid = "2088101568358171";
    EXPECT_EQ(info.description(),
              R"(app_id="2014122500021234"&pid="2088101568358171"&apiname="com.alipay.account.auth"&app_name="mc"&)"
              R"(biz_type="openservice"&product_id="WAP_FAST_LOGIN"&scope="kuaijie"&target_id="20141225xxxx"&)"
              R"(auth_type="AUTHACCOUNT"&sign_date="2014-12-25 00:00:00"&service="mobile.securitypay.pay")");
    info.scope = "auth_user";
    EXPECT_NE(info.description().find(R"(&scope="auth_user"&)"), std::string::npos);
    info.pid = "208810156835817";
    EXPECT_EQ(info.description(), "");
    info.pid.reset();
    EXPECT_EQ(info.description(), "");
}

}  // namespace muyou::test
