// The request road against a bare loopback server, side by side with plain libcurl in one run: the
// named sign-in request (NamedRequests().login, through CommonRequestService and the shared HTTP
// client on the main run loop) against the same form posted with libcurl alone, on a new
// connection for every request, on a kept-alive connection, and 64 requests at once (libcurl's
// multi interface running four at a time, as the client's queue of four does). Each iteration
// runs both, one after the other; the counters give microseconds per request, wall and CPU of
// the calling thread, and "ratio" (the road's wall time over curl's). Run with
// --benchmark_repetitions=5 for medians of five. Also: decoding plus filling a 2 KB sign-in reply
// into the session.

#include <cstdint>
#include <optional>
#include <string>

#include <benchmark/benchmark.h>

#include "LoopbackBench.h"
#include "net/NamedRequests.h"
#include "net/UserPersonalInfo.h"
#include "platform/core/RunLoop.h"
#include "platform/core/Settings.h"

namespace {

using muyou::NamedRequests;
using muyou::UserPersonalInfo;
using muyou::bench::BareServer;
using platform::Json;

const char* const kPath = "user/login";
const char* const kPhone = "13800000000";
const char* const kPassword = "secret1";
const char* const kToken = "bench-token";
const char* const kReply =
    R"({"errorCode":0,"errormsg":"登录成功","data":{"_id":100234,"nickname":"小柚","token":"3f2b9c7e5a1d4e6f"}})";
constexpr int kAtOnce = 64;

// Servers that answer every post with the sign-in reply; the named requests go to the one in
// use. The session holds a token, which the sign-in form carries.
struct SignInLoopback : muyou::bench::Loopback {
    SignInLoopback()
        : Loopback(muyou::bench::Method::Post, kReply,
                   [](const BareServer& server) { platform::Settings::set("APIBaseURL", server.baseUrl()); }) {
        UserPersonalInfo::instance()->setValuesForKeysWithDictionary({{"token", kToken}});
    }
};

SignInLoopback& loopback() {
    static SignInLoopback instance;
    return instance;
}

// The form the road posts, so plain libcurl sends the request the road sends, byte for byte but
// for the length of the form's header.
std::string form() {
    return std::string("token=") + kToken + "&phone=" + kPhone + "&pwd=" + kPassword;
}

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

// One request at a time; arg 0: a new connection for each, 1: a kept-alive connection.
void BM_SignInOverPlainCurl(benchmark::State& state) {
    const bool keepAlive = state.range(0) == 1;
    auto& server = loopback().use(keepAlive);
    muyou::bench::PlainCurl curl(server.baseUrl() + kPath, form());
    muyou::bench::roadAgainstPlainCurl(
        state, keepAlive, 1, [] { return signIn(1); }, [&] { return curl.perform(); });
}
BENCHMARK(BM_SignInOverPlainCurl)->Arg(0)->Arg(1)->UseRealTime()->Unit(benchmark::kMicrosecond);

// 64 requests at once, four at a time; arg as above.
void BM_SixtyFourSignInsAtOnceOverPlainCurl(benchmark::State& state) {
    const bool keepAlive = state.range(0) == 1;
    auto& server = loopback().use(keepAlive);
    muyou::bench::PlainCurlBatch curl(server.baseUrl() + kPath, kAtOnce, form());
    muyou::bench::roadAgainstPlainCurl(
        state, keepAlive, kAtOnce, [] { return signIn(kAtOnce); }, [&] { return curl.perform(); });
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
