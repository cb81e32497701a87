#pragma once
// The Alipay service's stand-in, under "/alipay/", and the marketplace's side of its payments.
//
//   "pay/confirm"  the Alipay app paid an order (the signed order string as the form field
//                  "order"): the order's RSA signature must verify under the merchant's public
//                  key (the setting "AlipayPublicKey"); the service then notifies the marketplace,
//                  which credits the order's "total_fee" (yuan) to the account its JSON "body"
//                  names by "uid", once per "out_trade_no".
//
// The marketplace's notify path "androidAlipayNotyfy.do" takes the service's notification as a
// form ("out_trade_no", "total_fee", "body", "trade_status", "sign_type" "RSA" and "sign": the
// base64 RSA-SHA1 signature of the other non-empty fields as "k=v" joined by "&" in ascending key
// order), checked with the same key, and credits a "TRADE_SUCCESS" or "TRADE_FINISHED" trade.
// Every answer is the text "success" or "fail", as the service expects. No key or signature
// reaches the log.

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

    StandinAlipay(StandinState& state, std::mutex& mutex) : state_(state), mutex_(mutex) {}

    // Answers a POST to kPath + `name`.
    void answer(const std::string& name, const httplib::Request& request, httplib::Response& response);
    // Answers the marketplace's notify path.
    void notify(const httplib::Request& request, httplib::Response& response);

    // The text a notification's signature covers.
    static std::string notificationText(const httplib::Params& fields);
    // Fen of a yuan amount ("12.34", "0.5", "3"); none for anything else, 0 or more than a
    // million yuan.
    static std::optional<std::int64_t> fenOf(const std::string& yuan);

private:
    bool credit(const std::string& number, const std::string& totalFee, const std::string& body);

    StandinState& state_;
    std::mutex& mutex_;
};

}  // namespace muyou::standin
