// The request road against a bare loopback server, side by side with plain libcurl in one run: the
// named sign-in request (NamedRequests().login, through CommonRequestService and the shared HTTP
// client on the main run loop) against the same form posted with libcurl alone, on a new
// connection for every request, on a kept-alive connection, and 64 requests at once (libcurl's
// multi interface running four at a time, as the client's queue of four does). Each iteration
// runs both, one after the other; the counters give microseconds per request, wall and CPU of
// the calling thread, and "ratio" (the road's wall time over curl's). Run with
// --benchmark_repetitions=5 for medians of five. Also: decoding plus filling a 2 KB sign-in reply
// into the session.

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

#include "net/NamedRequests.h"
#include "net/UserPersonalInfo.h"
#include "platform/core/RunLoop.h"
#include "platform/core/Sandbox.h"
#include "platform/core/Settings.h"

namespace {

using muyou::NamedRequests;
using muyou::UserPersonalInfo;
using platform::Json;

const char* const kPath = "user/login";
const char* const kPhone = "13800000000";
const char* const kPassword = "secret1";
const char* const kToken = "bench-token";
const char* const kReply =
    R"({"errorCode":0,"errormsg":"登录成功","data":{"_id":100234,"nickname":"小柚","token":"3f2b9c7e5a1d4e6f"}})";
constexpr int kAtOnce = 64;

// A bare loopback server that answers every post with the sign-in reply: no record, no
// scripting, so what is measured is the client side. It closes each connection after the answer
// or keeps connections alive.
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
        server_.Post(".*", [](const httplib::Request&, httplib::Response& res) {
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

    std::string baseUrl() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }

private:
    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
};

struct Loopback {
    Loopback() {
        platform::Sandbox::setHome(std::filesystem::temp_directory_path() /
                                   ("muyou-bench-" + std::to_string(::getpid())));
        UserPersonalInfo::instance()->setValuesForKeysWithDictionary({{"token", kToken}});
    }
    ~Loopback() { std::filesystem::remove_all(platform::Sandbox::home()); }

    // The server for a case, which the named requests then go to.
    BareServer& use(bool keepAlive) {
        auto& server = keepAlive ? keeping : closing;
        platform::Settings::set("APIBaseURL", server.baseUrl());
        return server;
    }

    BareServer closing{false};
    BareServer keeping{true};
};

Loopback& loopback() {
    static Loopback instance;
    return instance;
}

std::string form() {
    return std::string("token=") + kToken + "&phone=" + kPhone + "&pwd=" + kPassword;
}

size_t collect(char* data, size_t size, size_t count, void* body) {
    static_cast<std::string*>(body)->append(data, size * count);
    return size * count;
}

// One easy handle set up once with the form and kept for every post, so it keeps its connection
// where the server allows it. It sends the request the road sends, byte for byte but for the
// length of the form's header.
class PlainCurl {
public:
    PlainCurl(const std::string& url, const std::string& form)
        : easy_(curl_easy_init()),
          headers_(curl_slist_append(nullptr, "Content-Type: application/x-www-form-urlencoded; charset=utf-8")),
          form_(form) {
        curl_easy_setopt(easy_, CURLOPT_URL, url.c_str());
        curl_easy_setopt(easy_, CURLOPT_POSTFIELDS, form_.c_str());
        curl_easy_setopt(easy_, CURLOPT_HTTPHEADER, headers_);
        curl_easy_setopt(easy_, CURLOPT_ACCEPT_ENCODING, "");
        curl_easy_setopt(easy_, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(easy_, CURLOPT_WRITEFUNCTION, collect);
        curl_easy_setopt(easy_, CURLOPT_WRITEDATA, &body_);
    }
    ~PlainCurl() {
        curl_easy_cleanup(easy_);
        curl_slist_free_all(headers_);
    }
    PlainCurl(const PlainCurl&) = delete;
    PlainCurl& operator=(const PlainCurl&) = delete;

    CURL* easy() { return easy_; }
    bool post() {
        body_.clear();
        return curl_easy_perform(easy_) == CURLE_OK && !body_.empty();
    }
    void clear() { body_.clear(); }
    bool answered() const { return !body_.empty(); }

private:
    CURL* easy_;
    curl_slist* headers_;
    std::string form_;
    std::string body_;
};

// `count` such handles on one multi handle, four transfers at a time: the next one is added as
// one ends, the best plain libcurl does under the rule of the client's queue of four.
class PlainCurlBatch {
public:
    PlainCurlBatch(const std::string& url, const std::string& form, int count) : multi_(curl_multi_init()) {
        for (int i = 0; i < count; ++i) posts_.push_back(std::make_unique<PlainCurl>(url, form));
    }
    ~PlainCurlBatch() {
        posts_.clear();
        curl_multi_cleanup(multi_);
    }
    PlainCurlBatch(const PlainCurlBatch&) = delete;
    PlainCurlBatch& operator=(const PlainCurlBatch&) = delete;

