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
    // Strings come back as they are and whole numbers as their decimal digits, so a uid sent as
    // 5000000042 and one sent as "5000000042" read the same. A missing member, null, a fraction or
    // a boolean gives the empty text, which the callers treat as absent.
    const auto it = info.find(key);
    if (it == info.end()) return {};
    if (it->is_string()) return it->get<std::string>();
    if (it->is_number_integer()) return std::to_string(it->get<std::int64_t>());
    return {};
}

// The user record's "gender" (0 man, 1 woman) from a platform's user information, or none.
std::optional<int> genderOf(const json& info) {
    // The number is tried first: 1 gives 0 and 2 gives 1. Another value, such as 0, falls through
    // to the "gender" text. When neither settles it the result is none, and socialGrant then
    // leaves the gender out of the profile.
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

// The lifetimes count whole seconds; the longest here, 7,776,000 for QQ, fits an int with ease.
int seconds(platform::Duration duration) { return static_cast<int>(duration.count()); }

}  // namespace

// --- TokenBook ---

TokenBook::TokenBook(platform::Duration lifetime, std::size_t perUser, std::size_t capacity)
    : lifetime_(lifetime), perUser_(std::max<std::size_t>(perUser, 1)), capacity_(std::max<std::size_t>(capacity, 1)) {}

// Each token is filed in three places: tokens_ by its text, byOwner_ under its user, and issued_
// in the order of issue. Room is made before the new token is added, so it cannot be the one that
// goes. With perUser_ 1, a second issue for a user ends the first.
std::string TokenBook::issue(const std::string& owner, platform::WallTime now) {
    makeRoom(now);
    // The user's oldest make way (ending the last of them forgets the user).
    for (auto mine = byOwner_.find(owner); mine != byOwner_.end() && mine->second.size() >= perUser_;
         mine = byOwner_.find(owner)) {
        // perUser_ is at least 1, so the loop's condition guarantees a front element. end() erases
        // the user's entry together with the last token, which invalidates `mine`; the loop
        // therefore looks the owner up again instead of keeping the iterator.
        end(tokens_.find(mine->second.front()));
    }
    auto token = randomHex(24);
    tokens_[token] = Issued{.owner = owner, .expires = now + std::chrono::duration_cast<platform::WallTime::duration>(lifetime_)};
    byOwner_[owner].push_back(token);
    issued_.push_back(token);
    return token;
}

void TokenBook::makeRoom(platform::WallTime now) {
    // An entry whose token has already ended is only popped. issued_.size() counts such entries
    // too, so they use up capacity until they reach the front. With a capacity of 4096 the loop
    // leaves at most 4095 entries, and issue() adds the 4096th.
    while (!issued_.empty()) {
        const auto front = tokens_.find(issued_.front());
        if (front != tokens_.end() && now < front->second.expires && issued_.size() < capacity_) break;
        if (front != tokens_.end()) end(front);
        issued_.pop_front();
    }
}

// Takes an iterator to an existing token. The owner and the key are read through it, so erasing it
// from tokens_ has to be the last step.
void TokenBook::end(Tokens::iterator token) {
    // Its place in issued_ goes when it reaches the front.
    const auto mine = byOwner_.find(token->second.owner);
    if (mine != byOwner_.end()) {
        std::erase(mine->second, token->first);
        if (mine->second.empty()) byOwner_.erase(mine);
    }
    tokens_.erase(token);
}

std::string TokenBook::ownerOf(const std::string& token, platform::WallTime now) const {
    const auto it = tokens_.find(token);
    // The expiry itself is already too late: a token of 7200 seconds still has its owner at second
    // 7199 and none at second 7200.
    return it != tokens_.end() && now < it->second.expires ? it->second.owner : std::string();
}

std::optional<platform::WallTime> TokenBook::expiryOf(const std::string& token, platform::WallTime now) const {
    const auto it = tokens_.find(token);
    if (it == tokens_.end() || !(now < it->second.expires)) return std::nullopt;
    return it->second.expires;
}

std::string TokenBook::newestOf(const std::string& owner, platform::WallTime now) const {
    const auto mine = byOwner_.find(owner);
    if (mine == byOwner_.end()) return {};
    // The list runs from oldest to newest, so walking it backwards meets the newest live token
    // first.
    for (auto it = mine->second.rbegin(); it != mine->second.rend(); ++it) {
        if (!ownerOf(*it, now).empty()) return *it;
    }
    return {};
}

void TokenBook::endTokensOf(const std::string& owner) {
    const auto mine = byOwner_.find(owner);
    if (mine == byOwner_.end()) return;
    // The list is moved out before its entry is erased, and the tokens are erased directly. Going
    // through end() would change the very list being walked. Their places in issued_ stay until
    // makeRoom() pops them.
    const auto tokens = std::move(mine->second);
    byOwner_.erase(mine);
    for (const auto& token : tokens) tokens_.erase(token);
}

