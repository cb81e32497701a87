// IM logins with the state on disk (--data, every change flushed before it is answered): the
// stand-in program (the Release build beside this bench) and an anchor (another build of it, given
// by its path), each started in turn on the same cores with a data folder of its own and the same
// seed of people with IM identities, on 127.0.0.1:
//   1. 16 clients, each logging in to its own account again and again over a kept-alive
//      connection for 3 s: logins a second, the median of 3 rounds. Goal: at least 0.5 of the
//      anchor's.
//   2. 100 accounts logging in again and again, and beside them another user doing what an app
//      does, round after round (60): an IM login, an events poll (an event waits for it), a send
//      and an ordinary request (cacheData/getHoroscopeList), each timed. Goals: each median within
//      1.5 times the anchor's, each longest within 500 ms.
//   3. 300 accounts logging in at once, each over a connection opened beforehand, just after the
//      program started, then again: the longest time to an answer of each burst. Goal: 200 ms.
// The ratios to the anchor are printed. Each phase stops at its count or after its time bound.
//
//   build/rel/bench/standin_logins_bench ANCHOR [PROGRAM]
//     ANCHOR   the anchor's muyou-standin
//     PROGRAM  the muyou-standin measured [build/rel/src/muyou-standin]

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "StandinProgram.h"

namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;
using Clock = std::chrono::steady_clock;

constexpr auto kPhaseBound = std::chrono::seconds(120);
constexpr int kPeople = 420;   // bench0 ... bench419
constexpr int kThroughputClients = 16, kThroughputRounds = 3;
constexpr auto kThroughputTime = std::chrono::seconds(3);
constexpr int kLoopers = 100, kOtherRounds = 60;
constexpr int kBurst = 300;

double millisSince(Clock::time_point start) { return std::chrono::duration<double, std::milli>(Clock::now() - start).count(); }

// "prefix" and the number, built in place (GCC's Release build warns of a literal added to a
// temporary string).
std::string numbered(const char* prefix, long long n) {
    std::string text(prefix);
    text += std::to_string(n);
    return text;
}
std::string imId(int person) { return numbered("bench", person); }
std::string imPassword(int person) { return numbered("pw", person); }
std::string loginBody(int person) { return json{{"username", imId(person)}, {"password", imPassword(person)}, {"deviceToken", ""}}.dump(); }

// The project's seed with `kPeople` made-up people with IM identities in place of its users.
void writeSeed(const fs::path& folder) {
    fs::create_directories(folder);
    const fs::path original = MUYOU_STANDIN_SEED;
    for (const auto& entry : fs::directory_iterator(original)) {
        if (entry.path().filename() != "users.json") fs::create_symlink(entry.path(), folder / entry.path().filename());
    }
    json users = json::array();
    for (int i = 0; i < kPeople; ++i) {
        users.push_back({{"_id", 100000 + i},
                         {"phone", std::to_string(15000000000LL + i)},
                         {"nickname", numbered("user", i)},
                         {"personChatId", imId(i)},
                         {"chatpwd", imPassword(i)}});
    }
    std::ofstream(folder / "users.json") << users.dump();
}

// A muyou-standin on a free port with a fresh data folder and home of its own; stopped with
// SIGTERM at the end, and its folder removed then.
struct Program {
    // The folder, made afresh before the program starts and removed after it stopped.
    struct Scratch {
        fs::path folder;
        explicit Scratch(fs::path at) : folder(std::move(at)) {
            fs::remove_all(folder);
            fs::create_directories(folder / "data");
            fs::create_directories(folder / "home");
        }
        ~Scratch() {
            std::error_code ignored;
            fs::remove_all(folder, ignored);
        }
    } scratch;
    bench::StandinProgram program;
    const int& port = program.port;

    Program(const std::string& path, const fs::path& seed, const fs::path& folder)
        : scratch(folder),
          program({path, "--port", "0", "--data", (folder / "data").string(), "--seed", seed.string()},
                  {"MUYOU_HOME=" + (folder / "home").string()}) {}
};

std::unique_ptr<httplib::Client> client(int port) {
    auto made = std::make_unique<httplib::Client>("127.0.0.1", port);
    made->set_keep_alive(true);
    made->set_tcp_nodelay(true);
    made->set_read_timeout(30, 0);
    return made;
}

// The session of a login, none when it failed.
std::optional<std::string> login(httplib::Client& http, int person) {
    const auto reply = http.Post("/im/login", loginBody(person), "application/json");
    if (!reply || reply->status != 200) return std::nullopt;
    return json::parse(reply->body, nullptr, false).value("session", "");
}

bool sendText(httplib::Client& http, const std::string& session, int from, int to, int n) {
    const json message{{"id", numbered("m", n)}, {"from", imId(from)}, {"to", imId(to)}, {"chatType", 0},
                       {"timestamp", 0}, {"bodies", {{{"type", "txt"}, {"text", numbered("第", n) + "条消息"}}}}};
    const auto reply = http.Post("/im/send", json{{"session", session}, {"message", message}}.dump(), "application/json");
    return reply && reply->status == 200;
}

