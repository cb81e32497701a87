// The stand-in's IM service under load, on the loopback interface, with the state in a temporary
// folder (commits reach the disk at checkpoints, as without --data):
//
//  1. A send at 10 accounts and at 20,000 (seeded): the median time of a send from one client
//     over a kept-alive connection, best of five rounds; the ratio of the two (goal: 1.2 at most).
//  2. 1,000 texts from one sender and from four senders at once (250 each) through the service,
//     against the anchor: a plain cpp-httplib server that does the least of the same exchange
//     (stores the body as a row in SQLite, WAL, and answers a timestamp). Ratios of the times
//     (goals: 1.5 for one sender, 2 for four) and of the throughput of four senders over one.
//     Also the longest IM login while the four send. Then the same with every commit flushed to
//     the disk before the answer (the service with a data folder, the anchor with synchronous
//     FULL), 200 texts from one sender and 400 from four (100 each): where concurrent sends
//     sharing one commit shows. The service and the anchor take turns, round after round, and
//     each figure is the median of its rounds: a round of one sender's texts one after another
//     takes from one to two times as long with where the scheduler puts the two threads, for
//     the anchor as for the service, so the best or a single round says little.
//  3. 200 apps holding the events poll and 1,000 connections that send nothing: the median and
//     the longest time of an ordinary API request on a new connection (goals: 50 ms, 200 ms).
//
//   build/rel/bench/standin_im_bench

#include <httplib.h>
#include <netinet/in.h>
#include <sqlite3.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/core/Log.h"
#include "standin/StandinServer.h"
#include "standin/StandinService.h"

namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;
using Clock = std::chrono::steady_clock;

double millisSince(Clock::time_point start) { return std::chrono::duration<double, std::milli>(Clock::now() - start).count(); }

struct Account {
    std::string imId, password;
};

// A seed folder like the project's, with `count` users: the project's own first, then made-up
// ones with IM identities.
fs::path seedWith(const fs::path& folder, std::size_t count) {
    const auto original = muyou::standin::StandinOptions::defaultSeedDir();
    fs::create_directories(folder);
    for (const auto& entry : fs::directory_iterator(original)) {
        if (entry.path().filename() != "users.json") fs::create_symlink(entry.path(), folder / entry.path().filename());
    }
    json users = json::parse(std::ifstream(original / "users.json"));
    if (users.size() > count) users.erase(users.begin() + std::ptrdiff_t(count), users.end());
    for (std::size_t i = users.size(); i < count; ++i) {
        users.push_back({{"_id", 100000 + i},
                         {"phone", 15000000000 + i},
                         {"nickname", "user" + std::to_string(i)},
                         {"personChatId", "bench" + std::to_string(i)},
                         {"chatpwd", "pw" + std::to_string(i)}});
    }
    std::ofstream(folder / "users.json") << users.dump();
    return folder;
}

struct Standin {
    std::unique_ptr<muyou::standin::StandinService> service;
    std::vector<Account> accounts;
    int port = 0;

    explicit Standin(const fs::path& seed, std::optional<fs::path> dataDir = std::nullopt) {
        muyou::standin::StandinOptions options;
        options.seedDir = seed;
        options.dataDir = std::move(dataDir);
        options.smsCode = "000000";
        service = std::make_unique<muyou::standin::StandinService>(options);
        port = service->start();
        for (const auto& account : service->accounts()) accounts.push_back({account.personChatId, account.chatpwd});
    }
};

json post(httplib::Client& client, const std::string& path, const json& body) {
    auto result = client.Post(path.c_str(), body.dump(), "application/json");
    if (!result || result->status != 200) throw std::runtime_error("a request to " + path + " failed");
    return json::parse(result->body);
}

std::string login(int port, const Account& account) {
    httplib::Client client("127.0.0.1", port);
    return post(client, "/im/login", {{"username", account.imId}, {"password", account.password}})["session"];
}

json textMessage(const Account& from, const Account& to, int n) {
    return {{"id", "m" + std::to_string(n)}, {"from", from.imId}, {"to", to.imId}, {"chatType", 0}, {"timestamp", 0},
            {"bodies", {{{"type", "txt"}, {"text", "第" + std::to_string(n) + "条消息"}}}}};
}

