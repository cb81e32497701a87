// The stand-in's edge, over real connections: what it refuses before any path answers (bodies
// over its limit, headers that trickle in or run too long), how it keeps serving while slow or
// greedy clients hang on, and TCP_NODELAY on its connections.

#include <arpa/inet.h>
#include <dirent.h>
#include <malloc.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cerrno>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <mutex>
#include <numeric>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// The sanitizer's allocator, which stands in for malloc's: what it gives out now.
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif
#include <nlohmann/json.hpp>

#include "platform/core/Log.h"
#include "platform/core/Settings.h"
#include "platform/testing/Fixture.h"
#include "standin/StandinIM.h"
#include "standin/StandinServer.h"
#include "standin/StandinService.h"

namespace muyou::standin {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr std::size_t kMB = 1024 * 1024;

// A connection of the test's own, for requests that httplib's client would not send.
class RawClient {
public:
    // `receiveRoom`: the connection's receive buffer, when not the system's (a small one makes a
    // client that does not read stop the server's sending soon). `from`: the loopback address it
    // comes from, when not 127.0.0.1 (each stands for another client of the server).
    explicit RawClient(int port, int receiveRoom = 0, const char* from = nullptr) : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
        if (receiveRoom > 0) ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &receiveRoom, sizeof receiveRoom);
        if (from) {
            sockaddr_in local{};
            local.sin_family = AF_INET;
            ::inet_pton(AF_INET, from, &local.sin_addr);
            ::bind(fd_, reinterpret_cast<sockaddr*>(&local), sizeof local);
        }
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<std::uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    ~RawClient() { ::close(fd_); }
    RawClient(const RawClient&) = delete;
    RawClient& operator=(const RawClient&) = delete;

    bool connected() const { return connected_; }
    int fd() const { return fd_; }

    // False once the server has closed the connection.
    bool send(std::string_view bytes) {
        while (!bytes.empty()) {
            const auto n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
            if (n <= 0) return false;
            bytes.remove_prefix(static_cast<std::size_t>(n));
        }
        return true;
    }

    // Whether the server sent something (or closed) within `wait`.
    bool readable(std::chrono::milliseconds wait) {
        pollfd entry{.fd = fd_, .events = POLLIN, .revents = 0};
        return ::poll(&entry, 1, static_cast<int>(wait.count())) > 0;
    }

    // One answer with a Content-Length: its head and body; what came when the connection closed
    // or 30 s passed without a byte before it was whole. (A loaded machine, an intake serving a
    // flood beside it, may take seconds; every caller waits for an answer that comes.)
    std::string readReply() {
        std::string reply;
        std::size_t head = std::string::npos, length = 0;
        while (readable(30'000ms)) {
            char buffer[4096];
            const auto n = ::recv(fd_, buffer, sizeof buffer, 0);
            if (n <= 0) break;
            reply.append(buffer, static_cast<std::size_t>(n));
            if (head == std::string::npos && (head = reply.find("\r\n\r\n")) != std::string::npos) {
                const auto at = reply.find("Content-Length: ");
                length = at == std::string::npos ? 0 : std::stoul(reply.substr(at + 16));
            }
            if (head != std::string::npos && reply.size() >= head + 4 + length) break;
        }
        return reply;
    }

    // What the server sends until it closes the connection, or `limit` passes.
    std::string readUntilClosed(std::chrono::milliseconds limit = 5000ms) {
        std::string reply;
        const auto end = Clock::now() + limit;
        while (Clock::now() < end && readable(std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()))) {
            char buffer[4096];
            const auto n = ::recv(fd_, buffer, sizeof buffer, 0);
            if (n <= 0) break;
            reply.append(buffer, static_cast<std::size_t>(n));
        }
        return reply;
    }

private:
    int fd_;
    bool connected_ = false;
};

int statusOf(const std::string& reply) {
    return reply.starts_with("HTTP/1.1 ") && reply.size() >= 12 ? std::stoi(reply.substr(9, 3)) : 0;
}

json envelopeOf(const std::string& reply) {
    const auto body = reply.find("\r\n\r\n");
    return body == std::string::npos ? json() : json::parse(reply.substr(body + 4), nullptr, false);
}

// The process's resident memory now.
std::size_t residentBytes() {
    std::ifstream statm("/proc/self/statm");
    std::size_t size = 0, resident = 0;
    statm >> size >> resident;
    return resident * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
}

// The bytes the process's heap gives out now (not what it keeps freed for later).
std::size_t heapInUse() {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    return __sanitizer_get_current_allocated_bytes();
#else
    const auto info = ::mallinfo2();
    return info.uordblks + info.hblkhd;
#endif
}

// The process's threads now.
std::size_t threadCount() {
    std::size_t count = 0;
    DIR* tasks = ::opendir("/proc/self/task");
    while (const dirent* entry = tasks == nullptr ? nullptr : ::readdir(tasks)) count += entry->d_name[0] != '.';
    if (tasks != nullptr) ::closedir(tasks);
    return count;
}

// The first of `clients` to hear from the server within `wait`, or -1.
int firstAnswered(const std::vector<std::unique_ptr<RawClient>>& clients, std::chrono::milliseconds wait) {
    std::vector<pollfd> entries;
    for (const auto& client : clients) entries.push_back({.fd = client->fd(), .events = POLLIN, .revents = 0});
    if (::poll(entries.data(), entries.size(), static_cast<int>(wait.count())) <= 0) return -1;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].revents != 0) return static_cast<int>(i);
    }
    return -1;
}