    bool post() {
        std::size_t next = 0, ended = 0;
        const auto addNext = [&] {
            auto& post = *posts_[next++];
            post.clear();
            curl_multi_add_handle(multi_, post.easy());
        };
        while (next < posts_.size() && next < 4) addNext();
        bool ok = true;
        while (ended < posts_.size()) {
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
                if (next < posts_.size()) addNext();
            }
            if (!any) curl_multi_poll(multi_, nullptr, 0, 1000, nullptr);
        }
        for (const auto& post : posts_) ok = ok && post->answered();
        return ok;
    }

private:
    CURLM* multi_;
    std::vector<std::unique_ptr<PlainCurl>> posts_;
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

// Sends `count` sign-ins at once through the named request and runs the main loop until every
// handler has run; false when one failed.
bool signIn(int count) {
    int done = 0;
    bool ok = true;
    for (int i = 0; i < count; ++i) {
        NamedRequests().login(kPhone, kPassword, [&](const std::optional<Json>& data, const muyou::StatusManager& status) {
            ok = ok && status.networkStatus == 0 && data;
            ++done;
        });
    }
    return platform::RunLoop::main().runUntil([&] { return done == count; }) && ok;
}

void report(benchmark::State& state, const Spent& road, const Spent& curl, int perIteration) {
    using benchmark::Counter;
    const double requests = static_cast<double>(state.iterations()) * perIteration;
    state.counters["road_us"] = road.wall * 1e6 / requests;
    state.counters["curl_us"] = curl.wall * 1e6 / requests;
    state.counters["road_cpu_us"] = road.cpu * 1e6 / requests;
    state.counters["curl_cpu_us"] = curl.cpu * 1e6 / requests;
    state.counters["ratio"] = road.wall / curl.wall;
    state.counters["cpu_ratio"] = road.cpu / curl.cpu;
}

// One request at a time; arg 0: a new connection for each, 1: a kept-alive connection.
void BM_SignInOverPlainCurl(benchmark::State& state) {
    const bool keepAlive = state.range(0) == 1;
    auto& server = loopback().use(keepAlive);
    PlainCurl curl(server.baseUrl() + kPath, form());
    Spent road, plain;
    if (!signIn(1) || !curl.post()) state.SkipWithError("the warm-up request failed");
    for (auto _ : state) {
        bool ok = true;
        road.add([&] { ok = signIn(1); });
        plain.add([&] { ok = curl.post() && ok; });
        if (!ok) {
            state.SkipWithError("a request failed");
            break;
        }
    }
    state.SetLabel(keepAlive ? "kept-alive connection" : "new connection");
    report(state, road, plain, 1);
}
BENCHMARK(BM_SignInOverPlainCurl)->Arg(0)->Arg(1)->UseRealTime()->Unit(benchmark::kMicrosecond);

// 64 requests at once, four at a time; arg as above.
void BM_SixtyFourSignInsAtOnceOverPlainCurl(benchmark::State& state) {
    const bool keepAlive = state.range(0) == 1;
    auto& server = loopback().use(keepAlive);
    PlainCurlBatch curl(server.baseUrl() + kPath, form(), kAtOnce);
    Spent road, plain;
    if (!signIn(kAtOnce) || !curl.post()) state.SkipWithError("the warm-up requests failed");
    for (auto _ : state) {
        bool ok = true;
        road.add([&] { ok = signIn(kAtOnce); });
        plain.add([&] { ok = curl.post() && ok; });
        if (!ok) {
            state.SkipWithError("a request failed");
            break;
        }
    }
    state.SetLabel(keepAlive ? "kept-alive connections" : "new connections");
    report(state, road, plain, kAtOnce);
}
BENCHMARK(BM_SixtyFourSignInsAtOnceOverPlainCurl)->Arg(0)->Arg(1)->UseRealTime()->Unit(benchmark::kMillisecond);

// A sign-in reply of 2 KB: every field of the session plus a few it does not know.
std::string signInReply() {
    Json user = {
        {"_id", 100234}, {"age", "23"}, {"area", 310100}, {"balance", 0}, {"chatpwd", "c4f1a9e0"},
        {"containspaypwd", 1}, {"endtime", "22:00"}, {"gender", 2}, {"headPhotoUrl", "http://img.example/h/100234.jpg"},
        {"height", 175}, {"horoscope", "5"}, {"introduction", ""}, {"lastLogin", "2016-05-01 10:00:00"},
        {"nickname", "小柚"}, {"personChatId", "mu100234"}, {"personalimages", "http://img.example/p/100234.jpg"},
        {"popularCount", 12}, {"price", 50}, {"rentalrange", "1,2,3"}, {"customRange", "看电影"},
        {"scheduleTime", "周末"}, {"starttime", "09:00"}, {"token", "3f2b9c7e5a1d4e6f8a0b2c4d6e8f0a1b"},
        {"phone", 13800000000}, {"vocation", 3}, {"wechartAccount", "xiaoyou"}, {"qqOpenid", nullptr},
        {"wechatOpenid", nullptr}, {"xinLangUid", nullptr}, {"xinLangToken", nullptr}, {"type", 0},
        {"weiboAccount", nullptr}, {"birthday", "1993-04-01"}, {"friendCount", 8}, {"latitude", "31.2304"},
        {"longitude", "121.4737"}, {"personLastUpdate", "2016-05-01 10:00:00"}, {"pwd", 123456},
        {"registerDate", 1451606400000}, {"status", 1}, {"unionid", nullptr}, {"wechatToken", nullptr},
        {"mivuid", "10023400"}, {"skills", {{{"id", 1}, {"name", "陪聊"}}, {{"id", 2}, {"name", "看电影"}}}},
    };
    Json reply = {{"errorCode", 0}, {"errormsg", "登录成功"}, {"data", user}};
    const auto size = reply.dump().size();
    if (size < 2048) reply["data"]["introduction"] = std::string(2048 - size, 'a');
    return reply.dump();
}

void BM_DecodeAndFillSignInReply(benchmark::State& state) {
    const auto body = signInReply();
    auto session = UserPersonalInfo::instance();
    for (auto _ : state) {
        const auto reply = platform::JSONObject(body);
        session->setValuesForKeysWithDictionary(reply->at("data"));
        benchmark::DoNotOptimize(session->token);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * body.size()));
    state.counters["reply_bytes"] = static_cast<double>(body.size());
}
BENCHMARK(BM_DecodeAndFillSignInReply);

}  // namespace

BENCHMARK_MAIN();
