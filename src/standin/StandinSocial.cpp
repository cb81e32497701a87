// The stand-in's social side: its open platforms of WeChat, QQ and Weibo, and the accounts that
// QQ, WeChat and Weibo grants bind and social sign-ins find or make.

#include "standin/StandinSocial.h"

#include <algorithm>
#include <cctype>
#include <optional>

#include <fmt/chrono.h>
#include <fmt/format.h>

#include "platform/core/Digest.h"
#include "standin/PasswordHash.h"
#include "standin/StandinState.h"

namespace muyou::standin {

namespace {

using nlohmann::json;

// A text or a number of the user information, as text.
std::string memberText(const json& info, const std::string& key) {
    const auto it = info.find(key);
    if (it == info.end()) return {};
    if (it->is_string()) return it->get<std::string>();
    if (it->is_number_integer()) return std::to_string(it->get<std::int64_t>());
    return {};
}

// The user record's "gender" (0 man, 1 woman) from a platform's user information, or none.
std::optional<int> genderOf(const json& info) {
    if (const auto sex = info.find("sex"); sex != info.end() && sex->is_number_integer()) {
        if (*sex == 1) return 0;
        if (*sex == 2) return 1;
    }
    if (const auto gender = info.find("gender"); gender != info.end() && gender->is_string()) {
        if (*gender == "男") return 0;
        if (*gender == "女") return 1;
    }
    return std::nullopt;
}

long long epochMillis(platform::WallTime t) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count();
}

int seconds(platform::Duration duration) { return static_cast<int>(duration.count()); }

}  // namespace

// --- OpenPlatform ---

bool OpenPlatform::isValid(const std::string& accessToken, const std::string& openid, platform::WallTime now) const {
    return !openid.empty() && ownerOf(accessToken, now) == openid;
}

std::string OpenPlatform::issue(const std::string& openid, platform::Duration lifetime, platform::WallTime now) {
    const auto token = randomHex(24);
    accessTokens_[token] =
        Issued{.openid = openid, .expires = now + std::chrono::duration_cast<platform::WallTime::duration>(lifetime)};
    return token;
}

std::string OpenPlatform::ownerOf(const std::string& accessToken, platform::WallTime now) const {
    const auto it = accessTokens_.find(accessToken);
    return it != accessTokens_.end() && now < it->second.expires ? it->second.openid : std::string();
}

platform::WallTime OpenPlatform::expiryOf(const std::string& accessToken) const {
    const auto it = accessTokens_.find(accessToken);
    return it == accessTokens_.end() ? platform::WallTime() : it->second.expires;
}

void OpenPlatform::endTokensOf(const std::string& openid) {
    std::erase_if(accessTokens_, [&](const auto& entry) { return entry.second.openid == openid; });
}

std::string OpenPlatform::value(const Query& query, const char* name) {
    const auto it = query.find(name);
    return it == query.end() ? std::string() : it->second;
}

// --- WeChatOpenPlatform ---

std::string WeChatOpenPlatform::openidForCode(const std::string& code) {
    return fmt::format("o{}", platform::md5Hex("wechat-code:" + code).substr(0, 27));
}

std::optional<OpenPlatform::Answer> WeChatOpenPlatform::answer(const std::string& path, const Query& query,
                                                               platform::WallTime now) {
    if (path == "sns/oauth2/access_token") return exchangeCode(query, now);
    if (path == "sns/oauth2/refresh_token") return refresh(query, now);
    if (path == "sns/auth") return check(query, now);
    if (path == "sns/userinfo") return userInfo(query, now);
    return std::nullopt;
}

OpenPlatform::Answer WeChatOpenPlatform::refusal(int code, const std::string& message, const std::string&) const {
    return {.body = {{"errcode", code}, {"errmsg", message}}, .error = code};
}

OpenPlatform::Answer WeChatOpenPlatform::issueTokens(const std::string& openid, platform::WallTime now) {
    // One refresh token per user, kept across refreshes.
    std::string refreshToken;
    for (const auto& [token, owner] : refreshTokens_) {
        if (owner == openid) refreshToken = token;
    }
    if (refreshToken.empty()) {
        refreshToken = randomHex(24);
        refreshTokens_[refreshToken] = openid;
    }
    return {.body = {{"access_token", issue(openid, kAccessTokenLifetime, now)},
                     {"expires_in", seconds(kAccessTokenLifetime)},
                     {"refresh_token", refreshToken},
                     {"openid", openid},
                     {"scope", "snsapi_userinfo,snsapi_base"}}};
}

