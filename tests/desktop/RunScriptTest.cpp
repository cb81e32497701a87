// scripts/run as a newcomer meets it, over stand-ins for its two programs (MUYOU_PROGRAMS): a
// `muyou` that writes down its arguments, its settings and the album of its home, keeps a log
// line of its own and, when told, stays until the test lets it go; a `muyou-standin` that says
// where it listens and stays while its scripts/run does. So the script's own work is what is
// tried: the album a session's home starts with, the camera's picture and the device's place it
// gives, and sessions that run side by side, each with its files, and --join.

#include <time.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "desktop/DesktopApp.h"
#include "platform/core/ResourceFolder.h"
#include "platform/kits/MapKit.h"
#include "platform/media/Image.h"
#include "platform/testing/ChildProcess.h"
#include "platform/testing/Fixture.h"

#ifdef MUYOU_SOURCE_DIR

using namespace platform;
namespace fs = std::filesystem;

namespace {

// Runs the real scripts/run through bash with its folders redirected into the test's home, then
// checks what its fake programs recorded, what the terminal showed and which session files and
// logs remain. One name ties a run together: run() hands it to the fake app, which prefixes its
// record files with it, and settingsOf(), albumOf() and started() read them back by that name.
// runToEnd() also stores the output under the name, so two runs of one test need different names.
// The last test goes round run() and starts a copied scripts folder and the built programs
// directly, with stub tools first on the PATH.
constexpr double kRunSeconds = 120;  // generous: a loaded machine

// A file that can't be opened reads as an empty string, so a missing record shows up as a failed
// comparison in the test and not as an exception.
std::string readText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The temporary stream closes at the end of its statement, so the text is on disk and no writer is
// left open before the file is executed. The mode is then replaced by read, write and execute for
// the owner, without which the program could not be started.
void writeProgram(const fs::path& file, const std::string& text) {
    std::ofstream(file) << text;
    fs::permissions(file, fs::perms::owner_all);
}

// Keeps the programs, their records and the build folder side by side under home(), and passes the
// paths to scripts/run as settings, so a test can list sessions and logs without touching a real
// build folder.
class RunScript : public test::Fixture {
protected:
    void SetUp() override {
        Fixture::SetUp();
        programs = home() / "programs";
        records = home() / "records";
        // Only named here, not created: the helpers that list it take a missing folder as an empty
        // one.
        buildDir = home() / "build";
        fs::create_directories(programs);
        fs::create_directories(records);
        // The app: its records under FAKE_RECORDS/NAME.*, its home from --home.
        writeProgram(programs / "muyou", R"(#!/usr/bin/env bash
# Given --help first, it checks its options as the real one does and ends.
if [ "${1:-}" = --help ]; then
  for a in "$@"; do
    case "$a" in
      --help|--headless|--verbose|--home|--home=*|--api|--api=*|--script|--script=*|--scale|--scale=*) ;;
      -*) echo "muyou: unknown argument \"$a\"" >&2; exit 2 ;;
    esac
  done
  exit 0
fi
name=${FAKE_NAME:-app}
out="$FAKE_RECORDS/$name"
printf '%s\n' "$@" > "$out.args"
env > "$out.env"
home=""
while [ $# -gt 0 ]; do [ "$1" = --home ] && home=$2; shift; done
(cd "$home/Media" 2>/dev/null && find . -type f | sort) > "$out.album"
mkdir -p "$home/Library/Logs"
echo "the log of $name" > "$home/Library/Logs/muyou.log"
: > "$out.started"
if [ -n "${FAKE_HOLD:-}" ]; then
  for _ in $(seq 1 2400); do [ -e "$FAKE_HOLD" ] && break; sleep 0.05; done
fi
exit 0
)");
        // The stand-in: a port of its own, then it stays while its scripts/run does.
        writeProgram(programs / "muyou-standin", R"(#!/usr/bin/env bash
echo "listening on http://127.0.0.1:$((20000 + $$ % 30000))/muyou/"
while kill -0 "$PPID" 2>/dev/null; do sleep 0.1; done
)");
    }

