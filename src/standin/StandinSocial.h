#pragma once
// The stand-in's WeChat open platform: the four OAuth web endpoints the app's WeChat sign-in and
// binding call ("sns/oauth2/access_token", "sns/oauth2/refresh_token", "sns/auth",
// "sns/userinfo"), answered as JSON objects with the platform's "errcode"/"errmsg" on a refusal.
//
// Any non-empty authorisation code is taken (the WeChat kit's stand-in hands out codes of its
// own choosing) and stands for one WeChat user: the same code always gives the same open id.
// Each exchange issues a fresh access token (valid for kAccessTokenLifetime on the service's
// clock) and a refresh token; a refresh replaces the access token and ends the old one. The
// user information of an open id is made up from it (nickname, "sex" 1). Not thread-safe: the
// service locks around it. No token or secret is ever logged.

#include <map>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/core/Clock.h"

namespace muyou::standin {

class WeChatOpenPlatform {
public:
    static constexpr platform::Duration kAccessTokenLifetime{7200};

    using Query = std::multimap<std::string, std::string>;

    // The answer to a GET of `path` (below the prefix, e.g. "sns/auth"); none for a path it
    // does not serve.
    std::optional<nlohmann::json> answer(const std::string& path, const Query& query, platform::WallTime now);

    // Whether `accessToken` was issued for `openid` and has not expired or been refreshed away.
    bool isValid(const std::string& accessToken, const std::string& openid, platform::WallTime now) const;

    // The open id that `code` stands for.
    static std::string openidForCode(const std::string& code);

private:
    struct Issued {
        std::string openid;
        std::string refreshToken;
        platform::WallTime expires;
    };

    nlohmann::json issue(const std::string& openid, platform::WallTime now);
    nlohmann::json exchangeCode(const Query& query, platform::WallTime now);
    nlohmann::json refresh(const Query& query, platform::WallTime now);
    nlohmann::json check(const Query& query, platform::WallTime now) const;
    nlohmann::json userInfo(const Query& query, platform::WallTime now) const;

    std::map<std::string, Issued> accessTokens_;          // access token -> grant
    std::map<std::string, std::string> refreshTokens_;    // refresh token -> open id
};

}  // namespace muyou::standin
