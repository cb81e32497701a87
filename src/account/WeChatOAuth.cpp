/*
 * Makes the WeChat OAuth web calls and reads their answers. Each call picks a path and its query
 * fields; fetch() sends them and reduces the outcome to one handler call, with none or a JSON
 * object. Callers pass that object to errcodeOf() or tokensOf(), which tolerate missing and
 * mistyped members. The identity values are asked of the settings on each call and not kept here.
 */
#include "account/WeChatOAuth.h"


#include <array>
#include <stdexcept>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "platform/core/CryptoLibrary.h"
#include "platform/core/Settings.h"
#include "platform/http/HttpClient.h"

namespace muyou {

namespace {

using platform::Json;

// Sends one GET of `path` with the query values in order (the client encodes each) and hands
// the answer over on the main loop.
void fetch(const std::string& path, const std::vector<std::pair<std::string, std::string>>& query,
           WeChatOAuth::Handler handler) {
    auto request = platform::http::Request::get(WeChatOAuth::baseURL() + path);
    for (const auto& [name, value] : query) request->setField(name, value);
    // The completion and the failure callback both need the handler, so they share one; moving it
    // into the first would leave the second with an empty function.
    auto shared = std::make_shared<WeChatOAuth::Handler>(std::move(handler));
    request->setCompletion([shared](const platform::http::Response& response) {
        // An empty body counts as no answer, while a body such as "[]" reaches the handler as an
        // empty object, in which tokensOf() finds nothing.
        if (response.body.empty()) {
            (*shared)(std::nullopt);
            return;
        }
        auto decoded = platform::JSONObject(response.body);
        (*shared)(decoded && decoded->is_object() ? std::move(*decoded) : Json::object());
    });
    request->setFailure([shared](const platform::http::Failure&) { (*shared)(std::nullopt); });
    request->start();
}

std::optional<std::string> textMember(const Json& object, const char* key) {
    if (!object.is_object()) return std::nullopt;
    const auto it = object.find(key);
    // The type is checked before get(), which throws when asked for a string from a number or
    // null.
    if (it == object.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

}  // namespace

std::string WeChatOAuth::baseURL() {
    std::string base = platform::Settings::string(kBaseURLSetting, kDefaultBaseURL);
    // fetch() appends its path directly, so the paths it is given have no leading slash.
    if (!base.ends_with('/')) base += '/';
    return base;
}

std::string WeChatOAuth::appId() {
    return platform::Settings::string(kAppIdSetting, kDefaultAppId);
}

std::string WeChatOAuth::appSecret() { return platform::Settings::string(kAppSecretSetting, kDefaultAppSecret); }

std::string WeChatOAuth::qqAppId() { return platform::Settings::string(kQQAppIdSetting, kDefaultQQAppId); }

void WeChatOAuth::checkToken(const std::string& accessToken, const std::string& openid, Handler handler) {
    fetch("sns/auth", {{"access_token", accessToken}, {"openid", openid}}, std::move(handler));
}

void WeChatOAuth::accessToken(const std::string& code, Handler handler) {
    fetch("sns/oauth2/access_token",
          {{"appid", appId()}, {"secret", appSecret()}, {"code", code}, {"grant_type", "authorization_code"}},
          std::move(handler));
}

void WeChatOAuth::refreshToken(const std::string& refreshToken, Handler handler) {
    fetch("sns/oauth2/refresh_token",
          {{"appid", appId()}, {"grant_type", "refresh_token"}, {"refresh_token", refreshToken}}, std::move(handler));
}

void WeChatOAuth::userInfo(const std::string& accessToken, const std::string& openid, Handler handler) {
    fetch("sns/userinfo", {{"access_token", accessToken}, {"openid", openid}}, std::move(handler));
}

WeChatOAuth::Tokens WeChatOAuth::tokensOf(const Json& answer) {
    return {textMember(answer, "access_token"), textMember(answer, "openid"), textMember(answer, "refresh_token")};
}

long long WeChatOAuth::errcodeOf(const Json& answer) {
    if (!answer.is_object()) return 0;
    const auto it = answer.find("errcode");
    if (it == answer.end()) return 0;
    // The code may be a number or text: 40001 and "40001" both give 40001. stoll() reads leading
    // digits, so "42x" gives 42, while "abc" or a value out of range throws and gives 0.
    if (it->is_number_integer()) return it->get<long long>();
    if (it->is_string()) {
        try {
            return std::stoll(it->get<std::string>());
        } catch (const std::exception&) {
            return 0;
        }
    }
    return 0;
}

std::string newOAuthState() {
    std::array<unsigned char, 16> bytes{};
    // A failed generator throws, so no state is ever made from an unfilled buffer.
    if (!platform::randomBytes(bytes)) {
        throw std::runtime_error("the random generator failed");
    }
    std::string hex;
    // Two digits per byte, zero-padded: 10 becomes "0a", and 16 bytes give 32 characters.
    for (const unsigned char byte : bytes) hex += fmt::format("{:02x}", byte);
    return hex;
}

}  // namespace muyou
