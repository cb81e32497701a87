/*
 * Keeps the home in one function-local static and builds the standard folders by joining paths
 * onto it. home() fills it on first use through setHome(defaultHome()), while chooseHome() only
 * works out a path, which takes effect once it is passed to setHome().
 */
#include "platform/core/Sandbox.h"

#include <cstdlib>
#include <optional>
#include <string_view>

namespace platform {

namespace fs = std::filesystem;

namespace {
std::optional<fs::path>& currentHome() {
    static std::optional<fs::path> home;
    return home;
}

// scripts/run finds the app's home in the same order (given_home): keep the two alike.
fs::path defaultHome() {
    // A variable set to an empty string counts as unset. MUYOU_HOME is used as it stands; the
    // others get a subfolder, so HOME=/home/u gives /home/u/.local/share/muyou.
    if (const char* env = std::getenv("MUYOU_HOME"); env && *env) return env;
    if (const char* data = std::getenv("XDG_DATA_HOME"); data && *data) return fs::path(data) / "muyou";
    if (const char* user = std::getenv("HOME"); user && *user) return fs::path(user) / ".local/share/muyou";
    return fs::temp_directory_path() / "muyou";
}
}  // namespace

const fs::path& Sandbox::home() {
    if (!currentHome()) setHome(defaultHome());
    return *currentHome();
}

void Sandbox::setHome(const fs::path& path) {
    currentHome() = path;
    // With an error_code a folder that cannot be made does not throw, and the home stays set.
    std::error_code ec;
    for (const char* sub : {"Documents", "Library/Caches", "Library/Preferences", "tmp"}) {
        fs::create_directories(path / sub, ec);
    }
}

fs::path Sandbox::chooseHome(int argc, const char* const* argv) {
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        // The first match wins; a trailing --home without a value is passed over.
        if (arg == "--home" && i + 1 < argc) return argv[i + 1];
        if (arg.starts_with("--home=")) return fs::path(arg.substr(7));
    }
    return defaultHome();
}

fs::path Sandbox::documents() { return home() / "Documents"; }
fs::path Sandbox::caches() { return home() / "Library/Caches"; }
fs::path Sandbox::preferences() { return home() / "Library/Preferences"; }
fs::path Sandbox::logs() { return home() / "Library/Logs"; }
fs::path Sandbox::tmp() { return home() / "tmp"; }

}  // namespace platform
