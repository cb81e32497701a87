// Cold start as a person meets it, the whole process from exec to exit: `muyou --headless` on a
// fresh home that has launched once before (no guide), running a script that waits for the tab
// bar ("发现") and snapshots it, against the least a program does to draw that tab bar
// (baseline/tab_bar_drawing.cpp: cairo, Pango and libpng, nothing else). Wall time; the launch
// hold is off ("LaunchHoldSeconds" = 0) and the API is a loopback server that answers nothing, so
// the launch's fetches cost no reply. The program loads its HTTP library only once a frame has
// passed, the fetches waiting in the queue till then: a snapshot taken as soon as the tab bar shows
// comes before that, and the run ends without having loaded it. Both programs come from this build
// (build/rel/src/muyou, build/rel/bench/tab_bar_drawing).

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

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
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int devnull = ::open("/dev/null", O_WRONLY);
        ::dup2(devnull, 2);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void BM_ProcessBaselineTabBarDrawing(benchmark::State& state) {
    const fs::path program = besideThisBuild("bench/tab_bar_drawing");
    if (!fs::exists(program)) {
        state.SkipWithError(("build it first: " + program.string()).c_str());
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        const fs::path png = freshFolder("baseline") / "tab-bar.png";
        state.ResumeTiming();
        if (!runToEnd({program.string(), png.string()}) || !fs::exists(png)) {
            state.SkipWithError("the baseline program did not write its picture");
            break;
        }
    }
    state.SetLabel("cairo + Pango + libpng: exec to exit");
    std::error_code ec;
    fs::remove_all(benchFolder(), ec);
}
BENCHMARK(BM_ProcessBaselineTabBarDrawing)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

void BM_ProcessMuyouHeadlessTabBar(benchmark::State& state) {
    const fs::path program = besideThisBuild("src/muyou");
    if (!fs::exists(program)) {
        state.SkipWithError(("build it first: " + program.string()).c_str());
        return;
    }
    test::LoopbackServer api;
    ::setenv("LaunchHoldSeconds", "0", 1);
    for (auto _ : state) {
        state.PauseTiming();
        const fs::path folder = freshFolder("muyou");
        const fs::path script = folder / "tab-bar.txt", png = folder / "tab-bar.png";
        std::ofstream(script) << "waitFor 发现\nsnapshot " << png.string() << "\n";
        {
            // Launched before: the guide of the first launch is not what is measured.
            UserDefaults defaults(folder / "home/Library/Preferences/defaults.plist");
            defaults.setBool(true, "firstLaunch");
            defaults.synchronize();
        }
        state.ResumeTiming();
        if (!runToEnd({program.string(), "--headless", "--home", (folder / "home").string(), "--api", api.baseUrl(),
                       "--script", script.string()}) ||
            !fs::exists(png)) {
            state.SkipWithError("the program did not snapshot its tab bar");
            break;
        }
    }
    state.SetLabel("muyou --headless, fresh home: exec to exit");
    std::error_code ec;
    fs::remove_all(benchFolder(), ec);
}
BENCHMARK(BM_ProcessMuyouHeadlessTabBar)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

}  // namespace

BENCHMARK_MAIN();
