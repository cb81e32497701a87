#pragma once
// The Alipay platform's stand-in, under "/alipay/", and the marketplace's side of its payments.
//
//   "pay/confirm"  the payer paid an order in the Alipay app (the signed order string as the form
//                  field "order"): the order's RSA signature must verify under the merchant's
//                  public key (the setting "AlipayPublicKey"; the app's key signs orders only),
//                  its keys come once each and its "total_fee" is a recharge's amount (yuan). The
//                  platform then notifies the marketplace with a notification signed by a key
//                  pair of its own, and answers "success" only when the marketplace took it: a
//                  payment the marketplace refuses is not taken from the payer.
//
// The platform's key pair: the setting "AlipayPlatformPrivateKey" (one line of base64 PKCS#8, or
// PEM), else a pair made at the first payment that lives as long as the process.
//
// The marketplace's notify path "androidAlipayNotyfy.do" takes a notification as a form
// ("out_trade_no", "total_fee", "body", "trade_status", "sign_type" "RSA" and "sign": the base64
// RSA-SHA1 signature of the other non-empty fields as "k=v" joined by "&" in ascending key
// order), checked with the platform's public key, and credits a "TRADE_SUCCESS" or
// "TRADE_FINISHED" trade once: the trade must be one the marketplace issued, and its JSON "body"
// must name by "uid" the account it was issued to. Every answer is the text "success" or "fail",
// as the platform expects. No key or signature reaches the log.

#include <httplib.h>

#include <mutex>
#include <string>

#include "standin/StandinState.h"

namespace muyou::standin {

class StandinAlipay {
public:
    static constexpr const char* kPath = "/alipay/";
    static constexpr const char* kNotifyPath = "androidAlipayNotyfy.do";
    static constexpr const char* kPublicKeySetting = "AlipayPublicKey";
    static constexpr const char* kPlatformKeySetting = "AlipayPlatformPrivateKey";

    StandinAlipay(StandinState& state, std::mutex& mutex) : state_(state), mutex_(mutex) {}

    // Answers a POST to kPath + `name`.
    void answer(const std::string& name, const httplib::Request& request, httplib::Response& response);
    // Answers the marketplace's notify path.
    void notify(const httplib::Request& request, httplib::Response& response);

    // The text a notification's signature covers.
    static std::string notificationText(const httplib::Params& fields);
    // Signs a notification with the platform's key: "sign_type" and "sign" set.
    static void signNotification(httplib::Params& fields);

private:
    // The marketplace's side of a notification; whether it was credited.
    bool takeNotification(const httplib::Params& fields);
    bool credit(const std::string& number, const std::string& totalFee, const std::string& body);

    StandinState& state_;
    std::mutex& mutex_;
};

}  // namespace muyou::standin