int portOf(int fd, int (*name)(int, sockaddr*, socklen_t*)) {
    sockaddr_in address{};
    socklen_t length = sizeof address;
    if (name(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0 || address.sin_family != AF_INET) return -1;
    return ntohs(address.sin_port);
}

class StandinEdgeTest : public platform::test::Fixture {
protected:
    void SetUp() override {
        Fixture::SetUp();
        options_.smsCode = "246810";
    }
    void TearDown() override {
        service_.reset();
        Fixture::TearDown();
    }

    StandinService& start() {
        service_ = std::make_unique<StandinService>(options_);
        service_->start();
        return *service_;
    }
    int port() const { return service_->port(); }

    httplib::Result post(const std::string& path, const httplib::Params& fields) {
        httplib::Client client("127.0.0.1", port());
        return client.Post(("/muyou/" + path).c_str(), fields);
    }
    json api(const std::string& path, const httplib::Params& fields) {
        const auto result = post(path, fields);
        if (!result) {
            ADD_FAILURE() << "no answer from " << path;
            return nullptr;
        }
        return json::parse(result->body);
    }

    StandinOptions options_;
    std::unique_ptr<StandinService> service_;
};

TEST_F(StandinEdgeTest, aDeclaredBodyOverTheLimitIsRefusedBeforeItIsRead) {
    start();
    for (const bool expectContinue : {false, true}) {
        SCOPED_TRACE(expectContinue ? "asking to continue" : "sending at once");
        const auto before = service_->bytesReceived();
        RawClient client(port());
        std::string request =
            "POST /muyou/user/login HTTP/1.1\r\nHost: 127.0.0.1\r\n"
            "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: 10485760\r\n";
        if (expectContinue) request += "Expect: 100-continue\r\n";
        ASSERT_TRUE(client.send(request + "\r\n"));
        const auto reply = client.readUntilClosed();
        EXPECT_EQ(statusOf(reply), 413) << reply;
        EXPECT_NE(reply.find("Connection: close"), std::string::npos);
        EXPECT_EQ(envelopeOf(reply)["errorCode"], 413);
        EXPECT_LT(service_->bytesReceived() - before, 1024u) << "the headers only";
    }
    // A body within the limit is read and answered as before.
    const auto small = api("user/login", {{"phone", "13800000001"}, {"pwd", std::string(1000, 'x')}});
    EXPECT_NE(small["errorCode"], 0);
    EXPECT_NE(small["errorCode"], 413);
    // A client that asks to continue hears it at once, before it sends its body.
    RawClient asking(port());
    ASSERT_TRUE(asking.send("POST /im/token HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
                            "Content-Length: 2\r\nExpect: 100-continue\r\n\r\n"));
    ASSERT_TRUE(asking.readable(4000ms)) << "no 100 Continue";
    char buffer[256];
    const auto n = ::recv(asking.fd(), buffer, sizeof buffer, 0);
    ASSERT_GT(n, 0);
    EXPECT_TRUE(std::string(buffer, std::size_t(n)).starts_with("HTTP/1.1 100 Continue"));
    ASSERT_TRUE(asking.send("{}"));
    EXPECT_EQ(statusOf(asking.readReply()), 400);
}

TEST_F(StandinEdgeTest, aChunkedBodyIsCutOffAtTheLimit) {
    options_.maxBodyBytes = 256 * 1024;
    start();
    const auto before = service_->bytesReceived();
    RawClient client(port());
    ASSERT_TRUE(client.send("POST /muyou/feedback/findfeedbacksave HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                            "Content-Type: multipart/form-data; boundary=XyZ\r\nTransfer-Encoding: chunked\r\n\r\n"));
    // Four megabytes in chunks of 64 KB, until the server stops taking them.
    const std::string chunk = "10000\r\n" + std::string(64 * 1024, 'a') + "\r\n";
    std::thread sender([&] {
        for (int i = 0; i < 64 && client.send(chunk); ++i) {
        }
    });
    const auto reply = client.readUntilClosed();
    sender.join();
    if (!reply.empty()) {
        EXPECT_EQ(statusOf(reply), 413) << reply.substr(0, 200);
    }
    const auto read = service_->bytesReceived() - before;
    EXPECT_GE(read, options_.maxBodyBytes);
    EXPECT_LT(read, options_.maxBodyBytes + 16 * 1024) << "no more than the limit and a buffer";
    EXPECT_TRUE(service_->feedbacks().empty());
    EXPECT_EQ(api("user/getphonecode", {{"phone", "13912345678"}, {"isSingn", "1"}})["errorCode"], 0) << "still serving";
}

TEST_F(StandinEdgeTest, eightTenMegabyteBodiesAtOnceLeaveTheMemoryWithinTwentyMegabytes) {
    start();
    static const std::string piece(64 * 1024, 'x');
    // Eight clients at once, each posting `bytes` of body.
    const auto flood = [this](std::size_t bytes) {
        std::vector<std::thread> clients;
        for (int i = 0; i < 8; ++i) {
            clients.emplace_back([this, bytes] {
                RawClient client(port());
                bool open = client.send("POST /muyou/user/login HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n"
                                        "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
                                        std::to_string(bytes) + "\r\n\r\n");
                for (std::size_t sent = 0; open && sent < bytes; sent += piece.size()) {
                    open = client.send(std::string_view(piece).substr(0, std::min(piece.size(), bytes - sent)));
                }
                client.readUntilClosed(2000ms);
            });
        }
        for (auto& client : clients) client.join();
    };
    flood(1000);  // the threads a burst of eight needs are made, on both sides
    const auto baseline = residentBytes();
    std::atomic<bool> done{false};
    std::size_t peak = baseline;
    std::thread sampler([&] {
        while (!done) {
            peak = std::max(peak, residentBytes());
            std::this_thread::sleep_for(1ms);
        }
    });
    flood(10 * kMB);
    done = true;
    sampler.join();
    peak = std::max(peak, residentBytes());
    EXPECT_LT(peak - baseline, 20 * kMB) << "from " << baseline / kMB << " MB to " << peak / kMB << " MB";
    EXPECT_EQ(api("user/getphonecode", {{"phone", "13912345678"}, {"isSingn", "1"}})["errorCode"], 0) << "still serving";
}

TEST_F(StandinEdgeTest, sixteenSlowClientsLeaveANormalRequestAnsweredWithinASecond) {
    start();
    std::vector<std::unique_ptr<RawClient>> slow;
    const auto connecting = Clock::now();
    for (int i = 0; i < 16; ++i) {
        slow.push_back(std::make_unique<RawClient>(port()));
        ASSERT_TRUE(slow.back()->send("POST /muyou/user/login HTTP/1.1\r\nHost: 127.0.0.1\r\n"));
    }
    EXPECT_LT(Clock::now() - connecting, 1s) << "a burst of connections waits to be accepted, none is dropped";
    for (int second = 0; second < 2; ++second) {
        if (second > 0) std::this_thread::sleep_for(1s);
        for (auto& client : slow) EXPECT_TRUE(client->send("X-Slow: " + std::to_string(second) + "\r\n"));
        SCOPED_TRACE(second);
        httplib::Client client("127.0.0.1", port());
        client.set_read_timeout(3, 0);
        const auto started = Clock::now();
        // A phone of its own each time: one phone gets one code a minute.
        const auto phone = "1391234567" + std::to_string(second);
        const auto result = client.Post("/muyou/user/getphonecode", httplib::Params{{"phone", phone}, {"isSingn", "1"}});
        const auto took = Clock::now() - started;
        ASSERT_TRUE(result) << "no answer";
        EXPECT_EQ(json::parse(result->body)["errorCode"], 0);
        EXPECT_LT(took, 1s) << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms";
    }
}

TEST_F(StandinEdgeTest, aClientThatTricklesItsHeadersIsCutOffAtTheTimeLimit) {
    options_.headerTimeLimit = 300ms;
    start();
    RawClient client(port());
    const auto started = Clock::now();
    ASSERT_TRUE(client.send("POST /muyou/user/login HTTP/1.1\r\nHost: 127.0.0.1\r\n"));
    // A header line every 100 ms, for five seconds at most.
    for (int line = 0; line < 50 && !client.readable(100ms); ++line) {
        if (!client.send("X-Slow: " + std::to_string(line) + "\r\n")) break;
    }
    const auto took = Clock::now() - started;
    const auto reply = client.readUntilClosed();
    EXPECT_GE(took, 300ms);
    EXPECT_LT(took, 4s) << "cut off, not left to trickle";
    EXPECT_EQ(statusOf(reply), 408) << reply;
    EXPECT_EQ(envelopeOf(reply)["errorCode"], 408);

    // Headers that come at once are well within the limit.
    EXPECT_EQ(api("user/getphonecode", {{"phone", "13912345678"}, {"isSingn", "1"}})["errorCode"], 0);
}

TEST_F(StandinEdgeTest, headersPastTheirLimitAreRefused) {
    start();
    RawClient client(port());
    ASSERT_TRUE(client.send("GET /muyou/porweb.html HTTP/1.1\r\nHost: 127.0.0.1\r\n"));
    std::string line = "X-Filler: " + std::string(1000, 'f') + "\r\n";
    for (int i = 0; i < 100 && client.send(line) && !client.readable(0ms); ++i) {
    }
    const auto reply = client.readUntilClosed();
    EXPECT_EQ(statusOf(reply), 431) << reply.substr(0, 200);
}

TEST_F(StandinEdgeTest, theServersConnectionsSendSmallRepliesAtOnce) {
    start();
    RawClient client(port());
    ASSERT_TRUE(client.send("GET /muyou/porweb.html HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"));
    ASSERT_TRUE(client.readable(5000ms));
    // The server's end of this connection, among the process's sockets.
    const int clientPort = portOf(client.fd(), ::getsockname);
    int found = 0;
    DIR* fds = ::opendir("/proc/self/fd");
    ASSERT_NE(fds, nullptr);
    while (const dirent* entry = ::readdir(fds)) {
        const int fd = std::atoi(entry->d_name);
        if (fd <= 2 || fd == client.fd() || portOf(fd, ::getsockname) != port() ||
            portOf(fd, ::getpeername) != clientPort) {
            continue;
        }
        int noDelay = 0;
        socklen_t length = sizeof noDelay;
        ASSERT_EQ(::getsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &noDelay, &length), 0);
        EXPECT_NE(noDelay, 0) << "TCP_NODELAY";
        ++found;
    }
    ::closedir(fds);
    EXPECT_EQ(found, 1);
}

// A small answer's head and body leave together, in one segment: the client wakes once for it.
TEST_F(StandinEdgeTest, aSmallAnswerLeavesInOneSegment) {
    start();
    RawClient client(port());
    ASSERT_TRUE(client.connected());
    constexpr int kRequests = 20;
    for (int i = 0; i < kRequests; ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(client.send("POST /im/token HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
                                "Content-Length: 2\r\n\r\n{}"));
        const auto reply = client.readReply();
        ASSERT_EQ(statusOf(reply), 400);
        EXPECT_EQ(envelopeOf(reply)["code"], 8) << reply;
    }
    // The kernel's tcp_info goes on past the C library's with these (its layout only grows).
    struct TcpInfoWithSegments {
        tcp_info base;
        std::uint64_t pacingRate, maxPacingRate, bytesAcked, bytesReceived;
        std::uint32_t segsOut, segsIn, notSentBytes, minRtt, dataSegsIn, dataSegsOut;
    } info{};
    socklen_t length = sizeof info;
    ASSERT_EQ(::getsockopt(client.fd(), IPPROTO_TCP, TCP_INFO, &info, &length), 0);
    ASSERT_GE(length, offsetof(TcpInfoWithSegments, dataSegsOut));
    EXPECT_EQ(info.dataSegsIn, std::uint32_t(kRequests)) << "segments with data, one per answer";
}

// Connections with nothing to send and events polls that wait hold none of the threads that
// serve requests: with two of those, ten silent connections and four held polls leave an
// ordinary request answered at once.
TEST_F(StandinEdgeTest, silentConnectionsAndHeldPollsLeaveTheThreadsToOrdinaryRequests) {
    options_.maxConnections = 2;
    start();
    std::vector<std::unique_ptr<RawClient>> silent;
    for (int i = 0; i < 10; ++i) silent.push_back(std::make_unique<RawClient>(port()));
    std::vector<std::future<httplib::Result>> polls;
    const auto accounts = service_->accounts();
    ASSERT_GE(accounts.size(), 4u);
    for (int i = 0; i < 4; ++i) {
        httplib::Client login("127.0.0.1", port());
        auto reply = login.Post("/im/login", json{{"username", accounts[i].personChatId}, {"password", accounts[i].chatpwd}}.dump(),
                                "application/json");
        ASSERT_TRUE(reply);
        const auto body = json::parse(reply->body);
        // The port is read here: the task may start only after the service is gone.
        polls.push_back(std::async(std::launch::async, [at = port(), body] {
            httplib::Client poll("127.0.0.1", at);
            poll.set_read_timeout(30, 0);
            return poll.Post("/im/events", json{{"session", body["session"]}, {"after", body["after"]}}.dump(), "application/json");
        }));
    }
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        httplib::Client client("127.0.0.1", port());
        client.set_read_timeout(4, 0);
        // A phone of its own each round: codes for one phone come one a minute.
        const auto result = client.Post("/muyou/user/getphonecode",
                                        httplib::Params{{"phone", "1391234567" + std::to_string(round)}, {"isSingn", "1"}});
        ASSERT_TRUE(result) << "no answer while connections and polls wait";
        EXPECT_EQ(json::parse(result->body)["errorCode"], 0);
    }
    service_.reset();   // ends the polls
    for (auto& poll : polls) poll.wait();
}

// A client that sends one request after another keeps its connection for all of them: none of
// the answers closes it (cpp-httplib's own limit closed every fifth).
TEST_F(StandinEdgeTest, aKeptAliveConnectionCarriesManyRequestsInARow) {
    start();
    RawClient client(port());
    ASSERT_TRUE(client.connected());
    const std::string request = "GET /muyou/porweb.html HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    for (int i = 0; i < 50; ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(client.send(request));
        const auto reply = client.readReply();
        ASSERT_EQ(statusOf(reply), 200) << "closed after " << i << " requests";
        EXPECT_EQ(reply.find("Connection: close"), std::string::npos);
    }
}

// A server of its own whose thread looks for a connection's next request for `wait`: long enough
// that the test's steps fall within it on a loaded machine. POST /echo answers the body.
class LingeringServer {
public:
    explicit LingeringServer(ServerLimits limits) : server_(limits) {
        server_.Post("/echo", [](const httplib::Request& request, httplib::Response& response) {
            response.set_content(request.body, "text/plain");
        });
        port_ = server_.bindTo("127.0.0.1", 0);
        listening_ = std::thread([this] { server_.listen_after_bind(); });
    }
    ~LingeringServer() {
        server_.stop();
        listening_.join();
    }
    LingeringServer(const LingeringServer&) = delete;
    LingeringServer& operator=(const LingeringServer&) = delete;

    int port() const { return port_; }
    StandinServer& server() { return server_; }

    // Waits until the server has read `count` bytes in all, for 10 s at most.
    bool waitForBytes(std::uint64_t count) {
        const auto end = Clock::now() + 10s;
        while (server_.bytesReceived() < count && Clock::now() < end) std::this_thread::sleep_for(1ms);
        return server_.bytesReceived() >= count;
    }

private:
    StandinServer server_;
    std::thread listening_;
    int port_ = 0;
};

std::string echoHead(std::size_t length) {
    return "POST /echo HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: text/plain\r\nContent-Length: " +
           std::to_string(length) + "\r\n\r\n";
}

