// The stand-in under clients that hold connections open, on the loopback interface, against its
// own ordinary answer time: what an ordinary request (the home list's first page, on a new
// connection) takes while
//   1. 1,000 clients trickle a request body and 1,000 a request line, one byte each every 3 s
//      (until the stand-in cuts them off: 10 s for a head, 30 s for a whole request), and
//   2. 2,000 events polls are held (50 for each of 40 accounts: the setting
//      "StandinIMPollsPerAccount" is raised to let them),
//   3. 1,000 clients ask for an uploaded 6.9 MB photo and never read the answer, and
//   4. 1,000 clients ask for it and read 64 KB of it every 4 s,
//   5-6. the same with a 6.9 MB file sent in a chat (an IM file, kept in the stand-in's state),
//   7-8. and with an events poll whose reply carries a 6.9 MB text waiting for the account.
// Prints the ordinary request's median and longest time in each phase and with nothing else
// going on (the anchor), and their ratio to the anchor's; when the trickling clients and the
// photo's readers were cut off; the most threads and the most resident memory of the process
// (the stand-in and this bench's two threads) in each, and its memory at rest before them.
// All their traffic is on 127.0.0.1; each ends by itself (45 s, 20 s, 30 s and 90 s at most).
//
// Then the IM service under one user's load, beside another user of it:
//   9. clients that log in to one account again and again, with a 7.5 MiB text waiting for it,
//      each reading its replies (4, 16, 48 and 100 of them),
//   10. 1,000 clients that each log in to it once, all at once, reading their replies,
//   11. 200 events polls of it after as many different seqs, never read,
//   12. one account's fetches of 8 files of 8 MiB it sent, never read,
//   13. 9 logins of 3 accounts with an 8 MiB text waiting for each (the largest a send takes),
//       never read;
// the unread ones are asked again when the stand-in cuts them off, and any answered 503 a second
// later; before each, the stand-in finishes what the last one left it to do. The attacks' clients
// connect from 127.0.0.2, the other user from 127.0.0.1: the stand-in bounds what each client
// address has in flight, as it does each account's, so on one address the attack would spend the
// other user's share and the bench would measure one user against itself.
// Meanwhile another user logs in, polls (both replies above 64 KiB: 100 KB of text wait for it),
// fetches a 1 MiB file, and an ordinary request is made, each kind again and again on a
// client of its own: their median and longest times against the same alone (the IM anchor),
// how many were answered 503 or failed, and the resident memory at rest before the phase, at
// its peak and 10 s after the clients went. Each runs for the seconds given (20 by default; the
// one-shot logins until all are answered, three times that at most).
//
//   build/rel/bench/standin_slow_clients_bench [clients of each kind, 1000 by default]
//                                              [phases, separated by ",": all (the default),
//                                               trickle, polls, photo, im, events, attacks]
//                                              [seconds each IM attack runs, 20 by default]
// (photo, im and events run both their kinds of readers; photo-never, photo-slow, im-never,
// im-slow, events-never and events-slow one of them. attacks runs relogin (9, with 4, 16, 48 and
// 100 clients), oneshot (10, as many clients as the first argument), seqpolls (11), heldfiles
// (12) and heldlogins (13); relogin-N, oneshot-N and seqpolls-N run one with N clients.)

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/core/Log.h"
#include "platform/core/Settings.h"
#include "standin/StandinService.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

std::size_t threadCount() {
    std::size_t count = 0;
    DIR* tasks = ::opendir("/proc/self/task");
    while (const dirent* entry = tasks == nullptr ? nullptr : ::readdir(tasks)) count += entry->d_name[0] != '.';
    if (tasks != nullptr) ::closedir(tasks);
    return count;
}

std::size_t residentMegabytes() {
    std::ifstream statm("/proc/self/statm");
    std::size_t size = 0, resident = 0;
    statm >> size >> resident;
    return resident * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE)) / (1024 * 1024);
}

// The loopback address of the IM attacks' clients; everyone else is on 127.0.0.1.
constexpr const char* kAttackerAddress = "127.0.0.2";