    // scripts/run with `args`, over the stand-in programs; `env` adds settings.
    std::unique_ptr<test::ChildProcess> run(const std::string& name, std::vector<std::string> args,
                                            std::vector<std::string> env = {}) {
        // Started through bash by path, so the script's own execute bit doesn't matter.
        std::vector<std::string> command{"/bin/bash", std::string(MUYOU_SOURCE_DIR) + "/scripts/run"};
        command.insert(command.end(), args.begin(), args.end());
        env.push_back("MUYOU_PROGRAMS=" + programs.string());
        env.push_back("BUILD_DIR=" + buildDir.string());
        // The two FAKE_ settings are read by the fake app alone: with records R and name "fresh"
        // it writes R/fresh.args, R/fresh.env, R/fresh.album and R/fresh.started.
        env.push_back("FAKE_RECORDS=" + records.string());
        env.push_back("FAKE_NAME=" + name);
        return std::make_unique<test::ChildProcess>(command, env, home() / ("run-" + name));
    }
    // Runs scripts/run to its end; its exit status (none when it did not end in time).
    std::optional<int> runToEnd(const std::string& name, std::vector<std::string> args, std::vector<std::string> env = {}) {
        auto child = run(name, std::move(args), std::move(env));
        const auto status = child->wait(kRunSeconds);
        // Stored even when the wait ran out, so that a failed assertion on the status can still
        // print what the script said.
        output[name] = child->output();
        return status;
    }

    // The settings the app `name` was started with.
    std::map<std::string, std::string> settingsOf(const std::string& name) const {
        // Splits at the first equals sign only, so "A=b=c" gives A the value "b=c", and
        // "StandinLocation=" gives an entry with an empty value that contains() still finds. Lines
        // without an equals sign, such as the rest of a value with line breaks, are skipped.
        std::map<std::string, std::string> settings;
        std::istringstream lines(readText(records / (name + ".env")));
        for (std::string line; std::getline(lines, line);) {
            const auto equals = line.find('=');
            if (equals != std::string::npos) settings[line.substr(0, equals)] = line.substr(equals + 1);
        }
        return settings;
    }
    // The paths are relative to the home's Media folder and come sorted from the fake. If there is
    // no Media folder the record is empty, and so is the list.
    std::vector<std::string> albumOf(const std::string& name) const {
        std::vector<std::string> files;
        std::istringstream lines(readText(records / (name + ".album")));
        for (std::string line; std::getline(lines, line);) files.push_back(line);
        return files;
    }
    // Waits (bounded) until the app `name` has started.
    bool started(const std::string& name) const {
        // 120 seconds times 20 polls a second gives 2400 rounds of 50 ms. The fake writes its
        // .started file after its other records and its log, so once this returns true those can
        // be read whole.
        for (int i = 0; i < int(kRunSeconds * 20); ++i) {
            if (fs::exists(records / (name + ".started"))) return true;
            struct timespec pause{0, 50'000'000};
            ::nanosleep(&pause, nullptr);
        }
        return false;
    }
    // The error code turns a missing sessions folder into an empty list. The order of a directory
    // listing is unspecified, so callers compare lists of at most one file.
    std::vector<fs::path> sessionFiles() const {
        std::vector<fs::path> files;
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(buildDir / "sessions", ec)) files.push_back(entry.path());
        return files;
    }
    // The texts of the logs kept, one per session folder.
    std::vector<std::string> keptLogs() const {
        // Sorted because the folders come in no set order. A session folder without a muyou.log
        // still adds an empty string, so it would spoil an exact comparison.
        std::vector<std::string> logs;
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(buildDir / "logs", ec)) logs.push_back(readText(entry.path() / "muyou.log"));
        std::sort(logs.begin(), logs.end());
        return logs;
    }

    fs::path programs, records, buildDir;
    // Filled by runToEnd() alone; a child started with run() has to be asked for its output
    // directly.
    std::map<std::string, std::string> output;
};

