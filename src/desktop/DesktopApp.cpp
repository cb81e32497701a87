#include "desktop/DesktopApp.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <charconv>
#include <cmath>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string_view>
#include <system_error>
#include <thread>

#include "desktop/DesktopWindow.h"
#include "desktop/OtherAppsDialog.h"
#include "desktop/ScriptRunner.h"
#include "platform/core/Log.h"
#include "platform/core/RunLoop.h"
#include "platform/core/Sandbox.h"
#include "platform/core/Settings.h"
#include "platform/http/HttpClient.h"
#include "platform/views/core/Application.h"
#include "platform/views/core/Window.h"
#include "platform/views/render/Render.h"
#include "platform/views/text/Font.h"
#include "platform/views/web/ImageDownloader.h"

namespace platform::desktop {

namespace {

// SIGINT and SIGTERM end the app as closing its window does: the handler writes to a pipe the
// main loop watches.
class TerminationSignals {
public:
    TerminationSignals() {
        if (::pipe2(fds_, O_CLOEXEC | O_NONBLOCK) != 0) return;
        writeFd() = fds_[1];
        struct sigaction action {};
        action.sa_handler = [](int) {
            const char byte = 1;
            [[maybe_unused]] const auto n = ::write(writeFd(), &byte, 1);
        };
        sigemptyset(&action.sa_mask);
        for (int signal : {SIGINT, SIGTERM}) ::sigaction(signal, &action, &previous_[signal == SIGINT ? 0 : 1]);
    }
    ~TerminationSignals() {
        if (fds_[0] < 0) return;
        ::sigaction(SIGINT, &previous_[0], nullptr);
        ::sigaction(SIGTERM, &previous_[1], nullptr);
        RunLoop::main().unwatchFd(fds_[0]);
        writeFd() = -1;
        ::close(fds_[0]);
        ::close(fds_[1]);
    }
    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

    // Calls `onSignal` on the main loop when one arrives.
    void watch(std::function<void()> onSignal) {
        if (fds_[0] < 0) return;
        RunLoop::main().watchFd(fds_[0], RunLoop::Readable, [fd = fds_[0], onSignal](int, unsigned) {
            char buffer[16];
            while (::read(fd, buffer, sizeof buffer) > 0) {
            }
            onSignal();
        });
    }

private:
    static int& writeFd() {
        static int fd = -1;
        return fd;
    }
    int fds_[2] = {-1, -1};
    struct sigaction previous_[2] {};
};

std::optional<double> parseScale(std::string_view text) {
    double value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || !(value > 0) || value > 8) return std::nullopt;
    return value;
}

std::optional<std::string> readFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad()) return std::nullopt;
    return text.str();
}

// Without a window nothing draws, yet screens count on the display's passes: a table makes its
// rows, and the rows start their image loads, when it is laid out. A headless app therefore lays
// its key window out at the window's frame rate as the loop turns, as the window does before it
// draws; otherwise a reply that reloads a list shows its rows (and starts their images) only at
// the next snapshot, too late for it.
class HeadlessFrames {
public:
    HeadlessFrames()
        : timer_(RunLoop::main().scheduleTimer(Duration(1.0 / 60), true, [](Timer&) {
              if (Window* key = Application::shared().keyWindow()) key->layoutIfNeeded();
          })) {}
    ~HeadlessFrames() { timer_->invalidate(); }
    HeadlessFrames(const HeadlessFrames&) = delete;
    HeadlessFrames& operator=(const HeadlessFrames&) = delete;

private:
    TimerRef timer_;
};