// A connection to the stand-in from the loopback address `from`.
int connectTo(int port, const char* from = "127.0.0.1") {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    ::inet_pton(AF_INET, from, &address.sin_addr);
    // The port is chosen at the connect, as without the bind: the attacks open many connections.
    const int late = 1;
    ::setsockopt(fd, IPPROTO_IP, IP_BIND_ADDRESS_NO_PORT, &late, sizeof late);
    const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (!bound || ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

struct Percentiles {
    double median = 0, longest = 0;
    std::size_t count = 0;
};

Percentiles percentiles(std::vector<double> values) {
    if (values.empty()) return {};
    std::sort(values.begin(), values.end());
    return {values[values.size() / 2], values.back(), values.size()};
}

// Ordinary requests, one every 50 ms on a new connection each, until `until` says stop; their
// times in milliseconds. Samples the process's threads and memory meanwhile.
struct Ordinary {
    std::vector<double> millis;
    std::size_t failed = 0, threads = 0, megabytes = 0;
    double longestAt = 0;  // seconds into the phase when the longest was asked
};

template <typename Until>
Ordinary ordinaryRequests(int port, Until until) {
    Ordinary result;
    const auto begun = Clock::now();
    double longest = -1;
    while (!until()) {
        httplib::Client client("127.0.0.1", port);
        client.set_read_timeout(10, 0);
        const auto started = Clock::now();
        const auto reply = client.Post("/muyou/user/homepage", "token=&from=0&pageSize=10&rentType=999",
                                       "application/x-www-form-urlencoded");
        const double took = std::chrono::duration<double, std::milli>(Clock::now() - started).count();
        if (reply && reply->status == 200) {
            result.millis.push_back(took);
            if (took > longest) {
                longest = took;
                result.longestAt = std::chrono::duration<double>(started - begun).count();
            }
        } else {
            ++result.failed;
        }
        result.threads = std::max(result.threads, threadCount());
        result.megabytes = std::max(result.megabytes, residentMegabytes());
        std::this_thread::sleep_for(50ms);
    }
    return result;
}

Percentiles anchor;  // the ordinary request alone

void printOrdinary(const char* phase, const Ordinary& o) {
    const auto p = percentiles(o.millis);
    std::printf("%-40s %6zu %9.2f %9.2f %7zu %8zu %6zu   x%.1f median, x%.1f max (the longest at %.1f s)\n", phase, p.count,
                p.median, p.longest, o.failed, o.threads, o.megabytes, anchor.median > 0 ? p.median / anchor.median : 0.0,
                anchor.longest > 0 ? p.longest / anchor.longest : 0.0, o.longestAt);
}

// Clients that asked for a large answer, driven from one thread: each reads `slice` bytes every
// `every` (none: never), until the stand-in cuts it off or `limit` passes. Answers when each was
// cut off (seconds after it asked), or none, and the bytes each had read.
struct Reader {
    int fd = -1;
    Clock::time_point asked, next;
    double closedAfter = -1;
    std::size_t taken = 0;
};

void readLargeAnswers(std::vector<Reader>& readers, std::size_t slice, Clock::duration every, Clock::duration limit,
                      std::atomic<std::size_t>& open) {
    const auto end = Clock::now() + limit;
    std::vector<pollfd> entries;
    std::vector<char> buffer(64 * 1024);
    while (open > 0 && Clock::now() < end) {
        entries.clear();
        // No events asked: poll tells of a connection reset or closed, never of bytes to read.
        for (const auto& r : readers) entries.push_back({.fd = r.closedAfter < 0 ? r.fd : -1, .events = 0, .revents = 0});
        ::poll(entries.data(), entries.size(), 50);
        const auto now = Clock::now();
        for (std::size_t i = 0; i < readers.size(); ++i) {
            auto& r = readers[i];
            if (r.closedAfter >= 0) continue;
            bool gone = entries[i].revents != 0;
            if (!gone && slice > 0 && now >= r.next) {
                r.next = now + every;
                for (std::size_t got = 0; got < slice;) {
                    const auto n = ::recv(r.fd, buffer.data(), std::min(buffer.size(), slice - got), MSG_DONTWAIT);
                    if (n <= 0) {
                        gone = n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK);
                        break;
                    }
                    got += std::size_t(n);
                    r.taken += std::size_t(n);
                }
            }
            if (gone) {
                r.closedAfter = std::chrono::duration<double>(now - r.asked).count();
                ::close(r.fd);
                --open;
            }
        }
    }
}

// Clients that trickle their requests, driven from one thread: the moment the stand-in closed
// each (seconds after its first byte), or none.
struct Trickler {
    int fd = -1;
    bool body = false;
    Clock::time_point started, next;
    double closedAfter = -1;
    std::string reply;
};

void trickle(int port, int perKind);
void holdPolls(muyou::standin::StandinService& standin, int port);
// Which of the large answers' readers a phase runs.
enum class Readers { Both, Never, Slow };
void readPhoto(muyou::standin::StandinService& standin, int port, int count, Readers readers);
void readIMFile(muyou::standin::StandinService& standin, int port, int count, Readers readers);
void readIMEvents(muyou::standin::StandinService& standin, int port, int count, Readers readers);
// The IM attacks, named as on the command line.
void attackIM(muyou::standin::StandinService& standin, int port, const std::string& name, int clients, Clock::duration lasts);

}  // namespace