// Written in the order the fake's sort gives, with the "./" that find puts before each path.
const std::vector<std::string> kSeededAlbum = {"./相机胶卷/IMG_0001.JPG", "./相机胶卷/IMG_0002.JPG", "./相机胶卷/IMG_0003.JPG",
                                               "./相机胶卷/IMG_0004.JPG", "./相机胶卷/IMG_0005.JPG", "./相机胶卷/IMG_0006.JPG"};

// The fake app never opens x.txt, so no such script file is made here or in the tests below.
TEST_F(RunScript, aFreshSessionHasPicturesInItsAlbumACameraThatTakesOneAndAPlaceWithANamedSpot) {
    const auto status = runToEnd("fresh", {"--headless", "--script", "x.txt"});
    // The status is tested before it is dereferenced, since it is empty when the script did not
    // end within the limit.
    ASSERT_TRUE(status) << output["fresh"];
    ASSERT_EQ(*status, 0) << output["fresh"];
    EXPECT_EQ(albumOf("fresh"), kSeededAlbum);

    const auto settings = settingsOf("fresh");
    ASSERT_TRUE(settings.contains("StandinCameraPhoto")) << output["fresh"];
    // Read after the run has ended, so the picture must lie somewhere that outlasts the session.
    const auto camera = Image::fromFile(settings.at("StandinCameraPhoto"));
    ASSERT_TRUE(camera) << "the camera's picture is a real one: " << settings.at("StandinCameraPhoto");
    EXPECT_GE(camera->size().width, 400);

    // The place is in a city of the gazetteer, with a named place near enough for the location
    // screen to name it (and so to send it).
    ASSERT_TRUE(settings.contains("StandinLocation")) << output["fresh"];
    const auto place = kits::MapStandin::parseSetting(settings.at("StandinLocation"));
    ASSERT_TRUE(place && place->fix && place->city) << settings.at("StandinLocation");
    const auto gazetteer = kits::Gazetteer::fromJson(readText(resourceFolder() / "gazetteer.json"));
    ASSERT_TRUE(gazetteer);
    // The result is a pointer that can be null, so it is asserted before its name and places are
    // used.
    const auto* city = gazetteer->cityAt(*place->fix);
    ASSERT_TRUE(city);
    // The setting carries both a position and a city name, and the two have to agree: the city
    // found at the position must be the one named.
    EXPECT_EQ(city->name, *place->city);
    EXPECT_TRUE(std::any_of(city->places.begin(), city->places.end(),
                            [&](const kits::GazetteerPlace& p) { return kits::distanceBetween(p.at, *place->fix) <= 300; }));
    EXPECT_NE(output["fresh"].find("StandinLocation"), std::string::npos) << "the terminal says where the device is";

    // The fresh home went; its log was kept.
    EXPECT_EQ(keptLogs(), std::vector<std::string>{"the log of fresh\n"});
}

