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
//
// Anyone may exchange codes, as often as they like: what a platform keeps of its tokens is
// bounded (TokenBook), and each exchange costs the same however many came before.

#include <cstddef>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/core/Clock.h"

namespace muyou::standin {

// The tokens of one kind a platform issued, each for one user (an open id) and valid for the
// book's lifetime from its issue. Tokens are kept in the order they were issued, which (one
// lifetime for all) is the order they expire: the expired ones at the front are dropped as new
// ones come. A user's tokens are found through the user. A user holds at most `perUser` live
// tokens (another ends the oldest of them) and the book at most `capacity` (another ends the
// oldest of all, before its time), so that no caller can grow it without bound.
class TokenBook {
public:
    TokenBook(platform::Duration lifetime, std::size_t perUser, std::size_t capacity);

    platform::Duration lifetime() const { return lifetime_; }
    // A fresh token for `owner`, valid from `now`.
    std::string issue(const std::string& owner, platform::WallTime now);
    // The owner of a live token; empty when it is unknown, ended or expired.
    std::string ownerOf(const std::string& token, platform::WallTime now) const;
    // When a live token expires; none when it is unknown, ended or expired.
    std::optional<platform::WallTime> expiryOf(const std::string& token, platform::WallTime now) const;
    // The newest live token of `owner`; empty when it has none.
    std::string newestOf(const std::string& owner, platform::WallTime now) const;
    // Ends every token of `owner`.
    void endTokensOf(const std::string& owner);
    // The tokens kept (live, or expired and not yet dropped).
    std::size_t size() const { return tokens_.size(); }

private:
    struct Issued {
        std::string owner;
        platform::WallTime expires;
    };
    using Tokens = std::unordered_map<std::string, Issued>;
    void end(Tokens::iterator token);
    // Drops the expired tokens at the front and, while the book is full, the oldest.
    void makeRoom(platform::WallTime now);

    platform::Duration lifetime_;
    std::size_t perUser_, capacity_;
    Tokens tokens_;
    std::unordered_map<std::string, std::vector<std::string>> byOwner_;  // each user's, oldest first
    std::deque<std::string> issued_;  // every token kept, oldest first, and some ended since
};

class OpenPlatform {
public:
    using Query = std::multimap<std::string, std::string>;

    struct Answer {
        nlohmann::json body;
        int error = 0;  // the platform's error code; 0 for a success
    };

    // Live access tokens past this many end the oldest before its time: a stand-in serves a
    // few people, and a flood of exchanges must not grow it.
    static constexpr std::size_t kTokensKept = 4096;
    // The live access tokens one user holds at most (signed in on a few devices).
    static constexpr std::size_t kTokensPerUser = 4;

    explicit OpenPlatform(platform::Duration accessTokenLifetime);
    virtual ~OpenPlatform() = default;

    // The answer to a request of `path` (below the prefix, e.g. "sns/auth"); none for a path the
    // platform does not serve.
    virtual std::optional<Answer> answer(const std::string& path, const Query& query, platform::WallTime now) = 0;
    // A refusal in the platform's shape.
    virtual Answer refusal(int code, const std::string& message, const std::string& path) const = 0;

    // Whether `accessToken` was issued for `openid` and has neither expired nor been replaced.
    bool isValid(const std::string& accessToken, const std::string& openid, platform::WallTime now) const;
    // The tokens the platform keeps, of every kind.
    virtual std::size_t tokensKept() const { return accessTokens_.size(); }

protected:
    static std::string value(const Query& query, const char* name);

    TokenBook accessTokens_;
};

// WeChat, the endpoints the app's WeChat sign-in and binding call:
//   "sns/oauth2/access_token" (appid, secret, code, grant_type "authorization_code") and
//   "sns/oauth2/refresh_token" (appid, refresh_token, grant_type "refresh_token"):
//       {"access_token", "expires_in", "refresh_token", "openid", "scope"}
//   "sns/auth" (access_token, openid): {"errcode": 0, "errmsg": "ok"}
//   "sns/userinfo" (access_token, openid): the user's nickname, "sex" 1, ...
// A refusal is {"errcode", "errmsg"}. A refresh replaces the access token and ends the old one;
// the refresh token stays. A user has one refresh token, valid for thirty days from the exchange
// that issued it; an exchange after that issues a new one.
class WeChatOpenPlatform final : public OpenPlatform {
public:
    static constexpr platform::Duration kAccessTokenLifetime{7200};
    static constexpr platform::Duration kRefreshTokenLifetime{2'592'000};  // thirty days

    WeChatOpenPlatform();
    std::size_t tokensKept() const override { return accessTokens_.size() + refreshTokens_.size(); }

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

    TokenBook refreshTokens_;
};

// QQ, what the QQ app does for the app's QQ sign-in and binding:
//   "oauth2.0/token" (code, grant_type "authorization_code"):
//       {"access_token", "expires_in", "openid"}
//   "oauth2.0/me" (access_token): {"openid"}
// A refusal is {"error", "error_description"}. An open id is 32 hexadecimal capitals.
class QQOpenPlatform final : public OpenPlatform {
public:
    static constexpr platform::Duration kAccessTokenLifetime{7'776'000};  // ninety days

    QQOpenPlatform() : OpenPlatform(kAccessTokenLifetime) {}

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

    WeiboOpenPlatform() : OpenPlatform(kAccessTokenLifetime) {}

    std::optional<Answer> answer(const std::string& path, const Query& query, platform::WallTime now) override;
    Answer refusal(int code, const std::string& message, const std::string& path) const override;

    static std::string uidForCode(const std::string& code);
};

}  // namespace muyou::standin