int main(int argc, char** argv) {
    muyou::standin::giveLargeBlocksBack();   // as the stand-in's program does
    const int perKind = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1000;
    std::vector<std::string> phases;
    {
        std::stringstream list(argc > 2 ? argv[2] : "all");
        for (std::string phase; std::getline(list, phase, ',');) phases.push_back(phase);
    }
    const auto lasts = std::chrono::seconds(argc > 3 ? std::max(1, std::atoi(argv[3])) : 20);
    const auto runs = [&](const std::string& phase) {
        return std::any_of(phases.begin(), phases.end(), [&](const std::string& p) { return p == "all" || p == phase; });
    };
    // Room for the connections of both sides.
    rlimit files{};
    ::getrlimit(RLIMIT_NOFILE, &files);
    files.rlim_cur = files.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &files);

    platform::LogCapture quiet;  // the stand-in's log lines, kept in memory
    platform::Settings::set("StandinIMPollsPerAccount", "50");
    muyou::standin::StandinOptions options;
    options.smsCode = "000000";
    muyou::standin::StandinService standin(options);
    const int port = standin.start();

    std::printf("stand-in: %zu threads answer requests; a head must come within 10 s, a request within 30 s\n",
                options.maxConnections);
    std::printf("%-40s %6s %9s %9s %7s %8s %6s\n", "ordinary request (new connection)", "count", "median ms", "max ms",
                "failed", "threads", "MB");
    {
        const auto end = Clock::now() + 3s;
        const auto alone = ordinaryRequests(port, [&] { return Clock::now() >= end; });
        anchor = percentiles(alone.millis);
        printOrdinary("alone (the anchor)", alone);
    }
    if (runs("trickle")) trickle(port, perKind);
    if (runs("polls")) holdPolls(standin, port);
    for (const auto& [name, readers] : {std::pair{"", Readers::Both}, std::pair{"-never", Readers::Never}, std::pair{"-slow", Readers::Slow}}) {
        if (runs("photo" + std::string(name))) readPhoto(standin, port, perKind, readers);
        if (runs("im" + std::string(name))) readIMFile(standin, port, perKind, readers);
        if (runs("events" + std::string(name))) readIMEvents(standin, port, perKind, readers);
    }
    // The IM attacks in the order named, each with its numbers of clients, or one of its own
    // ("relogin-16") where the number is the attack's to choose.
    struct Attack {
        std::string name;
        std::vector<int> clients;
        bool numbered;
    };
    const std::vector<Attack> attacks = {{"relogin", {4, 16, 48, 100}, true},
                                         {"oneshot", {perKind}, true},
                                         {"seqpolls", {200}, true},
                                         {"heldfiles", {8}, false},
                                         {"heldlogins", {9}, false}};
    for (const auto& phase : phases) {
        const auto dash = phase.find('-');
        for (const auto& attack : attacks) {
            if (phase != "all" && phase != "attacks" && phase.substr(0, dash) != attack.name) continue;
            if (dash == std::string::npos) {
                for (const int count : attack.clients) attackIM(standin, port, attack.name, count, lasts);
            } else if (attack.numbered) {
                attackIM(standin, port, attack.name, std::max(1, std::atoi(phase.c_str() + dash + 1)), lasts);
            }
        }
    }
    standin.stop();
    return 0;
}

