// The older engine's GET road against a bare loopback server, side by side with plain libcurl in
// one run: a list request through JJBaseDataEngine (package, URL with each value encoded, the
// shared HTTP client on the main run loop, reply parsed and judged, callback) against the same
// GET URL fetched with libcurl alone, on a new connection for every request, on a kept-alive
// connection, and 64 requests at once (libcurl's multi interface running four at a time, as the
// client's queue of four does). Each iteration runs both, one after the other; the counters give
// microseconds per request, wall and CPU of the calling thread, and "ratio" (the road's wall time
// over curl's). Run with --benchmark_repetitions=5 for medians of five. Also: building the GET
// URL and parsing plus judging a 2 KB reply, without the network.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "LoopbackBench.h"
#include "net/engine/JJBaseDataEngine.h"
#include "net/engine/JJHTTPClient.h"
#include "net/engine/JJHTTPHelper.h"
#include "net/engine/JJRequestPackage.h"
#include "platform/core/RunLoop.h"

namespace {

using muyou::JJBaseDataEngine;
using muyou::JJHTTPClient;
using muyou::JJHTTPHelper;
using muyou::JJHTTPResponse;
using muyou::JJRequestPackage;
using muyou::bench::BareServer;
using platform::Json;

const char* const kPath = "/api/skill/list";
const char* const kReply =
    R"({"code":200,"result":{"list":[{"id":1,"name":"陪聊","price":50},{"id":2,"name":"看电影","price":80}],"total":2}})";
constexpr int kAtOnce = 64;

// The parameters of the list request: a page, a size, a city and a keyword with characters that
// are encoded one by one.
Json listParams() {
    return {{"page", 1}, {"size", 20}, {"city", "上海"}, {"keyword", "看电影 & 陪聊=1"}, {"sort", "price"}};
}

// Servers that answer every GET with the list reply; the engine's relative paths go to the one
// in use.
muyou::bench::Loopback& loopback() {
    static muyou::bench::Loopback instance(muyou::bench::Method::Get, kReply, [](const BareServer& server) {
        JJHTTPHelper::setServerAddress(server.address());
    });
    return instance;
}

std::shared_ptr<JJRequestPackage> listPackage() {
    auto package = JJRequestPackage::newInstance();
    package->path = kPath;
    package->params = listParams();
    package->callerIdentifer = "BENCH";
    package->cacheStrategy->cacheEnable = false;
    return package;
}

// The URL the engine sends to, for libcurl to fetch.
std::string listURL() {
    return JJHTTPClient::getURL(*listPackage());
}

// Sends `count` list requests at once through the engine and runs the main loop until every
// callback has run; false when one was not a success.
bool fetchList(int count) {
    int done = 0;
    bool ok = true;
    for (int i = 0; i < count; ++i) {
        JJBaseDataEngine::getWithRequestPackage(listPackage(), [&](const JJHTTPResponse& response) {
            ok = ok && response.success && response.responseBody;
            ++done;
        });
    }
    return platform::RunLoop::main().runUntil([&] { return done == count; }) && ok;
}

// One request at a time; arg 0: a new connection for each, 1: a kept-alive connection.
void BM_EngineGetOverPlainCurl(benchmark::State& state) {
    const bool keepAlive = state.range(0) == 1;
    loopback().use(keepAlive);
    muyou::bench::PlainCurl curl(listURL());
    muyou::bench::roadAgainstPlainCurl(
        state, keepAlive, 1, [] { return fetchList(1); }, [&] { return curl.perform(); });
}
BENCHMARK(BM_EngineGetOverPlainCurl)->Arg(0)->Arg(1)->UseRealTime()->Unit(benchmark::kMicrosecond);

// 64 requests at once, four at a time; arg as above.
void BM_SixtyFourEngineGetsAtOnceOverPlainCurl(benchmark::State& state) {
    const bool keepAlive = state.range(0) == 1;
    loopback().use(keepAlive);
    muyou::bench::PlainCurlBatch curl(listURL(), kAtOnce);
    muyou::bench::roadAgainstPlainCurl(
        state, keepAlive, kAtOnce, [] { return fetchList(kAtOnce); }, [&] { return curl.perform(); });
}
BENCHMARK(BM_SixtyFourEngineGetsAtOnceOverPlainCurl)->Arg(0)->Arg(1)->UseRealTime()->Unit(benchmark::kMillisecond);

// The engine's own work per request without the network: the GET URL of the list request.
void BM_EngineGetURL(benchmark::State& state) {
    const auto package = listPackage();
    for (auto _ : state) benchmark::DoNotOptimize(JJHTTPClient::getURL(*package));
}
BENCHMARK(BM_EngineGetURL);

// A 2 KB reply parsed and judged as the engine does on each answer.
void BM_ParseAndJudgeReply(benchmark::State& state) {
    Json result = Json::array();
    while (Json{{"code", 200}, {"result", result}}.dump().size() < 2048) {
        result.push_back({{"id", result.size()}, {"name", "看电影"}, {"price", 50}, {"city", "上海"}});
    }
    const std::string body = Json{{"code", 200}, {"result", result}}.dump();
    const std::vector<std::uint8_t> bytes(body.begin(), body.end());
    const auto package = listPackage();
    for (auto _ : state) {
        JJHTTPResponse response(bytes, package->responseFormat);
        benchmark::DoNotOptimize(JJHTTPHelper::responseErrorHandle(response, *package));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * body.size()));
    state.counters["reply_bytes"] = static_cast<double>(body.size());
}
BENCHMARK(BM_ParseAndJudgeReply);

}  // namespace

BENCHMARK_MAIN();
