// The program around the app: its command line, and a headless run of a small app from a script
// (launch against the API named, the script's commands, the end told to the app, the exit
// status), in process on the manual clock.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "desktop/DesktopApp.h"
#include "desktop/ScriptRunner.h"
#include "platform/core/Log.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/Sandbox.h"
#include "platform/core/Settings.h"
#include "platform/media/Image.h"
#include "platform/testing/LoopbackServer.h"
#include "platform/testing/TestImages.h"
#include "platform/testing/ui/UIFixture.h"
#include "platform/views/controls/Button.h"
#include "platform/views/controls/ImageView.h"
#include "platform/views/controls/Label.h"
#include "platform/views/core/Application.h"
#include "platform/views/core/Window.h"
#include "platform/views/render/Render.h"
#include "platform/views/web/ImageDownloader.h"
#include "platform/views/web/WebImage.h"
#include "platform/http/HttpClient.h"

using namespace platform;
using platform::desktop::OptionsError;
using platform::desktop::ProgramOptions;

namespace {

std::variant<ProgramOptions, OptionsError> parse(std::vector<const char*> args) {
    args.insert(args.begin(), "muyou");
    return desktop::parseOptions(static_cast<int>(args.size()), args.data());
}

TEST(ProgramOptions, theCommandLineReads) {
    auto parsed = parse({"--home", "/tmp/h", "--api=http://127.0.0.1:8080/muyou/", "--scale", "2", "--headless",
                         "--script", "login.txt"});
    ASSERT_TRUE(std::holds_alternative<ProgramOptions>(parsed)) << std::get<OptionsError>(parsed).message;
    const auto& options = std::get<ProgramOptions>(parsed);
    EXPECT_EQ(options.home, std::filesystem::path("/tmp/h"));
    EXPECT_EQ(options.api, "http://127.0.0.1:8080/muyou/");
    EXPECT_EQ(options.scale, 2);
    EXPECT_TRUE(options.headless);
    EXPECT_EQ(options.script, std::filesystem::path("login.txt"));
    EXPECT_FALSE(options.help);

    const auto plain = std::get<ProgramOptions>(parse({}));
    EXPECT_FALSE(plain.home || plain.api || plain.script || plain.scale || plain.headless);
    EXPECT_TRUE(std::get<ProgramOptions>(parse({"--help"})).help);
    EXPECT_TRUE(std::get<ProgramOptions>(parse({"--headless", "--help"})).help);  // help needs no script
    EXPECT_FALSE(plain.verbose);
    EXPECT_TRUE(std::get<ProgramOptions>(parse({"--verbose"})).verbose);
    EXPECT_NE(desktop::usage("muyou").find("  --verbose "), std::string::npos);
}

TEST(ProgramOptions, mistakesAreNamed) {
    struct Case {
        std::vector<const char*> args;
        std::string message;
    };
    const std::vector<Case> cases{
        {{"--headless"}, "--headless needs --script FILE"},
        {{"--home"}, "--home needs a value"},
        {{"--script="}, "--script needs a value"},
        {{"--api", "127.0.0.1:8080"}, "--api needs an http:// or https:// URL, not \"127.0.0.1:8080\""},
        {{"--scale", "0"}, "--scale needs a number above 0 and at most 8, not \"0\""},
        {{"--scale", "big"}, "--scale needs a number above 0 and at most 8, not \"big\""},
        {{"--scale=2x"}, "--scale needs a number above 0 and at most 8, not \"2x\""},
        {{"--headless=yes", "--script", "a"}, "--headless takes no value"},
        {{"--verbose=1"}, "--verbose takes no value"},
        {{"--window"}, "unknown argument \"--window\""},
        {{"login.txt"}, "unknown argument \"login.txt\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        auto parsed = parse(c.args);
        ASSERT_TRUE(std::holds_alternative<OptionsError>(parsed));
        EXPECT_EQ(std::get<OptionsError>(parsed).message, c.message);
    }
}

TEST(ProgramOptions, helpListsEveryVerbAScriptKnows) {
    const std::string help = desktop::usage("muyou");
    for (const std::string& verb : desktop::scriptVerbs()) {
        SCOPED_TRACE(verb);
        // At the start of a line of the list, followed by its arguments or the end of the line.
        bool listed = false;
        std::istringstream lines(help);
        for (std::string line; std::getline(lines, line);) {
            const auto start = line.find_first_not_of(' ');
            if (start == 0 || start == std::string::npos || line.compare(start, verb.size(), verb) != 0) continue;
            const auto after = start + verb.size();
            listed = listed || after == line.size() || line[after] == ' ';
        }
        EXPECT_TRUE(listed) << help;
    }
    EXPECT_NE(help.find("swipe up|down"), std::string::npos) << help;
}

// A small app: a "开始" button that shows "好了" a second after its tap.
class SmallApp : public ApplicationDelegate {
public:
    bool didFinishLaunching(Application&, const Json&) override {
        apiAtLaunch = Settings::string("APIBaseURL");
        window = View::make<Window>();
        auto root = ViewController::make();
        auto start = View::make<Button>(Rect(20, 200, 335, 44), ButtonType::Custom);
        start->setTitle("开始");
        start->setBackgroundColor(Color::rgb(126, 206, 244));
        auto done = View::make<Label>(Rect(20, 300, 335, 20));
        start->addTarget(ControlEventTouchUpInside, [done](Control&) {
            RunLoop::main().postAfter(Duration(1), [done] { done->setText("好了"); });
        });
        root->view()->addSubview(start);
        root->view()->addSubview(done);
        window->setRootViewController(root);
        window->makeKeyAndVisible();
        ++launches;
        return true;
    }
    void willTerminate(Application&) override { ++terminated; }

    std::shared_ptr<Window> window;
    std::string apiAtLaunch;
    int launches = 0, terminated = 0;
};

// A row that, like a list's row, starts loading its photo when it is laid out after it was
// given the photo's URL.
class PhotoRow : public View {
public:
    explicit PhotoRow(const Rect& frame) : View(frame) {
        photo = View::make<ImageView>(Rect(0, 0, frame.width(), frame.height()));
        addSubview(photo);
    }
    void show(std::string url) {
        url_ = std::move(url);
        setNeedsLayout();
    }
    void layoutSubviews() override {
        View::layoutSubviews();
        if (!url_.empty()) setImageWithURL(*photo, std::exchange(url_, {}));
    }

    std::shared_ptr<ImageView> photo;

private:
    std::string url_;
};

// A small app with a photo row under a "开始" button: the tap hands the row its photo's URL a
// fifth of a second later, as a list's reply would.
class PhotoApp : public ApplicationDelegate {
public:
    explicit PhotoApp(std::string url) : url_(std::move(url)) {}
    bool didFinishLaunching(Application&, const Json&) override {
        window = View::make<Window>();
        auto root = ViewController::make();
        auto start = View::make<Button>(Rect(20, 200, 335, 44), ButtonType::Custom);
        start->setTitle("开始");
        row = View::make<PhotoRow>(Rect(20, 300, 90, 90));
        start->addTarget(ControlEventTouchUpInside, [row = row, url = url_](Control&) {
            RunLoop::main().postAfter(Duration(0.2), [row, url] { row->show(url); });
        });
        root->view()->addSubview(start);
        root->view()->addSubview(row);
        window->setRootViewController(root);
        window->makeKeyAndVisible();
        return true;
    }

    std::shared_ptr<Window> window;
    std::shared_ptr<PhotoRow> row;

private:
    std::string url_;
};

// A screen that, as the app's screens do, listens to the notification centre until it goes.
class ListeningScreen : public ViewController {
public:
    ListeningScreen() {
        NotificationCenter::defaultCenter().addObserver(this, "Anything", [](const Notification&) {});
    }
};

// Screens by what holds them, watched from outside the app.
using HeldScreens = std::vector<std::pair<std::string, std::weak_ptr<ViewController>>>;

// A small app whose launch leaves three things hanging on a server that never answers, each
// the last owner of a screen: a sign-in post, a photo upload and an image load.
class HangingApp : public ApplicationDelegate {
public:
    HangingApp(std::string base, HeldScreens& screens) : base_(std::move(base)), screens_(screens) {}
    bool didFinishLaunching(Application&, const Json&) override {
        window = View::make<Window>();
        window->setRootViewController(ViewController::make());
        window->makeKeyAndVisible();

        auto signIn = http::Request::formPost(base_ + "user/login");
        signIn->setField("phone", "13800000000");
        signIn->setCompletion(holding("sign-in"));
        signIn->start();

        auto upload = http::Request::multipartPost(base_ + "user/updateUserHeadPhoto");
        upload->addFile({"headPhoto", "head.png", "image/png", std::vector<std::uint8_t>(64 * 1024, 7)});
        upload->setCompletion(holding("upload"));
        upload->start();

        load = ImageDownloader::shared().load(base_ + "photo.png", [screen = hold("image load")](const ImageLoad&) {});
        return true;
    }

    std::shared_ptr<Window> window;
    std::shared_ptr<ImageLoadHandle> load;

private:
    std::shared_ptr<ViewController> hold(const std::string& what) {
        auto screen = std::make_shared<ListeningScreen>();
        screens_.emplace_back(what, screen);
        return screen;
    }
    http::Request::Completion holding(const std::string& what) {
        return [screen = hold(what)](const http::Response&) {};
    }

    std::string base_;
    HeldScreens& screens_;
};

class HeadlessRun : public test::UIFixture {
protected:
    // Runs the program headless on `script` with the fixture's home, with `delegate` (else `app`).
    int run(const std::string& script, std::optional<std::string> api = std::nullopt,
            std::shared_ptr<ApplicationDelegate> delegate = nullptr) {
        const auto file = home() / "script.txt";
        std::ofstream(file) << script;
        ProgramOptions options;
        options.home = home();
        options.headless = true;
        options.script = file;
        options.api = std::move(api);
        return desktop::runApplication(options, [&]() -> std::shared_ptr<ApplicationDelegate> {
            return delegate ? delegate : app;
        });
    }

    std::shared_ptr<SmallApp> app = std::make_shared<SmallApp>();
};

TEST_F(HeadlessRun, aScriptDrivesTheLaunchedAppThenTheAppIsToldItEnds) {
    const auto shot = home() / "shots" / "done.png";
    EXPECT_EQ(run("tap 开始\nwaitFor 好了\nsnapshot " + shot.string() + "\n", "http://127.0.0.1:9/muyou/"), 0);
    EXPECT_EQ(app->launches, 1);
    EXPECT_EQ(app->apiAtLaunch, "http://127.0.0.1:9/muyou/");
    EXPECT_EQ(app->terminated, 1);
    const auto image = Image::fromFile(shot);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->pixelWidth(), 750);  // the device's scale
    EXPECT_EQ(pixelAt(*image, {374, 444}).rgba8(), Color::rgb(126, 206, 244).rgba8());  // the button's middle, in pixels
}

// Headless, nothing draws; the key window is laid out all the same as the loop turns, so a row
// that appears while the script waits starts its photo then, and the photo is in the snapshot.
// On the real clock, as the program runs: the script's wait must sit through the download's I/O.
TEST_F(HeadlessRun, aRowLaidOutWhileTheScriptWaitsHasItsPhotoInTheSnapshot) {
    loop().clock().setManual(false);
    test::LoopbackServer server;
    const auto png = test::threeBands(Size(90, 90))->pngData();
    server.route("photo.png", test::Reply::text(std::string(png.begin(), png.end()), "image/png"));
    auto photoApp = std::make_shared<PhotoApp>(server.baseUrl() + "photo.png");
    const auto shot = home() / "photo.png";

    EXPECT_EQ(run("tap 开始\nwait 1\nsnapshot " + shot.string() + "\n", std::nullopt, photoApp), 0);
    EXPECT_EQ(server.requestCount(), 1u);
    const auto image = Image::fromFile(shot);
    ASSERT_TRUE(image);
    // The photo's red band, 10 points into the row, in pixels at the device's scale of 2.
    EXPECT_EQ(pixelAt(*image, {60, 690}).rgba8(), Color::rgb(255, 0, 0).rgba8());
}

// The app ends in order: what its pending requests and loads hold goes before the run returns,
// while the services those screens call as they go live, not later with the process's statics.
TEST_F(HeadlessRun, quittingWhileRequestsHangLetsGoOfWhatTheyHoldBeforeTheRunEnds) {
    test::LoopbackServer server;
    for (const char* path : {"user/login", "user/updateUserHeadPhoto", "photo.png"}) {
        test::Reply never;
        never.silent = true;
        server.route(path, never);
    }
    // Ended by a quit, and by the end of the script.
    for (const char* script : {"wait 0.5\nquit\n", "wait 0.5\n"}) {
        SCOPED_TRACE(script);
        HeldScreens screens;
        EXPECT_EQ(run(script, std::nullopt, std::make_shared<HangingApp>(server.baseUrl(), screens)), 0);
        ASSERT_EQ(screens.size(), 3u);
        for (const auto& [what, screen] : screens) EXPECT_TRUE(screen.expired()) << what;
        EXPECT_EQ(http::Client::shared().runningCount() + http::Client::shared().queuedCount(), 0);
        EXPECT_EQ(ImageDownloader::shared().pendingCount(), 0u);
    }
}

TEST_F(HeadlessRun, theExitStatusTellsHowTheScriptEnded) {
    struct Case {
        const char* script;
        int status;
        int launches;  // a script that cannot be read launches nothing
    };
    const std::vector<Case> cases{
        {"tap 开始\nquit\ntap 没有", 0, 1},
        {"tap 没有\n", 1, 1},
        {"tap 开始\nclick 开始\n", 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        app = std::make_shared<SmallApp>();
        EXPECT_EQ(run(c.script), c.status);
        EXPECT_EQ(app->launches, c.launches);
        EXPECT_EQ(app->terminated, c.launches);
    }
}

// While alive, standard error goes to a file: what the terminal would have shown.
class TerminalToFile {
public:
    explicit TerminalToFile(std::filesystem::path file) : file_(std::move(file)) {
        std::fflush(stderr);
        saved_ = ::dup(STDERR_FILENO);
        const int fd = ::open(file_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        ::dup2(fd, STDERR_FILENO);
        ::close(fd);
    }
    ~TerminalToFile() { shown(); }
    TerminalToFile(const TerminalToFile&) = delete;
    TerminalToFile& operator=(const TerminalToFile&) = delete;

    // Gives the terminal back; what it showed.
    std::string shown() {
        if (saved_ >= 0) {
            std::fflush(stderr);
            ::dup2(saved_, STDERR_FILENO);
            ::close(saved_);
            saved_ = -1;
        }
        std::ifstream in(file_);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

private:
    std::filesystem::path file_;
    int saved_ = -1;
};

// An app that logs a line of each kind as it launches.
class LoggingApp : public SmallApp {
public:
    bool didFinishLaunching(Application& application, const Json& options) override {
        logf("LoggingApp: launched with {} rows", 3);
        logWarning("LoggingApp: the {} is missing", "cache");
        return SmallApp::didFinishLaunching(application, options);
    }
};

// The log is kept in the home's Library/Logs/muyou.log, the owner's only; the terminal shows the
// warnings, and with --verbose every line.
TEST_F(HeadlessRun, theLogIsKeptInTheHomeAndTheTerminalShowsAllOfItOnlyWhenVerbose) {
    const auto logs = home() / "Library" / "Logs";
    for (const bool verbose : {false, true}) {
        SCOPED_TRACE(verbose ? "--verbose" : "plain");
        std::ofstream(home() / "script.txt") << "tap 开始\nwaitFor 好了\n";
        ProgramOptions options;
        options.home = home();
        options.headless = true;
        options.script = home() / "script.txt";
        options.verbose = verbose;
        TerminalToFile terminal(home() / "terminal.txt");
        EXPECT_EQ(desktop::runApplication(options, [] { return std::make_shared<LoggingApp>(); }), 0);
        const auto shown = terminal.shown();
        EXPECT_NE(shown.find("warning: LoggingApp: the cache is missing\n"), std::string::npos) << shown;
        EXPECT_EQ(shown.find("LoggingApp: launched with 3 rows") != std::string::npos, verbose) << shown;

        struct stat file {}, folder {};
        ASSERT_EQ(::stat((logs / "muyou.log").c_str(), &file), 0);
        ASSERT_EQ(::stat(logs.c_str(), &folder), 0);
        EXPECT_EQ(file.st_mode & 0777, 0600u);
        EXPECT_EQ(folder.st_mode & 0777, 0700u);
    }
    // Both runs' lines, each once per run.
    std::ifstream in(logs / "muyou.log");
    int launched = 0, missing = 0;
    for (std::string line; std::getline(in, line);) {
        launched += line.ends_with(" I LoggingApp: launched with 3 rows");
        missing += line.ends_with(" W LoggingApp: the cache is missing");
    }
    EXPECT_EQ(launched, 2);
    EXPECT_EQ(missing, 2);
}

TEST_F(HeadlessRun, aScriptThatCannotBeReadIsABadCommandLine) {
    ProgramOptions options;
    options.home = home();
    options.headless = true;
    options.script = home() / "missing.txt";
    EXPECT_EQ(desktop::runApplication(options, [this] { return app; }), 2);
    EXPECT_EQ(app->launches, 0);
}

}  // namespace
