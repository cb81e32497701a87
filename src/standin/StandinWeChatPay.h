#pragma once
// The WeChat Pay platform's stand-in, under "/wxpay/", and the marketplace's side of its payments.
// The platform keeps its own orders; the marketplace credits a trade only when the platform, asked,
// says the payer paid it, and only at the fee the platform charged.
//
//   "pay/unifiedorder"  a merchant places an order: an XML document signed with the merchant key
//                       (the setting "WeChatPayKey"); a bad signature answers return_code FAIL;
//                       an out_trade_no the marketplace did not issue (or credited), or a fee that
//                       is not whole fen within a recharge's limit, result_code FAIL; else a
//                       prepay id. Every answer is XML signed with the same key.
//   "pay/orderquery"    a merchant asks about its order (signed likewise): "trade_state" SUCCESS
//                       (paid) or NOTPAY, and its "total_fee"; result_code FAIL for no such order.
//   "pay/confirm"       the payer confirmed the payment in the WeChat app (the payment's fields
//                       and the merchant's signature over them, as a form): the order is paid, once,
//                       and the platform notifies the marketplace.
//
// The marketplace's notify path "wechatNotifyServlet.do" takes a notification (XML signed with the
// merchant key, "result_code" SUCCESS, the "out_trade_no"), but a signature the app's key can make
// proves nothing: it asks the platform (queryOrder) and credits the fee the platform charged, once.
// No key, signature or pay password reaches the log.

#include <httplib.h>

#include <map>
#include <mutex>
#include <string>

#include "standin/StandinState.h"

namespace muyou::standin {

class StandinWeChatPay {
public:
    static constexpr const char* kPath = "/wxpay/";
    static constexpr const char* kNotifyPath = "wechatNotifyServlet.do";
    static constexpr const char* kMerchantKeySetting = "WeChatPayKey";

    StandinWeChatPay(StandinState& state, std::mutex& mutex) : state_(state), mutex_(mutex) {}

    // Answers a POST to kPath + `name`.
    void answer(const std::string& name, const httplib::Request& request, httplib::Response& response);
    // Answers the marketplace's notify path.
    void notify(const httplib::Request& request, httplib::Response& response);

    // The platform's order of a trade number: its fee and whether the payer paid it.
    std::optional<StandinState::PaymentOrder> queryOrder(const std::string& number);

    // The leaf elements of an XML document, none when it is not well-formed.
    static std::optional<std::map<std::string, std::string>> readDocument(const std::string& xml);
    // An XML document of the elements (values escaped) with "sign" over them.
    static std::string signedDocument(std::map<std::string, std::string> elements, const std::string& key);

private:
    std::string unifiedOrder(const std::string& body);
    std::string orderQuery(const std::string& body);
    std::string confirm(const httplib::Request& request);
    // The marketplace's side of a notification whose signature was checked: credits the trade at
    // the fee the platform charged, when the platform says it is paid; the reply to the platform.
    std::string credit(const std::map<std::string, std::string>& notification);

    StandinState& state_;
    std::mutex& mutex_;
};

}  // namespace muyou::standin