OpenPlatform::Answer WeChatOpenPlatform::exchangeCode(const Query& query, platform::WallTime now) {
    if (value(query, "appid").empty()) return refusal(41002, "appid missing", {});
    if (value(query, "secret").empty()) return refusal(41004, "appsecret missing", {});
    if (value(query, "grant_type") != "authorization_code") return refusal(40002, "invalid grant_type", {});
    const auto code = value(query, "code");
    if (code.empty()) return refusal(41008, "missing code", {});
    return issueTokens(openidForCode(code), now);
}

OpenPlatform::Answer WeChatOpenPlatform::refresh(const Query& query, platform::WallTime now) {
    if (value(query, "appid").empty()) return refusal(41002, "appid missing", {});
    if (value(query, "grant_type") != "refresh_token") return refusal(40002, "invalid grant_type", {});
    const auto it = refreshTokens_.find(value(query, "refresh_token"));
    if (it == refreshTokens_.end()) return refusal(40030, "invalid refresh_token", {});
    const auto openid = it->second;
    endTokensOf(openid);
    return issueTokens(openid, now);
}

OpenPlatform::Answer WeChatOpenPlatform::check(const Query& query, platform::WallTime now) const {
    if (!isValid(value(query, "access_token"), value(query, "openid"), now)) {
        return refusal(42001, "access_token expired", {});
    }
    return {.body = {{"errcode", 0}, {"errmsg", "ok"}}};
}

OpenPlatform::Answer WeChatOpenPlatform::userInfo(const Query& query, platform::WallTime now) const {
    const auto openid = value(query, "openid");
    if (!isValid(value(query, "access_token"), openid, now)) return refusal(40001, "invalid credential", {});
    return {.body = {{"openid", openid},
                     {"nickname", fmt::format("微信用户{}", openid.substr(openid.size() - 4))},
                     {"sex", 1},
                     {"language", "zh_CN"},
                     {"city", "Shenzhen"},
                     {"province", "Guangdong"},
                     {"country", "CN"},
                     {"headimgurl", ""},
                     {"privilege", json::array()},
                     {"unionid", fmt::format("u{}", openid.substr(1))}}};
}

// --- QQOpenPlatform ---

std::string QQOpenPlatform::openidForCode(const std::string& code) {
    auto openid = platform::md5Hex("qq-code:" + code);
    std::transform(openid.begin(), openid.end(), openid.begin(), [](unsigned char c) { return std::toupper(c); });
    return openid;
}

std::optional<OpenPlatform::Answer> QQOpenPlatform::answer(const std::string& path, const Query& query,
                                                           platform::WallTime now) {
    if (path == "oauth2.0/token") {
        if (value(query, "grant_type") != "authorization_code") return refusal(100005, "param grant_type is wrong", path);
        const auto code = value(query, "code");
        if (code.empty()) return refusal(100019, "code to access token error", path);
        const auto openid = openidForCode(code);
        return Answer{.body = {{"access_token", issue(openid, kAccessTokenLifetime, now)},
                               {"expires_in", seconds(kAccessTokenLifetime)},
                               {"openid", openid}}};
    }
    if (path == "oauth2.0/me") {
        const auto openid = ownerOf(value(query, "access_token"), now);
        if (openid.empty()) return refusal(100016, "access token check failed", path);
        return Answer{.body = {{"openid", openid}}};
    }
    return std::nullopt;
}

OpenPlatform::Answer QQOpenPlatform::refusal(int code, const std::string& message, const std::string&) const {
    return {.body = {{"error", code}, {"error_description", message}}, .error = code};
}

// --- WeiboOpenPlatform ---