// Ends the app in an order that keeps every service alive while something may still call it.
// A pending request's handler may be the last owner of a screen (the automatic sign-in holds the
// home list), and a screen going away leaves the notification centre; were the requests dropped
// with the HTTP client's static, after the centre's, that would reach a destroyed centre. So: the
// requests are cancelled (their handlers, and what these hold, go now), the image loads too; the
// delegate goes, and with it the window and its screens; the loop's tasks and timers, which
// would run for an app that has ended, are dropped with what they hold. Dropping may let go of
// more (a screen that cancels its own request as it goes), so this repeats until nothing is left.
void endApplication() {
    OtherAppsDialog::uninstall();
    http::Client& client = http::Client::shared();
    RunLoop& loop = RunLoop::main();
    for (int round = 0; round < 8; ++round) {
        client.cancelAll();
        ImageDownloader::shared().reset();
        Application::shared().reset();
        loop.reset();
        if (client.runningCount() == 0 && client.queuedCount() == 0 && loop.pendingCount() == 0) break;
    }
}

// What the app opens outside itself: a call is shown, not dialled (a desktop has no phone);
// another URL goes to the desktop's opener as one argument, never through a shell.
void openOutside(const std::string& url) {
    if (url.starts_with("tel:")) {
        logNotice("would dial {}", url.substr(4));
        return;
    }
    std::string command = "xdg-open", argument = url;
    char* const argv[] = {command.data(), argument.data(), nullptr};
    pid_t child = 0;
    if (posix_spawnp(&child, command.c_str(), nullptr, nullptr, argv, environ) != 0) {
        logWarning("cannot open {}", url);
        return;
    }
    std::thread([child] { waitpid(child, nullptr, 0); }).detach();
}

}  // namespace

// scripts/run checks these names before it builds the program: keep the two alike.
std::variant<ProgramOptions, OptionsError> parseOptions(int argc, const char* const* argv) {
    ProgramOptions options;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        std::optional<std::string_view> inlineValue;
        if (arg.starts_with("--")) {
            if (const auto eq = arg.find('='); eq != std::string_view::npos) {
                inlineValue = arg.substr(eq + 1);
                arg = arg.substr(0, eq);
            }
        }
        auto value = [&]() -> std::optional<std::string> {
            if (inlineValue) return std::string(*inlineValue);
            if (i + 1 < argc) return std::string(argv[++i]);
            return std::nullopt;
        };
        auto takesNoValue = [&]() { return !inlineValue; };
        if (arg == "--help" || arg == "-h") {
            if (!takesNoValue()) return OptionsError{std::string(arg) + " takes no value"};
            options.help = true;
        } else if (arg == "--headless") {
            if (!takesNoValue()) return OptionsError{"--headless takes no value"};
            options.headless = true;
        } else if (arg == "--verbose") {
            if (!takesNoValue()) return OptionsError{"--verbose takes no value"};
            options.verbose = true;
        } else if (arg == "--home" || arg == "--api" || arg == "--script" || arg == "--scale") {
            const auto v = value();
            if (!v || v->empty()) return OptionsError{std::string(arg) + " needs a value"};
            if (arg == "--home") {
                options.home = *v;
            } else if (arg == "--script") {
                options.script = *v;
            } else if (arg == "--api") {
                if (!v->starts_with("http://") && !v->starts_with("https://")) {
                    return OptionsError{"--api needs an http:// or https:// URL, not \"" + *v + "\""};
                }
                options.api = *v;
            } else {
                options.scale = parseScale(*v);
                if (!options.scale) return OptionsError{"--scale needs a number above 0 and at most 8, not \"" + *v + "\""};
            }
        } else {
            return OptionsError{"unknown argument \"" + std::string(argv[i]) + "\""};
        }
    }
    if (options.headless && !options.script && !options.help) return OptionsError{"--headless needs --script FILE"};
    return options;
}

