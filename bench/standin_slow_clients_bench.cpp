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
// All traffic is on 127.0.0.1; each phase ends by itself (45 s, 20 s, 30 s and 90 s at most).
//
//   build/rel/bench/standin_slow_clients_bench [clients of each kind, 1000 by default]
//                                              [phases: all (the default), trickle, polls, photo, im, events]
// (photo, im and events run both their kinds of readers; photo-never, photo-slow, im-never,
// im-slow, events-never and events-slow one of them.)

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
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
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

int connectTo(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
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

}  // namespace

int main(int argc, char** argv) {
    const int perKind = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1000;
    const std::string phases = argc > 2 ? argv[2] : "all";
    const auto runs = [&](const std::string& phase) { return phases == "all" || phases == phase; };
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

}  // namespace
