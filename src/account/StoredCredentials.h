#pragma once
// The phone number and password of the last phone sign-in, kept on the device for the automatic
// sign-in, the login screen's phone row and the change-password comparison. Every reader and
// writer of these two values goes through here.
//
// The phone number is kept in the user defaults under "kSavingKeyA" (written at the end of the
// run-loop turn, like every defaults change). The password is a secret: it is kept in the
// platform keychain under "kSavingKeyP" and never in the defaults file. Main thread only.

#include <optional>
#include <string>

namespace muyou {

class StoredCredentials {
public:
    static constexpr const char* phoneKey = "kSavingKeyA";
    static constexpr const char* passwordKey = "kSavingKeyP";

    // The stored phone number, or none.
    static std::optional<std::string> phone();
    static void setPhone(const std::string& phone);

    // The stored password, or none.
    static std::optional<std::string> password();
    // False (with the reason in the log, never the value) when the keychain could not store it.
    static bool setPassword(const std::string& password);
    // Forgets the password (the sign-out), with the copy the password screens keep under
    // "DATA_CACHE_kSavingKeyP" (ui/base/CommonUtil.h); the phone number stays.
    static void removePassword();

    // Both values, as an automatic sign-in needs them; none when either is missing.
    struct Pair {
        std::string phone;
        std::string password;
    };
    static std::optional<Pair> both();
};

}  // namespace muyou
