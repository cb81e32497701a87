// Cold start of the app, headless, without the two-second launch hold ("LaunchHoldSeconds" = 0),
// each case twice (and in process the two in turn, the later launch the first one's anchor): the first launch (no "firstLaunch" in the defaults) to the drawn guide pages,
// and a later launch (the home's defaults file, written before the clock runs, says the guide
// was seen) to the drawn tab bar:
//   - in process, a fresh home folder and no named image loaded yet each time, the application
//     delegate launched and the window drawn;
//   - as the whole program `muyou --headless` running a one-line script that snapshots the
//     first screen.
// The API is a loopback server that answers nothing, so the reference-list fetches start but
// cost no reply.
// Run: build/rel/bench/app_start_bench (after building build/rel's muyou)

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/AppDelegate.h"
#include "app/MVUserGuideViewController.h"
#include "platform/core/Log.h"
#include "platform/core/RunLoop.h"
#include "platform/core/Sandbox.h"
#include "platform/core/Settings.h"
#include "platform/core/UserDefaults.h"
#include "platform/media/Image.h"
#include "platform/testing/LoopbackServer.h"
#include "platform/views/core/Application.h"
#include "platform/views/core/Window.h"
#include "platform/views/render/Render.h"
#include "platform/views/screens/TabBar.h"

using namespace platform;
namespace fs = std::filesystem;