std::string usage(const std::string& program) {
    return "Usage: " + program +
           " [--home DIR] [--api URL] [--scale N] [--headless] [--script FILE] [--verbose]\n"
           "Runs the 沐柚 app in a window of the phone's size, or headless from a script.\n"
           "  --home DIR     the app's home folder (default: $MUYOU_HOME, else ~/.local/share/muyou)\n"
           "  --api URL      the server's API base URL, over APIBaseURL in the home's config.json\n"
           "  --headless     no window; runs the script and ends (needs --script)\n"
           "  --script FILE  runs FILE's commands once the app has launched, one a line\n"
           "                 (# starts a comment; quote an argument to keep its spaces):\n"
           "                   tap TEXT               taps the view showing TEXT (or labelled TEXT)\n"
           "                   tapTab TITLE           taps the tab titled TITLE\n"
           "                   tapImage NAME          taps the button or image showing the image NAME (the\n"
           "                                          highest of several)\n"
           "                   back                   taps the back button\n"
           "                   tapBar TEXT            taps TEXT in the navigation bar (not the tab)\n"
           "                   hold TEXT [SECONDS]    holds the finger on the view showing TEXT (1 s)\n"
           "                   type TEXT              types TEXT into the field being edited\n"
           "                   typeInto FIELD TEXT    taps the field showing FIELD, types TEXT\n"
           "                   replace FIELD TEXT     taps the field showing FIELD, puts TEXT in its place\n"
           "                   tapAlert BUTTON        taps the button BUTTON of the alert or sheet shown\n"
           "                   swipe left|right       swipes the front-most sideways scroller\n"
           "                   swipe up|down          swipes the main list (up shows what is below)\n"
           "                   swipeRow TEXT          swipes the list row showing TEXT leftwards (its actions)\n"
           "                   pull down|up           pulls the main list to refresh, or for its next page\n"
           "                   scrollTo TEXT          scrolls the main list until TEXT is in view\n"
           "                   wait SECONDS           lets the app run that long\n"
           "                   waitFor TEXT [SECONDS] waits until TEXT shows (10 s at most)\n"
           "                   waitGone TEXT [SECONDS] waits until TEXT no longer shows (10 s at most)\n"
           "                   waitForIn PLACE TEXT [SECONDS]\n"
           "                                          waits until TEXT shows in the list row or tab showing PLACE\n"
           "                   waitForPicture PLACE NAME [SECONDS]\n"
           "                                          waits until that row or tab shows the picture NAME\n"
           "                                          (a bundled image's name or a downloaded one's address)\n"
           "                   open SCREEN [ARGUMENT] pushes a screen no control opens yet (the program\n"
           "                                          names them), as its presenter would, or starts\n"
           "                                          a sign-in no control starts (LoginViewController qq)\n"
           "                   settle                 waits until nothing moves\n"
           "                   snapshot FILE.png      writes what the screen shows to a PNG\n"
           "                   dump [FILE]            writes the view tree\n"
           "                   quit                   ends the script and the app\n"
           "                 Where several views show TEXT (two fields with one placeholder), TEXT[N]\n"
           "                 names the N-th of them from the top.\n"
           "  --scale N      window pixels per point (default 1; 2 gives the phone's pixels)\n"
           "  --verbose      every log line on the terminal too; without it the terminal shows\n"
           "                 warnings and errors, and the whole log is kept in the home's\n"
           "                 Library/Logs/muyou.log (with muyou.log.1 before it)\n"
           "  --help         this text\n";
}

