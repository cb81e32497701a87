#pragma once
// The WeChat OAuth web calls that the WeChat sign-in and the account binding make: four HTTPS
// GETs against a base URL that is a setting, each answered with a JSON object.
//
//     WeChatOAuth::checkToken(accessToken, openid, [](const WeChatOAuth::Answer& answer) { ... });
//
// Every query value is percent-encoded on its own, so a code or token holding "&", "=" or
// spaces cannot change the query. The answer is handed over on the main loop: none when nothing
// came back (a transport failure, a time-out, an empty body), else the decoded object, which is
// an empty object when the body was not a JSON object. Nothing of a call goes to the log: its
// URL carries the app secret, codes and tokens.
//
// The app's identity on the open platform is a set of settings, each with its default here:
// the WeChat app id (shared with the kit's registration at launch), the app secret, and the QQ
// app id of the QQ sign-in and binding. Main thread only.

#include <functional>
#include <optional>
#include <string>

#include "platform/core/Json.h"

namespace muyou {

class WeChatOAuth {
public:
    static constexpr const char* kAppIdSetting = "WeChatAppId";
    static constexpr const char* kDefaultAppId = "wx7c0d3a91b5e26f48";
    static constexpr const char* kBaseURLSetting = "WeChatOAuthBaseURL";
    static constexpr const char* kDefaultBaseURL = "https://api.weixin.qq.com/";
    static constexpr const char* kAppSecretSetting = "WeChatAppSecret";
    static constexpr const char* kDefaultAppSecret = "5f2a9c7e81d04b36a6e0c93d1f8b7a42";
    static constexpr const char* kQQAppIdSetting = "QQAppId";
    static constexpr const char* kDefaultQQAppId = "1105371829";

    // The settings in force (a base URL gets a trailing "/" when it has none).
    static std::string baseURL();
    static std::string appId();
    static std::string appSecret();
    static std::string qqAppId();

    // None: no answer. Else the answer object.
    using Answer = std::optional<platform::Json>;
    using Handler = std::function<void(const Answer&)>;

    // "sns/auth": whether a stored access token still holds ("errcode" 0 or absent).
    static void checkToken(const std::string& accessToken, const std::string& openid, Handler handler);
    // "sns/oauth2/access_token": the authorisation code for "access_token", "openid" and
    // "refresh_token".
    static void accessToken(const std::string& code, Handler handler);
    // "sns/oauth2/refresh_token": new tokens for a refresh token.
    static void refreshToken(const std::string& refreshToken, Handler handler);
    // "sns/userinfo": the user's WeChat profile.
    static void userInfo(const std::string& accessToken, const std::string& openid, Handler handler);

    // The three values of a token answer ("access_token", "openid", "refresh_token"); a member
    // that is missing or not a text is none.
    struct Tokens {
        std::optional<std::string> accessToken, openid, refreshToken;
    };
    static Tokens tokensOf(const platform::Json& answer);
    // "errcode" as a number: 0 when absent or unreadable.
    static long long errcodeOf(const platform::Json& answer);
};

// A fresh OAuth "state" for one authorisation request: 16 random bytes as lowercase hex, from
// OpenSSL's generator.
std::string newOAuthState();

}  // namespace muyou
