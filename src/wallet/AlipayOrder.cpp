#include "wallet/AlipayOrder.h"

#include "platform/core/Base64.h"
#include "platform/core/CryptoLibrary.h"
#include "platform/core/Digest.h"
#include "platform/core/Log.h"
#include "platform/core/RsaSignature.h"
#include "platform/http/HttpClient.h"

namespace muyou {

namespace {

std::string quotedPair(const std::string& key, const std::string& value) { return key + "=\"" + value + "\""; }

}  // namespace

std::string Order::description() const {
    const std::pair<const char*, const std::optional<std::string>*> fields[] = {
        {"partner", &partner},         {"seller_id", &seller},       {"out_trade_no", &tradeNO},
        {"subject", &productName},     {"body", &productDescription}, {"total_fee", &amount},
        {"notify_url", &notifyURL},    {"service", &service},        {"payment_type", &paymentType},
        {"_input_charset", &inputCharset}, {"it_b_pay", &itBPay},    {"show_url", &showUrl},
        {"sign_date", &rsaDate},       {"app_id", &appID},
    };
    std::string text;
    auto append = [&](const std::string& key, const std::string& value) {
        if (!text.empty()) text += "&";
        text += quotedPair(key, value);
    };
    for (const auto& [key, value] : fields) {
        if (*value) append(key, **value);
    }
    for (const auto& [key, value] : extraParams) append(key, value);
    return text;
}

std::string RSADataSigner::urlEncodedString(const std::string& text) { return platform::http::percentEncode(text); }

std::string RSADataSigner::formatPrivateKey(const std::string& key) {
    return "-----BEGIN PRIVATE KEY-----\n" + platform::pemLines(key, 79) + "\n-----END PRIVATE KEY-----";
}

std::optional<std::string> RSADataSigner::signString(const std::string& text) const {
    std::string error;
    const auto signature =
        platform::rsaSha1Sign(formatPrivateKey(privateKey_), std::string_view(text).substr(0, text.find('\0')), &error);
    if (!signature) {
        platform::logWarning("rsa_private read error : {}", error);
        return std::nullopt;
    }
    return urlEncodedString(platform::base64Encode(*signature));
}

std::unique_ptr<DataSigner> CreateRSADataSigner(const std::string& privateKey) {
    return std::make_unique<RSADataSigner>(privateKey);
}

std::string RSADataVerifier::formatPublicKey(const std::string& key) {
    return "-----BEGIN PUBLIC KEY-----\n" + platform::pemLines(key, 76) + "\n-----END PUBLIC KEY-----\n";
}

bool RSADataVerifier::verifyString(const std::string& text, const std::string& sign) const {
    const auto signature = platform::base64Decode(sign);
    return signature && platform::rsaSha1Verify(formatPublicKey(publicKey_), text, *signature);
}

std::string APAuthV2Info::description() const {
    if (!appID || !pid || appID->size() != 16 || pid->size() != 16) return {};
    const std::pair<const char*, std::string> pairs[] = {
        {"app_id", *appID},
        {"pid", *pid},
        {"apiname", apiName.value_or("com.alipay.account.auth")},
        {"app_name", appName.value_or("mc")},
        {"biz_type", bizType.value_or("openservice")},
        {"product_id", productID.value_or("WAP_FAST_LOGIN")},
        {"scope", scope.value_or("kuaijie")},
        {"target_id", targetID.value_or("20141225xxxx")},
        {"auth_type", authType.value_or("AUTHACCOUNT")},
        {"sign_date", signDate.value_or("2014-12-25 00:00:00")},
        {"service", service.value_or("mobile.securitypay.pay")},
    };
    std::string text;
    for (const auto& [key, value] : pairs) {
        if (!text.empty()) text += "&";
        text += quotedPair(key, value);
    }
    return text;
}

std::string generateTradeNO() { return platform::randomCharacters("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ", 15); }

std::string signedOrderString(const std::string& orderString, const std::string& signature) {
    return orderString + "&" + quotedPair("sign", signature) + "&" + quotedPair("sign_type", "RSA");
}

}  // namespace muyou
