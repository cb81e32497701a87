// The program `muyou` itself, as a child process against a loopback server that answers nothing
// (the app's first screens need no reply): headless from a script it opens the app, taps "我的",
// reaches the login screen and writes a snapshot that shows the login button; in its window,
// on a virtual X display, the same script's snapshot is a screenshot of the window.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/Keychain.h"
#include "platform/core/Sandbox.h"
#include "platform/core/UserDefaults.h"
#include "platform/media/Image.h"
#include "platform/testing/ChildProcess.h"
#include "platform/testing/Fixture.h"
#include "platform/testing/LoopbackServer.h"
#include "platform/views/render/Render.h"

#ifdef MUYOU_PROGRAM

using namespace platform;
namespace fs = std::filesystem;

namespace {

using Child = test::ChildProcess;

// The widest run of the login button's accent colour on a row of the screen's content (below
// the status and navigation bars, whose background is that colour too), in points.
double widestAccentRun(const Image& image, double scale) {
    const Color accent = Color::rgb(126, 206, 244);
    int widest = 0;
    for (int y = static_cast<int>(64 * scale); y < image.pixelHeight(); ++y) {
        int run = 0;
        for (int x = 0; x < image.pixelWidth(); ++x) {
            const Color c = pixelAt(image, {x + 0.5, y + 0.5});
            const bool isAccent = std::abs(c.r - accent.r) < 0.03 && std::abs(c.g - accent.g) < 0.03 &&
                                  std::abs(c.b - accent.b) < 0.03;
            run = isAccent ? run + 1 : 0;
            widest = std::max(widest, run);
        }
    }
    return widest / scale;
}

class ProgramTest : public test::Fixture {
protected:
    void SetUp() override {
        Fixture::SetUp();
        appHome = home() / "app";
        script = home() / "login.txt";
        shot = home() / "shots" / "login.png";
        // A device that has been through the guide pages: the app opens on its tab bar.
        UserDefaults defaults(appHome / "Library/Preferences/defaults.plist");
        defaults.setBool(true, "firstLaunch");
        defaults.synchronize();
        std::ofstream(script) << "# the app, its tab bar, then the login screen of a person not signed in\n"
                                 "waitFor 我的 30\n"
                                 "tapTab 我的\n"
                                 "waitFor 登录 10\n"
                                 "settle\n"
                                 "snapshot " << shot.string() << "\n"
                                 "quit\n";
    }

    std::vector<std::string> muyou(std::vector<std::string> extra) {
        std::vector<std::string> args{MUYOU_PROGRAM, "--home", appHome.string(), "--api", api.baseUrl()};
        args.insert(args.end(), extra.begin(), extra.end());
        return args;
    }