struct Spread {
    double median = 0, longest = 0;
};
Spread spreadOf(std::vector<double> values) {
    if (values.empty()) return {};
    std::sort(values.begin(), values.end());
    return {values[values.size() / 2], values.back()};
}
double median(std::vector<double> values) { return spreadOf(std::move(values)).median; }

// 1. Logins a second of 16 clients, each logging in to its own account again and again.
double loginsPerSecond(int port) {
    std::atomic<long> done{0}, failed{0};
    std::vector<std::thread> clients;
    const auto start = Clock::now();
    const auto end = start + kThroughputTime;
    for (int c = 0; c < kThroughputClients; ++c) {
        clients.emplace_back([&, c] {
            const auto http = client(port);
            while (Clock::now() < end) (login(*http, c) ? done : failed)++;
        });
    }
    for (auto& thread : clients) thread.join();
    if (failed > 0) std::printf("    (%ld logins failed)\n", failed.load());
    return double(done) / std::chrono::duration<double>(Clock::now() - start).count();
}

// 2. What another user waits for while 100 accounts log in again and again.
struct Beside {
    std::map<std::string, Spread> times;   // by exchange
    long loops = 0, failed = 0;
};
Beside besideLoopers(int port) {
    constexpr int kOther = kPeople - 2, kPartner = kPeople - 1;
    std::atomic<bool> over{false};
    std::atomic<long> loops{0}, failed{0};
    std::vector<std::thread> loopers;
    const auto bound = Clock::now() + kPhaseBound;
    for (int l = 0; l < kLoopers; ++l) {
        loopers.emplace_back([&, l] {
            const auto http = client(port);
            while (!over && Clock::now() < bound) (login(*http, l) ? loops : failed)++;
        });
    }
    std::map<std::string, std::vector<double>> times;
    const auto im = client(port), api = client(port), partnerHttp = client(port);
    const auto partner = login(*partnerHttp, kPartner);
    std::int64_t after = 0;
    for (int round = 0; round < kOtherRounds && Clock::now() < bound && partner; ++round) {
        auto start = Clock::now();
        const auto session = login(*im, kOther);
        times["IM login"].push_back(millisSince(start));
        if (!session) {
            ++failed;
            continue;
        }
        // An event waits for the poll: it is answered at once, not held.
        if (!sendText(*partnerHttp, *partner, kPartner, kOther, round)) ++failed;
        start = Clock::now();
        const auto poll = im->Post("/im/events", json{{"session", *session}, {"after", after}}.dump(), "application/json");
        times["events poll"].push_back(millisSince(start));
        if (poll && poll->status == 200) {
            const auto events = json::parse(poll->body, nullptr, false).value("events", json::array());
            if (!events.empty()) after = events.back().value("seq", after);
        } else {
            ++failed;
        }
        start = Clock::now();
        if (!sendText(*im, *session, kOther, kPartner, round)) ++failed;
        times["send"].push_back(millisSince(start));
        start = Clock::now();
        const auto ordinary = api->Post("/muyou/cacheData/getHoroscopeList", httplib::Params{});
        times["getHoroscopeList"].push_back(millisSince(start));
        if (!ordinary || ordinary->status != 200) ++failed;
    }
    over = true;
    for (auto& thread : loopers) thread.join();
    Beside beside{.times = {}, .loops = loops, .failed = failed};
    for (auto& [name, values] : times) beside.times[name] = spreadOf(std::move(values));
    return beside;
}

