// The engine's response cache on a table of 10,000 rows: a look-up of a stored key, a look-up
// of a missing key, and a store that replaces a row (each store is its own transaction, written
// to disk as SQLite does by default). Replies are 2 KB, about a list page of JSON.
// Run: build/<dir>/bench/engine_cache_bench

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "net/engine/JJCacheDataHelper.h"
#include "platform/core/Sandbox.h"

using namespace muyou;
namespace fs = std::filesystem;

namespace {

constexpr int kRows = 10000;

fs::path benchHome() { return fs::temp_directory_path() / ("muyou-engine-cache-bench-" + std::to_string(getpid())); }

std::string keyOf(int i) { return "/api/user/list?page=" + std::to_string(i) + "&size=20&"; }

JJHttpCacheModel replyFor(const std::string& key) {
    JJHttpCacheModel model;
    model.url = key;
    model.responseData = std::vector<std::uint8_t>(2048, static_cast<std::uint8_t>('x'));
    return model;
}

// The shared cache filled with kRows rows, once (in one transaction on a second connection,
// so the filling does not take a disk sync per row).
JJCacheDataHelper& filledCache() {
    static JJCacheDataHelper& cache = [] () -> JJCacheDataHelper& {
        auto& shared = JJCacheDataHelper::sharedCacheDataHelper();
        auto filler = platform::Database::open(shared.path()).database;
        filler->executeScript("BEGIN");
        const auto stamp = cacheTimeText(std::chrono::floor<platform::WallTime::duration>(std::chrono::system_clock::now()));
        for (int i = 0; i < kRows; ++i) {
            filler->execute("REPLACE INTO HTTPCache VALUES (?, ?, ?, '', '', '')",
                            {keyOf(i), platform::DatabaseBlob(*replyFor(keyOf(i)).responseData), stamp});
        }
        filler->executeScript("COMMIT");
        const auto count = filler->query("SELECT count(*) AS c FROM HTTPCache");
        if (!count.ok() || count.rows.at(0).integer("c") != kRows) {
            std::fprintf(stderr, "the cache table was not filled\n");
            std::exit(1);
        }
        return shared;
    }();
    return cache;
}

void cacheLookUpHit(benchmark::State& state) {
    auto& cache = filledCache();
    int i = 0;
    for (auto _ : state) {
        auto model = cache.queryCacheWithUrl(keyOf(i));
        benchmark::DoNotOptimize(model.responseData);
        i = (i + 7919) % kRows;
    }
    state.counters["rows"] = kRows;
}
BENCHMARK(cacheLookUpHit)->Unit(benchmark::kMicrosecond);

void cacheLookUpMiss(benchmark::State& state) {
    auto& cache = filledCache();
    for (auto _ : state) {
        auto model = cache.queryCacheWithUrl("/api/none?x=1&");
        benchmark::DoNotOptimize(model.responseData);
    }
}
BENCHMARK(cacheLookUpMiss)->Unit(benchmark::kMicrosecond);

void cacheStoreReplace(benchmark::State& state) {
    auto& cache = filledCache();
    int i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(cache.updateCacheWithModel(replyFor(keyOf(i))));
        i = (i + 7919) % kRows;
    }
    state.counters["rows"] = kRows;
}
// A store waits for the disk: its wall time is the figure.
BENCHMARK(cacheStoreReplace)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    platform::Sandbox::setHome(benchHome());
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ec;
    fs::remove_all(benchHome(), ec);
    return 0;
}
