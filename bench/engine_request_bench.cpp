// The older engine's GET road against a bare loopback server, side by side with plain libcurl in
// one run: a list request through JJBaseDataEngine (package, URL with each value encoded, the
// shared HTTP client on the main run loop, reply parsed and judged, callback) against the same
// GET URL fetched with libcurl alone, on a new connection for every request, on a kept-alive
// connection, and 64 requests at once (libcurl's multi interface running four at a time, as the
// client's queue of four does). Each iteration runs both, one after the other; the counters give
// microseconds per request, wall and CPU of the calling thread, and "ratio" (the road's wall time
// over curl's). Run with --benchmark_repetitions=5 for medians of five. Also: building the GET
// URL and parsing plus judging a 2 KB reply, without the network.

#include <time.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <httplib.h>

#include "net/engine/JJBaseDataEngine.h"
#include "net/engine/JJHTTPClient.h"
#include "net/engine/JJHTTPHelper.h"
#include "net/engine/JJRequestPackage.h"
#include "platform/core/RunLoop.h"
#include "platform/core/Sandbox.h"

namespace {

using muyou::JJBaseDataEngine;
using muyou::JJHTTPClient;
using muyou::JJHTTPHelper;
using muyou::JJHTTPResponse;
using muyou::JJRequestPackage;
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

// A bare loopback server that answers every GET with the list reply: no record, no scripting,
// so what is measured is the client side. It closes each connection after the answer or keeps
// connections alive.
class BareServer {
public:
    explicit BareServer(bool keepAlive) {
        if (keepAlive) {
            server_.set_keep_alive_max_count(std::numeric_limits<int>::max());
            server_.set_keep_alive_timeout(1);
        } else {
            server_.set_keep_alive_max_count(1);
        }
        server_.set_tcp_nodelay(true);
        // A provider of known length, as a plain server's answer goes out: httplib compresses
        // only whole bodies, and the client asks for compressed replies.
        server_.Get(".*", [](const httplib::Request&, httplib::Response& res) {
            const std::string_view reply(kReply);
            res.set_content_provider(reply.size(), "application/json",
                                     [reply](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                                         return sink.write(reply.data() + offset, length);
                                     });
        });
        port_ = server_.bind_to_any_port("127.0.0.1");
        if (port_ <= 0) throw std::runtime_error("cannot bind 127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) std::this_thread::yield();
    }
    ~BareServer() {
        server_.stop();
        thread_.join();
    }
    BareServer(const BareServer&) = delete;
    BareServer& operator=(const BareServer&) = delete;

    std::string address() const { return "127.0.0.1:" + std::to_string(port_); }

private:
    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
};

struct Loopback {
    Loopback() {
        platform::Sandbox::setHome(std::filesystem::temp_directory_path() /
                                   ("muyou-bench-" + std::to_string(::getpid())));
    }
    ~Loopback() { std::filesystem::remove_all(platform::Sandbox::home()); }

    // The server for a case, which the engine's relative paths then go to.
    BareServer& use(bool keepAlive) {
        auto& server = keepAlive ? keeping : closing;
        JJHTTPHelper::setServerAddress(server.address());
        return server;
    }

