/*
 * Routes each social sign-in value to one of two stores by its key name. Reading, writing and
 * removing all ask isSecretKey(), so a value is looked for where it was written. storeQQGrant()
 * builds on setValue() for its texts.
 */
#include "account/SocialCredentials.h"

#include <algorithm>

#include "platform/core/Keychain.h"
#include "platform/core/UserDefaults.h"

namespace muyou::social {

namespace {
// Adding or dropping a key here changes its store at once; a value saved earlier stays in the old
// store, where value() no longer looks.
constexpr std::array<std::string_view, 4> kSecretKeys = {"WXAccessToken", "WXRefreshToken", "AccessToken",
                                                         "xinLangToken"};
}  // namespace

bool isSecretKey(std::string_view key) {
    return std::find(kSecretKeys.begin(), kSecretKeys.end(), key) != kSecretKeys.end();
}

std::optional<std::string> value(std::string_view key) {
    if (isSecretKey(key)) return platform::Keychain::get(std::string(key));
    return platform::UserDefaults::standard().stringForKey(key);
}

void setValue(std::string_view key, const std::optional<std::string>& text) {
    if (!text) {
        remove(key);
        return;
    }
    if (isSecretKey(key)) {
        platform::Keychain::set(std::string(key), *text);
    } else {
        platform::UserDefaults::standard().setString(*text, key);
    }
}

void remove(std::string_view key) {
    if (isSecretKey(key)) {
        platform::Keychain::remove(std::string(key));
    } else {
        platform::UserDefaults::standard().removeObjectForKey(key);
    }
}

void storeQQGrant(const std::string& accessToken, const std::string& openId,
                  const std::optional<platform::WallTime>& expiry) {
    setValue("AccessToken", accessToken);
    setValue("OpenId", openId);
    auto& defaults = platform::UserDefaults::standard();
    // The date bypasses setValue(), which takes only text. Without the removal, an earlier grant's
    // expiry would outlive its token.
    if (expiry) {
        defaults.setDate(*expiry, "ExpirationDate");
    } else {
        defaults.removeObjectForKey("ExpirationDate");
    }
}

}  // namespace muyou::social