// 3. The longest milliseconds to the answer of `kBurst` logins of as many accounts (from
// `first` on) sent at once, each over a connection of its own opened beforehand; none when one
// was not answered 200 within the phase's bound.
std::optional<double> burst(int port, int first) {
    struct Login {
        int fd = -1;
        std::string request, reply;
        Clock::time_point sent;
        double millis = -1;
    };
    std::vector<Login> logins(kBurst);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(std::uint16_t(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    for (int i = 0; i < kBurst; ++i) {
        auto& one = logins[std::size_t(i)];
        one.fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const int yes = 1;
        ::setsockopt(one.fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
        if (::connect(one.fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) return std::nullopt;
        const auto body = loginBody(first + i);
        one.request = "POST /im/login HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\nContent-Length: " +
                      std::to_string(body.size()) + "\r\n\r\n" + body;
    }
    for (auto& one : logins) {
        one.sent = Clock::now();
        if (::send(one.fd, one.request.data(), one.request.size(), MSG_NOSIGNAL) != ssize_t(one.request.size())) return std::nullopt;
    }
    // Each answer is whole once its body has the length its head declares.
    const auto whole = [](const std::string& reply) {
        const auto headEnd = reply.find("\r\n\r\n");
        if (headEnd == std::string::npos) return false;
        const auto length = reply.find("Content-Length: ");
        return length != std::string::npos && length < headEnd &&
               reply.size() >= headEnd + 4 + std::size_t(std::atol(reply.c_str() + length + 16));
    };
    std::size_t waiting = logins.size();
    const auto bound = Clock::now() + kPhaseBound;
    while (waiting > 0 && Clock::now() < bound) {
        std::vector<pollfd> fds;
        std::vector<Login*> of;
        for (auto& one : logins) {
            if (one.millis >= 0) continue;
            fds.push_back({.fd = one.fd, .events = POLLIN, .revents = 0});
            of.push_back(&one);
        }
        if (::poll(fds.data(), fds.size(), 1000) < 0) break;
        for (std::size_t i = 0; i < fds.size(); ++i) {
            if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            char buffer[16 * 1024];
            const auto n = ::recv(fds[i].fd, buffer, sizeof buffer, 0);
            if (n > 0) of[i]->reply.append(buffer, std::size_t(n));
            if (n <= 0 || whole(of[i]->reply)) {
                of[i]->millis = millisSince(of[i]->sent);
                --waiting;
            }
        }
    }
    double longest = 0;
    bool allAnswered = waiting == 0;
    for (auto& one : logins) {
        allAnswered = allAnswered && one.reply.starts_with("HTTP/1.1 200");
        longest = std::max(longest, one.millis);
        ::close(one.fd);
    }
    if (!allAnswered) return std::nullopt;
    return longest;
}

struct Figures {
    double loginsPerSecond = 0;
    Beside beside;
    std::optional<double> burstAfterStart, burstAgain;
};

std::string shown(const std::optional<double>& millis) { return millis ? std::to_string(int(*millis + 0.5)) + " ms" : "failed"; }

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3 || std::string_view(argv[1]) == "--help") {
        std::fprintf(stderr, "usage: standin_logins_bench ANCHOR [PROGRAM]\n");
        return argc == 2 ? 0 : 2;
    }
    const std::string anchor = argv[1];
    const std::string program = argc > 2 ? argv[2]
                                         : (fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "src" /
                                            "muyou-standin").string();
    const auto scratch = fs::temp_directory_path() / numbered("standin-logins-bench-", ::getpid());
    writeSeed(scratch / "seed");
    const std::pair<const char*, std::string> programs[] = {{"anchor", anchor}, {"this build", program}};
    std::map<std::string, Figures> figures;
    const auto started = [&](const std::string& path) {
        auto running = std::make_unique<Program>(path, scratch / "seed", scratch / "run");
        if (running->port <= 0) {
            std::fprintf(stderr, "cannot start %s\n", path.c_str());
            std::exit(1);
        }
        return running;
    };

    // Taken in turn, round after round, so that both see the same machine.
    std::map<std::string, std::vector<double>> rates;
    for (int round = 0; round < kThroughputRounds; ++round) {
        for (const auto& [name, path] : programs) {
            const auto running = started(path);
            rates[name].push_back(loginsPerSecond(running->port));
        }
    }
    for (const auto& [name, path] : programs) {
        auto& of = figures[name];
        of.loginsPerSecond = median(rates[name]);
        of.beside = besideLoopers(started(path)->port);
        const auto running = started(path);
        of.burstAfterStart = burst(running->port, kLoopers);
        of.burstAgain = burst(running->port, kLoopers);
    }
    fs::remove_all(scratch);

    const auto& base = figures["anchor"];
    const auto& mine = figures["this build"];
    const auto ratio = [](double value, double anchorValue) { return anchorValue > 0 ? value / anchorValue : 0; };
    std::printf("IM logins with the state on disk; anchor %s\n\n", anchor.c_str());
    std::printf("1. %d clients logging in again and again (median of %d rounds of %lld s)\n", kThroughputClients,
                kThroughputRounds, static_cast<long long>(kThroughputTime.count()));
    std::printf("   logins/s: %.0f, anchor %.0f, ratio %.2f (goal: at least 0.5)\n", mine.loginsPerSecond, base.loginsPerSecond,
                ratio(mine.loginsPerSecond, base.loginsPerSecond));
    std::printf("2. another user beside %d accounts logging in again and again (%d rounds; loops: %ld, anchor %ld; failed: "
                "%ld, anchor %ld)\n",
                kLoopers, kOtherRounds, mine.beside.loops, base.beside.loops, mine.beside.failed, base.beside.failed);
    for (const auto& [name, spread] : mine.beside.times) {
        const auto anchorSpread = base.beside.times.count(name) ? base.beside.times.at(name) : Spread{};
        std::printf("   %-17s median %.1f ms (anchor %.1f, ratio %.2f; goal 1.5), longest %.1f ms (anchor %.1f; goal 500)\n",
                    name.c_str(), spread.median, anchorSpread.median, ratio(spread.median, anchorSpread.median), spread.longest,
                    anchorSpread.longest);
    }
    std::printf("3. %d accounts logging in at once: the longest wait (goal: 200 ms)\n", kBurst);
    std::printf("   just after the start: %s (anchor %s); again: %s (anchor %s)\n", shown(mine.burstAfterStart).c_str(),
                shown(base.burstAfterStart).c_str(), shown(mine.burstAgain).c_str(), shown(base.burstAgain).c_str());
    return 0;
}