    test::LoopbackServer api;
    fs::path appHome, script, shot;
};

TEST_F(ProgramTest, headlessAScriptReachesTheLoginScreenAndItsSnapshotShowsTheButton) {
    Child app(muyou({"--headless", "--script", script.string()}), {"LaunchHoldSeconds=0"}, home() / "muyou");
    const auto status = app.wait(90);
    ASSERT_TRUE(status) << "the app did not end\n" << app.output();
    ASSERT_EQ(*status, 0) << app.output();
    const auto image = Image::fromFile(shot);
    ASSERT_TRUE(image) << app.output();
    EXPECT_EQ(image->pixelWidth(), 750);  // the device's pixels
    EXPECT_GE(widestAccentRun(*image, 2), 100) << "no wide accent-coloured button in " << shot;
    // The app ended as an app does: its defaults, the first launch's mark among them, are still
    // in its own home.
    EXPECT_TRUE(UserDefaults(appHome / "Library/Preferences/defaults.plist").objectForKey("firstLaunch"))
        << app.output();
}

// The screens no control opens are reached by name from a script, pushed on the tab in front.
TEST_F(ProgramTest, aScriptOpensTheScreensNoControlOpensByName) {
    std::ofstream(script) << "waitFor 我的 30\n"
                             "open RequirementSkillPublishController skill\n"
                             "waitFor 技能详情\n"
                             "tap 地址\n"
                             "waitFor 地址选取\n"
                             "back\n"
                             "waitFor 技能详情\n"
                             "open NoSuchScreen\n";
    Child app(muyou({"--headless", "--script", script.string()}), {"LaunchHoldSeconds=0"}, home() / "muyou");
    const auto status = app.wait(90);
    ASSERT_TRUE(status) << "the app did not end\n" << app.output();
    EXPECT_EQ(*status, 1) << app.output();  // the last line names no screen
    EXPECT_NE(app.output().find("no screen is named \"NoSuchScreen\""), std::string::npos) << app.output();
    EXPECT_NE(app.output().find(":8: open failed"), std::string::npos) << app.output();
}

// The program maps no HTTP, crypto or SQLite library before its first screen: each is opened
// when first used, so the start does not pay for relocating them. The dynamic loader's own
// record of the start ("needed by" a file it loads) names none of them, whatever pulls them in.
TEST_F(ProgramTest, theStartLoadsNoHttpCryptoOrSqliteLibrary) {
    std::ofstream(script, std::ios::trunc) << "waitFor 发现 30\nquit\n";
    Child app(muyou({"--headless", "--script", script.string()}), {"LaunchHoldSeconds=0", "LD_DEBUG=files"},
              home() / "muyou");
    const auto status = app.wait(90);
    ASSERT_TRUE(status) << "the app did not end\n" << app.output();
    ASSERT_EQ(*status, 0) << app.output();
    // What the loader did before it handed control to the program (later, a library opened on
    // first use brings its own dependencies).
    const std::string output = app.output();
    const auto started = output.find("transferring control");
    ASSERT_NE(started, std::string::npos) << "the loader wrote no record of the start";
    const std::string start = output.substr(0, started);
    ASSERT_NE(start.find("needed by"), std::string::npos) << start;
    for (const char* library : {"libcurl.so", "libcrypto.so", "libssl.so", "libsqlite3.so"}) {
        SCOPED_TRACE(library);
        std::istringstream lines(start);
        for (std::string line; std::getline(lines, line);) {
            EXPECT_FALSE(line.find(library) != std::string::npos && line.find("needed by") != std::string::npos)
                << line;
        }
    }
}

// A device that signed in before, against a server that takes requests and never answers some:
// the launch signs in again by itself and the pictures of the list's skill classes and rows
// load, and the person quits while those hang. The pending requests hold screens (the sign-in holds the home list); the program
// must let go of them while what they call as they go still lives. Under the sanitizers a use of
// anything already destroyed ends the program with an error instead of 0.
TEST_F(ProgramTest, quittingWhileTheSignInAndThePhotosHangEndsCleanly) {
    test::Reply never;
    never.silent = true;
    api.route("user/login", never);
    api.route("photos/1.jpg@!p640x", never);
    api.route("classes/1.png", never);
    api.route("cacheData/getHomePageSkillClassList",
              test::Reply::json(R"({"errorCode":0,"errormsg":"成功","data":[{"_id":1,"classes":"陪聊","imgurl":")" +
                                api.baseUrl() + R"(classes/1.png"}]})"));
    api.route("user/homepage", test::Reply::json(R"({"errorCode":0,"errormsg":"成功","data":[{"id":1,"nickname":"人一",)"
                                                 R"("gender":1,"age":21,"area":110100,"type":0,"star":0,"personalImage":")" +
                                                 api.baseUrl() + R"(photos/1.jpg"}]})"));
    // The phone number in the defaults, the password in the keychain of the app's home.
    UserDefaults defaults(appHome / "Library/Preferences/defaults.plist");
    defaults.setString("13800000000", "kSavingKeyA");
    defaults.synchronize();
    Sandbox::setHome(appHome);
    ASSERT_TRUE(Keychain::set("kSavingKeyP", "secret1"));
    Sandbox::setHome(home());
    Keychain::forgetCache();

    for (const char* ending : {"quit\n", ""}) {  // by a quit, and by the end of the script
        SCOPED_TRACE(ending);
        // The skill class's title shows once the list's first replies are in, with its picture
        // and the first row's on their way.
        std::ofstream(script) << "waitFor 陪聊 30\nwait 2\n" << ending;
        Child app(muyou({"--headless", "--script", script.string()}), {"LaunchHoldSeconds=0"}, home() / "muyou");
        const auto status = app.wait(90);
        ASSERT_TRUE(status) << "the app did not end\n" << app.output();
        EXPECT_EQ(*status, 0) << app.output();
    }
}

