#include "standin/StandinAlipay.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "platform/core/Base64.h"
#include "platform/core/Log.h"
#include "platform/core/PaySignature.h"
#include "platform/core/RsaSignature.h"
#include "platform/core/Settings.h"

namespace muyou::standin {

namespace {

std::string publicKey() { return platform::Settings::string(StandinAlipay::kPublicKeySetting); }

void reply(httplib::Response& response, bool ok) { response.set_content(ok ? "success" : "fail", "text/plain; charset=utf-8"); }

}  // namespace

std::optional<std::int64_t> StandinAlipay::fenOf(const std::string& yuan) {
    const auto dot = yuan.find('.');
    const std::string whole = yuan.substr(0, dot);
    std::string cents = dot == std::string::npos ? std::string() : yuan.substr(dot + 1);
    const auto digits = [](const std::string& text) { return text.find_first_not_of("0123456789") == std::string::npos; };
    if (whole.empty() || whole.size() > 7 || cents.size() > 2 || !digits(whole) || !digits(cents) ||
        (dot != std::string::npos && cents.empty())) {
        return std::nullopt;
    }
    cents.resize(2, '0');
    const std::int64_t fen = std::stoll(whole) * 100 + std::stoll(cents);
    if (fen <= 0 || fen > 100'000'000) return std::nullopt;
    return fen;
}

std::string StandinAlipay::notificationText(const httplib::Params& fields) {
    std::vector<std::pair<std::string, std::string>> pairs;
    for (const auto& [key, value] : fields) {
        if (key != "sign" && key != "sign_type" && !value.empty()) pairs.emplace_back(key, value);
    }
    std::sort(pairs.begin(), pairs.end());
    std::string text;
    for (const auto& [key, value] : pairs) text += (text.empty() ? "" : "&") + key + "=" + value;
    return text;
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
    // The service's notification of the marketplace, as it would post it to the order's notify URL.
    reply(response, credit(order->value("out_trade_no"), order->value("total_fee"), order->value("body")));
}

void StandinAlipay::notify(const httplib::Request& request, httplib::Response& response) {
    const auto signature = platform::base64Decode(request.get_param_value("sign"));
    const auto status = request.get_param_value("trade_status");
    const std::string key = publicKey();
    const bool signedRight = signature && !key.empty() && request.get_param_value("sign_type") == "RSA" &&
                             platform::rsaSha1Verify(platform::publicKeyPem(key), notificationText(request.params), *signature);
    if (!signedRight) platform::logWarning("standin: an Alipay notification without a valid signature was refused");
    const bool paid = status == "TRADE_SUCCESS" || status == "TRADE_FINISHED";
    reply(response, signedRight && paid &&
                        credit(request.get_param_value("out_trade_no"), request.get_param_value("total_fee"),
                               request.get_param_value("body")));
}

bool StandinAlipay::credit(const std::string& number, const std::string& totalFee, const std::string& body) {
    const auto fen = fenOf(totalFee);
    const auto payer = nlohmann::json::parse(body, nullptr, false);
    const auto uid = payer.is_object() ? payer.find("uid") : payer.end();
    if (!fen || uid == payer.end() || !uid->is_number_integer()) return false;
    Outcome outcome;
    {
        std::lock_guard lock(mutex_);
        outcome = state_.creditPaidTrade(number, uid->get<std::int64_t>(), *fen);
    }
    if (outcome != Outcome::Ok) return false;
    platform::logf("standin: Alipay credited a trade");
    return true;
}

}  // namespace muyou::standin
