#pragma once
// The stand-in's open platforms of WeChat, QQ and Weibo: the OAuth endpoints that hand out the
// access tokens the social grants and sign-ins must show. Each answers requests below a prefix
// of its own ("/wechat/", "/qq/", "/weibo/"), with the fields of the query or of a form post, as
// JSON objects; a refusal carries the platform's own error fields and no token.
//
// Any non-empty authorisation code is taken (the other apps' stand-in hands out codes of its own
// choosing) and stands for one user of the platform: the same code always gives the same open
// id. Each exchange issues a fresh access token, valid for the platform's lifetime on the
// service's clock. An open id's information is made up from it. Not thread-safe: the service
// locks around them. No token, code or secret is ever logged.

#include <map>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/core/Clock.h"

namespace muyou::standin {

class OpenPlatform {
public:
    using Query = std::multimap<std::string, std::string>;

    struct Answer {
        nlohmann::json body;
        int error = 0;  // the platform's error code; 0 for a success
    };

    virtual ~OpenPlatform() = default;

    // The answer to a request of `path` (below the prefix, e.g. "sns/auth"); none for a path the
    // platform does not serve.
    virtual std::optional<Answer> answer(const std::string& path, const Query& query, platform::WallTime now) = 0;
    // A refusal in the platform's shape.
    virtual Answer refusal(int code, const std::string& message, const std::string& path) const = 0;

    // Whether `accessToken` was issued for `openid` and has neither expired nor been replaced.
    bool isValid(const std::string& accessToken, const std::string& openid, platform::WallTime now) const;

protected:
    // A fresh access token for `openid`.
    std::string issue(const std::string& openid, platform::Duration lifetime, platform::WallTime now);
    // The open id a live access token was issued for; empty when it is unknown or expired.
    std::string ownerOf(const std::string& accessToken, platform::WallTime now) const;
    // When a live access token expires.
    platform::WallTime expiryOf(const std::string& accessToken) const;
    // Ends every access token of `openid`.
    void endTokensOf(const std::string& openid);

    static std::string value(const Query& query, const char* name);

private:
    struct Issued {
        std::string openid;
        platform::WallTime expires;
    };
    std::map<std::string, Issued> accessTokens_;
};

// WeChat, the endpoints the app's WeChat sign-in and binding call:
//   "sns/oauth2/access_token" (appid, secret, code, grant_type "authorization_code") and
//   "sns/oauth2/refresh_token" (appid, refresh_token, grant_type "refresh_token"):
//       {"access_token", "expires_in", "refresh_token", "openid", "scope"}
//   "sns/auth" (access_token, openid): {"errcode": 0, "errmsg": "ok"}
//   "sns/userinfo" (access_token, openid): the user's nickname, "sex" 1, ...
// A refusal is {"errcode", "errmsg"}. A refresh replaces the access token and ends the old one;
// the refresh token stays.
class WeChatOpenPlatform final : public OpenPlatform {
public:
    static constexpr platform::Duration kAccessTokenLifetime{7200};

    std::optional<Answer> answer(const std::string& path, const Query& query, platform::WallTime now) override;
    Answer refusal(int code, const std::string& message, const std::string& path) const override;

    // The open id that `code` stands for.
    static std::string openidForCode(const std::string& code);

private:
    Answer issueTokens(const std::string& openid, platform::WallTime now);
    Answer exchangeCode(const Query& query, platform::WallTime now);
    Answer refresh(const Query& query, platform::WallTime now);
    Answer check(const Query& query, platform::WallTime now) const;
    Answer userInfo(const Query& query, platform::WallTime now) const;

    std::map<std::string, std::string> refreshTokens_;  // refresh token -> open id
};

// QQ, what the QQ app does for the app's QQ sign-in and binding:
//   "oauth2.0/token" (code, grant_type "authorization_code"):
//       {"access_token", "expires_in", "openid"}
//   "oauth2.0/me" (access_token): {"openid"}
// A refusal is {"error", "error_description"}. An open id is 32 hexadecimal capitals.
class QQOpenPlatform final : public OpenPlatform {
public:
    static constexpr platform::Duration kAccessTokenLifetime{7'776'000};  // ninety days

    std::optional<Answer> answer(const std::string& path, const Query& query, platform::WallTime now) override;
    Answer refusal(int code, const std::string& message, const std::string& path) const override;

    static std::string openidForCode(const std::string& code);
};

// Weibo, what the Weibo app does for the app's Weibo sign-in and binding:
//   "oauth2/access_token" (code, grant_type "authorization_code"):
//       {"access_token", "expires_in", "remind_in", "uid"}
//   "oauth2/get_token_info" (access_token): {"uid", "expire_in"}
// A refusal is {"error", "error_code", "request"}. A uid is ten digits.
class WeiboOpenPlatform final : public OpenPlatform {
public:
    static constexpr platform::Duration kAccessTokenLifetime{2'592'000};  // thirty days

    std::optional<Answer> answer(const std::string& path, const Query& query, platform::WallTime now) override;
    Answer refusal(int code, const std::string& message, const std::string& path) const override;

    static std::string uidForCode(const std::string& code);
};

}  // namespace muyou::standin
