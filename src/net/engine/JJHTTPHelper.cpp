/*
 * Holds the server address for relative paths, builds the texts by which cached replies and
 * callers are told apart, and judges whether a reply is usable. Judging can have side effects: a
 * failed JSON reply may clear the stored login, post a notification and show a message.
 */
#include "net/engine/JJHTTPHelper.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <string_view>
#include <vector>

#include "net/CommonRequestService.h"
#include "net/engine/JJHTTPResponse.h"
#include "net/engine/JJRequestPackage.h"
#include "platform/core/Base64.h"
#include "platform/core/Hmac.h"
#include "platform/core/NotificationCenter.h"
#include "ui/base/CommonUtil.h"

namespace muyou {

namespace {

// A static inside a function is made at the first call, so it is ready even for code that runs
// during start-up. The reference lets setServerAddress write to it.
std::string& storedServerAddress() {
    static std::string address = "127.0.0.1";
    return address;
}

}  // namespace

Json JJHTTPHelper::rebuildParameter(const Json& params) {
    return params.is_object() ? params : Json::object();
}

std::string JJHTTPHelper::generateHTTPCacheKey(const std::string& path, const Json& paramaters) {
    std::string key = path + "?";
    if (!paramaters.is_object()) return key;
    // These entries borrow names and values from paramaters instead of copying them, so they hold
    // while it stays unchanged.
    std::vector<std::pair<std::string_view, const Json*>> entries;
    entries.reserve(paramaters.size());
    for (const auto& [name, value] : paramaters.items()) {
        // Left out so that requests differing in nothing else share one key: ReqNo=7, b=2, a=1 and
        // ReqNo=8, a=1, b=2 both give "p?a=1&b=2&" for the path "p".
        if (name == "ReqNo" || name == "random") continue;
        entries.emplace_back(name, &value);
    }
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [name, value] : entries) {
        key += name;
        key += '=';
        key += CommonRequestService::fieldText(*value);
        key += '&';
    }
    return key;
}

bool JJHTTPHelper::responseErrorHandle(JJHTTPResponse& response, const JJRequestPackage& package) {
    switch (package.responseFormat) {
    case JJResponseFormatJSON:
        if (response.success) return true;
        // The order matters: the login data is gone before observers hear of the logout, and the
        // message is replaced before the display below, so the alert shows the time-out text
        // instead of the reply's own.
        if (response.errorCode == 401) {
            CommonUtil::clearDataWithKey(passwordKey);  // the store keeps it in the keychain
            CommonUtil::clearDataWithKey(userInfoKey);
            response.errorMessage = loginTimeoutText;
            platform::NotificationCenter::defaultCenter().post(logoutNotification);
        }
        if (package.showMsg) {
            if (response.errorMessage && !response.errorMessage->empty()) {
                CommonUtil::showAlert(*response.errorMessage);
            } else {
                CommonUtil::showMessage(package.defaultErrorMsg);
            }
        }
        return false;
    // JJHTTPResponse::parseData fills only rawData for this format, so the body must have been set
    // by other means before this call.
    case JJResponseFormatParsed: return response.responseBody.has_value();
    case JJResponseFormatRaw: return !response.rawData.empty();
    default: return false;
    }
}

std::string JJHTTPHelper::identifierFromObject(const void* object) {
    // The whole address: two live callers never share an identifier, so cancelling one never
    // reaches the other's requests.
    char text[24];
    // A 64-bit address takes at most 16 digits and the terminator, which fits the 24 characters.
    std::snprintf(text, sizeof text, "%" PRIXPTR, reinterpret_cast<std::uintptr_t>(object));
    return text;
}

std::string JJHTTPHelper::serverAddress() {
    // The scheme is added here, so the stored address must come without one.
    return "http://" + storedServerAddress();
}

void JJHTTPHelper::setServerAddress(const std::string& address) {
    storedServerAddress() = address;
}

std::string JJHTTPHelper::interfaceUrlWithFunction(const std::string&, const std::string&, const std::string&) {
    return {};
}

std::string JJHTTPHelper::makeToken(const std::string& accessKey, const std::string& secretKey) const {
    const std::string encoded = platform::base64UrlSafeEncode("");
    const auto digest = platform::hmacSha1(secretKey, encoded);
    // The raw digest bytes are encoded, not their hexadecimal text. The size is passed along
    // because a digest may contain zero bytes.
    const std::string signature =
        platform::base64UrlSafeEncode(std::string_view(reinterpret_cast<const char*>(digest.data()), digest.size()));
    return accessKey + ":" + signature + ":" + encoded;
}

}  // namespace muyou