std::string WeiboOpenPlatform::uidForCode(const std::string& code) {
    const auto digest = platform::md5Hex("weibo-code:" + code);
    return fmt::format("5{:09}", std::stoull(digest.substr(0, 12), nullptr, 16) % 1'000'000'000);
}

std::optional<OpenPlatform::Answer> WeiboOpenPlatform::answer(const std::string& path, const Query& query,
                                                              platform::WallTime now) {
    if (path == "oauth2/access_token") {
        if (value(query, "grant_type") != "authorization_code") return refusal(21323, "invalid_request", path);
        const auto code = value(query, "code");
        if (code.empty()) return refusal(21325, "invalid_grant", path);
        return Answer{.body = {{"access_token", issue(uidForCode(code), kAccessTokenLifetime, now)},
                               {"expires_in", seconds(kAccessTokenLifetime)},
                               {"remind_in", std::to_string(seconds(kAccessTokenLifetime))},
                               {"uid", uidForCode(code)}}};
    }
    if (path == "oauth2/get_token_info") {
        const auto token = value(query, "access_token");
        const auto uid = ownerOf(token, now);
        if (uid.empty()) return refusal(21332, "invalid_access_token", path);
        const auto left = std::chrono::duration_cast<std::chrono::seconds>(expiryOf(token) - now);
        return Answer{.body = {{"uid", uid}, {"expire_in", left.count()}}};
    }
    return std::nullopt;
}

OpenPlatform::Answer WeiboOpenPlatform::refusal(int code, const std::string& message, const std::string& path) const {
    return {.body = {{"error", message}, {"error_code", code}, {"request", "/" + path}}, .error = code};
}

// --- Social accounts ---

std::optional<std::int64_t> StandinState::socialHolder(const std::string& recordKey, const std::string& openid) const {
    const auto found = rows("SELECT account FROM social_ids WHERE platform = ? AND openid = ?", {recordKey, openid});
    if (found.empty()) return std::nullopt;
    return found[0].integer("account");
}

Outcome StandinState::socialGrant(const std::string& recordKey, const std::string& idField, const json& info,
                                  const std::string& sessionToken, platform::WallTime now) {
    if (!info.is_object()) return Outcome::BadGrant;
    const auto openid = memberText(info, idField);
    if (openid.empty() || memberText(info, "access_token").empty()) return Outcome::BadGrant;
    return transaction([&] {
        const auto holder = socialHolder(recordKey, openid);
        if (!sessionToken.empty()) {
            auto account = findBySession(sessionToken, now);
            if (!account) return Outcome::BadToken;
            if (holder && *holder != account->id()) return Outcome::SocialIdTaken;
            // An account holds one open id per platform: a new one replaces the old.
            execute("DELETE FROM social_ids WHERE platform = ? AND account = ?", {recordKey, account->id()});
            execute("INSERT INTO social_ids(platform, openid, account) VALUES(?, ?, ?)", {recordKey, openid, account->id()});
            account->record[recordKey] = openid;
            storeRecord(*account);
            return Outcome::Ok;
        }
        json profile = json::object();
        if (const auto nickname = memberText(info, "nickname"); !nickname.empty()) profile["nickname"] = nickname;
        if (const auto gender = genderOf(info)) profile["gender"] = *gender;
        execute("INSERT OR REPLACE INTO social_profiles(platform, openid, profile) VALUES(?, ?, ?)",
                {recordKey, openid, profile.dump()});
        return Outcome::Ok;
    });
}

Outcome StandinState::socialSignIn(const std::string& recordKey, const std::string& openid, platform::WallTime now,
                                   json* record) {
    if (openid.empty()) return Outcome::BadGrant;
    return transaction([&] {
        std::optional<Account> account;
        if (const auto holder = socialHolder(recordKey, openid)) {
            account = oneAccount("SELECT record, salt, hash, iterations FROM accounts WHERE id = ?", {*holder});
        }
        if (!account) {
            account.emplace();
            account->record = {{recordKey, openid}, {"age", 0},         {"balance", 0},         {"containspaypwd", 0},
                               {"popularCount", 0}, {"price", 0},       {"type", 0},            {"friendCount", 0},
                               {"status", 1},       {"registerDate", epochMillis(now)}};
            const auto profile =
                rows("SELECT profile FROM social_profiles WHERE platform = ? AND openid = ?", {recordKey, openid});
            if (!profile.empty()) account->record.update(json::parse(profile[0].text("profile").value_or("{}")));
            insertAccount(*account);
            execute("INSERT OR REPLACE INTO social_ids(platform, openid, account) VALUES(?, ?, ?)",
                    {recordKey, openid, account->id()});
        }
        const auto token = startSession(*account, now);
        if (record != nullptr) {
            *record = account->record;
            (*record)["token"] = token;
        }
        return Outcome::Ok;
    });
}

}  // namespace muyou::standin
