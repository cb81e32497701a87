// Cold start of the app, headless, without the two-second launch hold ("LaunchHoldSeconds" = 0),
// each case twice: the first launch (no "firstLaunch" in the defaults) to the drawn guide pages,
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

#include <filesystem>
#include <fstream>
#include <memory>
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

// Launches the app in a fresh home, `state.range(0)` saying which first screen is expected:
// the guide of a first launch, or the tab bar of a later one, whose home holds the defaults
// file (written before the clock runs) that the launch reads from the disk.
void BM_ColdStartInProcess_NoLaunchHold(benchmark::State& state) {
    const auto expected = FirstScreen(state.range(0));
    test::LoopbackServer api;
    LogCapture quiet;  // the kits' start-up lines
    for (auto _ : state) {
        state.PauseTiming();
        Sandbox::setHome(freshFolder("home"));
        Settings::set("APIBaseURL", api.baseUrl());
        Settings::set("LaunchHoldSeconds", "0");
        if (expected == FirstScreen::TabBar) {
            UserDefaults seen(UserDefaults::standardFile());
            seen.setBool(true, "firstLaunch");
            if (!seen.synchronize()) {
                state.SkipWithError("the defaults file could not be written");
                break;
            }
        }
        Application::shared().reset();
        Image::clearNamedCache();  // a new process reads its artwork again
        state.ResumeTiming();

        Application::shared().setDelegate(std::make_shared<muyou::AppDelegate>());
        Application::shared().launch();
        Window* window = Application::shared().keyWindow();
        const bool guide =
            window && dynamic_cast<muyou::MVUserGuideViewController*>(window->rootViewController().get());
        if (!window || (expected == FirstScreen::Guide ? !guide || hasTabBar(*window) : guide || !hasTabBar(*window))) {
            state.SkipWithError(expected == FirstScreen::Guide ? "the first launch showed no guide"
                                                               : "the later launch showed no tab bar");
            break;
        }
        benchmark::DoNotOptimize(renderToImage(*window));

        state.PauseTiming();
        Application::shared().terminate();
        Application::shared().reset();
        RunLoop::main().runUntilIdle();
        state.ResumeTiming();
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
    ->Unit(benchmark::kMillisecond);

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
