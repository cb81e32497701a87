#pragma once
// The values the QQ, WeChat and Weibo sign-ins keep on the device, and the one place that knows
// where each lives. The access and refresh tokens are secrets: they are kept in the platform
// keychain under their own key names ("WXAccessToken", "WXRefreshToken", "AccessToken",
// "xinLangToken") and never in the defaults file. Every other value (open ids, the expiry, the
// last WeChat code, the flags) stays in the user defaults. Readers, writers and the sign-outs
// go through here, so none of them needs to know which store holds a key. Main thread only.

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "platform/core/Clock.h"

namespace muyou::social {

// True for the four token keys kept in the keychain.
bool isSecretKey(std::string_view key);

// The stored text of `key`, or none.
std::optional<std::string> value(std::string_view key);
// Stores `text` under `key`; none removes the key (as the sign-ins do for an absent value).
void setValue(std::string_view key, const std::optional<std::string>& text);
void remove(std::string_view key);

// Keeps a QQ grant as both sign-in screens keep it: the access token under "AccessToken" (the
// keychain), the open id under "OpenId" and the expiry under "ExpirationDate" (the defaults, as
// a date); no expiry removes a stored one.
void storeQQGrant(const std::string& accessToken, const std::string& openId,
                  const std::optional<platform::WallTime>& expiry);

// The keys a forced sign-out removes, in the order it removes them.
inline constexpr std::array<const char*, 11> kSignOutKeys = {
    "WXAccessToken", "WXOpenId",   "WXRefreshToken", "AccessToken", "OpenId",  "ExpirationDate",
    "WXCode",        "xinLangToken", "xinLangUid",   "bindAccount", "gender",
};

}  // namespace muyou::social