int runApplication(const ProgramOptions& options, const DelegateFactory& makeDelegate, const ScreenOpener& openScreen) {
    // The script first: a bad one fails before anything starts.
    std::vector<ScriptCommand> commands;
    if (options.script) {
        const auto text = readFile(*options.script);
        if (!text) {
            std::cerr << "cannot read the script " << options.script->string() << "\n";
            return 2;
        }
        auto parsed = parseScript(*text);
        if (auto* error = std::get_if<ScriptSyntaxError>(&parsed)) {
            std::cerr << options.script->string() << ":" << error->line << ": " << error->message << "\n";
            return 2;
        }
        commands = std::get<std::vector<ScriptCommand>>(std::move(parsed));
    }

    // The first screen comes first. The HTTP library, the largest the program uses, is loaded
    // once a frame has passed, on a thread of its own; the launch's requests wait in the queue
    // till then (on a manual clock, in tests, it loads when the first request needs it). Pango's
    // font map starts now, reading fontconfig's set-up on its own thread while the app launches.
    const bool realTime = !RunLoop::main().clock().isManual();
    if (realTime) http::Client::deferLibraryLoading();
    detail::pangoContext();

    const char* argv0[] = {"muyou"};
    const std::filesystem::path home = options.home ? *options.home : Sandbox::chooseHome(1, argv0);
    Sandbox::setHome(home);
    if (std::error_code ec; !std::filesystem::is_directory(home / "Documents", ec)) {
        std::cerr << "cannot make the home folder " << home.string() << "\n";
        return 1;
    }
    // The log is kept in the home from here on; the terminal shows what a person needs.
    setLogVerbose(options.verbose);
    openLogFile(Sandbox::logs() / "muyou.log");
    struct CloseLog {
        ~CloseLog() {
            closeLogFile();
            setLogVerbose(false);
        }
    } closeLog;
    // An override lasts until the home changes: set after it.
    if (options.api) Settings::set("APIBaseURL", *options.api);

    std::unique_ptr<DesktopWindow> window;
    if (!options.headless) {
        std::string error;
        window = DesktopWindow::open(options.scale.value_or(1), error);
        if (!window) {
            std::cerr << "muyou: " << error
                      << "\n(without a display, run headless with --headless --script FILE, or in a virtual"
                         " display: xvfb-run -a scripts/run)\n";
            return 1;
        }
        // Voice through the machine's microphone and loudspeaker; a headless run keeps the
        // silent stand-ins.
        window->startSound();
    }

    bool told_to_end = false;
    TerminationSignals signals;
    signals.watch([&] {
        told_to_end = true;
        if (window) window->close();
        else RunLoop::main().stop();
    });

    Application& app = Application::shared();
    // However the run ends (script done or failed, quit, window closed, a signal), the app ends
    // here, in order, before the process's statics that its objects call as they go.
    struct EndApp {
        ~EndApp() { endApplication(); }
    } endApp;
    app.setDelegate(makeDelegate());
    app.setURLOpener(openOutside);
    // What the other apps (WeChat, QQ, Weibo) answer is asked of the person.
    OtherAppsDialog::install();
    std::optional<HeadlessFrames> frames;
    if (window) {
        window->start();
    } else {
        frames.emplace();
    }
    app.launch();
    if (realTime) RunLoop::main().postAfter(Duration(1.0 / 60), [] { http::Client::loadLibraryInBackground(); });

    if (options.script) {
        ScriptRunner::Hooks hooks;
        const double snapshotScale = options.scale.value_or(0);
        hooks.snapshot = [&](const std::filesystem::path& file) {
            if (window) return window->screenshot(file);
            Window* key = app.keyWindow();
            return key && renderToPng(*key, file, snapshotScale);
        };
        hooks.interrupted = [&] { return told_to_end || (window && window->isClosed()); };
        hooks.open = openScreen;
        ScriptRunner runner(options.script->string(), std::cout, std::cerr, hooks);
        const ScriptOutcome outcome = runner.run(commands);
        if (outcome != ScriptOutcome::Finished || !window) {
            if (!window || !window->isClosed()) app.terminate();
            return outcome == ScriptOutcome::Failed ? 1 : 0;
        }
    }
    if (!window) {
        app.terminate();
        return 0;
    }
    if (!window->isClosed()) RunLoop::main().run();
    return 0;
}

int desktopMain(int argc, const char* const* argv, const DelegateFactory& makeDelegate, const ScreenOpener& openScreen) {
    const std::string program = argc > 0 ? std::filesystem::path(argv[0]).filename().string() : "muyou";
    auto parsed = parseOptions(argc, argv);
    if (auto* error = std::get_if<OptionsError>(&parsed)) {
        std::cerr << program << ": " << error->message << "\n" << usage(program);
        return 2;
    }
    const auto& options = std::get<ProgramOptions>(parsed);
    if (options.help) {
        std::cout << usage(program);
        return 0;
    }
    return runApplication(options, makeDelegate, openScreen);
}

}  // namespace platform::desktop