TEST_F(ProgramTest, aFailingCommandNamesItsLineAndEndsTheProgramWithAnError) {
    std::ofstream(script) << "waitFor 我的 30\ntap 没有这个\nquit\n";
    Child app(muyou({"--headless", "--script", script.string()}), {"LaunchHoldSeconds=0"}, home() / "muyou");
    const auto status = app.wait(90);
    ASSERT_TRUE(status) << app.output();
    EXPECT_EQ(*status, 1);
    EXPECT_NE(app.output().find(script.string() + ":2: tap failed"), std::string::npos) << app.output();
    EXPECT_NE(app.output().find("The view tree:"), std::string::npos) << app.output();
}

TEST_F(ProgramTest, askedForAWindowWithoutADisplayItSaysSoAndEndsWithAnError) {
    Child app(muyou({}), {"DISPLAY=", "WAYLAND_DISPLAY=", "SDL_VIDEODRIVER=", "LaunchHoldSeconds=0"}, home() / "muyou");
    const auto status = app.wait(90);
    ASSERT_TRUE(status) << "the app went on without a window\n" << app.output();
    EXPECT_EQ(*status, 1);
    EXPECT_NE(app.output().find("no display"), std::string::npos) << app.output();
    EXPECT_NE(app.output().find("--headless --script FILE"), std::string::npos) << app.output();
}

TEST_F(ProgramTest, inItsWindowOnAVirtualDisplayTheScriptTakesAScreenshot) {
    std::string xvfb;
    for (const char* dir : {"/usr/bin", "/usr/local/bin", "/bin"}) {
        if (::access((fs::path(dir) / "Xvfb").c_str(), X_OK) == 0) xvfb = (fs::path(dir) / "Xvfb").string();
    }
    if (const char* path = std::getenv("PATH"); xvfb.empty() && path) {
        std::stringstream dirs(path);
        for (std::string dir; std::getline(dirs, dir, ':');) {
            if (::access((fs::path(dir) / "Xvfb").c_str(), X_OK) == 0) xvfb = (fs::path(dir) / "Xvfb").string();
        }
    }
    ASSERT_FALSE(xvfb.empty()) << "Xvfb is not installed (scripts/install-deps installs xvfb)";

    // Xvfb picks a free display itself and writes its number on the pipe once it takes clients.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    Child display({xvfb, "-displayfd", "3", "-screen", "0", "800x800x24", "-nolisten", "tcp"}, {}, home() / "xvfb",
                  ready[1]);
    ::close(ready[1]);
    std::string number;
    pollfd fd{ready[0], POLLIN, 0};
    while (::poll(&fd, 1, 30000) == 1) {
        char c = 0;
        if (::read(ready[0], &c, 1) != 1 || c == '\n') break;
        number += c;
    }
    ::close(ready[0]);
    ASSERT_FALSE(number.empty()) << "Xvfb did not start\n" << display.output();

    // X11 and SDL keep some memory for the process's life; the leak check is not for them.
    // SDL's video start asks D-Bus for the session bus; with no bus address but a display,
    // libdbus forks to start one (dbus-launch), and on a loaded machine that child of a process
    // with many threads could hang before it ran anything, holding the app in SDL_Init for good.
    // A bus address that does not exist fails at once instead, as on a machine without a bus.
    Child app(muyou({"--script", script.string()}),
              {"DISPLAY=:" + number, "LaunchHoldSeconds=0", "ASAN_OPTIONS=detect_leaks=0:abort_on_error=1",
               "DBUS_SESSION_BUS_ADDRESS=unix:path=" + (home() / "no-session-bus").string()},
              home() / "muyou");
    const auto status = app.wait(90);
    display.terminate();
    display.wait(10);
    ASSERT_TRUE(status) << "the app did not end\n" << app.output();
    ASSERT_EQ(*status, 0) << app.output();
    const auto image = Image::fromFile(shot);
    ASSERT_TRUE(image) << app.output();
    EXPECT_EQ(image->pixelWidth(), 375);  // the window at scale 1
    EXPECT_EQ(image->pixelHeight(), 667);
    EXPECT_GE(widestAccentRun(*image, 1), 100) << "no wide accent-coloured button in " << shot;
}

}  // namespace

#endif  // MUYOU_PROGRAM
