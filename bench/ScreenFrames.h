// What the screen benchmarks share beside the hand (HandDrawnFrames.h): the sandbox home a
// benchmark's scene lives in, and the frame loops. A pass draws a table's window a screen a frame
// from the table's top to its bottom, by the view tree (as the app draws it) or by hand (the
// anchor, its pictures checked against the views' first); between frames the table scrolls and
// lays out untimed, so only the drawing is timed, and "per frame" is the time of one frame.
// After the run, printFrameRatios() prints the two per-frame times and their ratio at each row
// count. Included by one benchmark source each.

#pragma once

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <map>
#include <filesystem>
#include <functional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "HandDrawnFrames.h"
#include "platform/core/Sandbox.h"
#include "platform/views/core/Screen.h"
#include "platform/views/core/Window.h"
#include "platform/views/lists/TableView.h"
#include "platform/views/render/Render.h"
#include "platform/views/text/TextLayout.h"

namespace bench {

// A sandbox home of this process's own (two runs at once must not remove each other's files),
// made the app's home at once and removed at the end.
class BenchHome {
public:
    explicit BenchHome(const std::string& name)
        : path_(std::filesystem::temp_directory_path() / fmt::format("muyou-{}-bench-{}", name, getpid())) {
        platform::Sandbox::setHome(path_);
    }
    ~BenchHome() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    BenchHome(const BenchHome&) = delete;
    BenchHome& operator=(const BenchHome&) = delete;

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

inline void perFrame(benchmark::State& state, std::size_t frames) {
    state.counters["per frame"] = benchmark::Counter(
        double(frames), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// The milliseconds of a frame in the last pass at each row count (the benchmark's argument), by
// the views and by hand.
struct FrameTimes {
    std::map<std::int64_t, double> views, hand;
};

inline FrameTimes& frameTimes() {
    static FrameTimes times;
    return times;
}

// Each iteration, a frame at each of `offsets` drawn by `draw`: before each, untimed, the table
// scrolls there and the window lays out (and `settle` runs). Answers the milliseconds of a frame.
inline double timeFrames(benchmark::State& state, platform::Window& window, platform::TableView& table,
                         const std::vector<double>& offsets, const std::function<void()>& settle,
                         const std::function<void(double)>& draw) {
    using Clock = std::chrono::steady_clock;
    Clock::duration drawing{};
    std::size_t frames = 0;
    for (auto _ : state) {
        for (double y : offsets) {
            state.PauseTiming();
            showAt(window, table, y, settle);
            state.ResumeTiming();
            const auto start = Clock::now();
            draw(y);
            drawing += Clock::now() - start;
            ++frames;
        }
    }
    perFrame(state, offsets.size());
    return frames ? std::chrono::duration<double, std::milli>(drawing).count() / double(frames) : 0;
}

// A pass over `table` drawn by the view tree.
inline void framesDrawnByViews(benchmark::State& state, platform::Window& window, platform::TableView& table,
                               const std::function<void()>& settle = {}) {
    const std::vector<double> offsets = frameOffsets(window, table);
    frameTimes().views[state.range(0)] = timeFrames(state, window, table, offsets, settle, [&window](double) {
        benchmark::DoNotOptimize(platform::renderToImage(window));
    });
}

inline constexpr const char* kHandDiffers = "the rows drawn by hand differ from the rows the views draw";

// The same pass drawn by hand: the anchor. `name` names the pictures sameFrames writes.
inline void framesDrawnByHand(benchmark::State& state, platform::Window& window, platform::TableView& table,
                              const std::string& name, const std::function<void()>& settle = {}) {
    const std::vector<double> offsets = frameOffsets(window, table);
    HandDrawnFrames hand(window, table, offsets, platform::Screen::main().scale, settle);
    if (!sameFrames(window, table, hand, offsets, name, settle)) {
        state.SkipWithError(kHandDiffers);
        return;
    }
    frameTimes().hand[state.range(0)] =
        timeFrames(state, window, table, offsets, settle, [&hand](double y) { hand.draw(y); });
}

// The ratios (views over hand, per frame) of each run of framesInTurn with its iterations, by
// row count; the runs that estimated the iteration count have fewer than the measured ones.
inline std::map<std::int64_t, std::vector<std::pair<benchmark::IterationCount, double>>>& inTurnRatios() {
    static std::map<std::int64_t, std::vector<std::pair<benchmark::IterationCount, double>>> ratios;
    return ratios;
}

// A pass drawn by the views and a pass drawn by hand in turn in every iteration (which goes
// first changes from one iteration to the next), each frame timed on its own, so that on a
// shared machine both meet the same load; the text-layout cache is shared by both, as it is by
// everything drawn in the app. Counters: views_ms and hand_ms, the medians of a frame over the
// iterations' passes, their ratio, and text_misses, the share of the views' text-layout
// look-ups that laid a text out anew over the last pass. The median of the repetitions' ratios
// is printed at the end (printFrameRatios).
inline void framesInTurn(benchmark::State& state, platform::Window& window, platform::TableView& table,
                         const std::string& name, const std::function<void()>& settle = {}) {
    using Clock = std::chrono::steady_clock;
    const std::vector<double> offsets = frameOffsets(window, table);
    HandDrawnFrames hand(window, table, offsets, platform::Screen::main().scale, settle);
    if (!sameFrames(window, table, hand, offsets, name, settle)) {
        state.SkipWithError(kHandDiffers);
        return;
    }
    std::vector<double> views, byHand;
    double misses = 0;
    const auto pass = [&](bool byViews) {
        auto& cache = platform::TextLayoutCache::shared();
        cache.resetCounts();
        Clock::duration drawing{};
        for (double y : offsets) {
            showAt(window, table, y, settle);
            const auto start = Clock::now();
            if (byViews) {
                benchmark::DoNotOptimize(platform::renderToImage(window));
            } else {
                hand.draw(y);
            }
            drawing += Clock::now() - start;
        }
        if (byViews && cache.hits() + cache.misses() > 0) {
            misses = double(cache.misses()) / double(cache.hits() + cache.misses());
        }
        (byViews ? views : byHand).push_back(std::chrono::duration<double, std::milli>(drawing).count() / double(offsets.size()));
    };
    bool viewsFirst = true;
    for (auto _ : state) {
        pass(viewsFirst);
        pass(!viewsFirst);
        viewsFirst = !viewsFirst;
    }
    const auto median = [](std::vector<double> values) {
        std::sort(values.begin(), values.end());
        return values.empty() ? 0 : values[values.size() / 2];
    };
    const double viewsMs = median(views), handMs = median(byHand);
    state.counters["views_ms"] = viewsMs;
    state.counters["hand_ms"] = handMs;
    state.counters["ratio"] = handMs > 0 ? viewsMs / handMs : 0;
    state.counters["text_misses"] = misses;
    if (handMs > 0) inTurnRatios()[state.range(0)].emplace_back(state.iterations(), viewsMs / handMs);
}

// The views' frame against the hand's at each row count both were drawn at, and the median of
// the in-turn ratios; `goal` (when above 0) is the most the ratio may be.
inline void printFrameRatios(double goal = 0) {
    const auto& times = frameTimes();
    for (const auto& [rows, views] : times.views) {
        const auto hand = times.hand.find(rows);
        if (hand == times.hand.end() || hand->second <= 0) continue;
        std::printf("a frame of %lld rows: views %.2f ms, by hand %.2f ms, ratio %.2f", static_cast<long long>(rows), views,
                    hand->second, views / hand->second);
        if (goal > 0) std::printf(" (goal <= %.2g)", goal);
        std::printf("\n");
    }
    for (const auto& [rows, runs] : inTurnRatios()) {
        // The measured runs: those with the most iterations.
        benchmark::IterationCount most = 0;
        for (const auto& run : runs) most = std::max(most, run.first);
        std::vector<double> ratios;
        for (const auto& [iterations, ratio] : runs) {
            if (iterations == most) ratios.push_back(ratio);
        }
        std::sort(ratios.begin(), ratios.end());
        std::printf("frames of %lld rows in turn: median ratio %.2f over %zu runs (min %.2f, max %.2f)",
                    static_cast<long long>(rows), ratios[ratios.size() / 2], ratios.size(), ratios.front(), ratios.back());
        if (goal > 0) std::printf(" (goal <= %.2g)", goal);
        std::printf("\n");
    }
}

// BENCHMARK_MAIN, then the frame ratios.
inline int runThenPrintFrameRatios(int argc, char** argv, double goal = 0) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    printFrameRatios(goal);
    return 0;
}

// The window's first frame (the table at its top) drawn by hand: the anchor of a screen filled
// and drawn once.
inline void firstFrameDrawnByHand(benchmark::State& state, platform::Window& window, platform::TableView& table,
                                  const std::string& name, const std::function<void()>& settle = {}) {
    HandDrawnFrames hand(window, table, {0}, platform::Screen::main().scale, settle);
    if (!sameFrames(window, table, hand, {0}, name, settle)) {
        state.SkipWithError(kHandDiffers);
        return;
    }
    for (auto _ : state) hand.draw(0);
}

}  // namespace bench
