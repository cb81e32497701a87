#pragma once
// The stand-in's HTTP server: cpp-httplib's server, with the limits a server that people run
// needs, so that slow or greedy clients cannot stop it from answering the others.
//
//  - A connection with a request to read is served on a thread of the pool, made when one is
//    needed and kept for the next, up to `maxConnections` at once; further connections wait for
//    a free thread. A connection with nothing to read holds no thread: it waits in an epoll set
//    until bytes arrive (then it goes back to the pool), and is closed when it stays silent for
//    the keep-alive time-out (set_keep_alive_timeout, 5 s by default).
//  - A handler that waits long for something to answer (an events poll) does so under a
//    HeldWait: its thread then counts against `maxHeldWaits`, not against the pool, which makes
//    another thread for the connections waiting, so held polls never keep ordinary requests
//    waiting. Past `maxHeldWaits` a HeldWait is refused and the handler answers at once.
//  - A request's line and headers must arrive within `headerTimeLimit` of its first byte, and
//    within kMaxHeaderBytes; a client that trickles them is answered 408 (or 431) and dropped.
//    Between bytes, the server's read time-out (5 s) holds as well.
//  - A body longer than `maxBodyBytes` is refused with 413 before a byte of it is read when its
//    length is declared (also when the client asks "Expect: 100-continue"); a chunked body, or
//    one without a length, is cut off at the limit and answered 413. The connection then closes,
//    since the rest of the body is never read.
//  - Up to SOMAXCONN connections wait to be accepted (cpp-httplib listens with room for five:
//    a burst of clients past that waits a second or more for the SYN to be sent again).
//  - A kept-alive connection carries up to kKeepAliveRequests requests (cpp-httplib closes it
//    after five), so a client that sends one request after another, like the app's IM link,
//    does not pay for a new connection every fifth; at rest it holds no thread (see above).
//  - Every connection has TCP_NODELAY, so a small answer leaves at once instead of waiting for
//    the client's delayed acknowledgement; its head and body are sent together (up to 64 KiB are
//    gathered), so it leaves in one segment and the client wakes once for it.
// Refusals reach the error reply (setErrorReply) with their status, like any other error.
// Each request is logged in one line, at the log's Info level, before its answer is sent:
// "standin: POST /muyou/user/login -> 200, errorCode 0 (2 ms)". The line shows the path but
// never the query or the body, where tokens and passwords travel.
//
// Include only in the service's own sources: it brings in httplib.h.

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace muyou::standin {

struct ServerLimits {
    std::chrono::milliseconds headerTimeLimit{10'000};
    std::size_t maxBodyBytes = 8 * 1024 * 1024;
    std::size_t maxConnections = 64;
    std::size_t maxHeldWaits = 1024;
};

class StandinServer : public httplib::Server {
public:
    // The most bytes a request's line and headers may take.
    static constexpr std::size_t kMaxHeaderBytes = 64 * 1024;
    // The most requests one kept-alive connection carries before it is closed.
    static constexpr std::size_t kKeepAliveRequests = 1000;

    explicit StandinServer(ServerLimits limits);

    const ServerLimits& limits() const { return limits_; }
    // Binds to `host`:`port` (0: a free port) with room for a burst of connections waiting to
    // be accepted; returns the port, or -1.
    int bindTo(const std::string& host, int port);
    // Fills the reply of an error status (404, 408, 413, ...) when the handler left it empty;
    // called on a connection's thread.
    void setErrorReply(std::function<void(const httplib::Request&, httplib::Response&)> reply);
    // What the answer to the request being served on this thread meant ("errorCode 0"), for its
    // log line; called by a handler.
    static void noteOutcome(std::string outcome);
    // A long wait of the handler running on this thread, counted apart from the pool (see
    // above) while it lasts. Admitted also on a thread that is not the server's.
    class HeldWait {
    public:
        HeldWait();
        ~HeldWait();
        HeldWait(const HeldWait&) = delete;
        HeldWait& operator=(const HeldWait&) = delete;
        bool admitted() const { return admitted_; }

    private:
        bool admitted_ = true;
        bool counted_ = false;
    };

    // The bytes read from all clients so far.
    std::uint64_t bytesReceived() const { return received_; }

private:
    bool process_and_close_socket(socket_t sock) override;
    // Serves the connection's requests while it has them, up to `requestsLeft`; then parks it
    // (or closes it).
    void serve(socket_t sock, std::size_t requestsLeft);
    bool refuseLongBody(const httplib::Request& request, httplib::Response& response);

    ServerLimits limits_;
    std::function<void(const httplib::Request&, httplib::Response&)> errorReply_;
    std::atomic<std::uint64_t> received_{0};
};

}  // namespace muyou::standin
