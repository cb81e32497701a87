#pragma once
// What the WeChat sign-in and the WeChat binding share: the road from the stored OAuth tokens,
// or from a fresh authorisation code, to the user's WeChat profile that their grant sends.
//
// begin(): with a stored access token, "sns/auth" checks it: a non-zero "errcode" refreshes it,
// anything else goes to the profile. Without one, the screen's sendAuthRequest opens WeChat; its
// answer comes back through the app delegate, and the screen calls exchangeCode() with the code.
// A refresh answer without an access token stores what it held (an absent value removes its
// key) and asks WeChat for a new authorisation, then stops: the new answer resumes at
// exchangeCode(). A code exchange that yields no access token stops, storing nothing. The
// profile ("sns/userinfo" with the stored access token and open id) gets "access_token" and
// "openid" set to the screen's values and goes to the screen's grant. A step without an answer
// ends the flow silently.
//
// The tokens live where account/SocialCredentials.h keeps them (the access and refresh tokens in
// the keychain). Each step keeps the screen alive (keepAlive) until its answer has been handled.
// Main thread only.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/core/Json.h"

namespace muyou {

// The WeChat values a screen holds.
struct WeChatOAuthValues {
    std::optional<std::string> WXaccessToken;
    std::optional<std::string> WXopenId;
    std::optional<std::string> WXrefreshToken;
    std::optional<std::string> code;  // the last authorisation code
};

struct WeChatSignInSteps {
    WeChatOAuthValues* values = nullptr;  // the screen's, alive as long as keepAlive
    std::shared_ptr<void> keepAlive;
    std::function<void()> sendAuthRequest;
    std::function<void(platform::Json profile)> grant;

    // Loads the stored tokens into the values and goes on with them or with WeChat.
    void begin() const;
    // Exchanges `code` (kept in the values) for tokens, stores them and asks for the profile.
    void exchangeCode(const std::string& code) const;

private:
    void checkToken() const;
    void refresh() const;
    void userInfo() const;
    void store() const;
};

// Sends WeChat an authorisation request with a fresh random state, which the app delegate checks
// the answer against; returns the state for the screen to keep.
std::string sendWeChatAuthRequest();
// The code of the answer to the screen's own request: none when the screen sent none (its `state`
// is empty) or no code is stored. Clears `state`: one answer per request.
std::optional<std::string> takeWeChatAnswerCode(std::string& state);

// The user information a Weibo authorisation request carries, naming the screen that sends it.
platform::Json weiboRequestUserInfo(const char* from);

// A grant's or social sign-in's reply counts as accepted when it is an object whose "errorCode" is
// 0 (a number or the text "0") or absent.
bool socialReplyAccepted(const std::optional<platform::Json>& reply);
// A text (or whole number, as text) member of an object; none when absent or of another kind.
std::optional<std::string> jsonText(const platform::Json& object, const char* key);

// The JSON text a grant carries: the object pretty-printed; none for a value that is not an
// object.
std::optional<std::string> dictionaryToJson(const platform::Json& object);

}  // namespace muyou
