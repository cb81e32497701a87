// The request road against the loopback server: one request through CommonRequestService next to
// the same form posted with plain libcurl (the "ratio" counter is the road's cost over curl's),
// and decoding plus filling a 2 KB sign-in reply into the session.

#include <chrono>
#include <filesystem>
#include <string>

#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <unistd.h>

#include "net/CommonRequestService.h"
#include "net/UserPersonalInfo.h"
#include "platform/core/RunLoop.h"
#include "platform/core/Sandbox.h"
#include "platform/core/Settings.h"
#include "platform/testing/LoopbackServer.h"

namespace {

using muyou::CommonRequestService;
using muyou::UserPersonalInfo;
using platform::Json;

const char* const kPath = "city/findcitylist";
const char* const kReply = R"({"errorCode":0,"errormsg":"","data":[{"id":1,"name":"上海"},{"id":2,"name":"北京"}]})";

struct Loopback {
    Loopback() {
        platform::Sandbox::setHome(std::filesystem::temp_directory_path() /
                                   ("muyou-bench-" + std::to_string(::getpid())));
        platform::Settings::set("APIBaseURL", server.baseUrl());
        server.route(kPath, platform::test::Reply::json(kReply));
        UserPersonalInfo::instance()->setValuesForKeysWithDictionary({{"token", "bench-token"}});
    }
    ~Loopback() { std::filesystem::remove_all(platform::Sandbox::home()); }

    platform::test::LoopbackServer server;
    const Json params = {{"page", 1}, {"keyword", "上海"}};
};

Loopback& loopback() {
    static Loopback instance;
    return instance;
}

// The same form with libcurl's easy interface, one handle kept for every post (so it keeps
// its connection, as the client's shared queue does).
class PlainCurl {
public:
    PlainCurl(const std::string& url, const std::string& form) : easy_(curl_easy_init()), form_(form) {
        curl_easy_setopt(easy_, CURLOPT_URL, url.c_str());
        curl_easy_setopt(easy_, CURLOPT_POSTFIELDS, form_.c_str());
        curl_easy_setopt(easy_, CURLOPT_WRITEFUNCTION, &PlainCurl::write);
        curl_easy_setopt(easy_, CURLOPT_WRITEDATA, &body_);
    }
    ~PlainCurl() { curl_easy_cleanup(easy_); }

    bool post() {
        body_.clear();
        return curl_easy_perform(easy_) == CURLE_OK;
    }

private:
    static size_t write(char* data, size_t size, size_t count, void* body) {
        static_cast<std::string*>(body)->append(data, size * count);
        return size * count;
    }

    CURL* easy_;
    std::string form_;
    std::string body_;
};

template <class Work>
double secondsOf(Work&& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_RequestServiceOverPlainCurl(benchmark::State& state) {
    auto& loop = loopback();
    auto form = std::string("token=bench-token");
    for (const auto& [key, value] : loop.params.items()) {
        form += "&" + key + "=" + platform::http::percentEncode(CommonRequestService::fieldText(value));
    }
    PlainCurl curl(muyou::APIBaseURL() + kPath, form);

    double serviceSeconds = 0, curlSeconds = 0;
    for (auto _ : state) {
        bool done = false, ok = false;
        serviceSeconds += secondsOf([&] {
            CommonRequestService::create()->getCommonNetworkData(
                loop.params, kPath, [&](const std::optional<Json>& data, const muyou::StatusManager& status) {
                    ok = status.networkStatus == 0 && data;
                    done = true;
                });
            platform::RunLoop::main().runUntil([&] { return done; });
        });
        curlSeconds += secondsOf([&] { ok = ok && curl.post(); });
        if (!ok) {
            state.SkipWithError("a request failed");
            break;
        }
    }
    using benchmark::Counter;
    state.counters["service_us"] = Counter(serviceSeconds * 1e6, Counter::kAvgIterations);
    state.counters["curl_us"] = Counter(curlSeconds * 1e6, Counter::kAvgIterations);
    state.counters["ratio"] = serviceSeconds / curlSeconds;
}
BENCHMARK(BM_RequestServiceOverPlainCurl)->UseRealTime();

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
