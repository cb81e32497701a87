/*
 * Sends a signed order to the other app and turns that app's answer, or the payment platform's
 * when one is configured, into a callback URL for this app. payOrder() checks the signature up
 * front and leaves behind a lambda that picks the status; a confirmed order may go on to
 * payWithPlatform(), whose HTTP handlers deliver the URL later. The two process functions read
 * such URLs through one helper and differ in the host they accept. Nothing is kept between the
 * calls: order string and scheme travel in the lambdas' captures.
 */
#include "platform/kits/AlipayKit.h"

#include "platform/core/Log.h"
#include "platform/core/PaySignature.h"
#include "platform/core/Settings.h"
#include "platform/http/HttpClient.h"
#include "platform/kits/KitJournal.h"
#include "platform/kits/KitUrl.h"
#include "platform/kits/OtherApps.h"

namespace platform::kits {

namespace {

// The call is recorded before the URL is parsed, so a refused URL leaves its masked entry too. If
// the query yields a key twice, the later value stands.
bool processResult(const char* call, const char* host, const std::string& url, const AlipayKit::CompletionBlock& callback) {
    KitJournal::shared().record("alipay", call, {maskedUrl(url)});
    const auto parsed = KitUrl::parse(url);
    if (!parsed || parsed->host != host) return false;
    Json result = Json::object();
    for (const auto& [key, value] : parsed->query) result[key] = value;
    if (callback) callback(result);
    return true;
}

// The answer URL of a payment.
std::string paymentURL(const std::string& scheme, const std::string& status, const std::string& memo,
                       const std::string& orderString) {
    KitUrl url;
    url.scheme = scheme;
    url.host = AlipayKit::kPaymentHost;
    url.add("resultStatus", status);
    url.add("memo", memo);
    // For status 9000 the order a="1" comes back as a="1"&success="true"; any other status sends
    // an empty result.
    url.add("result", status == "9000" ? orderString + "&success=\"true\"" : std::string());
    return url.str();
}

// Pays the order with the Alipay platform, as the Alipay app does once the payer confirms: the
// signed order string as the form field "order" to "pay/confirm". The app hears the platform's
// answer: 9000 when it answers "success", 4000 for a refusal, 6002 when it cannot be reached.
void payWithPlatform(const std::string& base, const std::string& orderString, const std::string& scheme) {
    auto request = http::Request::formPost(base + "pay/confirm");
    request->setField("order", orderString);
    request->setCompletion([orderString, scheme](const http::Response& response) {
        // Both conditions are needed: a 200 with any other body, even "success" followed by a line
        // break, counts as a refusal.
        const bool paid = response.status == 200 && response.bodyText() == "success";
        OtherApps::shared().deliver(paid ? paymentURL(scheme, "9000", "", orderString)
                                         : paymentURL(scheme, "4000", "订单支付失败", orderString),
                                    std::string(otherAppName(OtherApp::Alipay)));
    });
    request->setFailure([orderString, scheme](const http::Failure& failure) {
        logWarning("Alipay: the payment platform could not be reached: {}", failure.message);
        OtherApps::shared().deliver(paymentURL(scheme, "6002", "网络连接出错", orderString),
                                    std::string(otherAppName(OtherApp::Alipay)));
    });
    request->start();
}

}  // namespace

bool AlipayKit::payOrder(const std::string& orderString, const std::string& scheme, CompletionBlock) {
    KitJournal::shared().record("alipay", "payOrder", {scheme, std::to_string(orderString.size()) + " bytes"});
    if (orderString.empty() || scheme.empty()) return false;
    const auto order = readAlipayOrder(orderString);
    // Settled now and captured as a flag, so the answer depends on the key in force when
    // payOrder() was called. An order that cannot be read counts as badly signed.
    const bool signedRight = order && alipayOrderSignedWith(*order, Settings::string(kPublicKeySetting));
    OtherApps::shared().send(OtherApp::Alipay, "pay", "支付宝支付", [=](const OtherAppAnswer& answer) {
        std::string status = "9000", memo;
        // The order of the tests decides: a bad signature wins over whatever the payer chose, and
        // an explicit code wins over the kind of answer.
        if (!signedRight) {
            status = "4000";
            memo = "签名错误";
        } else if (answer.code) {
            status = std::to_string(*answer.code);
        } else if (answer.kind == AnswerKind::Cancel) {
            status = "6001";
            memo = "用户中途取消";
        } else if (answer.kind == AnswerKind::Fail) {
            status = "4000";
            memo = "订单支付失败";
        } else if (answer.kind == AnswerKind::NoNetwork) {
            status = "6002";
            memo = "网络连接出错";
        }
        const std::string platform = Settings::string(kServiceSetting);
        if (status == "9000" && !platform.empty()) {
            // The payer confirmed: what the app hears is what the platform answers.
            payWithPlatform(platform, orderString, scheme);
            // Empty because the URL comes later, from the handlers in payWithPlatform().
            return std::string();
        }
        return paymentURL(scheme, status, memo, orderString);
    });
    // True says that the order was handed on, not that it was paid.
    return true;
}

bool AlipayKit::processOrderWithPaymentResult(const std::string& url, const CompletionBlock& callback) {
    return processResult("processOrderWithPaymentResult", kPaymentHost, url, callback);
}

bool AlipayKit::processAuthResult(const std::string& url, const CompletionBlock& callback) {
    return processResult("processAuthResult", kAuthHost, url, callback);
}

std::string AlipayKit::hostOf(const std::string& url) {
    const auto parsed = KitUrl::parse(url);
    return parsed ? parsed->host : std::string();
}

}  // namespace platform::kits
