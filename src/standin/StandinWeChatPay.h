#pragma once
// The WeChat Pay service's stand-in, under "/wxpay/", and the marketplace's side of its payments.
//
//   "pay/unifiedorder"  a merchant places an order: an XML document signed with the merchant key
//                       (the setting "WeChatPayKey"); a bad signature answers return_code FAIL,
//                       an out_trade_no the marketplace did not issue (or paid) result_code FAIL,
//                       else a prepay id. Every answer is XML signed with the same key.
//   "pay/confirm"       the WeChat app made a payment (the payment's fields and signature as a
//                       form): the service notifies the marketplace, which credits the trade's
//                       account once.
//
// The marketplace's notify path "wechatNotifyServlet.do" takes the service's notification (XML
// signed with the merchant key, "result_code" SUCCESS and the "out_trade_no") and credits it.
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

    // The leaf elements of an XML document, none when it is not well-formed.
    static std::optional<std::map<std::string, std::string>> readDocument(const std::string& xml);
    // An XML document of the elements (values escaped) with "sign" over them.
    static std::string signedDocument(std::map<std::string, std::string> elements, const std::string& key);

private:
    std::string unifiedOrder(const std::string& body);
    std::string confirm(const httplib::Request& request);
    // Credits the trade of a verified notification; the reply the service expects.
    std::string credit(const std::map<std::string, std::string>& notification);

    StandinState& state_;
    std::mutex& mutex_;
};

}  // namespace muyou::standin