// The median microseconds of `count` sends from `from` to `to` over one kept-alive connection.
double medianSend(const Standin& standin, const Account& from, const Account& to, int count) {
    const auto session = login(standin.port, from);
    httplib::Client client("127.0.0.1", standin.port);
    client.set_keep_alive(true);
    client.set_tcp_nodelay(true);
    std::vector<double> times;
    for (int i = 0; i < count; ++i) {
        const auto start = Clock::now();
        post(client, "/im/send", {{"session", session}, {"message", textMessage(from, to, i)}});
        times.push_back(millisSince(start) * 1000);
    }
    std::nth_element(times.begin(), times.begin() + count / 2, times.end());
    return times[std::size_t(count / 2)];
}

// The anchor: a plain cpp-httplib server that stores each body as a row and answers.
class Anchor {
public:
    // `durable`: each commit is flushed to the disk (synchronous FULL).
    explicit Anchor(const fs::path& file, bool durable = false) {
        if (sqlite3_open(file.c_str(), &db_) != SQLITE_OK) throw std::runtime_error("sqlite");
        const auto pragmas = std::string("PRAGMA journal_mode=WAL; PRAGMA synchronous=") + (durable ? "FULL;" : "NORMAL;") +
                             "CREATE TABLE messages(id INTEGER PRIMARY KEY, body TEXT NOT NULL);";
        sqlite3_exec(db_, pragmas.c_str(), nullptr, nullptr, nullptr);
        sqlite3_prepare_v2(db_, "INSERT INTO messages(body) VALUES(?)", -1, &insert_, nullptr);
        server_.set_tcp_nodelay(true);
        // Connections kept as long as the stand-in keeps them, so both do the same exchanges
        // (cpp-httplib's own default closes every fifth).
        server_.set_keep_alive_max_count(muyou::standin::StandinServer::kKeepAliveRequests);
        server_.Post("/send", [this](const httplib::Request& request, httplib::Response& response) {
            {
                std::lock_guard lock(mutex_);
                sqlite3_bind_text(insert_, 1, request.body.data(), int(request.body.size()), SQLITE_STATIC);
                sqlite3_step(insert_);
                sqlite3_reset(insert_);
            }
            const auto now = std::chrono::duration_cast<std::chrono::milliseconds>(
                                 std::chrono::system_clock::now().time_since_epoch()).count();
            response.set_content(R"({"timestamp":)" + std::to_string(now) + "}", "application/json");
        });
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) std::this_thread::yield();
    }
    ~Anchor() {
        server_.stop();
        thread_.join();
        sqlite3_finalize(insert_);
        sqlite3_close(db_);
    }
    int port() const { return port_; }

private:
    sqlite3* db_ = nullptr;
    sqlite3_stmt* insert_ = nullptr;
    std::mutex mutex_;
    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
};

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const auto n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Milliseconds for `senders` clients at once to send `texts` texts in all, each over its own
// kept-alive connection; `send(client, sender, n)` sends one.
template <typename Send>
double sendTexts(int port, int senders, int texts, const Send& send) {
    std::vector<std::thread> threads;
    const auto start = Clock::now();
    for (int s = 0; s < senders; ++s) {
        threads.emplace_back([&, s] {
            httplib::Client client("127.0.0.1", port);
            client.set_keep_alive(true);
            client.set_tcp_nodelay(true);
            for (int n = 0; n < texts / senders; ++n) send(client, s, n);
        });
    }
    for (auto& thread : threads) thread.join();
    return millisSince(start);
}

}  // namespace