// The thread that answered a request reads the connection's next one itself, also when its head
// and body arrive apart: requests sent one after another on a kept-alive connection pass through
// the intake only when the connection is new, when a body is longer than a thread reads (the
// intake gathers it within its budget), or after an answer longer than a thread sends itself
// (the intake sends the rest, then reads the next request).
TEST_F(StandinEdgeTest, theThreadThatAnsweredReadsTheNextRequestAlsoWhenItsHeadAndBodyComeApart) {
    LingeringServer echo(ServerLimits{.nextRequestWait = 30'000ms});
    ASSERT_GT(echo.port(), 0);
    RawClient client(echo.port());
    ASSERT_TRUE(client.connected());
    struct Case {
        std::size_t body;
        std::uint64_t handOvers;  // by the intake, so far
    };
    // The first request comes on a new connection; the sixth one's body is longer than 64 KiB,
    // and so is its echo, longer than 32 KiB; the one after it is short again, both ways.
    const Case cases[] = {{5, 1}, {5, 1}, {5, 1}, {100, 1}, {5, 1}, {200 * 1024, 2}, {5, 3}, {5, 3}};
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        const std::string head = echoHead(cases[i].body);
        const std::string body(cases[i].body, char('a' + i));
        const auto before = echo.server().bytesReceived();
        ASSERT_TRUE(client.send(head));
        // The head alone is read before the body leaves.
        ASSERT_TRUE(echo.waitForBytes(before + head.size()));
        ASSERT_TRUE(client.send(body));
        const auto reply = client.readReply();
        ASSERT_EQ(statusOf(reply), 200) << reply.substr(0, 200);
        EXPECT_EQ(reply.substr(reply.find("\r\n\r\n") + 4), body);
        EXPECT_EQ(echo.server().handOvers(), cases[i].handOvers);
    }
}

// A thread waiting for the next request keeps to the request's time limits: a head trickled after
// an answer is cut off at the head's limit, not at the end of the thread's wait.
TEST_F(StandinEdgeTest, aNextRequestTrickledAfterAnAnswerIsCutOffAtItsTimeLimit) {
    LingeringServer echo(ServerLimits{.headerTimeLimit = 300ms, .nextRequestWait = 30'000ms});
    ASSERT_GT(echo.port(), 0);
    RawClient client(echo.port());
    ASSERT_TRUE(client.send(echoHead(2) + "hi"));
    ASSERT_EQ(statusOf(client.readReply()), 200);
    const auto started = Clock::now();
    ASSERT_TRUE(client.send("POST /echo HTTP/1.1\r\n"));
    // A header line every 100 ms, for five seconds at most.
    for (int line = 0; line < 50 && !client.readable(100ms); ++line) {
        if (!client.send("X-Slow: " + std::to_string(line) + "\r\n")) break;
    }
    const auto took = Clock::now() - started;
    EXPECT_EQ(statusOf(client.readUntilClosed()), 408);
    EXPECT_GE(took, 300ms);
    EXPECT_LT(took, 4s) << "cut off, not left to trickle";
}

// A hundred clients at a time that send a request, read the first 64 bytes of its answer and
// reset the connection, again and again, beside ordinary clients whose requests each carry an id
// of their own: every ordinary request is answered, each with its own id. A connection's
// descriptor is closed once, by the connection that owns it, so neither a reset mid-answer (sent
// by a thread or by the intake) nor its clean-up closes or answers the connection the system gave
// the same number next.
TEST_F(StandinEdgeTest, clientsResettingMidAnswerLeaveEveryOtherRequestAnsweredWithItsOwnId) {
    LingeringServer echo(ServerLimits{});
    ASSERT_GT(echo.port(), 0);
    std::atomic<bool> flooding{true};
    std::atomic<int> resets{0};
    std::vector<std::thread> flooders;
    for (int i = 0; i < 100; ++i) {
        flooders.emplace_back([&, i] {
            // Half the answers are longer than a thread sends itself: the intake sends their rest.
            const std::string body(i % 2 == 0 ? 16 : 100 * 1024, 'f');
            const std::string request = echoHead(body.size()) + body;
            while (flooding) {
                RawClient client(echo.port());
                if (!client.connected() || !client.send(request)) continue;
                char first[64];
                for (std::size_t got = 0; got < sizeof first && client.readable(5000ms);) {
                    const auto n = ::recv(client.fd(), first + got, sizeof first - got, 0);
                    if (n <= 0) break;
                    got += static_cast<std::size_t>(n);
                }
                const linger reset{.l_onoff = 1, .l_linger = 0};
                ::setsockopt(client.fd(), SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
                ++resets;
            }
        });
    }
    // Ordinary clients: each request on a new connection (which takes a number a reset one just
    // gave back), and one kept-alive connection carrying request after request.
    std::mutex mutex;
    std::vector<std::string> wrong;
    const auto check = [&](const std::string& id, const std::string& reply) {
        const auto body = reply.find("\r\n\r\n");
        if (statusOf(reply) == 200 && body != std::string::npos && reply.substr(body + 4) == id) return;
        std::lock_guard lock(mutex);
        wrong.push_back(id + ": " + (reply.empty() ? "no answer" : reply.substr(0, 120)));
    };
    // Bounded in count and in time, for a loaded machine.
    constexpr int kRequests = 100;
    const auto end = Clock::now() + 20s;
    std::atomic<int> asked{0};
    std::vector<std::thread> ordinary;
    for (int i = 0; i < 4; ++i) {
        ordinary.emplace_back([&, i] {
            for (int n = 0; n < kRequests && Clock::now() < end; ++n, ++asked) {
                const auto id = "ordinary " + std::to_string(i) + " request " + std::to_string(n);
                RawClient client(echo.port());
                check(id, client.connected() && client.send(echoHead(id.size()) + id) ? client.readReply() : std::string());
            }
        });
    }
    ordinary.emplace_back([&] {
        RawClient client(echo.port());
        for (int n = 0; n < kRequests && Clock::now() < end; ++n, ++asked) {
            const auto id = "kept-alive request " + std::to_string(n);
            check(id, client.send(echoHead(id.size()) + id) ? client.readReply() : std::string());
        }
    });
    for (auto& thread : ordinary) thread.join();
    flooding = false;
    for (auto& thread : flooders) thread.join();
    EXPECT_GT(resets.load(), 0);
    EXPECT_GT(asked.load(), 0);
    EXPECT_TRUE(wrong.empty()) << wrong.size() << " of " << asked << " requests answered wrongly, the first: "
                               << (wrong.empty() ? std::string() : wrong.front());
}

// A connection at rest is woken by its next request, and closed once it stays silent for the
// keep-alive time-out; a new connection that never asks, once its wait for a first request ends.
TEST_F(StandinEdgeTest, aConnectionAtRestServesItsNextRequestAndIsClosedAfterTheKeepAliveTime) {
    StandinServer server(ServerLimits{.firstRequestWait = 3000ms});
    server.set_keep_alive_timeout(1);
    server.Get("/hello", [](const httplib::Request&, httplib::Response& response) { response.set_content("hi", "text/plain"); });
    const int bound = server.bindTo("127.0.0.1", 0);
    ASSERT_GT(bound, 0);
    std::thread listening([&] { server.listen_after_bind(); });
    const std::string request = "GET /hello HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    auto replyOf = [](RawClient& client) {
        std::string reply;
        while (reply.find("\r\n\r\nhi") == std::string::npos && client.readable(5000ms)) {
            char buffer[1024];
            const auto n = ::recv(client.fd(), buffer, sizeof buffer, 0);
            if (n <= 0) break;
            reply.append(buffer, std::size_t(n));
        }
        return reply;
    };
    {
        RawClient client(bound);
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE(i);
            ASSERT_TRUE(client.send(request));
            EXPECT_EQ(statusOf(replyOf(client)), 200);
            EXPECT_FALSE(client.readable(100ms)) << "kept open between requests";
        }
    }
    // Both wait at once: one at rest after its answer, one new that never asks.
    const auto opened = Clock::now();
    RawClient resting(bound), silent(bound);
    ASSERT_TRUE(resting.send(request));
    ASSERT_EQ(statusOf(replyOf(resting)), 200);
    const auto answered = Clock::now();
    const struct {
        const char* name;
        RawClient& client;
        Clock::time_point from;
        std::chrono::milliseconds atLeast, below;
    } cases[] = {
        {"at rest: the keep-alive time", resting, answered, 900ms, 2500ms},
        {"new: the wait for its first request", silent, opened, 2900ms, 10'000ms},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(c.client.readable(10'000ms));
        char byte = 0;
        EXPECT_EQ(::recv(c.client.fd(), &byte, 1, 0), 0) << "closed";
        EXPECT_GE(Clock::now() - c.from, c.atLeast);
        EXPECT_LT(Clock::now() - c.from, c.below);
    }
    server.stop();
    listening.join();
}

// A new connection may take a while to send its first request (an app on a busy machine):
// requests half a second, two and five seconds after connecting are answered, however short the
// time at rest between a kept-alive connection's requests (a second here).
TEST_F(StandinEdgeTest, aNewConnectionThatAsksALittleLateIsAnswered) {
    start();
    const std::string request =
        "POST /muyou/city/findcitylist HTTP/1.1\r\nHost: 127.0.0.1\r\n"
        "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: 0\r\n\r\n";
    struct Case {
        std::chrono::milliseconds after;
        std::unique_ptr<RawClient> client;
    };
    std::vector<Case> cases;
    for (const auto after : {500ms, 2000ms, 5000ms}) cases.push_back({after, std::make_unique<RawClient>(port())});
    const auto connected = Clock::now();
    for (const auto& [after, client] : cases) {
        SCOPED_TRACE(std::to_string(after.count()) + " ms after connecting");
        ASSERT_TRUE(client->connected());
        // Until it asks, the server sends nothing, not even its close.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(connected + after - Clock::now());
        EXPECT_FALSE(left > 0ms && client->readable(left)) << "closed before it asked";
        ASSERT_TRUE(client->send(request));
        const auto reply = client->readReply();
        EXPECT_EQ(statusOf(reply), 200) << reply;
        EXPECT_EQ(envelopeOf(reply)["errorCode"], 0);
    }
}

// A connection whose request waits unread when its time at rest runs out is answered, not closed:
// with no time at rest at all, every new connection's time has run out before the intake first
// looks at it, as a busy machine's can. Twenty clients connect and send a request each before the
// server accepts a connection; each is answered with its own id.
TEST_F(StandinEdgeTest, aRequestWaitingWhenTheTimeAtRestRunsOutIsAnswered) {
    StandinServer server(ServerLimits{});
    server.set_keep_alive_timeout(0);
    server.Post("/echo", [](const httplib::Request& request, httplib::Response& response) {
        response.set_content(request.body, "text/plain");
    });
    const int bound = server.bindTo("127.0.0.1", 0);
    ASSERT_GT(bound, 0);
    constexpr int kClients = 20;
    std::vector<std::unique_ptr<RawClient>> clients;
    for (int i = 0; i < kClients; ++i) {
        clients.push_back(std::make_unique<RawClient>(bound));
        const auto id = "waiting request " + std::to_string(i);
        ASSERT_TRUE(clients.back()->connected());
        ASSERT_TRUE(clients.back()->send(echoHead(id.size()) + id));
    }
    std::thread listening([&] { server.listen_after_bind(); });
    for (int i = 0; i < kClients; ++i) {
        SCOPED_TRACE(i);
        const auto reply = clients[std::size_t(i)]->readReply();
        EXPECT_EQ(statusOf(reply), 200);
        EXPECT_TRUE(reply.ends_with("\r\n\r\nwaiting request " + std::to_string(i))) << reply;
    }
    server.stop();
    listening.join();
}

// Bodies being sent are kept by the stand-in up to eight of the longest at once, all clients
// together (beside the first 64 KB read of each request, which may hold its head): forty clients
// that each send most of a body and then wait leave it with no more than that read, and it
// answers ordinary requests meanwhile.
TEST_F(StandinEdgeTest, bodiesWaitingForTheirEndTakeABoundedShareOfMemory) {
    options_.maxBodyBytes = 256 * 1024;
    start();
    constexpr std::size_t kClients = 40;
    const auto before = service_->bytesReceived();
    const std::string part(250'000, 'a');
    std::size_t sent = 0;
    std::vector<std::unique_ptr<RawClient>> clients;
    for (std::size_t i = 0; i < kClients; ++i) {
        clients.push_back(std::make_unique<RawClient>(port()));
        ASSERT_TRUE(clients.back()->send("POST /muyou/user/login HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                                         "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: 260000\r\n\r\n"));
        // As much of the body as the kernel takes now.
        for (std::string_view rest = part; !rest.empty();) {
            const auto n = ::send(clients.back()->fd(), rest.data(), rest.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n <= 0) break;
            rest.remove_prefix(std::size_t(n));
            sent += std::size_t(n);
        }
    }
    const std::size_t bound = 8 * options_.maxBodyBytes + (kClients + 1) * 64 * 1024;
    ASSERT_GT(sent, bound) << "the clients sent enough to pass the bound";
    // Once the stand-in has answered these, it has had the turns it needed to read the others.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(api("user/getphonecode", {{"phone", "1391234567" + std::to_string(i)}, {"isSingn", "1"}})["errorCode"], 0);
    }
    const auto read = service_->bytesReceived() - before;
    EXPECT_LT(read, bound) << read / 1024 << " KB read of " << sent / 1024 << " KB sent";
    EXPECT_GE(read, 8 * options_.maxBodyBytes) << "read up to the budget";
}

// A kept-alive connection that carried a long body keeps none of its room once the body is
// answered: four connections at rest after 8 MB uploads leave the heap where it was before.
TEST_F(StandinEdgeTest, aConnectionAtRestAfterALongBodyKeepsNoRoomForIt) {
    StandinServer server(ServerLimits{});
    server.set_keep_alive_timeout(60);  // the connections stay open while the test looks
    server.Post("/sink", [](const httplib::Request& request, httplib::Response& response) {
        response.set_content(std::to_string(request.body.size()), "text/plain");
    });
    const int bound = server.bindTo("127.0.0.1", 0);
    ASSERT_GT(bound, 0);
    std::thread listening([&] { server.listen_after_bind(); });
    const auto post = [](RawClient& client, std::size_t length) {
        SCOPED_TRACE(length);
        const std::string body(length, 'b');
        EXPECT_TRUE(client.send("POST /sink HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: text/plain\r\nContent-Length: " +
                                std::to_string(length) + "\r\n\r\n" + body));
        const auto reply = client.readReply();
        EXPECT_EQ(statusOf(reply), 200) << reply.substr(0, 200);
        EXPECT_TRUE(reply.ends_with("\r\n\r\n" + std::to_string(length))) << reply.substr(0, 200);
    };
    std::vector<std::unique_ptr<RawClient>> clients;
    for (int i = 0; i < 4; ++i) {
        clients.push_back(std::make_unique<RawClient>(bound));
        post(*clients.back(), 10);  // the connection and the threads that serve it are made
    }
    const auto before = heapInUse();
    for (auto& client : clients) post(*client, 8 * kMB);
    // Each connection goes back to rest just after its answer left: wait for it (bounded).
    const auto end = Clock::now() + 10s;
    while (heapInUse() > before + 4 * kMB && Clock::now() < end) std::this_thread::sleep_for(10ms);
    const auto after = heapInUse();
    EXPECT_LT(after, before + 4 * kMB) << "from " << before / kMB << " MB to " << after / kMB << " MB";
    for (auto& client : clients) post(*client, 10);  // the connections were kept open and still serve
    server.stop();
    listening.join();
}

// With the stand-in's allocator set, a large block freed goes back to the system every time, not
// only the first: the heaps do not keep it (and the next ones) for good once a first one was freed.
TEST_F(StandinEdgeTest, largeBlocksFreedAreNotKeptByTheHeaps) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizer's allocator is its own";
#else
    giveLargeBlocksBack();
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        const auto keptBefore = ::mallinfo2().fordblks;
        auto* block = static_cast<char*>(std::malloc(4 * kMB));
        ASSERT_NE(block, nullptr);
        std::memset(block, 1, 4 * kMB);
        asm volatile("" : : "g"(block) : "memory");   // the block is made and used, not left out
        std::free(block);
        const auto kept = ::mallinfo2().fordblks;
        EXPECT_LT(kept, keptBefore + kMB) << "the heaps keep " << (kept - keptBefore) / 1024 << " KiB more";
    }
#endif
}

// No other socket may bind the stand-in's port, not even one of the same user asking to share it:
// it would take a share of the connections meant for the stand-in.
TEST_F(StandinEdgeTest, theListeningPortBindsAlone) {
    start();
    const int other = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(other, 0);
    int yes = 1;
    ::setsockopt(other, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    ::setsockopt(other, SOL_SOCKET, SO_REUSEPORT, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port()));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const int bound = ::bind(other, reinterpret_cast<sockaddr*>(&address), sizeof address);
    const int error = errno;
    ::close(other);
    EXPECT_NE(bound, 0) << "a second socket took the stand-in's port";
    EXPECT_EQ(error, EADDRINUSE);
}

// Clients that trickle their request line, their headers or their body hold none of the threads
// that answer requests, and are cut off at their time limits: with two threads, twenty of each
// leave an ordinary request answered at once, and each trickling body is answered 408.
TEST_F(StandinEdgeTest, tricklingClientsHoldNoThreadAndAreCutOffAtTheirTimeLimits) {
    options_.maxConnections = 2;
    options_.headerTimeLimit = 600ms;
    options_.requestTimeLimit = 1200ms;
    start();
    enum Kind { Line, Headers, Body };
    struct Trickler {
        Kind kind;
        std::unique_ptr<RawClient> client;
        Clock::time_point started;
        std::string reply;
        bool done = false;
    };
    std::vector<Trickler> tricklers;
    for (int i = 0; i < 60; ++i) {
        auto client = std::make_unique<RawClient>(port());
        const auto kind = static_cast<Kind>(i % 3);
        if (kind == Headers) {
            ASSERT_TRUE(client->send("POST /muyou/user/login HTTP/1.1\r\n"));
        }
        if (kind == Body) {
            ASSERT_TRUE(client->send("POST /muyou/user/login HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                                     "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: 1000\r\n\r\n"));
        }
        tricklers.push_back({.kind = kind, .client = std::move(client), .started = Clock::now(), .reply = {}});
    }
    // A byte from each every 100 ms until the server has answered or closed, for 8 s at most.
    std::atomic<bool> stop{false};
    std::thread trickling([&] {
        const auto end = Clock::now() + 8s;
        for (bool any = true; any && !stop && Clock::now() < end;) {
            any = false;
            for (auto& t : tricklers) {
                if (t.done) continue;
                if (t.client->readable(0ms)) {
                    t.reply = t.client->readUntilClosed(2000ms);
                    t.done = true;
                    continue;
                }
                const char* byte = t.kind == Line ? "G" : t.kind == Headers ? "X" : "p";
                t.done = !t.client->send(byte);
                any = true;
            }
            std::this_thread::sleep_for(100ms);
        }
    });
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        httplib::Client client("127.0.0.1", port());
        client.set_read_timeout(4, 0);
        const auto started = Clock::now();
        const auto result = client.Post("/muyou/user/getphonecode",
                                        httplib::Params{{"phone", "1391234567" + std::to_string(round)}, {"isSingn", "1"}});
        const auto took = Clock::now() - started;
        if (!result) {
            ADD_FAILURE() << "no answer while clients trickle";
            continue;
        }
        EXPECT_EQ(json::parse(result->body)["errorCode"], 0);
        EXPECT_LT(took, 2s) << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms";
    }
    trickling.join();
    for (const auto& t : tricklers) {
        SCOPED_TRACE(t.kind == Line ? "request line" : t.kind == Headers ? "headers" : "body");
        EXPECT_TRUE(t.done) << "not cut off";
        if (t.kind != Line) {
            EXPECT_EQ(statusOf(t.reply), 408) << t.reply.substr(0, 100);
        }
    }
}

// An account holds a few events polls at most: of four polls of one account, one is answered at
// once with no events while three wait. Waiting polls hold no thread: twelve of them leave the
// process with as many threads as before, beside the two that answer requests and the intake.
TEST_F(StandinEdgeTest, anAccountHoldsAFewPollsAtMostAndHeldPollsHoldNoThread) {
    platform::Settings::set("StandinIMPollsPerAccount", "3");
    options_.maxConnections = 2;
    start();
    const auto threadsBefore = threadCount();
    const auto accounts = service_->accounts();
    ASSERT_GE(accounts.size(), 4u);
    std::vector<std::unique_ptr<RawClient>> held;
    for (int a = 0; a < 4; ++a) {
        SCOPED_TRACE(a);
        httplib::Client login("127.0.0.1", port());
        const auto reply = login.Post(
            "/im/login", json{{"username", accounts[a].personChatId}, {"password", accounts[a].chatpwd}}.dump(), "application/json");
        ASSERT_TRUE(reply);
        const auto body = json::parse(reply->body);
        const auto poll = json{{"session", body["session"]}, {"after", body["after"]}}.dump();
        std::vector<std::unique_ptr<RawClient>> polls;
        for (int p = 0; p < 4; ++p) {
            polls.push_back(std::make_unique<RawClient>(port()));
            ASSERT_TRUE(polls.back()->send("POST /im/events HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
                                           "Content-Length: " + std::to_string(poll.size()) + "\r\n\r\n" + poll));
        }
        const int answered = firstAnswered(polls, 5000ms);
        ASSERT_GE(answered, 0) << "every poll past the account's three waits";
        const auto extra = polls[std::size_t(answered)]->readReply();
        EXPECT_EQ(statusOf(extra), 200) << extra;
        EXPECT_EQ(envelopeOf(extra)["events"], json::array());
        polls.erase(polls.begin() + answered);
        EXPECT_EQ(firstAnswered(polls, 0ms), -1) << "three wait";
        for (auto& poll : polls) held.push_back(std::move(poll));
    }
    // Beside the two, the intake may have started after the count before.
    EXPECT_LE(threadCount(), threadsBefore + options_.maxConnections + 1) << "held polls hold no thread";
    // The threads answer other requests meanwhile.
    EXPECT_EQ(api("user/getphonecode", {{"phone", "13912345678"}, {"isSingn", "1"}})["errorCode"], 0);
    EXPECT_EQ(firstAnswered(held, 0ms), -1);
    service_.reset();
}

// A request held by its handler waits with no thread until it is woken, and is answered then;
// one whose client has gone is dropped, and one past the server's limit is refused.
TEST_F(StandinEdgeTest, aHeldRequestIsAnsweredWhenWokenAndDroppedWhenItsClientGoes) {
    StandinServer server(ServerLimits{.maxConnections = 1, .maxHeldWaits = 3});
    std::mutex mutex;
    std::vector<std::shared_ptr<StandinServer::Held>> holds;
    int refused = 0;
    server.Post("/wait", [&](const httplib::Request&, httplib::Response& response) {
        if (!StandinServer::resumed()) {
            if (auto held = StandinServer::hold(30s)) {
                std::lock_guard lock(mutex);
                holds.push_back(held);
                return;
            }
            std::lock_guard lock(mutex);
            ++refused;
            response.set_content("refused", "text/plain");
            return;
        }
        response.set_content("woken", "text/plain");
    });
    const int bound = server.bindTo("127.0.0.1", 0);
    ASSERT_GT(bound, 0);
    std::thread listening([&] { server.listen_after_bind(); });
    const std::string request = "POST /wait HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 0\r\n\r\n";
    std::vector<std::unique_ptr<RawClient>> clients;
    for (int i = 0; i < 4; ++i) {
        clients.push_back(std::make_unique<RawClient>(bound));
        ASSERT_TRUE(clients.back()->send(request));
    }
    // Three are held; the fourth is refused at once.
    const int answered = firstAnswered(clients, 5000ms);
    ASSERT_GE(answered, 0);
    EXPECT_NE(clients[std::size_t(answered)]->readReply().find("refused"), std::string::npos);
    clients.erase(clients.begin() + answered);
    std::vector<std::shared_ptr<StandinServer::Held>> taken;
    {
        std::lock_guard lock(mutex);
        EXPECT_EQ(refused, 1);
        taken = holds;
    }
    ASSERT_EQ(taken.size(), 3u);
    // The first client goes; its hold is dropped (bounded wait for the server to see it).
    clients[0].reset();
    const auto end = Clock::now() + 5s;
    while (std::count_if(taken.begin(), taken.end(), [](const auto& h) { return h->waiting(); }) > 2 && Clock::now() < end) {
        std::this_thread::yield();
    }
    EXPECT_EQ(std::count_if(taken.begin(), taken.end(), [](const auto& h) { return h->waiting(); }), 2);
    for (auto& held : taken) held->wake();
    for (std::size_t i = 1; i < clients.size(); ++i) {
        SCOPED_TRACE(i);
        const auto reply = clients[i]->readReply();
        EXPECT_EQ(statusOf(reply), 200);
        EXPECT_NE(reply.find("woken"), std::string::npos) << reply;
    }
    for (const auto& held : taken) EXPECT_FALSE(held->waiting());
    server.stop();
    listening.join();
    taken.front()->wake();  // after the server is gone: nothing happens
}

// How long GET /ping takes on a new connection to `port`; fails past 30 s.
std::chrono::milliseconds pingTime(int port) {
    httplib::Client client("127.0.0.1", port);
    client.set_read_timeout(30, 0);
    const auto started = Clock::now();
    const auto reply = client.Get("/ping");
    EXPECT_TRUE(reply && reply->body == "pong");
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started);
}

// A server of its own with a large answer (12 MB, more than a socket holds), sent from a file
// (GET /file) and from memory (GET /memory), and a small one (GET /ping).
class LargeAnswers {
public:
    LargeAnswers(const std::filesystem::path& folder, ServerLimits limits, std::chrono::milliseconds writeTimeout)
        : server_(limits), file_(folder / "large.bin") {
        std::mt19937 random(62);
        bytes_.resize(12 * kMB);
        for (auto& c : bytes_) c = static_cast<char>(random());
        std::ofstream(file_, std::ios::binary).write(bytes_.data(), static_cast<std::streamsize>(bytes_.size()));
        server_.Get("/file", [this](const httplib::Request&, httplib::Response& response) {
            EXPECT_TRUE(StandinServer::answerFile(response, file_, "application/octet-stream"));
        });
        server_.Get("/memory", [this](const httplib::Request&, httplib::Response& response) {
            response.set_content(bytes_, "application/octet-stream");
        });
        server_.Get("/ping", [](const httplib::Request&, httplib::Response& response) { response.set_content("pong", "text/plain"); });
        server_.set_write_timeout(writeTimeout);
        port_ = server_.bindTo("127.0.0.1", 0);
        listening_ = std::thread([this] { server_.listen_after_bind(); });
    }
    ~LargeAnswers() {
        server_.stop();
        listening_.join();
    }
    LargeAnswers(const LargeAnswers&) = delete;
    LargeAnswers& operator=(const LargeAnswers&) = delete;

    int port() const { return port_; }
    StandinServer& server() { return server_; }
    const std::string& bytes() const { return bytes_; }

    std::chrono::milliseconds ping() const { return pingTime(port_); }

private:
    StandinServer server_;
    std::filesystem::path file_;
    std::string bytes_;
    std::thread listening_;
    int port_ = 0;
};

// Clients that ask for `path` and never read the answer.
std::vector<std::unique_ptr<RawClient>> neverReaders(int port, const std::string& path, int count) {
    std::vector<std::unique_ptr<RawClient>> clients;
    for (int i = 0; i < count; ++i) {
        clients.push_back(std::make_unique<RawClient>(port, 4096));
        EXPECT_TRUE(clients.back()->send("GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"));
    }
    return clients;
}

// Clients that never read a large answer hold no thread: with twice as many of them as the server
// has threads, and a write time-out of a minute, another request is answered at once.
TEST_F(StandinEdgeTest, clientsThatNeverReadALargeAnswerHoldNoThread) {
    LargeAnswers server(home(), ServerLimits{.maxConnections = 4}, 60s);
    for (const std::string path : {"/file", "/memory"}) {
        SCOPED_TRACE(path);
        const auto clients = neverReaders(server.port(), path, 8);
        // Each has had its answer's head (the answers are under way).
        for (const auto& client : clients) EXPECT_TRUE(client->readable(10'000ms));
        EXPECT_LT(server.ping(), 5000ms);
    }
}

// A client that takes nothing more of its answer is cut off at the answer's time limit, also when
// the write time-out is far away; one that keeps reading, however slowly, is not cut for silence.
TEST_F(StandinEdgeTest, anAnswerTheClientDoesNotTakeIsCutOffAtItsTimeLimit) {
    LargeAnswers server(home(), ServerLimits{.answerTimeLimit = 500ms}, 60s);
    const auto clients = neverReaders(server.port(), "/file", 1);
    const auto asked = Clock::now();
    const auto end = asked + 20s;
    while (server.server().answersCut() == 0 && Clock::now() < end) std::this_thread::sleep_for(5ms);
    const auto cutAfter = Clock::now() - asked;
    EXPECT_EQ(server.server().answersCut(), 1u);
    EXPECT_GE(cutAfter, 500ms);
    EXPECT_LT(cutAfter, 20s);
    // The connection ends short of the answer.
    const auto reading = Clock::now();
    const auto reply = clients[0]->readUntilClosed(20'000ms);
    EXPECT_LT(Clock::now() - reading, 20s);
    EXPECT_LT(reply.size(), server.bytes().size());
    EXPECT_LT(server.ping(), 5000ms) << "still serving";
}

// A client that reads its answer, however slowly, is not cut off for silence before the answer's
// time limit; one that never reads is cut off within twice the write time-out.
TEST_F(StandinEdgeTest, aClientThatReadsSlowlyIsNotCutForSilenceBeforeTheAnswersTimeLimit) {
    LargeAnswers server(home(), ServerLimits{.answerTimeLimit = 60s}, 1s);
    // While the server's socket stays full (it hears that there is room only once half of it is
    // free), a client reads small pieces often, others read 64 KiB at a time, one loopback
    // segment, which the client's system offers the server again only after two such reads at
    // first and after many once its buffer has grown. From the server, a client whose system
    // offers room that seldom looks like one that stops reading for a while: two read until the
    // server has seen every reader take some of its answer, stop for three times the write
    // time-out, and read on. When the server sees that depends on how the machine schedules it,
    // so the readers wait for it, not for a time.
    struct Reader {
        const char* path;
        std::size_t piece;
        std::chrono::milliseconds every;
        bool stops = false;
        std::unique_ptr<RawClient> client{};
        Clock::time_point next{};
        std::size_t taken = 0;
        bool cut = false;
    };
    // A client that never reads is cut off all the same, within twice the write time-out.
    const auto idle = neverReaders(server.port(), "/memory", 1);
    std::vector<Reader> readers;
    readers.push_back({"/file", 16 * 1024, 100ms});
    readers.push_back({"/file", 64 * 1024, 200ms});
    readers.push_back({"/memory", 64 * 1024, 200ms});
    readers.push_back({"/file", 64 * 1024, 100ms, true});
    readers.push_back({"/memory", 64 * 1024, 100ms, true});
    const auto start = Clock::now();
    for (auto& r : readers) {
        r.client = std::make_unique<RawClient>(server.port());
        EXPECT_TRUE(r.client->send("GET " + std::string(r.path) + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"));
        r.next = start;
    }
    constexpr auto kStop = 3s;
    std::optional<Clock::time_point> stopped;  // when the server had seen them all read
    std::vector<char> buffer(64 * 1024);
    // Well within the answer's time limit, past which every reader would be cut.
    for (const auto end = start + 40s; Clock::now() < end; std::this_thread::sleep_for(10ms)) {
        if (!stopped && server.server().answersSeenRead() >= readers.size()) stopped = Clock::now();
        if (stopped && Clock::now() > *stopped + kStop + 1s && server.server().answersCut() > 0) break;
        for (auto& r : readers) {
            const auto now = Clock::now();
            if (now < r.next || (r.stops && stopped && now < *stopped + kStop)) continue;
            r.next += r.every;
            for (std::size_t got = 0; got < r.piece;) {
                const auto n = ::recv(r.client->fd(), buffer.data(), r.piece - got, MSG_DONTWAIT);
                r.cut = r.cut || n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
                if (n <= 0) break;
                got += static_cast<std::size_t>(n);
                r.taken += static_cast<std::size_t>(n);
            }
        }
    }
    ASSERT_TRUE(stopped) << "the server saw " << server.server().answersSeenRead() << " of the " << readers.size()
                         << " readers take some of their answers";
    EXPECT_EQ(server.server().answersCut(), 1u);
    for (const auto& r : readers) {
        SCOPED_TRACE(std::string(r.path) + ", " + std::to_string(r.piece) + " bytes every " + std::to_string(r.every.count()) +
                     " ms" + (r.stops ? ", with a stop" : ""));
        EXPECT_FALSE(r.cut);
        EXPECT_GT(r.taken, 0u);
    }
}

// A file answer is sent from the disk in pieces and arrives byte-exact: whole, in ranges, and as
// a HEAD; many of them in flight hold no copy of the file.
TEST_F(StandinEdgeTest, aFileAnswerArrivesByteExactWholeInRangesAndToHead) {
    LargeAnswers server(home(), ServerLimits{}, 60s);
    const auto& bytes = server.bytes();
    httplib::Client client("127.0.0.1", server.port());
    client.set_read_timeout(30, 0);
    struct Case {
        const char* name;
        httplib::Headers headers;
        int status;
        std::string body;
    };
    const std::vector<Case> cases = {
        {"whole", {}, 200, bytes},
        {"a range", {{"Range", "bytes=1000-1999"}}, 206, bytes.substr(1000, 1000)},
        {"the last bytes", {{"Range", "bytes=-77"}}, 206, bytes.substr(bytes.size() - 77)},
        {"from an offset to the end", {{"Range", "bytes=5000000-"}}, 206, bytes.substr(5'000'000)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto reply = client.Get("/file", c.headers);
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->status, c.status);
        EXPECT_EQ(reply->body.size(), c.body.size());
        EXPECT_TRUE(reply->body == c.body);
    }
    {
        SCOPED_TRACE("two ranges");
        const auto reply = client.Get("/file", {{"Range", "bytes=0-9,100-109"}});
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->status, 206);
        EXPECT_NE(reply->body.find(bytes.substr(0, 10)), std::string::npos);
        EXPECT_NE(reply->body.find(bytes.substr(100, 10)), std::string::npos);
    }
    {
        SCOPED_TRACE("HEAD");
        const auto reply = client.Head("/file");
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->status, 200);
        EXPECT_EQ(reply->get_header_value("Content-Length"), std::to_string(bytes.size()));
        EXPECT_TRUE(reply->body.empty());
    }
    // Sixteen answers in flight that nobody reads hold far less memory than one copy of the file.
    const auto before = heapInUse();
    const auto clients = neverReaders(server.port(), "/file", 16);
    for (const auto& client : clients) EXPECT_TRUE(client->readable(10'000ms));
    EXPECT_LT(heapInUse() - std::min(heapInUse(), before), 4 * kMB);
}

// A server of its own with the IM service under /im/ (signed in as "reader"; every IM id is an
// account, its password "secret", as the accounts an open platform's sign-in makes; files kept in
// a state file, or `store`), and a small answer (GET /ping).
class IMFiles {
public:
    IMFiles(const std::filesystem::path& folder, std::size_t maxConnections, std::size_t filesInFlight,
            std::size_t repliesInFlight = 64 * kMB, std::size_t maxMessageBytes = 8 * kMB, std::size_t maxFileBytes = 8 * kMB,
            std::shared_ptr<StandinIMStore> store = nullptr)
        : server_(ServerLimits{.maxConnections = maxConnections}),
          im_(StandinIMOptions{.passwordOf = [](const std::string& imId) -> std::optional<std::string> {
                                   if (imId.empty()) return std::nullopt;
                                   return "secret";
                               },
                               .loginsWaitingOnThreads = maxConnections / 4,
                               .store = store ? store : StandinIMStore::inFile(folder / "im.db", false),
                               .maxFileBytes = maxFileBytes,
                               .maxFileBytesInFlight = filesInFlight,
                               .maxReplyBytesInFlight = repliesInFlight,
                               .maxMessageBytes = maxMessageBytes,
                               .clock = {}}) {
        server_.Post(R"(/im/(\w+))", [this](const httplib::Request& request, httplib::Response& response) {
            im_.answer(request.matches[1], request, response);
        });
        server_.Get("/ping", [](const httplib::Request&, httplib::Response& response) { response.set_content("pong", "text/plain"); });
        port_ = server_.bindTo("127.0.0.1", 0);
        listening_ = std::thread([this] { server_.listen_after_bind(); });
        session_ = login("reader");
    }
    ~IMFiles() {
        im_.stop();
        server_.stop();
        listening_.join();
    }
    IMFiles(const IMFiles&) = delete;
    IMFiles& operator=(const IMFiles&) = delete;

    int port() const { return port_; }
    const std::string& session() const { return session_; }

    // The body of a login of `account`, and its session.
    static std::string loginRequest(const std::string& account) {
        return json{{"username", account}, {"password", "secret"}}.dump();
    }
    std::string login(const std::string& account) {
        const auto reply = post("login", loginRequest(account));
        EXPECT_TRUE(reply && reply->status == 200);
        return reply ? json::parse(reply->body, nullptr, false).value("session", "") : "";
    }
    // Sends a text of `size` letters to `account` from "reader".
    void sendText(const std::string& account, std::size_t size) {
        const json message{{"id", account + std::to_string(size)}, {"from", "reader"}, {"to", account}, {"chatType", 0},
                           {"timestamp", 1}, {"encrypted", false}, {"bodies", {{{"type", "txt"}, {"text", std::string(size, 'w')}}}}};
        const auto sent = post("send", json{{"session", session_}, {"message", message}}.dump());
        EXPECT_TRUE(sent && sent->status == 200);
    }

    // Uploads `bytes` of random content made from `seed`; answers them and their remote path.
    std::pair<std::string, std::string> upload(std::size_t size, unsigned seed) { return upload(size, seed, session_); }
    std::pair<std::string, std::string> upload(std::size_t size, unsigned seed, const std::string& session) {
        std::string bytes(size, '\0');
        std::mt19937 random(seed);
        for (auto& c : bytes) c = static_cast<char>(random());
        httplib::Client client("127.0.0.1", port_);
        client.set_read_timeout(30, 0);
        const auto reply = client.Post(("/im/upload?session=" + session).c_str(), bytes, "application/octet-stream");
        EXPECT_TRUE(reply && reply->status == 200);
        return {bytes, reply ? json::parse(reply->body, nullptr, false).value("remotePath", "") : ""};
    }
    // The body of a request for the file at `path` with `session`.
    static std::string fileRequest(const std::string& session, const std::string& path) {
        return json{{"session", session}, {"remotePath", path}}.dump();
    }
    // Asks for a file and reads the whole answer.
    httplib::Result fetch(const std::string& session, const std::string& path) { return post("file", fileRequest(session, path)); }
    // An exchange, its whole answer read.
    httplib::Result post(const std::string& name, const std::string& body) {
        httplib::Client client("127.0.0.1", port_);
        client.set_read_timeout(30, 0);
        return client.Post(("/im/" + name).c_str(), body, "application/json");
    }
    // Clients that ask for the file at `path` and never read the answer.
    std::vector<std::unique_ptr<RawClient>> neverReaders(const std::string& path, int count) const {
        return neverReaders("file", fileRequest(session_, path), count);
    }
    // Clients that send the exchange `name` and never read the answer (from the loopback address
    // `from`, when not 127.0.0.1).
    std::vector<std::unique_ptr<RawClient>> neverReaders(const std::string& name, const std::string& body, int count,
                                                         const char* from = nullptr) const {
        const auto request = "POST /im/" + name + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\nContent-Length: " +
                             std::to_string(body.size()) + "\r\n\r\n" + body;
        std::vector<std::unique_ptr<RawClient>> clients;
        for (int i = 0; i < count; ++i) {
            clients.push_back(std::make_unique<RawClient>(port_, 4096, from));
            EXPECT_TRUE(clients.back()->send(request));
        }
        return clients;
    }
    std::chrono::milliseconds ping() const { return pingTime(port_); }

private:
    StandinServer server_;
    StandinIM im_;
    std::thread listening_;
    int port_ = 0;
    std::string session_;
};

// An IM file arrives byte-exact (and the refusals keep their statuses and codes); clients that ask
// for a large one and never read it share one copy of it between them and hold no thread.
TEST_F(StandinEdgeTest, neverReadersOfAnIMFileShareOneCopyOfItAndHoldNoThread) {
    IMFiles server(home(), 4, 64 * kMB);
    const auto [bytes, path] = server.upload(6 * kMB, 62);
    ASSERT_FALSE(path.empty());
    const auto whole = server.fetch(server.session(), path);
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->status, 200);
    EXPECT_EQ(whole->get_header_value("Content-Type"), "application/octet-stream");
    EXPECT_EQ(whole->body.size(), bytes.size());
    EXPECT_TRUE(whole->body == bytes);
    struct Refusal {
        const char* name;
        std::string session, path;
        int status, code;
    };
    for (const auto& r : {Refusal{"no such file", server.session(), "files/0123", 404, 10},
                          Refusal{"not logged in", "nobody", path, 401, 1}}) {
        SCOPED_TRACE(r.name);
        const auto reply = server.fetch(r.session, r.path);
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->status, r.status);
        EXPECT_EQ(json::parse(reply->body, nullptr, false).value("code", 0), r.code);
    }
    // Sixteen answers in flight, four times the server's threads, that nobody reads.
    const auto before = heapInUse();
    const auto clients = server.neverReaders(path, 16);
    for (const auto& client : clients) EXPECT_TRUE(client->readable(10'000ms));
    const auto grown = heapInUse() - std::min(heapInUse(), before);
    EXPECT_LT(grown, 2 * bytes.size()) << grown / kMB << " MB for 16 answers of a " << bytes.size() / kMB << " MB file";
    EXPECT_LT(server.ping(), 5000ms);
}

// The files being sent at once are bounded: past the bound another file is answered 503 with
// "Retry-After" (the file already being sent is still answered from its copy), and once the
// clients holding the first have gone the other is answered whole.
TEST_F(StandinEdgeTest, filesBeingSentPastTheBoundAreAnsweredBusyUntilTheirReadersGo) {
    IMFiles server(home(), 4, 8 * kMB);
    const auto [first, firstPath] = server.upload(5 * kMB, 1);
    const auto [second, secondPath] = server.upload(5 * kMB, 2);
    ASSERT_FALSE(firstPath.empty());
    ASSERT_FALSE(secondPath.empty());
    auto clients = server.neverReaders(firstPath, 4);
    for (const auto& client : clients) EXPECT_TRUE(client->readable(10'000ms));
    const auto shared = server.fetch(server.session(), firstPath);
    ASSERT_TRUE(shared);
    EXPECT_EQ(shared->status, 200);
    EXPECT_TRUE(shared->body == first);
    const auto busy = server.fetch(server.session(), secondPath);
    ASSERT_TRUE(busy);
    EXPECT_EQ(busy->status, 503);
    EXPECT_EQ(busy->get_header_value("Retry-After"), "1");
    EXPECT_EQ(json::parse(busy->body, nullptr, false).value("code", 0), 6);
    clients.clear();
    auto later = server.fetch(server.session(), secondPath);
    for (const auto end = Clock::now() + 20s; later && later->status == 503 && Clock::now() < end;) {
        std::this_thread::sleep_for(10ms);
        later = server.fetch(server.session(), secondPath);
    }
    ASSERT_TRUE(later);
    EXPECT_EQ(later->status, 200);
    EXPECT_TRUE(later->body == second);
}

// Large poll and login replies are bounded as files are: polls after the same seq that nobody
// reads share one copy of their reply; past the bound another poll, and a login, are answered 503
// with "Retry-After" (the login changing nothing), until the clients holding the others go.
TEST_F(StandinEdgeTest, largeRepliesInFlightShareACopyAndPastTheBoundAreAnsweredBusy) {
    IMFiles server(home(), 4, 64 * kMB, 4 * kMB, 2 * kMB);
    const auto& session = server.session();
    std::vector<std::string> texts;
    for (const char letter : std::string("abc")) {
        texts.push_back(std::string(1'500'000, letter));
        const json message{{"id", std::string(1, letter)}, {"from", "reader"}, {"to", "reader"}, {"chatType", 0},
                           {"timestamp", 1}, {"encrypted", false}, {"bodies", {{{"type", "txt"}, {"text", texts.back()}}}}};
        const auto sent = server.post("send", json{{"session", session}, {"message", message}}.dump());
        ASSERT_TRUE(sent && sent->status == 200);
    }
    const auto poll = [&](std::int64_t after) { return json{{"session", session}, {"after", after}}.dump(); };
    const auto textsOf = [](const httplib::Result& reply) {
        std::vector<std::string> found;
        const auto body = reply ? json::parse(reply->body, nullptr, false) : json();
        if (!body.is_object() || !body.contains("events")) return found;
        for (const auto& event : body["events"]) {
            if (event.value("kind", "") == "message") found.push_back(event["message"]["bodies"][0].value("text", ""));
        }
        return found;
    };
    // Each reply carries one of the texts: each is larger than a reply's share.
    const auto first = server.post("events", poll(0));
    ASSERT_TRUE(first && first->status == 200);
    EXPECT_EQ(textsOf(first), std::vector{texts[0]});
    const std::int64_t seq = json::parse(first->body)["events"][0]["seq"];

    const auto before = heapInUse();
    auto sameAfter = server.neverReaders("events", poll(0), 8);
    for (const auto& client : sameAfter) EXPECT_TRUE(client->readable(10'000ms));
    const auto grown = heapInUse() - std::min(heapInUse(), before);
    // One copy, and what the store keeps of the pages it read: far from eight copies.
    EXPECT_LT(grown, 4 * texts[0].size()) << grown / kMB << " MB for 8 replies of 1.5 MB";
    auto next = server.neverReaders("events", poll(seq), 1);
    EXPECT_TRUE(next[0]->readable(10'000ms));
    // Two copies in flight: a third is past the bound, and so is a login's reply.
    const auto busy = server.post("events", poll(seq + 1));
    ASSERT_TRUE(busy);
    EXPECT_EQ(busy->status, 503);
    EXPECT_EQ(busy->get_header_value("Retry-After"), "1");
    EXPECT_EQ(json::parse(busy->body, nullptr, false).value("code", 0), 6);
    const auto login = server.post("login", R"({"username": "reader", "password": "secret"})");
    ASSERT_TRUE(login);
    EXPECT_EQ(login->status, 503);
    EXPECT_EQ(textsOf(server.post("events", poll(seq))), std::vector{texts[1]}) << "the session was not replaced";

    sameAfter.clear();
    next.clear();
    auto later = server.post("events", poll(seq + 1));
    for (const auto end = Clock::now() + 20s; later && later->status == 503 && Clock::now() < end;) {
        std::this_thread::sleep_for(10ms);
        later = server.post("events", poll(seq + 1));
    }
    ASSERT_TRUE(later);
    EXPECT_EQ(later->status, 200);
    EXPECT_EQ(textsOf(later), std::vector{texts[2]});
}

// Holds the reads of one account's events where they are made, until the test lets them go.
class ReadHold {
public:
    explicit ReadHold(std::string account) : account_(std::move(account)) {}

    // Called in a read of `account`'s events: waits there while the hold lasts.
    void reading(const std::string& account) {
        if (account != account_) return;
        std::unique_lock lock(mutex_);
        reading_ = true;
        changed_.notify_all();
        changed_.wait(lock, [&] { return !held_; });
    }
    // Whether a read of the account's events has begun (a real wait, with a generous cap).
    bool waitForRead() {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, 20s, [&] { return reading_; });
    }
    void letGo() {
        std::lock_guard lock(mutex_);
        held_ = false;
        changed_.notify_all();
    }

private:
    const std::string account_;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool reading_ = false, held_ = true;
};

// An IM store in memory that tests change a little: each call goes to the store inside, unless
// a store made from this one answers it otherwise.
class ForwardingStore : public StandinIMStore {
public:
    std::optional<std::vector<StoredIMEvent>> eventsAfter(const std::string& account, std::int64_t after, std::size_t limit,
                                                          std::size_t bytes) override {
        return inner_->eventsAfter(account, after, limit, bytes);
    }
    std::optional<std::size_t> eventsBytes(const std::string& account, std::int64_t after, std::size_t limit,
                                           std::size_t bytes) override {
        return inner_->eventsBytes(account, after, limit, bytes);
    }
    std::optional<std::int64_t> append(const std::string& account, const std::string& event, bool isMessage) override {
        return inner_->append(account, event, isMessage);
    }
    bool confirm(const std::string& account, std::int64_t seq) override { return inner_->confirm(account, seq); }
    Cursor cursor(const std::string& account) override { return inner_->cursor(account); }
    std::size_t waitingMessages(const std::string& account) override { return inner_->waitingMessages(account); }
    bool keepFile(const std::string& path, const std::string& bytes) override { return inner_->keepFile(path, bytes); }
    std::optional<std::string> file(const std::string& path) override { return inner_->file(path); }
    std::optional<std::size_t> fileBytes(const std::string& path) override { return inner_->fileBytes(path); }
    platform::kits::IMBlockWay blockWay(const std::string& owner, const std::string& other) override {
        return inner_->blockWay(owner, other);
    }
    bool keepBlock(const std::string& owner, const std::string& other, platform::kits::IMBlockWay way) override {
        return inner_->keepBlock(owner, other, way);
    }
    std::optional<Generation> generation(const std::string& account) override { return inner_->generation(account); }
    void keepGeneration(const std::string& account, std::int64_t generation, const std::string& device,
                        std::function<void(bool)> kept) override {
        inner_->keepGeneration(account, generation, device, std::move(kept));
    }
    std::string sessionKey() override { return inner_->sessionKey(); }

private:
    const std::shared_ptr<StandinIMStore> inner_ = StandinIMStore::inMemory();
};

// An IM store in memory whose reads of events wait in a ReadHold before they begin.
class HeldReadsStore final : public ForwardingStore {
public:
    explicit HeldReadsStore(std::shared_ptr<ReadHold> hold) : hold_(std::move(hold)) {}

    std::optional<std::vector<StoredIMEvent>> eventsAfter(const std::string& account, std::int64_t after, std::size_t limit,
                                                          std::size_t bytes) override {
        hold_->reading(account);
        return ForwardingStore::eventsAfter(account, after, limit, bytes);
    }

private:
    const std::shared_ptr<ReadHold> hold_;
};

// While one account's events are being read for its login (held there: by the service's turns
// around a store in memory, or inside the read of the state file's store, its rows open), another
// account is sent a text, logs in and polls: reading an account's events waits for no other
// account's reads, nor holds up a send.
TEST_F(StandinEdgeTest, anAccountsEventsBeingReadHoldUpNoOtherAccountsLoginOrPoll) {
    for (const bool inFile : {false, true}) {
        SCOPED_TRACE(inFile ? "in the state file, held inside its read" : "in memory, held before its read");
        const auto folder = home() / (inFile ? "file" : "memory");
        std::filesystem::create_directories(folder);
        auto hold = std::make_shared<ReadHold>("slow");
        const auto store = inFile ? StandinIMStore::inFile(folder / "im.db", false,
                                                           [hold](const std::string& account) { hold->reading(account); })
                                  : std::make_shared<HeldReadsStore>(hold);
        IMFiles server(folder, 4, 64 * kMB, 64 * kMB, 8 * kMB, 8 * kMB, store);
        server.sendText("slow", 10);
        auto slow = std::async(std::launch::async, [&] { return server.post("login", IMFiles::loginRequest("slow")); });
        const bool reading = hold->waitForRead();
        auto other = std::async(std::launch::async, [&] {
            server.sendText("other", 20);
            const auto poll = server.post("events", json{{"session", server.login("other")}, {"after", 0}}.dump());
            return poll ? json::parse(poll->body, nullptr, false) : json();
        });
        const bool answered = reading && other.wait_for(20s) == std::future_status::ready;
        hold->letGo();
        EXPECT_TRUE(reading);
        EXPECT_TRUE(answered) << "the other account's send, login or poll waited for the held read";
        const auto events = other.get();
        ASSERT_TRUE(events.contains("events")) << events;
        ASSERT_EQ(events["events"].size(), 1u);
        EXPECT_EQ(events["events"][0]["message"]["bodies"][0].value("text", "").size(), 20u);
        const auto slowLogin = slow.get();
        ASSERT_TRUE(slowLogin);
        EXPECT_EQ(slowLogin->status, 200);
    }
}

// Watches the IM store in the state file: which accounts' events were read, and, once told to
// hold, the changes of each commit from then on, the first of them held where it is made until
// the test lets it go.
class StoreWatch {
public:
    void reading(const std::string& account) {
        std::lock_guard lock(mutex_);
        read_.push_back(account);
        changed_.notify_all();
    }
    void committing(std::size_t changes) {
        std::unique_lock lock(mutex_);
        if (!watching_) return;
        commits_.push_back(changes);
        changed_.notify_all();
        changed_.wait(lock, [&] { return !held_; });
    }

    void holdNextCommit() {
        std::lock_guard lock(mutex_);
        watching_ = held_ = true;
    }
    void letGo() {
        std::lock_guard lock(mutex_);
        held_ = false;
        changed_.notify_all();
    }
    // Whether the held commit has begun, and whether the events of all `accounts` were read (real
    // waits, with a generous cap).
    bool waitForHeldCommit() {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, 20s, [&] { return !commits_.empty(); });
    }
    bool waitForReads(const std::vector<std::string>& accounts) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, 20s, [&] {
            return std::all_of(accounts.begin(), accounts.end(),
                               [&](const auto& account) { return std::find(read_.begin(), read_.end(), account) != read_.end(); });
        });
    }
    std::vector<std::size_t> commits() {
        std::lock_guard lock(mutex_);
        return commits_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::string> read_;
    std::vector<std::size_t> commits_;
    bool watching_ = false, held_ = false;
};

// While the store's writer is held inside a commit (a send's), twelve accounts log in on a server
// of four threads: each login waits for the commit of its generation held, with no thread, so
// every one of them is served up to that wait (it reads its events) and another user's request is
// answered meanwhile. None is answered before its generation is committed, and the twelve
// generations share commits once the writer goes on.
TEST_F(StandinEdgeTest, loginsWaitingForTheStoresWriterHoldNoThreadAndShareItsCommits) {
    const auto watch = std::make_shared<StoreWatch>();
    const auto store = StandinIMStore::inFile(
        home() / "im.db", false, [watch](const std::string& account) { watch->reading(account); },
        [watch](std::size_t changes) { watch->committing(changes); });
    IMFiles server(home(), 4, 64 * kMB, 64 * kMB, 8 * kMB, 8 * kMB, store);
    std::vector<std::string> accounts;
    for (int i = 0; i < 12; ++i) {
        accounts.push_back("login" + std::to_string(i));
        server.sendText(accounts.back(), 10);   // each login then reads an event
    }
    std::future<void> send;
    std::vector<std::future<httplib::Result>> logins;
    const struct LetGo {
        StoreWatch& watch;
        ~LetGo() { watch.letGo(); }
    } letGo{*watch};
    watch->holdNextCommit();
    send = std::async(std::launch::async, [&] { server.sendText("other", 10); });
    ASSERT_TRUE(watch->waitForHeldCommit());
    for (const auto& account : accounts) {
        logins.push_back(std::async(std::launch::async, [&server, account] { return server.post("login", IMFiles::loginRequest(account)); }));
    }
    ASSERT_TRUE(watch->waitForReads(accounts)) << "logins waiting for the writer hold the server's threads";
    httplib::Client client("127.0.0.1", server.port());
    client.set_read_timeout(20, 0);
    const auto ping = client.Get("/ping");
    ASSERT_TRUE(ping);
    EXPECT_EQ(ping->status, 200);
    for (auto& login : logins) EXPECT_EQ(login.wait_for(0s), std::future_status::timeout) << "answered before its generation was kept";

    watch->letGo();
    for (std::size_t i = 0; i < accounts.size(); ++i) {
        SCOPED_TRACE(accounts[i]);
        const auto login = logins[i].get();
        ASSERT_TRUE(login);
        EXPECT_EQ(login->status, 200);
        EXPECT_FALSE(json::parse(login->body, nullptr, false).value("session", "").empty());
        EXPECT_EQ(store->generation(accounts[i])->number, 1);
    }
    send.get();
    const auto commits = watch->commits();
    ASSERT_FALSE(commits.empty());
    EXPECT_EQ(commits.front(), 1u) << "the held send's";
    const std::vector<std::size_t> ofLogins(commits.begin() + 1, commits.end());
    EXPECT_EQ(std::accumulate(ofLogins.begin(), ofLogins.end(), std::size_t(0)), accounts.size());
    EXPECT_LT(ofLogins.size(), accounts.size()) << "each login's generation was committed on its own";
}

// An IM store in memory whose reads of events fail while `failing` is set, as the state file's
// do when no connection can be opened at the descriptor limit.
class UnreadableStore final : public ForwardingStore {
public:
    std::atomic<bool> failing{false};

    std::optional<std::vector<StoredIMEvent>> eventsAfter(const std::string& account, std::int64_t after, std::size_t limit,
                                                          std::size_t bytes) override {
        if (failing) return std::nullopt;
        return ForwardingStore::eventsAfter(account, after, limit, bytes);
    }
    std::optional<std::size_t> eventsBytes(const std::string& account, std::int64_t after, std::size_t limit,
                                           std::size_t bytes) override {
        if (failing) return std::nullopt;
        return ForwardingStore::eventsBytes(account, after, limit, bytes);
    }
    std::optional<Generation> generation(const std::string& account) override {
        if (failing) return std::nullopt;
        return ForwardingStore::generation(account);
    }
    void keepGeneration(const std::string& account, std::int64_t generation, const std::string& device,
                        std::function<void(bool)> kept) override {
        if (failing) return kept(false);
        ForwardingStore::keepGeneration(account, generation, device, std::move(kept));
    }
};

// A login or poll whose events cannot be read now (at the descriptor limit, say) is answered 503
// with "Retry-After", as every busy answer is, and the login changes nothing: once the events
// can be read again, the same device logs in.
TEST_F(StandinEdgeTest, aLoginOrPollWhoseEventsCannotBeReadIsAnsweredBusyWithRetryAfter) {
    const auto store = std::make_shared<UnreadableStore>();
    IMFiles server(home(), 4, 64 * kMB, 64 * kMB, 8 * kMB, 8 * kMB, store);
    const auto& session = server.session();
    server.sendText("reader", 10);  // an event waits: the last poll is answered at once, not held
    store->failing = true;
    const struct {
        const char* name;
        std::string exchange, body;
    } cases[] = {
        {"a login", "login", IMFiles::loginRequest("reader")},
        {"a poll", "events", json{{"session", session}, {"after", 0}}.dump()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto busy = server.post(c.exchange, c.body);
        ASSERT_TRUE(busy);
        EXPECT_EQ(busy->status, 503);
        EXPECT_EQ(busy->get_header_value("Retry-After"), "1");
        EXPECT_EQ(json::parse(busy->body, nullptr, false).value("code", 0), 6);
    }
    store->failing = false;
    const auto poll = server.post("events", json{{"session", session}, {"after", 0}}.dump());
    ASSERT_TRUE(poll);
    EXPECT_EQ(poll->status, 200) << "the refused login left the session as it was";
    EXPECT_FALSE(server.login("reader").empty());
}

// The status of an answer whose head has come, its body left unread.
int statusOfHead(RawClient& client) {
    char head[12];
    const auto n = ::recv(client.fd(), head, sizeof head, MSG_WAITALL);
    return n == sizeof head ? statusOf(std::string(head, sizeof head)) : 0;
}

// One user holding all it may of the files, or of the large replies, in flight (three accounts
// of one address, each asking three times for a large one it never reads) leaves the rest of the
// bound to the others: its accounts and its address are held to bounds of their own.
TEST_F(StandinEdgeTest, oneUserHoldingAllItMayOfFilesOrRepliesInFlightLeavesTheRestToOthers) {
    platform::Settings::set("StandinIMBytesInFlightPerAccount", std::to_string(4 * kMB));
    platform::Settings::set("StandinIMBytesInFlightPerAddress", std::to_string(8 * kMB));
    constexpr std::size_t kLarge = 1'500'000;   // two to an account, five to the address, eight in all
    const std::vector<std::string> holders{"h1", "h2", "h3"};
    // The user's asks, one after another from 127.0.0.2: the answers that came whole and those
    // refused (with the clients that hold the first).
    struct Held {
        std::vector<std::unique_ptr<RawClient>> clients;
        int answered = 0, busy = 0;
    };
    const auto holdAll = [](IMFiles& server, const std::string& exchange, const std::vector<std::string>& asks) {
        Held held;
        for (const auto& ask : asks) {
            auto client = std::move(server.neverReaders(exchange, ask, 1, "127.0.0.2")[0]);
            EXPECT_TRUE(client->readable(10'000ms));
            const int status = statusOfHead(*client);
            held.answered += status == 200;
            held.busy += status == 503;
            held.clients.push_back(std::move(client));
        }
        return held;
    };
    {
        SCOPED_TRACE("files");
        std::filesystem::create_directories(home() / "files");
        IMFiles server(home() / "files", 8, 12 * kMB, 12 * kMB, 2 * kMB, 2 * kMB);
        std::vector<std::string> asks;
        for (const auto& holder : holders) {
            const auto session = server.login(holder);
            for (unsigned i = 0; i < 3; ++i) asks.push_back(IMFiles::fileRequest(session, server.upload(kLarge, i, session).second));
        }
        const auto [bytes, path] = server.upload(kLarge, 9);
        const auto held = holdAll(server, "file", asks);
        EXPECT_EQ(held.answered, 5);
        EXPECT_EQ(held.busy, 4);
        const auto other = server.fetch(server.session(), path);
        ASSERT_TRUE(other);
        EXPECT_EQ(other->status, 200);
        EXPECT_TRUE(other->body == bytes);
    }
    {
        SCOPED_TRACE("replies");
        std::filesystem::create_directories(home() / "replies");
        IMFiles server(home() / "replies", 8, 12 * kMB, 12 * kMB, 2 * kMB, 2 * kMB);
        std::vector<std::string> asks;
        for (const auto& holder : holders) {
            server.sendText(holder, kLarge);
            asks.insert(asks.end(), 3, IMFiles::loginRequest(holder));
        }
        server.sendText("reader", kLarge);
        const auto held = holdAll(server, "login", asks);
        EXPECT_EQ(held.answered, 5);
        EXPECT_EQ(held.busy, 4);
        const auto other = server.post("events", json{{"session", server.session()}, {"after", 0}}.dump());
        ASSERT_TRUE(other);
        EXPECT_EQ(other->status, 200);
        EXPECT_GT(other->body.size(), kLarge);
    }
}

// Requests cut for time wait behind ordinary ones for a thread: with the one thread busy, twenty
// deadlines fall, then an ordinary request comes; it is answered before any of the twenty.
TEST_F(StandinEdgeTest, requestsCutForTimeWaitBehindOrdinaryRequests) {
    platform::LogCapture log;
    StandinServer server(ServerLimits{.headerTimeLimit = 200ms, .maxConnections = 1});
    std::mutex mutex;
    std::condition_variable released;
    bool busy = true;
    server.Get("/busy", [&](const httplib::Request&, httplib::Response& response) {
        std::unique_lock lock(mutex);
        released.wait(lock, [&] { return !busy; });
        response.set_content("done", "text/plain");
    });
    server.Get("/ping", [](const httplib::Request&, httplib::Response& response) { response.set_content("pong", "text/plain"); });
    const int port = server.bindTo("127.0.0.1", 0);
    ASSERT_GT(port, 0);
    std::thread listening([&] { server.listen_after_bind(); });
    RawClient holder(port);
    ASSERT_TRUE(holder.send("GET /busy HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"));
    std::vector<std::unique_ptr<RawClient>> late;
    for (int i = 0; i < 20; ++i) {
        late.push_back(std::make_unique<RawClient>(port));
        ASSERT_TRUE(late.back()->send("GET /ping HTTP/1.1\r\nHost: 127.0.0.1\r\n"));
    }
    // The busy request and the twenty cut ones have been handed to the pool.
    const auto end = Clock::now() + 20s;
    while (server.handOvers() < 21 && Clock::now() < end) std::this_thread::sleep_for(5ms);
    ASSERT_EQ(server.handOvers(), 21u);
    RawClient ordinary(port);
    ASSERT_TRUE(ordinary.send("GET /ping HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"));
    while (server.handOvers() < 22 && Clock::now() < end) std::this_thread::sleep_for(5ms);
    {
        std::lock_guard lock(mutex);
        busy = false;
    }
    released.notify_all();
    EXPECT_EQ(statusOf(ordinary.readReply()), 200);
    for (auto& client : late) EXPECT_EQ(statusOf(client->readReply()), 408);
    server.stop();
    listening.join();
    // The log shows the order the answers were made in.
    std::vector<std::string> order;
    for (const auto& line : log.lines()) {
        if (line.find("/ping -> 200") != std::string::npos) order.push_back("ping");
        if (line.find("-> 408") != std::string::npos) order.push_back("408");
    }
    ASSERT_EQ(order.size(), 21u);
    EXPECT_EQ(order.front(), "ping");
}

}  // namespace
}  // namespace muyou::standin
