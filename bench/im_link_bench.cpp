// The app's IM link to the stand-in (platform/kits/IMRemote.h) sending texts one after another
// while its events poll stands open, as in the app: the time from send() to its completion on
// the main loop. The anchor is a plain cpp-httplib client doing the same exchange (the same body
// to the same service, over a kept-alive connection with TCP_NODELAY) for another account; a
// plain libcurl easy handle doing it too shows how much of the link's time is libcurl's own.
//
// The three send in turn, one text each, so that all of them meet the machine in the same state:
// run in separate rounds, each round's median swings between two levels (about 50 and 150 us
// here, for every client alike) with where the scheduler puts the client and the server's
// thread, and the ratio of two rounds says more about that than about the clients. Medians and
// 90th percentiles of 2,000 turns. Goal: the link within 1.5 times the anchor's median.
//
//   build/rel/bench/im_link_bench

#include <curl/curl.h>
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

constexpr int kTurns = 2000;   // each client sends one text a turn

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

double micros(Clock::time_point start) { return std::chrono::duration<double, std::micro>(Clock::now() - start).count(); }

// One text through the link, timed until its completion has run on the main loop.
double viaLink(IMServiceLink& link, const Account& from, const Account& to, int n) {
    auto& loop = RunLoop::main();
    bool done = false, failed = false;
    const auto wire = textMessage(from, to, n).dump();
    const auto start = Clock::now();
    link.send(wire, [&](const IMSendResult& result) {
        failed = result.error.has_value();
        done = true;
    });
    if (!loop.runUntil([&] { return done; }, Duration(10))) throw std::runtime_error("a send through the link hung");
    if (failed) throw std::runtime_error("a send through the link failed");
    return micros(start);
}

// A client signed in to the IM service beside the link, with its own account.
struct Session {
    std::string token;
    Account from;
    json envelope(const Account& to, int n) const { return {{"session", token}, {"message", textMessage(from, to, n)}}; }
};

double viaPlainClient(httplib::Client& client, const Session& session, const Account& to, int n) {
    const auto body = session.envelope(to, n).dump();
    const auto start = Clock::now();
    auto result = client.Post("/im/send", body, "application/json");
    if (!result || result->status != 200) throw std::runtime_error("a plain send failed");
    return micros(start);
}

// libcurl's easy interface, one handle kept for every send (and with it the connection).
class EasyClient {
public:
    explicit EasyClient(std::string url) : url_(std::move(url)), easy_(curl_easy_init()) {
        headers_ = curl_slist_append(headers_, "Content-Type: application/json");
        headers_ = curl_slist_append(headers_, "Expect:");
        if (!easy_ || !headers_) throw std::runtime_error("libcurl");
    }
    ~EasyClient() {
        curl_slist_free_all(headers_);
        curl_easy_cleanup(easy_);
    }
    EasyClient(const EasyClient&) = delete;
    EasyClient& operator=(const EasyClient&) = delete;

    double send(const Session& session, const Account& to, int n) {
        const auto body = session.envelope(to, n).dump();
        const auto start = Clock::now();
        reply_.clear();
        curl_easy_setopt(easy_, CURLOPT_URL, url_.c_str());
        curl_easy_setopt(easy_, CURLOPT_HTTPHEADER, headers_);
        curl_easy_setopt(easy_, CURLOPT_POSTFIELDS, body.data());
        curl_easy_setopt(easy_, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
        curl_easy_setopt(easy_, CURLOPT_WRITEFUNCTION, &EasyClient::keep);
        curl_easy_setopt(easy_, CURLOPT_WRITEDATA, &reply_);
        long status = 0;
        if (curl_easy_perform(easy_) != CURLE_OK || curl_easy_getinfo(easy_, CURLINFO_RESPONSE_CODE, &status) != CURLE_OK ||
            status != 200) {
            throw std::runtime_error("a libcurl send failed");
        }
        return micros(start);
    }

private:
    static size_t keep(char* data, size_t, size_t count, void* reply) {
        static_cast<std::string*>(reply)->append(data, count);
        return count;
    }

    std::string url_;
    CURL* easy_;
    curl_slist* headers_ = nullptr;
    std::string reply_;
};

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
        if (accounts.size() < 4) throw std::runtime_error("the stand-in's seed has fewer than four IM accounts");
        auto& loop = RunLoop::main();

        auto ear = std::make_shared<Ear>();
        auto link = makeRemoteLink(service.imBaseURL(), ear);
        bool loggedIn = false, refused = false;
        link->login(accounts[0].imId, accounts[0].password, "", "", [&](const IMLoginResult& result) {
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
        auto login = [&](const Account& account) {
            auto reply = plain.Post("/im/login", json{{"username", account.imId}, {"password", account.password}}.dump(),
                                    "application/json");
            if (!reply || reply->status != 200) throw std::runtime_error("a plain login failed");
            return Session{json::parse(reply->body)["session"].get<std::string>(), account};
        };
        const auto plainSession = login(accounts[2]);
        const auto easySession = login(accounts[3]);
        EasyClient easy(base.substr(0, base.find('/', hostStart)) + "/im/send");

        std::vector<double> linkTimes, plainTimes, easyTimes;
        for (int n = 0; n < kTurns; ++n) {
            linkTimes.push_back(viaLink(*link, accounts[0], accounts[1], n));
            plainTimes.push_back(viaPlainClient(plain, plainSession, accounts[1], n));
            easyTimes.push_back(easy.send(easySession, accounts[1], n));
        }
        const auto link_ = spreadOf(std::move(linkTimes)), plain_ = spreadOf(std::move(plainTimes)),
                   easy_ = spreadOf(std::move(easyTimes));
        std::fprintf(stderr, "A text sent through the IM link while its events poll stands open (%d sends each, in turn)\n",
                     kTurns);
        std::fprintf(stderr, "  %-26s %10s %10s %8s\n", "", "median", "p90", "ratio");
        std::fprintf(stderr, "  %-26s %7.0f us %7.0f us %8.2f   (goal <= 1.5)\n", "the app's link", link_.median, link_.p90,
                     link_.median / plain_.median);
        std::fprintf(stderr, "  %-26s %7.0f us %7.0f us %8s\n", "plain cpp-httplib client", plain_.median, plain_.p90, "anchor");
        std::fprintf(stderr, "  %-26s %7.0f us %7.0f us %8.2f\n", "plain libcurl easy handle", easy_.median, easy_.p90,
                     easy_.median / plain_.median);

        link->logoff(false);
        link->cancelAll();
        loop.runUntil([] { return false; }, Duration(0.1));
    }
    std::error_code ec;
    fs::remove_all(home, ec);
    return 0;
}