namespace {

// 1. Trickling clients.
void trickle(int port, int perKind) {
    char phase[80];
    std::vector<Trickler> tricklers;
    const auto begun = Clock::now();
    for (int i = 0; i < 2 * perKind; ++i) {
        Trickler t;
        t.fd = connectTo(port);
        if (t.fd < 0) {
            std::fprintf(stderr, "connection %d failed\n", i);
            continue;
        }
        t.body = i % 2 == 0;
        t.started = Clock::now();
        t.next = t.started + 3s;
        const std::string first = t.body ? "POST /muyou/user/login HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                                           "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: 100000\r\n\r\n"
                                         : "P";
        [[maybe_unused]] const auto sent = ::send(t.fd, first.data(), first.size(), MSG_NOSIGNAL);
        tricklers.push_back(std::move(t));
    }
    std::atomic<std::size_t> open{tricklers.size()};
    std::thread driver([&] {
        const auto end = Clock::now() + 45s;
        std::vector<pollfd> entries;
        while (open > 0 && Clock::now() < end) {
            entries.clear();
            for (const auto& t : tricklers) entries.push_back({.fd = t.closedAfter < 0 ? t.fd : -1, .events = POLLIN, .revents = 0});
            ::poll(entries.data(), entries.size(), 50);
            const auto now = Clock::now();
            for (std::size_t i = 0; i < tricklers.size(); ++i) {
                auto& t = tricklers[i];
                if (t.closedAfter >= 0) continue;
                if (entries[i].revents != 0) {
                    char buffer[4096];
                    const auto n = ::recv(t.fd, buffer, sizeof buffer, MSG_DONTWAIT);
                    if (n > 0) {
                        if (t.reply.size() < 64) t.reply.append(buffer, std::size_t(n));
                        continue;
                    }
                    t.closedAfter = std::chrono::duration<double>(now - t.started).count();
                    ::close(t.fd);
                    --open;
                    continue;
                }
                if (now >= t.next) {
                    [[maybe_unused]] const auto sent = ::send(t.fd, t.body ? "p" : "O", 1, MSG_NOSIGNAL | MSG_DONTWAIT);
                    t.next = now + 3s;
                }
            }
        }
    });
    std::snprintf(phase, sizeof phase, "%d trickling bodies, %d trickling heads", perKind, perKind);
    printOrdinary(phase, ordinaryRequests(port, [&] { return open == 0 || Clock::now() >= begun + 45s; }));
    driver.join();
    for (const bool body : {false, true}) {
        std::vector<double> cut;
        std::size_t answered408 = 0, left = 0;
        for (auto& t : tricklers) {
            if (t.body != body) continue;
            if (t.closedAfter < 0) {
                ++left;
                ::close(t.fd);
                continue;
            }
            cut.push_back(t.closedAfter);
            answered408 += t.reply.starts_with("HTTP/1.1 408");
        }
        const auto p = percentiles(cut);
        std::printf("  trickling %-5s: %zu cut off after %.1f s (median), %.1f s (last); %zu answered 408; %zu never cut\n",
                    body ? "bodies" : "heads", p.count, p.median, p.longest, answered408, left);
    }
}

// 2. Held events polls.
void holdPolls(muyou::standin::StandinService& standin, int port) {
    char phase[80];
    const auto accounts = standin.accounts();
    std::vector<int> polls;
    for (const auto& account : accounts) {
        httplib::Client login("127.0.0.1", port);
        const auto reply = login.Post(
            "/im/login", nlohmann::json{{"username", account.personChatId}, {"password", account.chatpwd}}.dump(), "application/json");
        if (!reply || reply->status != 200) continue;
        const auto body = nlohmann::json::parse(reply->body);
        const auto poll = nlohmann::json{{"session", body["session"]}, {"after", body["after"]}}.dump();
        const auto request = "POST /im/events HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\nContent-Length: " +
                             std::to_string(poll.size()) + "\r\n\r\n" + poll;
        for (int i = 0; i < 50 && polls.size() < 2000; ++i) {
            const int fd = connectTo(port);
            if (fd < 0) break;
            [[maybe_unused]] const auto sent = ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
            polls.push_back(fd);
        }
    }
    const auto held = Clock::now();
    std::snprintf(phase, sizeof phase, "%zu events polls held", polls.size());
    const auto during = ordinaryRequests(port, [&] { return Clock::now() >= held + 8s; });
    std::vector<pollfd> entries;
    for (const int fd : polls) entries.push_back({.fd = fd, .events = POLLIN, .revents = 0});
    const int answeredEarly = ::poll(entries.data(), entries.size(), 0);
    printOrdinary(phase, during);
    std::printf("  polls answered within 8 s (they wait 15 s for an event): %d of %zu\n", std::max(answeredEarly, 0),
                polls.size());
    for (const int fd : polls) ::close(fd);
}

// 6.9 MB of random bytes.
std::string largeBytes() {
    std::string bytes(6'900'000, '\0');
    std::mt19937 random(62);
    for (auto& c : bytes) c = static_cast<char>(random());
    return bytes;
}

// `count` clients send `request` for a large answer and never read it, then `count` send it and
// read 64 KB of the answer every 4 s (or one kind of them only); what an ordinary request takes
// meanwhile, and when they were cut off.
void readLarge(int port, int count, const std::string& what, const std::string& request, Readers which) {
    std::printf("the stand-in at rest: %zu MB\n", residentMegabytes());
    struct Kind {
        const char* name;
        std::size_t slice;
        Clock::duration limit;
        Readers readers;
    };
    for (const Kind kind : {Kind{"never read it", 0, 30s, Readers::Never}, Kind{"read 64 KB every 4 s", 64 * 1024, 90s, Readers::Slow}}) {
        if (which != Readers::Both && which != kind.readers) continue;
        std::vector<Reader> readers;
        const auto begun = Clock::now();
        for (int i = 0; i < count; ++i) {
            Reader r;
            r.fd = connectTo(port);
            if (r.fd < 0) {
                std::fprintf(stderr, "connection %d failed\n", i);
                continue;
            }
            r.asked = r.next = Clock::now();
            [[maybe_unused]] const auto sent = ::send(r.fd, request.data(), request.size(), MSG_NOSIGNAL);
            readers.push_back(r);
        }
        std::atomic<std::size_t> open{readers.size()};
        std::thread driver([&] { readLargeAnswers(readers, kind.slice, 4s, kind.limit, open); });
        char phase[80];
        std::snprintf(phase, sizeof phase, "%d ask for the %s and %s", count, what.c_str(), kind.name);
        printOrdinary(phase, ordinaryRequests(port, [&] { return open == 0 || Clock::now() >= begun + kind.limit; }));
        driver.join();
        std::vector<double> cut;
        std::size_t left = 0, taken = 0;
        for (auto& r : readers) {
            taken += r.taken;
            if (r.closedAfter < 0) {
                ++left;
                ::close(r.fd);
                continue;
            }
            cut.push_back(r.closedAfter);
        }
        const auto p = percentiles(cut);
        std::printf("  %zu cut off after %.1f s (median), %.1f s (last); %zu never cut; %.1f MB read in all\n", p.count,
                    p.median, p.longest, left, double(taken) / 1e6);
    }
}

// 3-4. An upload of 6.9 MB put in the stand-in's uploads folder (as a kept upload is named; its
// bytes are not looked at when it is sent).
void readPhoto(muyou::standin::StandinService& standin, int port, int count, Readers readers) {
    const auto folder = standin.stateFile().parent_path() / "uploads";
    const std::string name = "offer-1-0123456789abcdef0123456789abcdef.jpg";
    {
        const auto bytes = largeBytes();
        std::filesystem::create_directories(folder);
        std::ofstream(folder / name, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
    }
    {
        httplib::Client client("127.0.0.1", port);
        const auto reply = client.Get(("/standin/photos/" + name).c_str());
        std::printf("the photo: %zu bytes, answered %d\n", reply ? reply->body.size() : 0, reply ? reply->status : 0);
    }
    readLarge(port, count, "photo", "GET /standin/photos/" + name + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", readers);
}

// The login reply of the first account with an IM id, through `client`; none when it failed.
std::optional<nlohmann::json> imLogin(muyou::standin::StandinService& standin, httplib::Client& client) {
    const auto accounts = standin.accounts();
    const auto account = *std::find_if(accounts.begin(), accounts.end(), [](const auto& a) { return !a.personChatId.empty(); });
    const auto login = client.Post(
        "/im/login", nlohmann::json{{"username", account.personChatId}, {"password", account.chatpwd}}.dump(), "application/json");
    if (!login || login->status != 200) {
        std::printf("the IM login failed\n");
        return std::nullopt;
    }
    auto reply = nlohmann::json::parse(login->body);
    reply["imId"] = account.personChatId;
    return reply;
}

// The IM exchange `name` with `body`, as a client sends it.
std::string imRequest(const std::string& name, const std::string& body) {
    return "POST /im/" + name + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\nContent-Length: " +
           std::to_string(body.size()) + "\r\n\r\n" + body;
}

// 5-6. A file of 6.9 MB uploaded through the IM service by an account, asked for with its session.
void readIMFile(muyou::standin::StandinService& standin, int port, int count, Readers readers) {
    httplib::Client client("127.0.0.1", port);
    client.set_read_timeout(30, 0);
    const auto login = imLogin(standin, client);
    if (!login) return;
    const std::string session = login->value("session", "");
    const auto uploaded = client.Post(("/im/upload?session=" + session).c_str(), largeBytes(), "application/octet-stream");
    if (!uploaded || uploaded->status != 200) {
        std::printf("the IM upload failed\n");
        return;
    }
    const auto body = nlohmann::json{{"session", session}, {"remotePath", nlohmann::json::parse(uploaded->body).value("remotePath", "")}}.dump();
    {
        const auto reply = client.Post("/im/file", body, "application/json");
        std::printf("the IM file: %zu bytes, answered %d\n", reply ? reply->body.size() : 0, reply ? reply->status : 0);
    }
    readLarge(port, count, "IM file", imRequest("file", body), readers);
}

// 7-8. A text of 6.9 MB that an account sent itself, waiting for it: every client polls after
// the same seq, so the replies can share one copy.
void readIMEvents(muyou::standin::StandinService& standin, int port, int count, Readers readers) {
    httplib::Client client("127.0.0.1", port);
    client.set_read_timeout(30, 0);
    const auto login = imLogin(standin, client);
    if (!login) return;
    const std::string session = login->value("session", "");
    const std::string imId = login->value("imId", "");
    std::string text(6'900'000, 'x');
    for (std::size_t i = 0; i < text.size(); i += 97) text[i] = char('a' + i % 26);
    const nlohmann::json message{{"id", "large"},  {"from", imId},      {"to", imId},
                                 {"chatType", 0},  {"timestamp", 1},    {"encrypted", false},
                                 {"bodies", {{{"type", "txt"}, {"text", text}}}}};
    const auto sent = client.Post("/im/send", nlohmann::json{{"session", session}, {"message", message}}.dump(), "application/json");
    if (!sent || sent->status != 200) {
        std::printf("the IM send failed (%d)\n", sent ? sent->status : 0);
        return;
    }
    const auto body = nlohmann::json{{"session", session}, {"after", login->value("after", std::int64_t(0))}}.dump();
    {
        const auto polled = client.Post("/im/events", body, "application/json");
        std::printf("the events reply: %zu bytes, answered %d\n", polled ? polled->body.size() : 0, polled ? polled->status : 0);
    }
    readLarge(port, count, "events reply", imRequest("events", body), readers);
}

// 9-13. The IM service under one user's load, beside another user.

constexpr std::size_t kMiB = 1024 * 1024;

struct ImAccount {
    std::string imId, password;
};

// What one of the IM service's exchanges answered, on a client of its own; none when the
// exchange failed (the status is in the log line).
std::optional<nlohmann::json> imPost(httplib::Client& client, const std::string& name, const std::string& body,
                                     const char* type = "application/json") {
    const auto reply = client.Post(("/im/" + name).c_str(), body, type);
    if (!reply || reply->status != 200) {
        std::printf("the IM %s failed (%d)\n", name.c_str(), reply ? reply->status : 0);
        return std::nullopt;
    }
    return nlohmann::json::parse(reply->body, nullptr, false);
}

std::string loginBody(const ImAccount& account) {
    return nlohmann::json{{"username", account.imId}, {"password", account.password}}.dump();
}

// An account logged in, with a text of `bytes` it sent itself waiting for it: its session, and
// the seq the text comes after (a poll after it is answered with the text and confirms nothing).
struct Waiting {
    std::string session;
    std::int64_t before = 0;
};

std::optional<Waiting> withTextWaiting(httplib::Client& client, const ImAccount& account, std::size_t bytes) {
    const auto login = imPost(client, "login", loginBody(account));
    if (!login) return std::nullopt;
    Waiting waiting{login->value("session", ""), login->value("after", std::int64_t(0))};
    std::string text(bytes, 'x');
    for (std::size_t i = 0; i < text.size(); i += 97) text[i] = char('a' + i % 26);
    const nlohmann::json message{{"id", "large"},  {"from", account.imId}, {"to", account.imId},
                                 {"chatType", 0},  {"timestamp", 1},       {"encrypted", false},
                                 {"bodies", {{{"type", "txt"}, {"text", text}}}}};
    if (!imPost(client, "send", nlohmann::json{{"session", waiting.session}, {"message", message}}.dump())) return std::nullopt;
    return waiting;
}

// The body of a fetch of a file of `bytes` that the session uploaded.
std::optional<std::string> uploadedFile(httplib::Client& client, const std::string& session, std::size_t bytes) {
    const auto uploaded = imPost(client, "upload?session=" + session, std::string(bytes, 'f'), "application/octet-stream");
    if (!uploaded) return std::nullopt;
    return nlohmann::json{{"session", session}, {"remotePath", uploaded->value("remotePath", "")}}.dump();
}

// The accounts and their waiting texts and files, made once for all the attacks: each attack
// and each kind of the bystander's requests has accounts of its own.
struct ImStage {
    ImAccount target;              // 9-11: 7.5 MiB wait for it
    std::int64_t targetBefore = 0;
    ImAccount bystander;           // its logins: 100 KB wait for it
    std::string bystanderPoll, bystanderFile;  // another account's poll (100 KB wait) and file (1 MiB)
    std::vector<std::string> heldFiles;        // 12: fetches of one account's 8 files of 8 MiB
    std::vector<ImAccount> heldLogins;         // 13: three accounts, the largest text a send takes waiting for each
};

std::optional<ImStage> makeStage(const muyou::standin::StandinService& standin, int port) {
    std::vector<ImAccount> accounts;
    for (const auto& account : standin.accounts()) {
        if (!account.personChatId.empty()) accounts.push_back({account.personChatId, account.chatpwd});
    }
    if (accounts.size() < 7) {
        std::printf("the IM attacks need 7 accounts with an IM id, not %zu\n", accounts.size());
        return std::nullopt;
    }
    // From the last, away from the first account the earlier phases use.
    std::reverse(accounts.begin(), accounts.end());
    httplib::Client client("127.0.0.1", port);
    client.set_read_timeout(60, 0);
    ImStage stage;
    // 7.5 MiB, and the largest text whose send (with its envelope) the stand-in takes: eight
    // replies of it come to about all that large replies in flight may hold.
    constexpr std::size_t kLarge = 15 * kMiB / 2, kLargest = 8 * kMiB - 512, kWaiting = 100'000;
    stage.target = accounts[0];
    const auto target = withTextWaiting(client, stage.target, kLarge);
    stage.bystander = accounts[1];
    const auto bystander = withTextWaiting(client, stage.bystander, kWaiting);
    const auto polled = withTextWaiting(client, accounts[2], kWaiting);
    if (!target || !bystander || !polled) return std::nullopt;
    stage.targetBefore = target->before;
    stage.bystanderPoll = nlohmann::json{{"session", polled->session}, {"after", polled->before}}.dump();
    auto file = uploadedFile(client, polled->session, kMiB);
    const auto holder = imPost(client, "login", loginBody(accounts[3]));
    if (!file || !holder) return std::nullopt;
    stage.bystanderFile = std::move(*file);
    for (int i = 0; i < 8; ++i) {
        auto held = uploadedFile(client, holder->value("session", ""), 8 * kMiB);
        if (!held) return std::nullopt;
        stage.heldFiles.push_back(std::move(*held));
    }
    for (std::size_t i = 4; i < 7; ++i) {
        if (!withTextWaiting(client, accounts[i], kLargest)) return std::nullopt;
        stage.heldLogins.push_back(accounts[i]);
    }
    return stage;
}

// The clients of an attack, driven from one thread: each sends its request on a new connection
// and reads the answer as it comes, dropping its bytes, or never reads it (once its head shows
// 200); once the answer is whole, or the stand-in cut the connection, it asks again on a new one
// (a one-shot client stops), a second later after a 503.
struct Attacker {
    std::string request;
    int fd = -1;
    Clock::time_point next;
    std::string head;
    std::size_t bodyLeft = 0;
    bool headDone = false, held = false, done = false;
};

struct AttackCounts {
    std::atomic<std::size_t> asked{0}, answered{0}, busy{0}, other{0}, cut{0}, done{0};
};

void drive(std::vector<Attacker>& attackers, int port, bool reads, bool again, const std::atomic<bool>& stop,
           AttackCounts& counts) {
    std::vector<pollfd> entries;
    std::vector<char> buffer(256 * 1024);
    const auto ended = [&](Attacker& a, Clock::time_point now, bool busy) {
        ::close(a.fd);
        a.fd = -1;
        a.head.clear();
        a.headDone = a.held = false;
        a.next = now + (busy ? 1s : 0s);
        if (!again) {
            a.done = true;
            ++counts.done;
        }
    };
    const auto status = [](const std::string& head) { return head.size() >= 12 ? std::atoi(head.c_str() + 9) : 0; };
    while (!stop && counts.done < attackers.size()) {
        auto now = Clock::now();
        for (auto& a : attackers) {
            if (a.done || a.fd >= 0 || now < a.next) continue;
            a.fd = connectTo(port, kAttackerAddress);
            if (a.fd < 0) {
                a.next = now + 100ms;
                continue;
            }
            [[maybe_unused]] const auto sent = ::send(a.fd, a.request.data(), a.request.size(), MSG_NOSIGNAL);
            ++counts.asked;
        }
        entries.clear();
        for (const auto& a : attackers) {
            entries.push_back({.fd = a.fd, .events = short(a.held ? POLLRDHUP : POLLIN | POLLRDHUP), .revents = 0});
        }
        ::poll(entries.data(), entries.size(), 20);
        now = Clock::now();
        for (std::size_t i = 0; i < attackers.size(); ++i) {
            auto& a = attackers[i];
            const auto events = entries[i].revents;
            if (a.fd < 0 || events == 0) continue;
            if (a.held || (events & (POLLERR | POLLHUP)) != 0) {
                ++counts.cut;
                ended(a, now, false);
                continue;
            }
            if (!reads) {
                // The head only, left in the socket: held while it says 200.
                const auto n = ::recv(a.fd, buffer.data(), 12, MSG_PEEK | MSG_DONTWAIT);
                if (n < 12) {
                    if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) {
                        ++counts.cut;
                        ended(a, now, false);
                    }
                    continue;
                }
                const int answer = status(std::string(buffer.data(), 12));
                if (answer == 200) {
                    ++counts.answered;
                    a.held = true;
                    continue;
                }
                ++(answer == 503 ? counts.busy : counts.other);
                ended(a, now, answer == 503);
                continue;
            }
            while (a.fd >= 0) {
                const auto n = ::recv(a.fd, buffer.data(), buffer.size(), MSG_DONTWAIT);
                if (n <= 0) {
                    if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) {
                        ++counts.cut;
                        ended(a, now, false);
                    }
                    break;
                }
                std::size_t body = std::size_t(n);
                if (!a.headDone) {
                    // The head, whose end comes within its first 4 KiB; the rest of the bytes are
                    // the body's.
                    const std::size_t before = a.head.size();
                    a.head.append(buffer.data(), std::min<std::size_t>(body, 4096));
                    const auto end = a.head.find("\r\n\r\n");
                    if (end == std::string::npos) continue;
                    a.head.resize(end + 4);
                    const auto length = a.head.find("Content-Length: ");
                    a.bodyLeft = length == std::string::npos ? 0 : std::stoul(a.head.substr(length + 16));
                    body -= a.head.size() - before;
                    a.headDone = true;
                }
                a.bodyLeft -= std::min(a.bodyLeft, body);
                if (a.bodyLeft == 0) {
                    const int answer = status(a.head);
                    ++(answer == 200 ? counts.answered : answer == 503 ? counts.busy : counts.other);
                    ended(a, now, answer == 503);
                }
            }
        }
    }
    for (auto& a : attackers) {
        if (a.fd >= 0) ::close(a.fd);
    }
}

// A bystander's requests of one kind, one after another on a new connection each, until `done`.
struct Sampled {
    std::vector<double> millis;  // those answered 200
    std::size_t busy = 0, failed = 0;
};

Sampled sample(int port, const std::atomic<bool>& done, const std::function<httplib::Result(httplib::Client&)>& ask) {
    Sampled sampled;
    while (!done) {
        httplib::Client client("127.0.0.1", port);
        client.set_read_timeout(60, 0);
        const auto started = Clock::now();
        const auto reply = ask(client);
        const double took = std::chrono::duration<double, std::milli>(Clock::now() - started).count();
        if (reply && reply->status == 200) sampled.millis.push_back(took);
        else if (reply && reply->status == 503) ++sampled.busy;
        else ++sampled.failed;
        std::this_thread::sleep_for(50ms);
    }
    return sampled;
}

// Another user's IM login, poll and file fetch, and an ordinary request, each kind on a thread
// of its own until `done`.
struct Bystanders {
    Sampled login, poll, file, ordinary;
};

Bystanders bystand(const ImStage& stage, int port, const std::atomic<bool>& done) {
    Bystanders b;
    const auto post = [](const std::string& path, const std::string& body) {
        return [path, body](httplib::Client& client) { return client.Post(path.c_str(), body, "application/json"); };
    };
    std::vector<std::thread> threads;
    threads.emplace_back([&] { b.login = sample(port, done, post("/im/login", loginBody(stage.bystander))); });
    threads.emplace_back([&] { b.poll = sample(port, done, post("/im/events", stage.bystanderPoll)); });
    threads.emplace_back([&] { b.file = sample(port, done, post("/im/file", stage.bystanderFile)); });
    threads.emplace_back([&] {
        b.ordinary = sample(port, done, [](httplib::Client& client) {
            return client.Post("/muyou/user/homepage", "token=&from=0&pageSize=10&rentType=999", "application/x-www-form-urlencoded");
        });
    });
    for (auto& thread : threads) thread.join();
    return b;
}

// The process's most resident memory while it runs.
class PeakMemory {
public:
    PeakMemory() : sampler_([this] {
        while (!stop_) {
            peak_ = std::max<std::size_t>(peak_, residentMegabytes());
            std::this_thread::sleep_for(100ms);
        }
    }) {}
    ~PeakMemory() { megabytes(); }
    PeakMemory(const PeakMemory&) = delete;
    PeakMemory& operator=(const PeakMemory&) = delete;

