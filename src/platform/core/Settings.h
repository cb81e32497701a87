#pragma once
// The app's settings (the API base URL, the kits' app ids and keys, payment keys). A setting is
// read, first to last, from an override set in code, an environment variable of the same name,
// config.json in the home folder (an object of names to texts or numbers), or the fallback the
// caller gives: each setting's default lives with the code that uses it. Thread-safe.

#include <cstdint>
#include <optional>
#include <string>

namespace platform {

class Settings {
public:
    static std::string string(const std::string& key, const std::string& fallback = "");
    // A setting that is a whole number above 0 (a limit): `fallback` when it is not set, and,
    // with a warning, when it is set to anything else.
    static std::uint64_t positiveNumber(const std::string& key, std::uint64_t fallback);
    // An override above everything else, kept in memory until removed (none) or until the home
    // folder changes, so each test's home starts without any.
    static void set(const std::string& key, std::optional<std::string> value);
    // Reads config.json again.
    static void reload();
    // A number that changes whenever a setting may have: an override set or removed, a reload, a
    // new home folder. Code that reads a setting on a busy road keeps what it read together with
    // this number and reads again when the number differs. The environment counts as fixed.
    static std::uint64_t version();
};

}  // namespace platform