// --- OpenPlatform ---

OpenPlatform::OpenPlatform(platform::Duration accessTokenLifetime)
    : accessTokens_(accessTokenLifetime, kTokensPerUser, kTokensKept) {}

bool OpenPlatform::isValid(const std::string& accessToken, const std::string& openid, platform::WallTime now) const {
    // ownerOf() answers a dead or unknown token with an empty text, which would equal an empty
    // open id; the first test keeps that pair from counting as valid.
    return !openid.empty() && accessTokens_.ownerOf(accessToken, now) == openid;
}

std::string OpenPlatform::value(const Query& query, const char* name) {
    // A missing name reads as empty, so the callers need one test for both cases.
    const auto it = query.find(name);
    return it == query.end() ? std::string() : it->second;
}

// --- WeChatOpenPlatform ---

WeChatOpenPlatform::WeChatOpenPlatform()
    : OpenPlatform(kAccessTokenLifetime), refreshTokens_(kRefreshTokenLifetime, 1, kTokensKept) {}

std::string WeChatOpenPlatform::openidForCode(const std::string& code) {
    // "o" and 27 of the digest's digits make 28 characters. userInfo() relies on that length and
    // on the one leading letter. The prefix inside the digest gives the same code unrelated ids on
    // the other platforms.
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
    // One refresh token per user, kept across refreshes until it expires.
    auto refreshToken = refreshTokens_.newestOf(openid, now);
    if (refreshToken.empty()) refreshToken = refreshTokens_.issue(openid, now);
    // Only the access token is fresh at every call. After an exchange it joins the user's earlier
    // ones, up to kTokensPerUser; refresh() has ended those before it comes here.
    return {.body = {{"access_token", accessTokens_.issue(openid, now)},
                     {"expires_in", seconds(kAccessTokenLifetime)},
                     {"refresh_token", refreshToken},
                     {"openid", openid},
                     {"scope", "snsapi_userinfo,snsapi_base"}}};
}

// The first field that fails decides the error code, and no token is issued until the last test
// has passed.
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
    // The refresh token alone tells whose it is, since the query carries no open id. A missing,
    // unknown or expired one has no owner and is refused.
    const auto openid = refreshTokens_.ownerOf(value(query, "refresh_token"), now);
    if (openid.empty()) return refusal(40030, "invalid refresh_token", {});
    // Ends all the user's access tokens, as the query does not name one. It has to come before
    // issueTokens(), or the fresh token would be ended with the old ones.
    accessTokens_.endTokensOf(openid);
    return issueTokens(openid, now);
}

OpenPlatform::Answer WeChatOpenPlatform::check(const Query& query, platform::WallTime now) const {
    // A dead token and a live one that belongs to another open id get the same refusal.
    if (!isValid(value(query, "access_token"), value(query, "openid"), now)) {
        return refusal(42001, "access_token expired", {});
    }
    return {.body = {{"errcode", 0}, {"errmsg", "ok"}}};
}

