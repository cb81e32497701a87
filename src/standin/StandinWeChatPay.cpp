/*
 * Plays one payment from order to credit. unifiedOrder records an order with a prepay id, confirm
 * marks it paid and hands credit a notification, and credit adds the fee to the trade; notify
 * reaches the same credit from a posted document. Requests are checked with signedRight before any
 * order is read or changed. The shared state_ is touched only under mutex_, held just for the one
 * state call, so parsing and signing run outside the lock.
 */
#include "standin/StandinWeChatPay.h"

#include "platform/core/Log.h"
#include "platform/core/PaySignature.h"
#include "platform/core/Settings.h"
#include "platform/core/XmlReader.h"
#include "standin/PasswordHash.h"

namespace muyou::standin {

namespace {

using Elements = std::map<std::string, std::string>;

// An empty key is refused outright, so with the setting unset no signature can match; confirm and
// notify rely on this, having no key check of their own. The map goes in with "sign" still in it,
// so weChatPaySign has to leave that name out for the two to agree.
bool signedRight(const Elements& elements, const std::string& key) {
    const auto sign = elements.find("sign");
    if (key.empty() || sign == elements.end()) return false;
    return platform::weChatPaySign({elements.begin(), elements.end()}, key) == sign->second;
}

// The message goes into CDATA unescaped, so it must not contain "]]>"; callers pass fixed texts.
// The reply carries no signature, which lets it be sent when there is no key to sign with.
std::string failure(const std::string& message) {
    return "<xml><return_code><![CDATA[FAIL]]></return_code><return_msg><![CDATA[" + message +
           "]]></return_msg></xml>";
}

std::string merchantKey() { return platform::Settings::string(StandinWeChatPay::kMerchantKeySetting); }

}  // namespace

std::optional<Elements> StandinWeChatPay::readDocument(const std::string& xml) { return platform::readXmlLeaves(xml); }

// The signature is taken over the raw values and the escaping comes after, so a reader checks it
// against the values it has unescaped: "a&b" is signed as such but written as "a&amp;b". Element
// names are written as they are. An old "sign" is dropped first, or the document would carry two.
std::string StandinWeChatPay::signedDocument(Elements elements, const std::string& key) {
    elements.erase("sign");
    const std::string sign = platform::weChatPaySign({elements.begin(), elements.end()}, key);
    std::string xml = "<xml>\n";
    for (const auto& [name, value] : elements) xml += "<" + name + ">" + platform::escapedXmlText(value) + "</" + name + ">\n";
    return xml + "<sign>" + sign + "</sign>\n</xml>";
}

void StandinWeChatPay::answer(const std::string& name, const httplib::Request& request, httplib::Response& response) {
    std::string reply;
    if (name == "pay/unifiedorder") {
        reply = unifiedOrder(request.body);
    } else if (name == "pay/orderquery") {
        reply = orderQuery(request.body);
    } else if (name == "pay/confirm") {
        reply = confirm(request);
    } else {
        // Only an unknown name sets an HTTP status; the other refusals are told in the XML body
        // alone.
        response.status = 404;
        reply = failure("接口不存在");
    }
    response.set_content(reply, "text/xml; charset=utf-8");
}

std::string StandinWeChatPay::unifiedOrder(const std::string& body) {
    const std::string key = merchantKey();
    if (key.empty()) return failure("商户未配置");
    const auto order = readDocument(body);
    if (!order) return failure("XML格式错误");
    if (!signedRight(*order, key)) return failure("签名错误");
    // A missing element reads as empty text, so it is echoed as an empty element, and a missing
    // total_fee fails the fee check below.
    const auto field = [&](const char* name) {
        const auto it = order->find(name);
        return it == order->end() ? std::string() : it->second;
    };
    // return_code SUCCESS says only that the request was readable and signed; result_code, set
    // further down, tells what became of the order.
    Elements reply = {{"return_code", "SUCCESS"}, {"return_msg", "OK"},       {"appid", field("appid")},
                      {"mch_id", field("mch_id")},  {"nonce_str", randomHex(8)}, {"trade_type", field("trade_type")}};
    // Whole fen, at most what one recharge may be.
    const std::string fee = field("total_fee");
    // The order of the tests matters: front() needs a non-empty text, and std::stoll would throw
    // on "abc" and read "12abc" as 12. Twelve digits at most cannot overflow it. "0" and "007"
    // both fail on the leading zero.
    const bool wholeFee = !fee.empty() && fee.size() <= 12 && fee.front() != '0' &&
                          fee.find_first_not_of("0123456789") == std::string::npos &&
                          std::stoll(fee) <= platform::maxRechargeFen();
    const std::string prepay = "wx" + randomHex(14);
    // Stays at this value when the fee is refused, so the state is not touched and the reply takes
    // the failure branch.
    Outcome outcome = Outcome::TradeUnknown;
    if (wholeFee) {
        std::lock_guard lock(mutex_);
        outcome = state_.placeWeChatPayOrder(field("out_trade_no"), std::stoll(fee), prepay);
    }
    if (outcome == Outcome::Ok) {
        reply["result_code"] = "SUCCESS";
        reply["prepay_id"] = prepay;
    } else {
        reply["result_code"] = "FAIL";
        // With a good fee, every outcome but Ok is reported as a missing order; a fee of "0" gives
        // PARAM_ERROR.
        reply["err_code"] = wholeFee ? "ORDERNOTEXIST" : "PARAM_ERROR";
        reply["err_code_des"] = wholeFee ? "订单不存在" : "金额不正确";
    }
    return signedDocument(std::move(reply), key);
}

std::string StandinWeChatPay::orderQuery(const std::string& body) {
    const std::string key = merchantKey();
    if (key.empty()) return failure("商户未配置");
    const auto query = readDocument(body);
    if (!query) return failure("XML格式错误");
    if (!signedRight(*query, key)) return failure("签名错误");
    const auto number = query->find("out_trade_no");
    // A query without a number and one with an unknown number get the same answer. An order here
    // implies that `number` was found, which the dereference below depends on.
    const auto order = number == query->end() ? std::nullopt : queryOrder(number->second);
    Elements reply = {{"return_code", "SUCCESS"}, {"return_msg", "OK"}, {"nonce_str", randomHex(8)}};
    if (!order) {
        reply["result_code"] = "FAIL";
        reply["err_code"] = "ORDERNOTEXIST";
    } else {
        reply["result_code"] = "SUCCESS";
        reply["out_trade_no"] = number->second;
        reply["trade_state"] = order->paid ? "SUCCESS" : "NOTPAY";
        reply["total_fee"] = std::to_string(order->fee);
    }
    return signedDocument(std::move(reply), key);
}

// Takes the mutex itself, and std::mutex is not recursive: a caller that already holds it would
// deadlock.
std::optional<StandinState::PaymentOrder> StandinWeChatPay::queryOrder(const std::string& number) {
    std::lock_guard lock(mutex_);
    return state_.weChatPayOrder(number);
}

std::string StandinWeChatPay::confirm(const httplib::Request& request) {
    const std::string key = merchantKey();
    Elements payment;
    // Only these seven names enter the signature check; further parameters are ignored. An absent
    // one reads as empty text and is signed as such.
    for (const char* name : {"appid", "noncestr", "package", "partnerid", "prepayid", "timestamp", "sign"}) {
        payment[name] = request.get_param_value(name);
    }
    // WeChat takes only a payment its merchant signed; the payer's confirmation is this request.
    if (!signedRight(payment, key)) return failure("签名错误");
    std::optional<std::string> trade;
    {
        // The block ends the lock before credit is called, since credit takes the same mutex
        // again.
        std::lock_guard lock(mutex_);
        trade = state_.confirmWeChatPayOrder(payment["prepayid"]);
    }
    if (!trade) return failure("订单不存在");
    // The platform's notification of the marketplace, as it would post it to the notify URL.
    Elements notification = {{"return_code", "SUCCESS"}, {"result_code", "SUCCESS"}, {"out_trade_no", *trade},
                             {"transaction_id", randomHex(14)}, {"appid", payment["appid"]},
                             {"mch_id", payment["partnerid"]}, {"nonce_str", randomHex(8)}};
    // Writing and reading back gives credit the same kind of map that notify parses from a request
    // body.
    const auto signedNotification = readDocument(signedDocument(std::move(notification), key));
    // The reply is dropped: the answer below tells of the payment, not of the credit.
    credit(*signedNotification);
    return "<xml><return_code><![CDATA[SUCCESS]]></return_code><return_msg><![CDATA[OK]]></return_msg></xml>";
}

void StandinWeChatPay::notify(const httplib::Request& request, httplib::Response& response) {
    const auto notification = readDocument(request.body);
    std::string reply;
    if (!notification) reply = failure("XML格式错误");
    else if (!signedRight(*notification, merchantKey())) reply = failure("签名错误");
    else reply = credit(*notification);
    response.set_content(reply, "text/xml; charset=utf-8");
}

// Expects a notification whose origin the caller has settled; it does not look at "sign". The
// amount comes from the platform's order alone: for an order placed at 500 fen, a notification
// naming a total_fee of 1 still credits 500.
std::string StandinWeChatPay::credit(const Elements& notification) {
    const auto result = notification.find("result_code");
    const auto trade = notification.find("out_trade_no");
    if (result == notification.end() || result->second != "SUCCESS" || trade == notification.end()) {
        return failure("支付未成功");
    }
    // The notification's word is not enough: the platform says whether, and what, was paid.
    const auto order = queryOrder(trade->second);
    if (!order || !order->paid) {
        platform::logWarning("standin: a WeChat Pay notification of an unpaid trade was refused");
        return failure("订单未支付");
    }
    Outcome outcome;
    {
        // The mutex was free since queryOrder returned, so another notification may have credited
        // this trade meanwhile; the outcome, not the earlier lookup, decides.
        std::lock_guard lock(mutex_);
        outcome = state_.creditTrade(trade->second, order->fee);
    }
    if (outcome == Outcome::TradeUnknown) {
        // Credited already (a notification again): acknowledged, so the platform stops telling.
        return "<xml><return_code><![CDATA[SUCCESS]]></return_code><return_msg><![CDATA[OK]]></return_msg></xml>";
    }
    if (outcome != Outcome::Ok) return failure("订单不存在");
    platform::logf("standin: WeChat Pay credited a trade");
    return "<xml><return_code><![CDATA[SUCCESS]]></return_code><return_msg><![CDATA[OK]]></return_msg></xml>";
}

}  // namespace muyou::standin
