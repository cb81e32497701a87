#pragma once
// The application's home folder and its standard folders. The home is chosen by --home or the
// MUYOU_HOME environment variable; by default it lies in the user's data folder.

#include <filesystem>
#include <string>

namespace platform {

class Sandbox {
public:
    // The home in force. The first call without setHome() picks MUYOU_HOME or the default.
    static const std::filesystem::path& home();
    // Makes `path` the home and creates its standard folders. Tests point it at a temp folder.
    static void setHome(const std::filesystem::path& path);
    // The home chosen by the command line (--home DIR or --home=DIR), MUYOU_HOME, or the default.
    static std::filesystem::path chooseHome(int argc, const char* const* argv);

    static std::filesystem::path documents();    // Documents
    static std::filesystem::path caches();       // Library/Caches
    static std::filesystem::path preferences();  // Library/Preferences
    static std::filesystem::path tmp();          // tmp
    static std::filesystem::path logs();         // Library/Logs, made when the log file opens
};

}  // namespace platform
