// The app's IM link to the stand-in (platform/kits/IMRemote.h) sending texts one after another
// while its events poll stands open, as in the app: the time from send() to its completion on
// the main loop, median and 90th percentile of 400 sends, best of 5 rounds. The anchor is a plain
// cpp-httplib client doing the same exchange (the same body to the same service, over a
// kept-alive connection with TCP_NODELAY) for another account. Goal: the link within 1.5 times
// the anchor's median.
//
//   build/rel/bench/im_link_bench

#include <httplib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "platform/core/Log.h"
#include "platform/core/RunLoop.h"
#include "platform/core/Sandbox.h"
#include "platform/kits/IMRemote.h"
#include "standin/StandinService.h"

namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;
using Clock = std::chrono::steady_clock;
using namespace platform;
using namespace platform::kits;

constexpr int kSends = 400;
constexpr int kRounds = 5;

struct Spread {
    double median = 1e300, p90 = 1e300;
};

Spread spreadOf(std::vector<double> micros) {
    std::sort(micros.begin(), micros.end());
    return {micros[micros.size() / 2], micros[micros.size() * 9 / 10]};
}

struct Account {
    std::string imId, password;
};

json textMessage(const Account& from, const Account& to, int n) {
    return {{"id", fmt::format("m{}", n)}, {"from", from.imId}, {"to", to.imId}, {"chatType", 0}, {"timestamp", 0},
            {"bodies", {{{"type", "txt"}, {"text", fmt::format("第{}条消息", n)}}}}};
}

// Hears what the service pushes and keeps nothing.
struct Ear : IMLinkEvents {
    bool linkReceived(std::vector<std::string>) override { return true; }
    void linkReceipt(const IMReceipt&) override {}
    void linkKicked() override {}
};

Spread viaLink(IMServiceLink& link, const Account& from, const Account& to, int round) {
    auto& loop = RunLoop::main();
    std::vector<double> times;
    for (int i = 0; i < kSends; ++i) {
        bool done = false, failed = false;
        const auto wire = textMessage(from, to, round * kSends + i).dump();
        const auto start = Clock::now();
        link.send(wire, [&](const IMSendResult& result) {
            failed = result.error.has_value();
            done = true;
        });
        if (!loop.runUntil([&] { return done; }, Duration(10))) throw std::runtime_error("a send through the link hung");
        if (failed) throw std::runtime_error("a send through the link failed");
        times.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    }
    return spreadOf(std::move(times));
}

Spread viaPlainClient(httplib::Client& client, const std::string& session, const Account& from, const Account& to,
                      int round) {
    std::vector<double> times;
    for (int i = 0; i < kSends; ++i) {
        const auto body = json{{"session", session}, {"message", textMessage(from, to, round * kSends + i)}}.dump();
        const auto start = Clock::now();
        auto result = client.Post("/im/send", body, "application/json");
        if (!result || result->status != 200) throw std::runtime_error("a plain send failed");
        times.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    }
    return spreadOf(std::move(times));
}

}  // namespace

int main() {
    LogCapture quiet;   // the stand-in's request lines, kept in memory
    const auto home = fs::temp_directory_path() / ("muyou-im-link-bench-" + std::to_string(::getpid()));
    fs::create_directories(home);
    Sandbox::setHome(home);
    {
        muyou::standin::StandinService service;
        service.start();
        std::vector<Account> accounts;
        for (const auto& account : service.accounts()) {
            if (!account.personChatId.empty()) accounts.push_back({account.personChatId, account.chatpwd});
        }
        if (accounts.size() < 3) throw std::runtime_error("the stand-in's seed has fewer than three IM accounts");
        auto& loop = RunLoop::main();

        auto ear = std::make_shared<Ear>();
        auto link = makeRemoteLink(service.imBaseURL(), ear);
        bool loggedIn = false, refused = false;
        link->login(accounts[0].imId, accounts[0].password, "", [&](const IMLoginResult& result) {
            refused = result.error.has_value();
            loggedIn = true;
        });
        if (!loop.runUntil([&] { return loggedIn; }, Duration(10)) || refused) throw std::runtime_error("the link's login failed");
        loop.runUntil([] { return false; }, Duration(0.1));   // its events poll stands open by now

        const auto base = service.imBaseURL();
        const auto hostStart = base.find("://") + 3;
        const auto portStart = base.find(':', hostStart) + 1;
        const int port = std::stoi(base.substr(portStart));
        httplib::Client plain("127.0.0.1", port);
        plain.set_keep_alive(true);
        plain.set_tcp_nodelay(true);
        auto login = plain.Post("/im/login", json{{"username", accounts[2].imId}, {"password", accounts[2].password}}.dump(),
                                "application/json");
        if (!login || login->status != 200) throw std::runtime_error("the plain client's login failed");
        const auto session = json::parse(login->body)["session"].get<std::string>();

        Spread link_, plain_;
        for (int round = 0; round < kRounds; ++round) {
            const auto l = viaLink(*link, accounts[0], accounts[1], round);
            const auto p = viaPlainClient(plain, session, accounts[2], accounts[1], round);
            if (l.median < link_.median) link_ = l;
            if (p.median < plain_.median) plain_ = p;
        }
        std::fprintf(stderr, "A text sent through the IM link while its events poll stands open (%d sends, best of %d rounds)\n",
                     kSends, kRounds);
        std::fprintf(stderr, "  %-26s %10s %10s\n", "", "median", "p90");
        std::fprintf(stderr, "  %-26s %7.0f us %7.0f us\n", "the app's link", link_.median, link_.p90);
        std::fprintf(stderr, "  %-26s %7.0f us %7.0f us\n", "plain cpp-httplib client", plain_.median, plain_.p90);
        std::fprintf(stderr, "  %-26s %10.2f   (goal <= 1.5)\n", "ratio of the medians", link_.median / plain_.median);

        link->logoff(false);
        link->cancelAll();
        loop.runUntil([] { return false; }, Duration(0.1));
    }
    std::error_code ec;
    fs::remove_all(home, ec);
    return 0;
}