namespace {

fs::path benchFolder() {
    return fs::temp_directory_path() / ("muyou-bench-" + std::to_string(::getpid()));
}

fs::path freshFolder(const std::string& name) {
    static int serial = 0;
    const fs::path folder = benchFolder() / (name + "-" + std::to_string(++serial));
    fs::create_directories(folder);
    return folder;
}

bool hasTabBar(const View& view) {
    if (dynamic_cast<const TabBar*>(&view)) return true;
    for (const auto& sub : view.subviews()) {
        if (hasTabBar(*sub)) return true;
    }
    return false;
}

// What a launch shows first.
enum class FirstScreen { Guide, TabBar };

// One launch of the app in a fresh home to `expected` drawn: the home (and, for a later launch,
// its defaults file saying the guide was seen) made untimed. Answers the milliseconds of the
// launch and the drawing, or none (with `problem` set) when it showed another first screen.
std::optional<double> launchOnce(FirstScreen expected, const test::LoopbackServer& api, const char*& problem) {
    Sandbox::setHome(freshFolder("home"));
    Settings::set("APIBaseURL", api.baseUrl());
    Settings::set("LaunchHoldSeconds", "0");
    if (expected == FirstScreen::TabBar) {
        UserDefaults seen(UserDefaults::standardFile());
        seen.setBool(true, "firstLaunch");
        if (!seen.synchronize()) {
            problem = "the defaults file could not be written";
            return std::nullopt;
        }
    }
    Application::shared().reset();
    Image::clearNamedCache();  // a new process reads its artwork again

    const auto start = std::chrono::steady_clock::now();
    Application::shared().setDelegate(std::make_shared<muyou::AppDelegate>());
    Application::shared().launch();
    Window* window = Application::shared().keyWindow();
    const bool guide = window && dynamic_cast<muyou::MVUserGuideViewController*>(window->rootViewController().get());
    if (!window || (expected == FirstScreen::Guide ? !guide || hasTabBar(*window) : guide || !hasTabBar(*window))) {
        problem = expected == FirstScreen::Guide ? "the first launch showed no guide" : "the later launch showed no tab bar";
        return std::nullopt;
    }
    benchmark::DoNotOptimize(renderToImage(*window));
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();

    Application::shared().terminate();
    Application::shared().reset();
    RunLoop::main().runUntilIdle();
    return ms;
}

// Launches the app in a fresh home, `state.range(0)` saying which first screen is expected:
// the guide of a first launch, or the tab bar of a later one, whose home holds the defaults
// file (written before the clock runs) that the launch reads from the disk.
void BM_ColdStartInProcess_NoLaunchHold(benchmark::State& state) {
    const auto expected = FirstScreen(state.range(0));
    test::LoopbackServer api;
    LogCapture quiet;  // the kits' start-up lines
    for (auto _ : state) {
        const char* problem = nullptr;
        const auto ms = launchOnce(expected, api, problem);
        if (!ms) {
            state.SkipWithError(problem);
            break;
        }
        state.SetIterationTime(*ms / 1000);
    }
    state.SetLabel(expected == FirstScreen::Guide ? "first launch, to the guide drawn"
                                                  : "later launch, to the tab bar drawn");
    std::error_code ec;
    fs::remove_all(benchFolder(), ec);
}
BENCHMARK(BM_ColdStartInProcess_NoLaunchHold)
    ->ArgName("tabBar")
    ->Arg(int(FirstScreen::Guide))
    ->Arg(int(FirstScreen::TabBar))
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The first launch against its anchor, a later launch to the tab bar, in turn in every
// iteration (which goes first changes), each timed on its own, so that on a shared machine
// both meet the same load. Counters: first_ms and later_ms, the medians of the iterations'
// times, and their ratio. Run with repetitions and go by the median ratio:
//   app_start_bench --benchmark_filter=InTurn --benchmark_repetitions=5
void BM_FirstLaunchAndLaterLaunchInTurn(benchmark::State& state) {
    test::LoopbackServer api;
    LogCapture quiet;
    std::vector<double> first, later;
    bool firstFirst = true;
    for (auto _ : state) {
        const char* problem = nullptr;
        std::optional<double> a, b;
        if (firstFirst) {
            a = launchOnce(FirstScreen::Guide, api, problem);
            if (a) b = launchOnce(FirstScreen::TabBar, api, problem);
        } else {
            b = launchOnce(FirstScreen::TabBar, api, problem);
            if (b) a = launchOnce(FirstScreen::Guide, api, problem);
        }
        if (!a || !b) {
            state.SkipWithError(problem);
            break;
        }
        first.push_back(*a);
        later.push_back(*b);
        state.SetIterationTime((*a + *b) / 1000);
        firstFirst = !firstFirst;
    }
    const auto median = [](std::vector<double> values) {
        std::sort(values.begin(), values.end());
        return values.empty() ? 0 : values[values.size() / 2];
    };
    const double firstMs = median(first), laterMs = median(later);
    state.counters["first_ms"] = firstMs;
    state.counters["later_ms"] = laterMs;
    state.counters["ratio"] = laterMs > 0 ? firstMs / laterMs : 0;
    std::error_code ec;
    fs::remove_all(benchFolder(), ec);
}
BENCHMARK(BM_FirstLaunchAndLaterLaunchInTurn)->UseManualTime()->Unit(benchmark::kMillisecond);

// The program beside this benchmark's build folder: build/rel/src/muyou.
fs::path programPath() {
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    return self.parent_path().parent_path() / "src" / "muyou";
}

// Seen by the program: the home's defaults file says the guide was seen.
bool markGuideSeen(const fs::path& home) {
    const fs::path previous = Sandbox::home();
    Sandbox::setHome(home);
    UserDefaults seen(UserDefaults::standardFile());
    seen.setBool(true, "firstLaunch");
    const bool written = seen.synchronize();
    Sandbox::setHome(previous);
    return written;
}

// The whole program in a fresh home, `state.range(0)` as for the in-process case.
void BM_ColdStartProgramHeadless_NoLaunchHold(benchmark::State& state) {
    const auto expected = FirstScreen(state.range(0));
    const fs::path program = programPath();
    if (!fs::exists(program)) {
        state.SkipWithError(("build the program first: " + program.string()).c_str());
        return;
    }
    test::LoopbackServer api;
    for (auto _ : state) {
        state.PauseTiming();
        const fs::path folder = freshFolder("run");
        const fs::path script = folder / "first.txt";
        std::ofstream(script) << "snapshot " << (folder / "first.png").string() << "\n";
        if (expected == FirstScreen::TabBar && !markGuideSeen(folder / "home")) {
            state.SkipWithError("the defaults file could not be written");
            break;
        }
        std::vector<std::string> args{program.string(), "--headless", "--home", (folder / "home").string(),
                                      "--api", api.baseUrl(), "--script", script.string()};
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        ::setenv("LaunchHoldSeconds", "0", 1);
        const int devnull = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        state.ResumeTiming();

        const pid_t pid = ::fork();
        if (pid == 0) {
            ::dup2(devnull, 2);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        int status = 0;
        ::waitpid(pid, &status, 0);

        state.PauseTiming();
        ::close(devnull);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || !fs::exists(folder / "first.png")) {
            state.SkipWithError("the program did not snapshot its first screen");
            break;
        }
        state.ResumeTiming();
    }
    state.SetLabel(expected == FirstScreen::Guide ? "first launch (the guide), process start to exit after the snapshot"
                                                  : "later launch (the tab bar), process start to exit after the snapshot");
    std::error_code ec;
    fs::remove_all(benchFolder(), ec);
}
BENCHMARK(BM_ColdStartProgramHeadless_NoLaunchHold)
    ->ArgName("tabBar")
    ->Arg(int(FirstScreen::Guide))
    ->Arg(int(FirstScreen::TabBar))
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

}  // namespace

BENCHMARK_MAIN();
