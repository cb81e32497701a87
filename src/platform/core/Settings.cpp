/*
 * Looks a setting up in layers: an override from set(), a non-empty environment variable,
 * config.json in the home, then the caller's fallback. One shared state behind a mutex holds the
 * overrides and the parsed file, and current() locks it and reloads after a change of home. The
 * version lets a caller notice that either may have changed; changes to the environment do not
 * move it.
 */
#include "platform/core/Settings.h"

#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>

#include "platform/core/Json.h"
#include "platform/core/Log.h"
#include "platform/core/Sandbox.h"
#include "platform/core/UserDefaults.h"

namespace platform {

namespace {

struct SettingsState {
    std::mutex mutex;
    // Starts empty, so the first current() sees a different home and loads the file.
    std::filesystem::path home;  // the home whose config.json `config` holds
    Json config = Json::object();
    std::map<std::string, std::string> overrides;
    std::uint64_t version = 0;
};

SettingsState& settingsState() {
    static SettingsState s;
    return s;
}

// The caller holds the mutex. Clearing config first means a missing or malformed file leaves no
// old values; overrides stay, so they survive reload().
void load(SettingsState& s) {
    ++s.version;
    s.home = Sandbox::home();
    s.config = Json::object();
    const auto file = s.home / "config.json";
    const auto text = readWholeFile(file);
    if (!text) return;
    // A syntax error yields a discarded value, which is not an object and so ends in the warning.
    Json config = Json::parse(*text, nullptr, /*allow_exceptions=*/false);
    if (config.is_object()) {
        s.config = std::move(config);
    } else {
        logWarning("Settings: {} is not a JSON object; ignoring it", file.string());
    }
}

// Locks the settings, first following a change of home.
std::unique_lock<std::mutex> current(SettingsState& s) {
    std::unique_lock lock(s.mutex);
    if (s.home != Sandbox::home()) {
        // Overrides last only as long as the home they were set under.
        s.overrides.clear();
        load(s);
    }
    return lock;
}

}  // namespace

std::string Settings::string(const std::string& key, const std::string& fallback) {
    auto& s = settingsState();
    const auto lock = current(s);
    if (const auto it = s.overrides.find(key); it != s.overrides.end()) return it->second;
    if (const char* env = std::getenv(key.c_str()); env && *env) return env;
    const auto it = s.config.find(key);
    if (it == s.config.end()) return fallback;
    if (it->is_string()) return it->get<std::string>();
    // The number 80 becomes "80" and true becomes "true"; null, arrays and objects give the
    // fallback.
    if (it->is_number() || it->is_boolean()) return it->dump();
    return fallback;
}

std::uint64_t Settings::positiveNumber(const std::string& key, std::uint64_t fallback) {
    // string() takes the mutex and releases it, so it must not be held here.
    const std::string text = string(key);
    if (text.empty()) return fallback;
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be digits: "12px" stops early, "-3" and an overflowing number fail.
    if (error != std::errc() || end != text.data() + text.size() || value == 0) {
        logWarning("Settings: {} \"{}\" is not a whole number above 0; using {}", key, text, fallback);
        return fallback;
    }
    return value;
}

void Settings::set(const std::string& key, std::optional<std::string> value) {
    auto& s = settingsState();
    const auto lock = current(s);
    // An empty string is still an override and hides the lower layers; nullopt uncovers them.
    if (value) {
        s.overrides.insert_or_assign(key, std::move(*value));
    } else {
        s.overrides.erase(key);
    }
    ++s.version;
}

void Settings::reload() {
    auto& s = settingsState();
    const auto lock = current(s);
    load(s);
}

std::uint64_t Settings::version() {
    auto& s = settingsState();
    const auto lock = current(s);
    return s.version;
}

}  // namespace platform
