// What clients that need no account (or only one) can make the stand-in program keep: a
// muyou-standin (the Release build beside this bench) on 127.0.0.1, driven over HTTP with
// keep-alive connections.
//   1. WeChat code exchanges, each with a code of its own (a new WeChat user each): the time of
//      one exchange (the median of 200) at the start and after the exchanges, as a ratio to the
//      first (the anchor), and the program's resident memory after them against its idle size.
//   2. IM logins of one account, again and again: the resident memory after them against the
//      size before.
// Each phase stops at its count or after its time bound (300 s), and says how far it got.
//
//   build/rel/bench/standin_growth_bench [exchanges, 60000] [logins, 300000] [program]

#include <unistd.h>

#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "StandinProgram.h"

namespace {

using Clock = std::chrono::steady_clock;
using nlohmann::json;
constexpr auto kPhaseBound = std::chrono::seconds(300);
constexpr int kWorkers = 4;
constexpr int kSamples = 200;

// The program, started with a fixed SMS code; stopped with SIGTERM at the end.
struct Program : bench::StandinProgram {
    explicit Program(const std::string& path) : StandinProgram({path}, {"StandinSmsCode=246810"}, std::chrono::seconds(20)) {}

    // Resident memory in MB, from /proc.
    double residentMegabytes() const {
        std::ifstream status("/proc/" + std::to_string(pid) + "/status");
        for (std::string line; std::getline(status, line);) {
            if (line.starts_with("VmRSS:")) return std::atof(line.c_str() + 6) / 1024;
        }
        return 0;
    }
};

double median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

bool exchangeCode(httplib::Client& client, const std::string& code) {
    const auto reply = client.Get("/wechat/sns/oauth2/access_token",
                                  {{"appid", "wx0123456789abcdef"}, {"secret", "s"}, {"code", code},
                                   {"grant_type", "authorization_code"}},
                                  httplib::Headers{});
    return reply && reply->status == 200 && reply->body.find("access_token") != std::string::npos;
}

// The median milliseconds of one exchange, over kSamples codes of their own.
double exchangeMillis(int port, const std::string& prefix) {
    httplib::Client client("127.0.0.1", port);
    client.set_keep_alive(true);
    std::vector<double> times;
    for (int i = 0; i < kSamples; ++i) {
        const auto start = Clock::now();
        if (!exchangeCode(client, prefix + std::to_string(i))) continue;
        times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    return median(times);
}

// Runs `one(client, i)` for i below `count` on kWorkers keep-alive connections until done or the
// bound passes; the count done.
template <typename One>
long runMany(int port, long count, One one) {
    std::atomic<long> next{0}, done{0};
    const auto deadline = Clock::now() + kPhaseBound;
    std::vector<std::thread> workers;
    for (int w = 0; w < kWorkers; ++w) {
        workers.emplace_back([&] {
            httplib::Client client("127.0.0.1", port);
            client.set_keep_alive(true);
            client.set_tcp_nodelay(true);  // a POST goes out as headers and body: no wait for an ACK
            for (long i = next++; i < count && Clock::now() < deadline; i = next++) done += one(client, i);
        });
    }
    for (auto& worker : workers) worker.join();
    return done;
}

}  // namespace

int main(int argc, char** argv) {
    const long exchanges = argc > 1 ? std::atol(argv[1]) : 60'000;
    const long logins = argc > 2 ? std::atol(argv[2]) : 300'000;
    const std::string path = argc > 3 ? argv[3]
                                      : (std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path() /
                                         "src" / "muyou-standin").string();
    Program program(path);
    if (program.port <= 0) {
        std::fprintf(stderr, "cannot start %s\n", path.c_str());
        return 1;
    }

    // 1. WeChat exchanges.
    exchangeMillis(program.port, "warm-");
    const double idle = program.residentMegabytes();
    const double first = exchangeMillis(program.port, "first-");
    auto start = Clock::now();
    const long exchanged = runMany(program.port, exchanges, [](httplib::Client& client, long i) {
        return exchangeCode(client, "fill-" + std::to_string(i));
    });
    const double filled = std::chrono::duration<double>(Clock::now() - start).count();
    const double later = exchangeMillis(program.port, "later-");
    const double afterExchanges = program.residentMegabytes();
    std::printf("WeChat exchanges: %ld of %ld in %.1f s\n", exchanged, exchanges, filled);
    std::printf("  one exchange (median of %d): first %.3f ms, after them %.3f ms, ratio %.2f\n", kSamples, first,
                later, first > 0 ? later / first : 0);
    std::printf("  resident memory: idle %.1f MB, after them %.1f MB, growth %.1f MB (ratio %.2f)\n", idle,
                afterExchanges, afterExchanges - idle, idle > 0 ? afterExchanges / idle : 0);

    // 2. IM logins of one account.
    httplib::Client api("127.0.0.1", program.port);
    const httplib::Params signUp = {{"phone", "17700000001"}, {"pwd", "secret1"}, {"phoneCode", "246810"}, {"isSingn", "1"}};
    api.Post("/muyou/user/getphonecode", signUp);
    api.Post("/muyou/user/signup", signUp);
    const auto login = api.Post("/muyou/user/login", signUp);
    const auto data = login ? json::parse(login->body, nullptr, false).value("data", json::object()) : json::object();
    const std::string body = json{{"username", data.value("personChatId", "")},
                                  {"password", data.value("chatpwd", "")},
                                  {"deviceToken", ""}}
                                 .dump();
    if (data.value("personChatId", "").empty()) {
        std::fprintf(stderr, "no IM identity from the sign-in\n");
        return 1;
    }
    const auto imLogin = [&](httplib::Client& client, long) {
        const auto reply = client.Post("/im/login", body, "application/json");
        return reply && reply->status == 200;
    };
    runMany(program.port, 1000, imLogin);   // warm
    const double beforeLogins = program.residentMegabytes();
    start = Clock::now();
    const long loggedIn = runMany(program.port, logins, imLogin);
    const double loginTime = std::chrono::duration<double>(Clock::now() - start).count();
    const double afterLogins = program.residentMegabytes();
    std::printf("IM logins of one account: %ld of %ld in %.1f s\n", loggedIn, logins, loginTime);
    std::printf("  resident memory: before %.1f MB, after them %.1f MB, growth %.1f MB (%.0f B a login, ratio %.2f)\n",
                beforeLogins, afterLogins, afterLogins - beforeLogins,
                loggedIn > 0 ? (afterLogins - beforeLogins) * 1024 * 1024 / double(loggedIn) : 0,
                beforeLogins > 0 ? afterLogins / beforeLogins : 0);
    return 0;
}
