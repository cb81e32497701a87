#include "platform/kits/AlipayKit.h"

#include "platform/kits/KitJournal.h"
#include "platform/kits/KitUrl.h"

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

}  // namespace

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
