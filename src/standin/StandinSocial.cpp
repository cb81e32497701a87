// The stand-in's social side: its WeChat open platform, and the accounts that QQ, WeChat and
// Weibo grants bind and social sign-ins find or make.

#include "standin/StandinSocial.h"

#include <algorithm>
#include <optional>

#include <fmt/chrono.h>
#include <fmt/format.h>

#include "platform/core/Digest.h"
#include "standin/PasswordHash.h"
#include "standin/StandinState.h"

namespace muyou::standin {

namespace {

using nlohmann::json;

std::string queryValue(const WeChatOpenPlatform::Query& query, const char* name) {
    const auto it = query.find(name);
    return it == query.end() ? std::string() : it->second;
}

json refusal(int code, const char* message) { return {{"errcode", code}, {"errmsg", message}}; }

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

}  // namespace

// --- WeChatOpenPlatform ---

std::string WeChatOpenPlatform::openidForCode(const std::string& code) {
    return "o" + platform::md5Hex("wechat-code:" + code).substr(0, 27);
}

std::optional<json> WeChatOpenPlatform::answer(const std::string& path, const Query& query, platform::WallTime now) {
    if (path == "sns/oauth2/access_token") return exchangeCode(query, now);
    if (path == "sns/oauth2/refresh_token") return refresh(query, now);
    if (path == "sns/auth") return check(query, now);
    if (path == "sns/userinfo") return userInfo(query, now);
    return std::nullopt;
}

bool WeChatOpenPlatform::isValid(const std::string& accessToken, const std::string& openid,
                                 platform::WallTime now) const {
    const auto it = accessTokens_.find(accessToken);
    return it != accessTokens_.end() && it->second.openid == openid && now < it->second.expires;
}

json WeChatOpenPlatform::issue(const std::string& openid, platform::WallTime now) {
    const auto accessToken = randomHex(24);
    // One refresh token per user, kept across refreshes.
    std::string refreshToken;
    for (const auto& [token, owner] : refreshTokens_) {
        if (owner == openid) refreshToken = token;
    }
    if (refreshToken.empty()) {
        refreshToken = randomHex(24);
        refreshTokens_[refreshToken] = openid;
    }
    const auto lifetime = std::chrono::duration_cast<platform::WallTime::duration>(kAccessTokenLifetime);
    accessTokens_[accessToken] = Issued{.openid = openid, .refreshToken = refreshToken, .expires = now + lifetime};
    return {{"access_token", accessToken},
            {"expires_in", static_cast<int>(kAccessTokenLifetime.count())},
            {"refresh_token", refreshToken},
            {"openid", openid},
            {"scope", "snsapi_userinfo,snsapi_base"}};
}

json WeChatOpenPlatform::exchangeCode(const Query& query, platform::WallTime now) {
    if (queryValue(query, "appid").empty()) return refusal(41002, "appid missing");
    if (queryValue(query, "secret").empty()) return refusal(41004, "appsecret missing");
    if (queryValue(query, "grant_type") != "authorization_code") return refusal(40002, "invalid grant_type");
    const auto code = queryValue(query, "code");
    if (code.empty()) return refusal(41008, "missing code");
    return issue(openidForCode(code), now);
}

json WeChatOpenPlatform::refresh(const Query& query, platform::WallTime now) {
    if (queryValue(query, "appid").empty()) return refusal(41002, "appid missing");
    if (queryValue(query, "grant_type") != "refresh_token") return refusal(40002, "invalid grant_type");
    const auto it = refreshTokens_.find(queryValue(query, "refresh_token"));
    if (it == refreshTokens_.end()) return refusal(40030, "invalid refresh_token");
    const auto openid = it->second;
    std::erase_if(accessTokens_, [&](const auto& entry) { return entry.second.openid == openid; });
    return issue(openid, now);
}

json WeChatOpenPlatform::check(const Query& query, platform::WallTime now) const {
    if (!isValid(queryValue(query, "access_token"), queryValue(query, "openid"), now)) {
        return refusal(42001, "access_token expired");
    }
    return {{"errcode", 0}, {"errmsg", "ok"}};
}

json WeChatOpenPlatform::userInfo(const Query& query, platform::WallTime now) const {
    const auto openid = queryValue(query, "openid");
    if (!isValid(queryValue(query, "access_token"), openid, now)) return refusal(40001, "invalid credential");
    return {{"openid", openid},
            {"nickname", "微信用户" + openid.substr(openid.size() - 4)},
            {"sex", 1},
            {"language", "zh_CN"},
            {"city", "Shenzhen"},
            {"province", "Guangdong"},
            {"country", "CN"},
            {"headimgurl", ""},
            {"privilege", json::array()},
            {"unionid", "u" + openid.substr(1)}};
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