OpenPlatform::Answer WeChatOpenPlatform::userInfo(const Query& query, platform::WallTime now) const {
    const auto openid = value(query, "openid");
    // An open id that owns a token came from openidForCode(), so past this test it has 28
    // characters and both substr() calls below stay in range. An id ending in "3f9a" gives a
    // nickname ending in "3f9a", and its "o" is exchanged for "u" in the unionid.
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
    // The parameter is an unsigned char because toupper() is defined for those values and not for
    // negative ones. Digits pass unchanged.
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
        return Answer{.body = {{"access_token", accessTokens_.issue(openid, now)},
                               {"expires_in", seconds(kAccessTokenLifetime)},
                               {"openid", openid}}};
    }
    if (path == "oauth2.0/me") {
        // The request brings no open id to compare with, so the token's owner is looked up where
        // WeChat's check uses isValid().
        const auto openid = accessTokens_.ownerOf(value(query, "access_token"), now);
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
    // Twelve hex digits are 48 bits and fit the number read. The remainder has at most nine digits
    // and is padded with zeros: 42 gives "5000000042", so the uid is ten digits long for every
    // code.
    return fmt::format("5{:09}", std::stoull(digest.substr(0, 12), nullptr, 16) % 1'000'000'000);
}

std::optional<OpenPlatform::Answer> WeiboOpenPlatform::answer(const std::string& path, const Query& query,
                                                              platform::WallTime now) {
    if (path == "oauth2/access_token") {
        if (value(query, "grant_type") != "authorization_code") return refusal(21323, "invalid_request", path);
        const auto code = value(query, "code");
        if (code.empty()) return refusal(21325, "invalid_grant", path);
        // uidForCode() depends on the code alone, so both calls name the same user. The lifetime
        // goes out twice, as a number and as a text.
        return Answer{.body = {{"access_token", accessTokens_.issue(uidForCode(code), now)},
                               {"expires_in", seconds(kAccessTokenLifetime)},
                               {"remind_in", std::to_string(seconds(kAccessTokenLifetime))},
                               {"uid", uidForCode(code)}}};
    }
    if (path == "oauth2/get_token_info") {
        const auto token = value(query, "access_token");
        const auto uid = accessTokens_.ownerOf(token, now);
        const auto expires = accessTokens_.expiryOf(token, now);
        // Both lookups use the same token and the same `now`; the second half of the test guards
        // the dereference of `expires` below.
        if (uid.empty() || !expires) return refusal(21332, "invalid_access_token", path);
        // Rounded down to whole seconds: 1.9 seconds left reads as 1, and a token in its last
        // second reads 0 while it is still live.
        const auto left = std::chrono::duration_cast<std::chrono::seconds>(*expires - now);
        return Answer{.body = {{"uid", uid}, {"expire_in", left.count()}}};
    }
    return std::nullopt;
}

OpenPlatform::Answer WeiboOpenPlatform::refusal(int code, const std::string& message, const std::string& path) const {
    // Here the path matters: "oauth2/access_token" is reported as "/oauth2/access_token".
    return {.body = {{"error", message}, {"error_code", code}, {"request", "/" + path}}, .error = code};
}

// --- Social accounts ---

std::optional<std::int64_t> StandinState::socialHolder(const std::string& recordKey, const std::string& openid) const {
    // Platform and open id form the table's primary key, so there is at most one row.
    const auto found = rows("SELECT account FROM social_ids WHERE platform = ? AND openid = ?", {recordKey, openid});
    if (found.empty()) return std::nullopt;
    return found[0].integer("account");
}

Outcome StandinState::socialGrant(const std::string& recordKey, const std::string& idField, const json& info,
                                  const std::string& sessionToken, platform::WallTime now) {
    // With a session token the open id is bound to that session's account. Without one no account
    // is touched: only the nickname and gender are kept, for socialSignIn() to use.
    if (!info.is_object()) return Outcome::BadGrant;
    const auto openid = memberText(info, idField);
    if (openid.empty() || memberText(info, "access_token").empty()) return Outcome::BadGrant;
    return transaction([&] {
        const auto holder = socialHolder(recordKey, openid);
        if (!sessionToken.empty()) {
            auto account = findBySession(sessionToken, now);
            if (!account) return Outcome::BadToken;
            // An id the account already holds passes; its row is then deleted and inserted again
            // with the same content.
            if (holder && *holder != account->id()) return Outcome::SocialIdTaken;
            // An account holds one open id per platform: a new one replaces the old.
            execute("DELETE FROM social_ids WHERE platform = ? AND account = ?", {recordKey, account->id()});
            execute("INSERT INTO social_ids(platform, openid, account) VALUES(?, ?, ?)", {recordKey, openid, account->id()});
            // The record repeats what social_ids says, so both are written in the one transaction
            // and cannot drift apart.
            account->record[recordKey] = openid;
            storeRecord(*account);
            return Outcome::Ok;
        }
        json profile = json::object();
        if (const auto nickname = memberText(info, "nickname"); !nickname.empty()) profile["nickname"] = nickname;
        if (const auto gender = genderOf(info)) profile["gender"] = *gender;
        // A later grant replaces the kept profile, which is "{}" when the platform told neither
        // nickname nor gender. An account that exists already does not change, since the profile
        // is read only when an account is made.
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
            // If the holder's account is gone, `account` stays empty and a new one is made below;
            // its INSERT OR REPLACE then takes over the old row.
            account = oneAccount("SELECT record, salt, hash, iterations FROM accounts WHERE id = ?", {*holder});
        }
        if (!account) {
            account.emplace();
            // The record has no "phone", so insertRow() stores a null there.
            account->record = {{recordKey, openid}, {"age", 0},         {"balance", 0},         {"containspaypwd", 0},
                               {"popularCount", 0}, {"price", 0},       {"type", 0},            {"friendCount", 0},
                               {"status", 1},       {"registerDate", epochMillis(now)}};
            const auto profile =
                rows("SELECT profile FROM social_profiles WHERE platform = ? AND openid = ?", {recordKey, openid});
            // Merged after the defaults, so that the profile's values win, and before
            // insertAccount(), which writes the record.
            if (!profile.empty()) account->record.update(json::parse(profile[0].text("profile").value_or("{}")));
            insertAccount(*account);
            // Has to follow insertAccount(), which gives the account its id.
            execute("INSERT OR REPLACE INTO social_ids(platform, openid, account) VALUES(?, ?, ?)",
                    {recordKey, openid, account->id()});
        }
        const auto token = startSession(*account, now);
        // startSession() has already put "lastLogin" into the record, so the copy has it. The
        // token goes into the copy only and never into the stored record.
        if (record != nullptr) {
            *record = account->record;
            (*record)["token"] = token;
        }
        return Outcome::Ok;
    });
}

}  // namespace muyou::standin
