/*
 * Reads, writes and forgets the two values of a phone sign-in, each through its own store, and
 * joins them in both() for a caller that needs the pair.
 */
#include "account/StoredCredentials.h"

#include "platform/core/Keychain.h"
#include "platform/core/UserDefaults.h"
#include "ui/base/CommonUtil.h"

namespace muyou {

std::optional<std::string> StoredCredentials::phone() {
    return platform::UserDefaults::standard().stringForKey(phoneKey);
}

void StoredCredentials::setPhone(const std::string& phone) {
    platform::UserDefaults::standard().setString(phone, phoneKey);
}

std::optional<std::string> StoredCredentials::password() {
    return platform::Keychain::get(passwordKey);
}

bool StoredCredentials::setPassword(const std::string& password) {
    return platform::Keychain::set(passwordKey, password);
}

void StoredCredentials::removePassword() {
    platform::Keychain::remove(passwordKey);
    // The copy the password screens keep in CommonUtil's store goes with it.
    CommonUtil::clearDataWithKey(passwordKey);
}

// The phone is read first, so without one the keychain is not touched. Only presence counts: an
// empty stored text still makes a pair.
std::optional<StoredCredentials::Pair> StoredCredentials::both() {
    auto storedPhone = phone();
    if (!storedPhone) return std::nullopt;
    auto storedPassword = password();
    if (!storedPassword) return std::nullopt;
    return Pair{std::move(*storedPhone), std::move(*storedPassword)};
}

}  // namespace muyou
