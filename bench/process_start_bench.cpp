// Cold start as a person meets it, the whole process from exec to exit: `muyou --headless` on a
// home it has launched in once before (past the guide, with what that launch stored), running a
// script that waits for the tab bar ("发现") and snapshots it, against the least a program does to
// draw that tab bar (baseline/tab_bar_drawing.cpp: cairo, Pango and libpng, nothing else, drawing
// the tab bar's own pictures from the app's files). Wall time from spawn to exit; the launch hold
// is off ("LaunchHoldSeconds" = 0) and the API is a loopback server that answers nothing, so the
// launch's fetches cost no reply. The program loads its HTTP library only once a frame has
// passed, the fetches waiting in the queue till then: a snapshot taken as soon as the tab bar shows
// comes before that, and the run ends without having loaded it. Both programs come from this build
// (build/rel/src/muyou, build/rel/bench/tab_bar_drawing). BM_ProcessStartRatio, which runs them in
// turn, gives the ratio; the other two each program's figure on its own.

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/ResourceFolder.h"
#include "platform/core/UserDefaults.h"
#include "platform/testing/LoopbackServer.h"

using namespace platform;
namespace fs = std::filesystem;

namespace {

fs::path benchFolder() {
    return fs::temp_directory_path() / ("muyou-process-bench-" + std::to_string(::getpid()));
}

fs::path freshFolder(const std::string& name) {
    static int serial = 0;
    const fs::path folder = benchFolder() / (name + "-" + std::to_string(++serial));
    fs::create_directories(folder);
    return folder;
}

fs::path besideThisBuild(const fs::path& relative) {
    std::error_code ec;
    return fs::read_symlink("/proc/self/exe", ec).parent_path().parent_path() / relative;
}

// Runs the program to its end, its standard error in /dev/null; true when it exited with 0.
bool runToEnd(std::vector<std::string> args) {
    if (args.empty()) return false;
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    // Spawned rather than forked: a fork copies this large process's page tables first, time
    // that belongs to neither program.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int failed = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (failed) return false;
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// One start of either program, in a fresh folder made before the clock starts.
class Start {
public:
    virtual ~Start() = default;
    // Where the program is built.
    virtual fs::path program() const = 0;
    virtual std::string label() const = 0;
    // Makes the run's folder and returns the command (none when that cannot be made); `check` is
    // the file the run must write.
    virtual std::vector<std::string> prepare(fs::path& check) = 0;
    // Seconds from spawn to the child's exit, or a negative number when the run failed.
    double run() {
        fs::path check;
        const std::vector<std::string> command = prepare(check);
        const auto begin = std::chrono::steady_clock::now();
        const bool ended = runToEnd(command);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
        return ended && fs::exists(check) ? seconds : -1;
    }
};

class BaselineStart : public Start {
public:
    fs::path program() const override { return besideThisBuild("bench/tab_bar_drawing"); }
    std::string label() const override { return "cairo + Pango + libpng: exec to exit"; }
    std::vector<std::string> prepare(fs::path& check) override {
        check = freshFolder("baseline") / "tab-bar.png";
        return {program().string(), check.string(), (resourceFolder() / "images").string()};
    }
};

class MuyouStart : public Start {
public:
    MuyouStart() { ::setenv("LaunchHoldSeconds", "0", 1); }
    fs::path program() const override { return besideThisBuild("src/muyou"); }
    std::string label() const override { return "muyou --headless, home launched once: exec to exit"; }
    std::vector<std::string> prepare(fs::path& check) override {
        const fs::path folder = freshFolder("muyou");
        const fs::path script = folder / "tab-bar.txt";
        check = folder / "tab-bar.png";
        std::ofstream(script) << "waitFor 发现\nsnapshot " << check.string() << "\n";
        const std::optional<fs::path> launched = launchedHome();
        if (!launched) return {};
        fs::copy(*launched, folder / "home", fs::copy_options::recursive);
        return command(folder / "home", script);
    }

private:
    std::vector<std::string> command(const fs::path& home, const fs::path& script) const {
        return {program().string(), "--headless", "--home", home.string(), "--api", api_.baseUrl(),
                "--script", script.string()};
    }

    // A home as one earlier launch leaves it: past the guide (the flag its button sets), with what
    // that launch stored (the home list's city among it) and the folders it made. Made once, by
    // running the program untimed; each measured start gets a copy. None when that run failed.
    std::optional<fs::path> launchedHome() {
        if (!launchedHome_) {
            const fs::path folder = freshFolder("muyou-first");
            {
                UserDefaults defaults(folder / "home/Library/Preferences/defaults.plist");
                defaults.setBool(true, "firstLaunch");
                defaults.synchronize();
            }
            std::ofstream(folder / "first.txt") << "waitFor 发现\n";
            launchedHome_ = runToEnd(command(folder / "home", folder / "first.txt")) ? folder / "home" : fs::path();
        }
        if (launchedHome_->empty()) return std::nullopt;
        return *launchedHome_;
    }

    test::LoopbackServer api_;
    std::optional<fs::path> launchedHome_;  // empty once the first run failed
};

bool built(benchmark::State& state, const Start& start) {
    if (fs::exists(start.program())) return true;
    state.SkipWithError(("build it first: " + start.program().string()).c_str());
    return false;
}

template <class Program>
void BM_ProcessStart(benchmark::State& state) {
    Program start;
    if (!built(state, start)) return;
    for (auto _ : state) {
        const double seconds = start.run();
        if (seconds < 0) {
            state.SkipWithError(("the run did not end well: " + start.label()).c_str());
            break;
        }
        state.SetIterationTime(seconds);
    }
    state.SetLabel(start.label());
    std::error_code ec;
    fs::remove_all(benchFolder(), ec);
}
BENCHMARK(BM_ProcessStart<BaselineStart>)
    ->Name("BM_ProcessBaselineTabBarDrawing")
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(20);
BENCHMARK(BM_ProcessStart<MuyouStart>)
    ->Name("BM_ProcessMuyouHeadlessTabBar")
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(20);

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The goal's figure: the two programs in turn, 40 starts each, the one going first changing every
// round, so that a machine growing faster or slower weighs on both alike. The time shown is the
// app's median start; the counters are both medians in milliseconds and their ratio.
void BM_ProcessStartRatio(benchmark::State& state) {
    BaselineStart baseline;
    MuyouStart muyou;
    if (!built(state, baseline) || !built(state, muyou)) return;
    for (auto _ : state) {
        std::vector<double> anchor, app;
        bool failed = false;
        for (int round = 0; round < 40 && !failed; ++round) {
            const bool appFirst = round % 2 == 1;
            const double first = appFirst ? muyou.run() : baseline.run();
            const double second = appFirst ? baseline.run() : muyou.run();
            failed = first < 0 || second < 0;
            (appFirst ? app : anchor).push_back(first);
            (appFirst ? anchor : app).push_back(second);
        }
        if (failed) {
            state.SkipWithError("a run did not end well");
            break;
        }
        const double a = median(anchor), m = median(app);
        state.SetIterationTime(m);
        state.counters["baseline_ms"] = a * 1e3;
        state.counters["muyou_ms"] = m * 1e3;
        state.counters["ratio"] = m / a;
    }
    state.SetLabel("muyou against the baseline, alternating: medians");
    std::error_code ec;
    fs::remove_all(benchFolder(), ec);
}
BENCHMARK(BM_ProcessStartRatio)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