    BareServer closing{false};
    BareServer keeping{true};
};

Loopback& loopback() {
    static Loopback instance;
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

size_t collect(char* data, size_t size, size_t count, void* body) {
    static_cast<std::string*>(body)->append(data, size * count);
    return size * count;
}

// One easy handle set up once and kept for every GET, so it keeps its connection where the
// server allows it.
class PlainCurl {
public:
    explicit PlainCurl(const std::string& url) : easy_(curl_easy_init()) {
        curl_easy_setopt(easy_, CURLOPT_URL, url.c_str());
        curl_easy_setopt(easy_, CURLOPT_HTTPGET, 1L);
        curl_easy_setopt(easy_, CURLOPT_ACCEPT_ENCODING, "");
        curl_easy_setopt(easy_, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(easy_, CURLOPT_WRITEFUNCTION, collect);
        curl_easy_setopt(easy_, CURLOPT_WRITEDATA, &body_);
    }
    ~PlainCurl() { curl_easy_cleanup(easy_); }
    PlainCurl(const PlainCurl&) = delete;
    PlainCurl& operator=(const PlainCurl&) = delete;

    CURL* easy() { return easy_; }
    bool get() {
        body_.clear();
        return curl_easy_perform(easy_) == CURLE_OK && !body_.empty();
    }
    void clear() { body_.clear(); }
    bool answered() const { return !body_.empty(); }

private:
    CURL* easy_;
    std::string body_;
};

// `count` such handles on one multi handle, four transfers at a time: the next one is added as
// one ends, the best plain libcurl does under the rule of the client's queue of four.
class PlainCurlBatch {
public:
    PlainCurlBatch(const std::string& url, int count) : multi_(curl_multi_init()) {
        for (int i = 0; i < count; ++i) gets_.push_back(std::make_unique<PlainCurl>(url));
    }
    ~PlainCurlBatch() {
        gets_.clear();
        curl_multi_cleanup(multi_);
    }
    PlainCurlBatch(const PlainCurlBatch&) = delete;
    PlainCurlBatch& operator=(const PlainCurlBatch&) = delete;

    bool get() {
        std::size_t next = 0, ended = 0;
        const auto addNext = [&] {
            auto& get = *gets_[next++];
            get.clear();
            curl_multi_add_handle(multi_, get.easy());
        };
        while (next < gets_.size() && next < 4) addNext();
        bool ok = true;
        while (ended < gets_.size()) {
            int running = 0;
            curl_multi_perform(multi_, &running);
            int left = 0;
            bool any = false;
            while (CURLMsg* message = curl_multi_info_read(multi_, &left)) {
                if (message->msg != CURLMSG_DONE) continue;
                ok = ok && message->data.result == CURLE_OK;
                curl_multi_remove_handle(multi_, message->easy_handle);
                ++ended;
                any = true;
                if (next < gets_.size()) addNext();
            }
            if (!any) curl_multi_poll(multi_, nullptr, 0, 1000, nullptr);
        }
        for (const auto& get : gets_) ok = ok && get->answered();
        return ok;
    }

private:
    CURLM* multi_;
    std::vector<std::unique_ptr<PlainCurl>> gets_;
};

// Wall and calling-thread CPU time of a piece of work, added up.
struct Spent {
    double wall = 0, cpu = 0;

    template <class Work>
    void add(Work&& work) {
        const auto cpuNow = [] {
            timespec t{};
            clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
            return t.tv_sec + t.tv_nsec * 1e-9;
        };
        const double cpuStart = cpuNow();
        const auto start = std::chrono::steady_clock::now();
        work();
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        cpu += cpuNow() - cpuStart;
    }
};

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

void report(benchmark::State& state, const Spent& road, const Spent& curl, int perIteration) {
    const double requests = static_cast<double>(state.iterations()) * perIteration;
    state.counters["road_us"] = road.wall * 1e6 / requests;
    state.counters["curl_us"] = curl.wall * 1e6 / requests;
    state.counters["road_cpu_us"] = road.cpu * 1e6 / requests;
    state.counters["curl_cpu_us"] = curl.cpu * 1e6 / requests;
    state.counters["ratio"] = road.wall / curl.wall;
    state.counters["cpu_ratio"] = road.cpu / curl.cpu;
}

// One request at a time; arg 0: a new connection for each, 1: a kept-alive connection.
void BM_EngineGetOverPlainCurl(benchmark::State& state) {
    const bool keepAlive = state.range(0) == 1;
    loopback().use(keepAlive);
    PlainCurl curl(listURL());
    Spent road, plain;
    if (!fetchList(1) || !curl.get()) state.SkipWithError("the warm-up request failed");
    for (auto _ : state) {
        bool ok = true;
        road.add([&] { ok = fetchList(1); });
        plain.add([&] { ok = curl.get() && ok; });
        if (!ok) {
            state.SkipWithError("a request failed");
            break;
        }
    }
    state.SetLabel(keepAlive ? "kept-alive connection" : "new connection");
    report(state, road, plain, 1);
}
BENCHMARK(BM_EngineGetOverPlainCurl)->Arg(0)->Arg(1)->UseRealTime()->Unit(benchmark::kMicrosecond);

// 64 requests at once, four at a time; arg as above.
void BM_SixtyFourEngineGetsAtOnceOverPlainCurl(benchmark::State& state) {
    const bool keepAlive = state.range(0) == 1;
    loopback().use(keepAlive);
    PlainCurlBatch curl(listURL(), kAtOnce);
    Spent road, plain;
    if (!fetchList(kAtOnce) || !curl.get()) state.SkipWithError("the warm-up requests failed");
    for (auto _ : state) {
        bool ok = true;
        road.add([&] { ok = fetchList(kAtOnce); });
        plain.add([&] { ok = curl.get() && ok; });
        if (!ok) {
            state.SkipWithError("a request failed");
            break;
        }
    }
    state.SetLabel(keepAlive ? "kept-alive connections" : "new connections");
    report(state, road, plain, kAtOnce);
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