int main() {
    platform::LogCapture quiet;   // the stand-in's request lines, kept in memory
    const auto folder = fs::temp_directory_path() / ("standin-im-bench-" + std::to_string(::getpid()));
    fs::remove_all(folder);

    // --- 1. Sends at 10 and at 20,000 accounts
    double sendAt[2] = {1e300, 1e300};
    {
        Standin few(seedWith(folder / "seed10", 10));
        Standin many(seedWith(folder / "seed20000", 20'000));
        for (int round = 0; round < 5; ++round) {
            sendAt[0] = std::min(sendAt[0], medianSend(few, few.accounts[0], few.accounts[1], 400));
            sendAt[1] = std::min(sendAt[1], medianSend(many, many.accounts[0], many.accounts.back(), 400));
        }
        std::fprintf(stderr, "IM send, median of 400, best of 5 rounds\n");
        std::fprintf(stderr, "  %-34s %9.1f us\n", "10 accounts", sendAt[0]);
        std::fprintf(stderr, "  %-34s %9.1f us\n", "20,000 accounts", sendAt[1]);
        std::fprintf(stderr, "  %-34s %9.2f   (goal <= 1.20)\n", "ratio", sendAt[1] / sendAt[0]);

        // --- 2. 1,000 texts through the service and through the anchor
        Anchor anchor(folder / "anchor.db");
        std::vector<std::string> sessions;
        for (int s = 0; s < 4; ++s) sessions.push_back(login(many.port, many.accounts[std::size_t(100 + s)]));
        const auto& accounts = many.accounts;
        auto viaService = [&](httplib::Client& client, int s, int n) {
            post(client, "/im/send", {{"session", sessions[std::size_t(s)]},
                                      {"message", textMessage(accounts[std::size_t(100 + s)], accounts[std::size_t(200 + s)], n)}});
        };
        auto viaAnchor = [&](httplib::Client& client, int s, int n) {
            post(client, "/send", {{"session", "x"}, {"message", textMessage(accounts[std::size_t(100 + s)], accounts[std::size_t(200 + s)], n)}});
        };
        constexpr int kRounds = 9;
        std::vector<double> serviceTimes[2], plainTimes[2];
        std::atomic<double> longestLogin{0};
        for (int round = 0; round < kRounds; ++round) {
            for (int i = 0; i < 2; ++i) {
                const int senders = i == 0 ? 1 : 4;
                plainTimes[i].push_back(sendTexts(anchor.port(), senders, 1000, viaAnchor));
                std::atomic<bool> sending{true};
                std::thread loginner;
                if (senders == 4) {
                    loginner = std::thread([&] {
                        for (int k = 0; sending; ++k) {
                            const auto start = Clock::now();
                            login(many.port, accounts[std::size_t(1000 + k % 50)]);
                            longestLogin = std::max(longestLogin.load(), millisSince(start));
                        }
                    });
                }
                serviceTimes[i].push_back(sendTexts(many.port, senders, 1000, viaService));
                sending = false;
                if (loginner.joinable()) loginner.join();
            }
        }
        const double service[2] = {median(serviceTimes[0]), median(serviceTimes[1])};
        const double plain[2] = {median(plainTimes[0]), median(plainTimes[1])};
        std::fprintf(stderr, "\n1,000 texts, median of %d rounds (20,000 accounts)\n", kRounds);
        std::fprintf(stderr, "  %-34s %9s %9s %9s %7s\n", "", "service", "anchor", "texts/s", "ratio");
        for (int i = 0; i < 2; ++i) {
            std::fprintf(stderr, "  %-34s %7.0f ms %6.0f ms %9.0f %7.2f   (goal <= %.1f)\n", i == 0 ? "one sender" : "four senders",
                         service[i], plain[i], 1000 / service[i] * 1000, service[i] / plain[i], i == 0 ? 1.5 : 2.0);
        }
        std::fprintf(stderr, "  %-34s %9.2f   (goal > 1)\n", "throughput, four senders over one", service[0] / service[1]);
        std::fprintf(stderr, "  %-34s %9.1f ms\n", "longest IM login while four send", longestLogin.load());

        // --- 2b. The same, each commit on the disk before the answer
        {
            Standin durable(folder / "seed20000", folder / "data");
            Anchor flushed(folder / "anchor-durable.db", true);
            std::vector<std::string> durableSessions;
            for (int s = 0; s < 4; ++s) durableSessions.push_back(login(durable.port, accounts[std::size_t(100 + s)]));
            auto viaDurable = [&](httplib::Client& client, int s, int n) {
                post(client, "/im/send", {{"session", durableSessions[std::size_t(s)]},
                                          {"message", textMessage(accounts[std::size_t(100 + s)], accounts[std::size_t(200 + s)], n)}});
            };
            auto viaFlushed = [&](httplib::Client& client, int s, int n) {
                post(client, "/send", {{"session", "x"}, {"message", textMessage(accounts[std::size_t(100 + s)], accounts[std::size_t(200 + s)], n)}});
            };
            const int texts[2] = {200, 400};
            std::vector<double> rates[2], plainRates[2];   // texts per second
            for (int round = 0; round < 5; ++round) {
                for (int i = 0; i < 2; ++i) {
                    const int senders = i == 0 ? 1 : 4;
                    plainRates[i].push_back(texts[i] / sendTexts(flushed.port(), senders, texts[i], viaFlushed) * 1000);
                    rates[i].push_back(texts[i] / sendTexts(durable.port, senders, texts[i], viaDurable) * 1000);
                }
            }
            const double rate[2] = {median(rates[0]), median(rates[1])};
            const double plainRate[2] = {median(plainRates[0]), median(plainRates[1])};
            std::fprintf(stderr, "\nEach commit flushed to the disk before the answer, median of 5 rounds\n");
            std::fprintf(stderr, "  %-34s %9s %9s %7s\n", "texts/s", "service", "anchor", "ratio");
            for (int i = 0; i < 2; ++i) {
                std::fprintf(stderr, "  %-34s %9.0f %9.0f %7.2f\n", i == 0 ? "one sender (200 texts)" : "four senders (400 texts)",
                             rate[i], plainRate[i], plainRate[i] / rate[i]);
            }
            std::fprintf(stderr, "  %-34s %9.2f   (anchor: %.2f)\n", "throughput, four senders over one", rate[1] / rate[0],
                         plainRate[1] / plainRate[0]);
            durable.service->stop();
        }

        // --- 3. Ordinary requests beside 200 held polls and 1,000 silent connections
        std::atomic<bool> polling{true};
        std::vector<std::thread> pollers;
        for (int p = 0; p < 200; ++p) {
            pollers.emplace_back([&, p] {
                const auto& account = accounts[std::size_t(2000 + p)];
                httplib::Client client("127.0.0.1", many.port);
                client.set_read_timeout(60);
                auto reply = post(client, "/im/login", {{"username", account.imId}, {"password", account.password}});
                while (polling) {
                    auto answer = client.Post("/im/events", json{{"session", reply["session"]}, {"after", reply["after"]}}.dump(),
                                              "application/json");
                    if (!answer || answer->status != 200) break;
                }
            });
        }
        std::vector<int> silent;
        for (int c = 0; c < 1000; ++c) {
            const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in address{};
            address.sin_family = AF_INET;
            address.sin_port = htons(static_cast<std::uint16_t>(many.port));
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) throw std::runtime_error("connect");
            silent.push_back(fd);
        }
        std::this_thread::sleep_for(std::chrono::seconds(1));   // the polls are held by now
        std::vector<double> times;
        for (int r = 0; r < 200; ++r) {
            const auto start = Clock::now();
            httplib::Client client("127.0.0.1", many.port);
            auto result = client.Post("/muyou/city/findcitylist", httplib::Params{{"token", ""}});
            if (!result || result->status != 200) throw std::runtime_error("an ordinary request failed");
            times.push_back(millisSince(start));
        }
        std::sort(times.begin(), times.end());
        std::fprintf(stderr, "\nAn ordinary request on a new connection, beside 200 held polls and 1,000 silent connections (200 requests)\n");
        std::fprintf(stderr, "  %-34s %9.2f ms   (goal <= 50)\n", "median", times[times.size() / 2]);
        std::fprintf(stderr, "  %-34s %9.2f ms   (goal <= 200)\n", "longest", times.back());
        polling = false;
        for (int fd : silent) ::close(fd);
        many.service->stop();
        for (auto& poller : pollers) poller.join();
    }
    fs::remove_all(folder);
    return 0;
}
