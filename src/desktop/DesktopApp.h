#pragma once
// The application as a program: the command line, the home folder and the API base URL, then
// the app launched in a desktop window (DesktopWindow) or headless, optionally driven by a
// script (ScriptRunner). The program `muyou` is this with the marketplace's delegate.
//
//   --home DIR         the home folder (else MUYOU_HOME, else ~/.local/share/muyou)
//   --api URL          the API base URL, over the setting "APIBaseURL" of config.json
//   --headless         no window; needs --script. The key window is still laid out at the
//                      window's frame rate, so what screens do when laid out (a table making
//                      its rows, which start their image loads) happens as in the window
//   --script FILE      runs FILE's commands once the app has launched; in the window its
//                      snapshots are screenshots of the window, which stays open afterwards
//                      until closed (or the script says quit)
//   --scale N          window pixels per point (1 by default); headless snapshots use the
//                      device's scale unless given
//   --verbose          every log line on standard error too; without it only warnings and
//                      errors are there (the whole log is in the home's Library/Logs/muyou.log)
//   --help
//
// Exit status: 0 when the app ended (window closed, script done or quit), 1 when a script
// command failed or the window could not open, 2 for a bad command line or script.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>

namespace platform {
class ApplicationDelegate;
}  // namespace platform

namespace platform::desktop {

struct ProgramOptions {
    std::optional<std::filesystem::path> home;
    std::optional<std::string> api;
    std::optional<std::filesystem::path> script;
    std::optional<double> scale;
    bool headless = false;
    bool verbose = false;
    bool help = false;
};

struct OptionsError {
    std::string message;
};

std::variant<ProgramOptions, OptionsError> parseOptions(int argc, const char* const* argv);

// The command line's summary, for --help and after an error.
std::string usage(const std::string& program);

using DelegateFactory = std::function<std::shared_ptr<ApplicationDelegate>()>;
// Opens a screen by name for a script's `open` (ScriptRunner.h): what went wrong, or "".
using ScreenOpener = std::function<std::string(const std::string& screen, const std::string& argument)>;

// Runs the application as the options say; returns the exit status.
int runApplication(const ProgramOptions& options, const DelegateFactory& makeDelegate,
                   const ScreenOpener& openScreen = {});

// The whole program: parses the command line (messages to the standard error), then runs.
int desktopMain(int argc, const char* const* argv, const DelegateFactory& makeDelegate,
                const ScreenOpener& openScreen = {});

}  // namespace platform::desktop
