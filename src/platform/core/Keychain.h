#pragma once
// The secret store for passwords and tokens. Secrets are kept in Library/Keychain/secrets of the
// home folder, encrypted and authenticated with AES-256-GCM under a random key of the same
// folder (Library/Keychain/key, mode 0600, created on first use; the folder is 0700). A file
// that fails authentication reads as empty. No secret ever reaches the log. Thread-safe; follows
// a change of home at the next call.
//
// The store is decrypted once, at the first call, and then kept in memory: reads cost no file
// access and no decryption; a change is written through to the file at once and kept in memory
// only when the write succeeded. The process is taken to be the file's only writer.

#include <optional>
#include <string>

namespace platform {

class Keychain {
public:
    // The secret stored under `key`, or none.
    static std::optional<std::string> get(const std::string& key);
    // Stores `value` under `key`. False, with the reason in the log, when it could not be stored.
    static bool set(const std::string& key, const std::string& value);
    // Removes `key`; false when the store could not be written.
    static bool remove(const std::string& key);

    // Forgets the store kept in memory, so that the next call reads the file again, as a new
    // process would. Tests use it.
    static void forgetCache();
};

}  // namespace platform
