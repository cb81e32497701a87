/*
 * Takes payment confirmations and payment notifications, and credits the trade when the checks
 * pass. answer() checks an order signed by the merchant, then builds and signs a notification from
 * it; notify() receives one as posted fields. Both hand it to takeNotification(), so a
 * confirmation meets the same signature and status checks as a posted notification, and credit()
 * then changes the state under the shared mutex. Signing and checking use the two halves of the
 * one pair in platformKeys().
 */
#include "standin/StandinAlipay.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "platform/core/Base64.h"
#include "platform/core/Log.h"
#include "platform/core/PaySignature.h"
#include "platform/core/RsaSignature.h"
#include "platform/core/Settings.h"
#include "standin/PasswordHash.h"

namespace muyou::standin {

namespace {

std::string publicKey() { return platform::Settings::string(StandinAlipay::kPublicKeySetting); }

void reply(httplib::Response& response, bool ok) { response.set_content(ok ? "success" : "fail", "text/plain; charset=utf-8"); }

// The platform's own key pair: the setting's private key with its public half, else one made once.
struct PlatformKeys {
    std::string privatePem, publicPem;
};

const PlatformKeys& platformKeys() {
    // Set once, at first use, under the language's own guard against concurrent initialisation; a
    // later change of the setting has no effect until the process restarts.
    static const PlatformKeys keys = [] {
        const std::string configured = platform::Settings::string(StandinAlipay::kPlatformKeySetting);
        if (!configured.empty()) {
            const std::string pem = platform::privateKeyPem(configured);
            if (const auto pub = platform::rsaPublicKeyOf(pem)) return PlatformKeys{pem, platform::publicKeyPem(*pub)};
            platform::logWarning("standin: the setting {} holds no RSA key; a new pair is used",
                                 StandinAlipay::kPlatformKeySetting);
        }
        const auto made = platform::rsaGenerateKeyPair(2048);
        // Both halves then stay empty for the rest of the process, and takeNotification() refuses
        // every notification.
        if (!made) return PlatformKeys{};
        return PlatformKeys{made->privateKeyPem, platform::publicKeyPem(made->publicKeyBase64)};
    }();
    return keys;
}

}  // namespace

std::string StandinAlipay::notificationText(const httplib::Params& fields) {
    std::vector<std::pair<std::string, std::string>> pairs;
    for (const auto& [key, value] : fields) {
        if (key != "sign" && key != "sign_type" && !value.empty()) pairs.emplace_back(key, value);
    }
    // Signer and checker must build the same bytes whatever order the container gives: b=2, a=1
    // and an empty c come out as "a=1&b=2".
    std::sort(pairs.begin(), pairs.end());
    std::string text;
    for (const auto& [key, value] : pairs) text += (text.empty() ? "" : "&") + key + "=" + value;
    return text;
}

void StandinAlipay::signNotification(httplib::Params& fields) {
    // Params can hold a key more than once, so an old signature left in would stand beside the new
    // one and could be the one read back.
    fields.erase("sign");
    fields.erase("sign_type");
    const auto signature = platform::rsaSha1Sign(platformKeys().privatePem, notificationText(fields));
    fields.emplace("sign_type", "RSA");
    fields.emplace("sign", signature ? platform::base64Encode(*signature) : std::string());
}

void StandinAlipay::answer(const std::string& name, const httplib::Request& request, httplib::Response& response) {
    if (name != "pay/confirm") {
        response.status = 404;
        reply(response, false);
        return;
    }
    const auto order = platform::readAlipayOrder(request.get_param_value("order"));
    if (!order || !platform::alipayOrderSignedWith(*order, publicKey())) {
        platform::logWarning("standin: an Alipay order without a valid signature was refused");
        reply(response, false);
        return;
    }
    if (!platform::rechargeFenOf(order->value("total_fee"))) {
        reply(response, false);
        return;
    }
    // The platform's notification of the marketplace, as it would post it to the order's notify URL.
    httplib::Params notification{{"out_trade_no", order->value("out_trade_no")},
                                 {"total_fee", order->value("total_fee")},
                                 {"body", order->value("body")},
                                 {"trade_status", "TRADE_SUCCESS"},
                                 {"trade_no", randomHex(14)}};
    signNotification(notification);
    reply(response, takeNotification(notification));
}

void StandinAlipay::notify(const httplib::Request& request, httplib::Response& response) {
    reply(response, takeNotification(request.params));
}

bool StandinAlipay::takeNotification(const httplib::Params& fields) {
    const auto field = [&](const char* key) {
        const auto it = fields.find(key);
        return it == fields.end() ? std::string() : it->second;
    };
    const auto signature = platform::base64Decode(field("sign"));
    const std::string& key = platformKeys().publicPem;
    // The order of the tests matters: the signature is dereferenced only once it is known to have
    // decoded, and the RSA check runs last, after the cheap ones.
    const bool signedRight = signature && !key.empty() && field("sign_type") == "RSA" &&
                             platform::rsaSha1Verify(key, notificationText(fields), *signature);
    if (!signedRight) platform::logWarning("standin: an Alipay notification without the platform's signature was refused");
    const std::string status = field("trade_status");
    const bool paid = status == "TRADE_SUCCESS" || status == "TRADE_FINISHED";
    return signedRight && paid && credit(field("out_trade_no"), field("total_fee"), field("body"));
}

bool StandinAlipay::credit(const std::string& number, const std::string& totalFee, const std::string& body) {
    const auto fen = platform::rechargeFenOf(totalFee);
    // With exceptions turned off, text that is no JSON gives a discarded value, which is no
    // object, so `uid` becomes end() and is refused below.
    const auto payer = nlohmann::json::parse(body, nullptr, false);
    const auto uid = payer.is_object() ? payer.find("uid") : payer.end();
    // The end() test must come before the dereference. A "uid" sent as the string "12" is refused,
    // the number 12 is taken.
    if (!fen || uid == payer.end() || !uid->is_number_integer()) return false;
    Outcome outcome;
    {
        // The mutex is the caller's, passed in with the state; it is held for the credit alone,
        // not while parsing or logging.
        std::lock_guard lock(mutex_);
        outcome = state_.creditTrade(number, *fen, uid->get<std::int64_t>());
    }
    if (outcome != Outcome::Ok) return false;
    platform::logf("standin: Alipay credited a trade");
    return true;
}

}  // namespace muyou::standin
