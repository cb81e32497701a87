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

bool processResult(const char* call, const char* host, const std::string& url, const AlipayKit::CompletionBlock& callback) {
    KitJournal::shared().record("alipay", call, {maskedUrl(url)});
    const auto parsed = KitUrl::parse(url);
    if (!parsed || parsed->host != host) return false;
    Json result = Json::object();
    for (const auto& [key, value] : parsed->query) result[key] = value;
    if (callback) callback(result);
    return true;
}

// Tells the Alipay service, when one is set, that the app paid the order: the signed order string
// as the form field "order" to "pay/confirm", as Alipay would then notify the merchant. Nothing
// waits for its answer.
void tellPaymentService(const std::string& orderString) {
    const std::string base = Settings::string(AlipayKit::kServiceSetting);
    if (base.empty()) return;
    auto request = http::Request::formPost(base + "pay/confirm");
    request->setField("order", orderString);
    request->setFailure([](const http::Failure& failure) {
        logWarning("Alipay: the payment service did not hear of a payment: {}", failure.message);
    });
    request->start();
}

}  // namespace

bool AlipayKit::payOrder(const std::string& orderString, const std::string& scheme, CompletionBlock) {
    KitJournal::shared().record("alipay", "payOrder", {scheme, std::to_string(orderString.size()) + " bytes"});
    if (orderString.empty() || scheme.empty()) return false;
    const auto order = readAlipayOrder(orderString);
    const bool signedRight = order && alipayOrderSignedWith(*order, Settings::string(kPublicKeySetting));
    OtherApps::shared().send(OtherApp::Alipay, "pay", "支付宝支付", [=](const OtherAppAnswer& answer) {
        KitUrl url;
        url.scheme = scheme;
        url.host = kPaymentHost;
        std::string status = "9000", memo;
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
        if (status == "9000") tellPaymentService(orderString);
        url.add("resultStatus", status);
        url.add("memo", memo);
        url.add("result", status == "9000" ? orderString + "&success=\"true\"" : std::string());
        return url.str();
    });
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