// Two given homes show where the line is drawn: one holding a single file keeps exactly that,
// while one holding just an empty folder gets the six seeded pictures. Both also pass a
// StandinLocation of their own, which has to reach the app unchanged, the empty one included.
TEST_F(RunScript, anAlbumWithPicturesIsLeftAsItIsAndSettingsGivenAreKept) {
    const fs::path own = home() / "own";
    fs::create_directories(own / "Media/旅行");
    // Plain text under a picture's name: it lets the last check of this test compare the content
    // and so notice a file that was overwritten in place.
    std::ofstream(own / "Media/旅行/beach.png") << "a picture of mine";
    const fs::path empty = home() / "empty";
    fs::create_directories(empty / "Media/相机胶卷");
    struct Case {
        const char* name;
        fs::path home;
        std::vector<std::string> env;
        std::vector<std::string> album;
        std::string location;
    } cases[] = {
        {"own", own, {"StandinLocation=30.2741,120.1551,杭州市"}, {"./旅行/beach.png"}, "30.2741,120.1551,杭州市"},
        {"empty", empty, {"StandinLocation="}, kSeededAlbum, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto status = runToEnd(c.name, {"--headless", "--script", "x.txt", "--home", c.home.string()}, c.env);
        ASSERT_TRUE(status) << output[c.name];
        ASSERT_EQ(*status, 0) << output[c.name];
        EXPECT_EQ(albumOf(c.name), c.album);
        EXPECT_EQ(settingsOf(c.name)["StandinLocation"], c.location);
    }
    EXPECT_EQ(readText(own / "Media/旅行/beach.png"), "a picture of mine");
}

TEST_F(RunScript, aHeadlessRunBesideAWindowSessionKeepsToItsOwnFilesAndJoinJoinsTheWindowSession) {
    const fs::path release = home() / "release-window";
    // SDL's dummy video driver lets a window session start on a machine without a display. The
    // fake then holds until the release file exists, or for 2400 polls of 0.05 s, about two
    // minutes, so the runs below have to fit into that time.
    auto window = run("window", {}, {"SDL_VIDEODRIVER=dummy", "FAKE_HOLD=" + release.string()});
    // Has to come before settingsOf(), which would otherwise read a record that is missing or half
    // written.
    ASSERT_TRUE(started("window")) << window->output();
    const std::string windowUrl = settingsOf("window")["APIBaseURL"];
    ASSERT_FALSE(windowUrl.empty());
    ASSERT_EQ(sessionFiles().size(), 1u);
    const fs::path windowSession = sessionFiles().front();
    // The file is named after the process of scripts/run itself, so side by side sessions get
    // different names: process 4321 would have 4321.env.
    EXPECT_EQ(windowSession.filename(), std::to_string(window->pid()) + ".env");
    // Masked to the nine permission bits and compared exactly: read and write for the owner and
    // nothing for group or others.
    EXPECT_EQ(fs::status(windowSession).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);

    // A headless script meanwhile: a stand-in of its own, and its file goes with it.
    const auto headless = runToEnd("headless", {"--headless", "--script", "x.txt"});
    ASSERT_TRUE(headless) << output["headless"];
    ASSERT_EQ(*headless, 0) << output["headless"];
    EXPECT_NE(settingsOf("headless")["APIBaseURL"], windowUrl);
    EXPECT_EQ(sessionFiles(), std::vector<fs::path>{windowSession}) << "the window session's file is still there";

    // --join joins the window session, and says which stand-in that is.
    const auto joined = runToEnd("joined", {"--join", "--headless", "--script", "x.txt"});
    ASSERT_TRUE(joined) << output["joined"];
    ASSERT_EQ(*joined, 0) << output["joined"];
    EXPECT_EQ(settingsOf("joined")["APIBaseURL"], windowUrl);
    EXPECT_NE(output["joined"].find("joining the stand-in at " + windowUrl), std::string::npos) << output["joined"];
    EXPECT_EQ(albumOf("joined"), kSeededAlbum) << "the joining app's fresh home has an album too";

    // Creating the file is what releases the window app, its content is not looked at. It must not
    // happen before the joined run is over, since --join needs the window session alive.
    std::ofstream(release) << "";
    const auto window_status = window->wait(kRunSeconds);
    ASSERT_TRUE(window_status) << window->output();
    EXPECT_EQ(*window_status, 0) << window->output();
    // Checked after the wait, because the session file may stay until scripts/run itself has
    // ended.
    EXPECT_TRUE(sessionFiles().empty());
    EXPECT_EQ(keptLogs(), (std::vector<std::string>{"the log of headless\n", "the log of joined\n", "the log of window\n"}))
        << "each session keeps its own log";

    // With no session running there is none to join.
    const auto alone = runToEnd("alone", {"--join", "--headless", "--script", "x.txt"});
    ASSERT_TRUE(alone);
    EXPECT_EQ(*alone, 2);
    EXPECT_NE(output["alone"].find("--join needs a scripts/run with its stand-in running"), std::string::npos) << output["alone"];
    // The .args file is the first record the fake writes on a real start, so its absence shows
    // that the app never got that far.
    EXPECT_FALSE(fs::exists(records / "alone.args"));
}

// The first row empties the settings by which a display could be found, the second provides one,
// and the third puts the short form last, after options that would otherwise start a session. All
// must give the same usage, and the missing display must not be mentioned.
TEST_F(RunScript, helpPrintsTheUsageAndStartsNothingWithOrWithoutADisplay) {
    struct Case {
        const char* name;
        std::vector<std::string> args, env;
    } cases[] = {
        {"no-display", {"--help"}, {"DISPLAY=", "WAYLAND_DISPLAY=", "SDL_VIDEODRIVER="}},
        {"display", {"--help"}, {"SDL_VIDEODRIVER=dummy"}},
        {"short-headless", {"--headless", "--script", "x.txt", "-h"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto status = runToEnd(c.name, c.args, c.env);
        ASSERT_TRUE(status) << output[c.name];
        EXPECT_EQ(*status, 0) << output[c.name];
        EXPECT_NE(output[c.name].find("Usage: scripts/run [--api URL | --join]"), std::string::npos) << output[c.name];
        EXPECT_NE(output[c.name].find("--headless --script FILE"), std::string::npos) << output[c.name];
        EXPECT_EQ(output[c.name].find("no display"), std::string::npos) << output[c.name];
        // The fake ends without a record when --help is its first argument, so a script that
        // merely asks it to check options does not count as having started it.
        EXPECT_FALSE(fs::exists(records / (std::string(c.name) + ".args"))) << "no app was started";
        EXPECT_TRUE(sessionFiles().empty()) << "no stand-in was started";
    }
}

TEST_F(RunScript, aBadOptionIsRefusedBeforeAnythingStarts) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        const char* says;
    } cases[] = {
        {"unknown", {"--headless", "--script", "x.txt", "--bogus"}, "unknown argument \"--bogus\""},
        {"no-script", {"--headless"}, "--headless needs --script FILE"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto status = runToEnd(c.name, c.args);
        ASSERT_TRUE(status) << output[c.name];
        EXPECT_EQ(*status, 2) << output[c.name];
        EXPECT_NE(output[c.name].find(c.says), std::string::npos) << output[c.name];
        // A normal run prints this word, as the first test checks, so its absence here shows that
        // the refusal came earlier.
        EXPECT_EQ(output[c.name].find("StandinLocation"), std::string::npos) << "the device was not set up: " << output[c.name];
        EXPECT_EQ(output[c.name].find("photo album"), std::string::npos) << "no album was seeded: " << output[c.name];
        EXPECT_FALSE(fs::exists(records / (std::string(c.name) + ".started"))) << "no app was started";
        EXPECT_TRUE(sessionFiles().empty()) << "no stand-in was started";
    }
}

// Every option muyou lists passes the check scripts/run makes before it builds (the script keeps
// the names of its own).
TEST_F(RunScript, everyOptionOfTheAppPassesTheChecksBeforeTheBuild) {
    // Takes the first line of the app's own usage text, so an option added there is tried here
    // without a change to this test.
    const std::string line = desktop::usage("muyou").substr(0, desktop::usage("muyou").find('\n'));
    std::vector<std::string> args;
    std::size_t options = 0;
    for (std::size_t open = line.find('['); open != std::string::npos; open = line.find('[', open + 1)) {
        // Cuts out what stands between the brackets and splits it at white space: "[--home DIR]"
        // would give the name "--home" and the value "DIR", and a bare flag leaves the value
        // empty.
        std::istringstream words(line.substr(open + 1, line.find(']', open) - open - 1));
        std::string name, value;
        words >> name >> value;
        // Counted before --api is skipped, so the minimum below covers it too.
        ++options;
        if (name == "--api") continue;  // scripts/run's own: no stand-in, the app talks to that URL
        args.push_back(name);
        if (name == "--home") args.push_back((home() / "every-home").string());
        else if (name == "--scale") args.push_back("2");
        else if (!value.empty()) args.push_back("x.txt");
    }
    // Guards the loop above: if the usage changed its form and no brackets were found, the test
    // would otherwise pass with hardly an option tried.
    ASSERT_GE(options, 6u) << line;
    const auto status = runToEnd("every", args);
    ASSERT_TRUE(status) << output["every"];
    EXPECT_EQ(*status, 0) << output["every"];
    EXPECT_TRUE(fs::exists(records / "every.started")) << output["every"];
}

// Each script of scripts/ and each program answers --help with its usage and refuses an unknown
// option, before anything is installed, built or started: the scripts run from a fresh copy with
// no build folder, over a PATH whose installing and building tools only write down that they
// were called.
TEST_F(RunScript, everyScriptAndProgramAnswersHelpAndRefusesAnUnknownOptionBeforeDoingAnything) {
    const fs::path repo = home() / "fresh-clone";
    fs::create_directories(repo);
    fs::copy(fs::path(MUYOU_SOURCE_DIR) / "scripts", repo / "scripts", fs::copy_options::recursive);
    const fs::path stubs = home() / "stubs";
    const fs::path called = records / "called";
    fs::create_directories(stubs);
    // One body serves all the tools, as it logs under the name it was called by. dpkg-query also
    // answers that a package is installed, and all of them report success, so a script that gets
    // this far carries on.
    for (const char* tool : {"apt-get", "sudo", "dpkg-query", "cmake", "ctest", "ninja", "make", "gcc", "g++", "clang",
                             "clang++", "clang-14", "clang++-14", "curl", "sqlite3"}) {
        writeProgram(stubs / tool, "#!/bin/sh\n"
                                   "echo \"$(basename \"$0\") $*\" >> '" + called.string() + "'\n"
                                   "[ \"$(basename \"$0\")\" = dpkg-query ] && printf 'install ok installed'\n"
                                   "exit 0\n");
    }
    const fs::path appHome = home() / "app-home";
    const char* path = std::getenv("PATH");
    // The stubs come first and hide the real tools, while the rest of the PATH still supplies
    // basename and the like. BUILD_DIR and MUYOU_PROGRAMS are empty here, unlike in run(), so the
    // scripts are given neither a build folder nor the fake programs.
    const std::vector<std::string> env = {"PATH=" + stubs.string() + ":" + (path ? path : "/usr/bin:/bin"), "BUILD_DIR=", "MUYOU_PROGRAMS=",
                                          "SDL_VIDEODRIVER=dummy", "MUYOU_HOME=" + appHome.string(),
                                          "MUYOU_FUZZ_WORK=" + (home() / "fuzz-work").string()};
    const auto script = [&](const char* name) { return (repo / "scripts" / name).string(); };

    struct Case {
        std::string program;
        std::vector<std::string> args;
        int status;
        const char* says;
    };
    std::vector<Case> cases;
    // A fixed list: a script added to the folder is not tried until its name is added here.
    const char* scripts[] = {"test", "test-threads", "run", "soak", "fuzz", "install-deps", "check-standalone",
                             "make-pinyin-initials", "probe-im-app-kill", "probe-im-durability", "probe-im-first-login",
                             "probe-im-restart"};
    for (const char* name : scripts) {
        cases.push_back({script(name), {"--help"}, 0, "Usage: scripts/"});
        cases.push_back({script(name), {"--bogus"}, 2, "--bogus"});
    }
    // scripts/test and scripts/test-threads hand ctest only the options of a test run it takes.
    for (const char* name : {"test", "test-threads"}) {
        cases.push_back({script(name), {"-R", "test_home", "--bogus"}, 2, "unknown option --bogus"});
        cases.push_back({script(name), {"test_home"}, 2, "unknown option test_home"});
        cases.push_back({script(name), {"-j8", "-R"}, 2, "-R needs a value"});
    }
    cases.push_back({script("install-deps"), {"--fuzz", "--bogus"}, 2, "--bogus"});
    cases.push_back({script("run"), {"--headless", "--script", "x.txt", "--bogus"}, 2, "unknown argument \"--bogus\""});
    cases.push_back({script("run"), {"--headless"}, 2, "--headless needs --script FILE"});
    cases.push_back({script("fuzz"), {"--seconds"}, 2, "--seconds needs a value"});
#ifdef MUYOU_PROGRAM
    cases.push_back({MUYOU_PROGRAM, {"--help"}, 0, "--headless"});
    cases.push_back({MUYOU_PROGRAM, {"--bogus"}, 2, "unknown argument \"--bogus\""});
#endif
#ifdef MUYOU_STANDIN_PROGRAM
    cases.push_back({MUYOU_STANDIN_PROGRAM, {"--help"}, 0, "usage: muyou-standin"});
    cases.push_back({MUYOU_STANDIN_PROGRAM, {"--bogus"}, 2, "unknown option --bogus"});
#endif
#ifdef MUYOU_ARTWORK_PROGRAM
    cases.push_back({MUYOU_ARTWORK_PROGRAM, {"--help"}, 0, "usage: muyou-artwork"});
    // Help is also honoured after ordinary arguments, and has to win over doing the work they ask
    // for.
    cases.push_back({MUYOU_ARTWORK_PROGRAM, {"table.json", "out", "--help"}, 0, "usage: muyou-artwork"});
    cases.push_back({MUYOU_ARTWORK_PROGRAM, {"--bogus", "out"}, 2, "unknown option --bogus"});
#endif
#ifdef MUYOU_PORTRAITS_PROGRAM
    cases.push_back({MUYOU_PORTRAITS_PROGRAM, {"--help"}, 0, "usage: muyou-portraits"});
    cases.push_back({MUYOU_PORTRAITS_PROGRAM, {"users.json", "out", "--help"}, 0, "usage: muyou-portraits"});
    cases.push_back({MUYOU_PORTRAITS_PROGRAM, {"--bogus", "out"}, 2, "unknown option --bogus"});
#endif

    // Numbers the folder of each child, because program names and first arguments repeat among the
    // cases.
    int n = 0;
    for (const Case& c : cases) {
        // Taking the first argument is fine as long as no case has an empty list.
        const std::string shown = fs::path(c.program).filename().string() + " " + c.args.front();
        SCOPED_TRACE(shown + (c.args.size() > 1 ? " ..." : ""));
        std::vector<std::string> command{c.program};
        command.insert(command.end(), c.args.begin(), c.args.end());
        test::ChildProcess child(command, env, home() / ("option-" + std::to_string(++n)));
        const auto status = child.wait(kRunSeconds);
        ASSERT_TRUE(status) << child.output();
        EXPECT_EQ(*status, c.status) << child.output();
        EXPECT_NE(child.output().find(c.says), std::string::npos) << child.output();
        EXPECT_FALSE(fs::exists(called)) << "called: " << readText(called);
        EXPECT_FALSE(fs::exists(repo / "build")) << "nothing was built";
        EXPECT_FALSE(fs::exists(appHome)) << "no app was started";
        EXPECT_FALSE(fs::exists(home() / "fuzz-work")) << "no fuzz run was set up";
        // Clears the call log and the app's home, so one case that fails does not make the
        // following ones fail too. With an error code, a file that isn't there is no problem.
        std::error_code ec;
        fs::remove(called, ec);
        fs::remove_all(appHome, ec);
    }

    // The other arguments of scripts/test and scripts/test-threads still reach ctest.
    for (const char* name : {"test", "test-threads"}) {
        SCOPED_TRACE(name);
        test::ChildProcess child({script(name), "-R", "test_home", "--output-junit", "j.xml"}, env,
                                 home() / (std::string("ctest-") + name));
        const auto status = child.wait(kRunSeconds);
        ASSERT_TRUE(status) << child.output();
        EXPECT_EQ(*status, 0) << child.output();
        // The stub logs its name and arguments on one line, so the line break in the searched text
        // demands that these arguments come last and in this order.
        EXPECT_NE(readText(called).find("-R test_home --output-junit j.xml\n"), std::string::npos) << readText(called);
        std::error_code ec;
        // Removed so that the second script is judged by its own calls.
        fs::remove(called, ec);
    }
}

}  // namespace

#endif