    std::size_t megabytes() {
        stop_ = true;
        if (sampler_.joinable()) sampler_.join();
        return peak_;
    }

private:
    std::atomic<bool> stop_{false};
    std::atomic<std::size_t> peak_{0};
    std::thread sampler_;
};

Bystanders imAnchor;  // the bystander's requests alone

void printSampled(const char* what, const Sampled& sampled, const Sampled& alone) {
    const auto p = percentiles(sampled.millis), a = percentiles(alone.millis);
    std::printf("  %-38s %6zu %9.2f %9.2f %5zu %7zu   x%.1f median, x%.1f max\n", what, p.count, p.median, p.longest,
                sampled.busy, sampled.failed, a.median > 0 ? p.median / a.median : 0.0, a.longest > 0 ? p.longest / a.longest : 0.0);
}

void printBystanders(const std::string& phase, const Bystanders& b) {
    std::printf("%-40s %6s %9s %9s %5s %7s\n", phase.c_str(), "count", "median ms", "max ms", "503", "failed");
    printSampled("another user's IM login (100 KB)", b.login, imAnchor.login);
    printSampled("another user's IM poll (100 KB)", b.poll, imAnchor.poll);
    printSampled("another user's IM file fetch (1 MiB)", b.file, imAnchor.file);
    printSampled("ordinary request", b.ordinary, imAnchor.ordinary);
}

// Waits until the stand-in answers the bystander's login about as fast as alone again (twice in a
// row within 100 ms), so that what an attack left to do (the one-shot logins its clients no
// longer wait for, say) is not counted in the next.
void settle(const ImStage& stage, int port) {
    const auto begun = Clock::now();
    for (int quick = 0; quick < 2 && Clock::now() < begun + 300s;) {
        httplib::Client client("127.0.0.1", port);
        client.set_read_timeout(300, 0);
        const auto started = Clock::now();
        const auto reply = client.Post("/im/login", loginBody(stage.bystander), "application/json");
        quick = reply && reply->status == 200 && Clock::now() - started < 100ms ? quick + 1 : 0;
    }
    const double waited = std::chrono::duration<double>(Clock::now() - begun).count();
    if (waited > 1) std::printf("(the stand-in was at rest again %.1f s after the last attack)\n", waited);
}

void attackIM(muyou::standin::StandinService& standin, int port, const std::string& name, int clients, Clock::duration lasts) {
    static std::optional<ImStage> stage;
    if (!stage) {
        stage = makeStage(standin, port);
        if (!stage) return;
        std::atomic<bool> done{false};
        std::thread timer([&] {
            std::this_thread::sleep_for(3s);
            done = true;
        });
        imAnchor = bystand(*stage, port, done);
        timer.join();
        printBystanders("the IM bystander alone (the IM anchor)", imAnchor);
    }
    settle(*stage, port);
    // What the attack's clients ask, whether they read it, and whether they ask again.
    std::vector<Attacker> attackers;
    const auto ask = [&](const std::string& exchange, const std::string& body) {
        attackers.emplace_back();
        attackers.back().request = imRequest(exchange, body);
    };
    bool reads = true, again = true;
    std::string title;
    if (name == "relogin" || name == "oneshot") {
        for (int i = 0; i < clients; ++i) ask("login", loginBody(stage->target));
        again = name == "relogin";
        title = std::to_string(clients) + (again ? " log in again and again" : " log in once") + " (7.5 MiB waiting)";
    } else if (name == "seqpolls") {
        httplib::Client client("127.0.0.1", port);
        client.set_interface(kAttackerAddress);
        client.set_read_timeout(60, 0);
        const auto login = imPost(client, "login", loginBody(stage->target));
        if (!login) return;
        for (int i = 0; i < clients; ++i) {
            ask("events", nlohmann::json{{"session", login->value("session", "")}, {"after", stage->targetBefore - i}}.dump());
        }
        reads = false;
        title = std::to_string(clients) + " polls after different seqs, never read (7.5 MiB)";
    } else if (name == "heldfiles") {
        for (const auto& file : stage->heldFiles) ask("file", file);
        reads = false;
        title = "one account holds fetches of its 8 files of 8 MiB";
    } else if (name == "heldlogins") {
        for (int i = 0; i < 9; ++i) ask("login", loginBody(stage->heldLogins[std::size_t(i) % stage->heldLogins.size()]));
        reads = false;
        title = "9 held logins of 3 accounts (8 MiB waiting)";
    }
    const std::size_t rest = residentMegabytes();
    PeakMemory peak;
    AttackCounts counts;
    std::atomic<bool> stop{false}, done{false};
    const auto begun = Clock::now();
    std::thread driver([&] { drive(attackers, port, reads, again, stop, counts); });
    // One-shot clients: until all are answered, three times the phase at most.
    std::thread timer([&] {
        const auto end = begun + (again ? lasts : 3 * lasts);
        while (Clock::now() < end && (again || counts.done < attackers.size())) std::this_thread::sleep_for(10ms);
        done = true;
    });
    const auto b = bystand(*stage, port, done);
    timer.join();
    stop = true;
    driver.join();
    const double took = std::chrono::duration<double>(Clock::now() - begun).count();
    const auto peakMegabytes = peak.megabytes();
    std::this_thread::sleep_for(10s);
    printBystanders(name + ": " + title, b);
    std::printf("  memory %zu MB at rest, %zu MB at the peak, %zu MB 10 s after; in %.1f s the clients asked %zu times: "
                "%zu answered 200, %zu 503, %zu otherwise, %zu cut off\n",
                rest, peakMegabytes, residentMegabytes(), took, counts.asked.load(), counts.answered.load(), counts.busy.load(),
                counts.other.load(), counts.cut.load());
}

}  // namespace
