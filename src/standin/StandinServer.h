#pragma once
// The stand-in's HTTP server: cpp-httplib's server, with the limits a server that people run
// needs, so that slow or greedy clients cannot stop it from answering the others.
//
//  - Each connection is served on a thread of its own, made when one is needed and kept for the
//    next, up to `maxConnections` at once; further connections wait for a free thread.
//  - A request's line and headers must arrive within `headerTimeLimit` of its first byte, and
//    within kMaxHeaderBytes; a client that trickles them is answered 408 (or 431) and dropped.
//    Between bytes, the server's read time-out (5 s) holds as well.
//  - A body longer than `maxBodyBytes` is refused with 413 before a byte of it is read when its
//    length is declared (also when the client asks "Expect: 100-continue"); a chunked body, or
//    one without a length, is cut off at the limit and answered 413. The connection then closes,
//    since the rest of the body is never read.
//  - Up to SOMAXCONN connections wait to be accepted (cpp-httplib listens with room for five:
//    a burst of clients past that waits a second or more for the SYN to be sent again).
//  - Every connection has TCP_NODELAY, so a small answer leaves at once instead of waiting for
//    the client's delayed acknowledgement.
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
};

class StandinServer : public httplib::Server {
public:
    // The most bytes a request's line and headers may take.
    static constexpr std::size_t kMaxHeaderBytes = 64 * 1024;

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
    // The bytes read from all clients so far.
    std::uint64_t bytesReceived() const { return received_; }

private:
    bool process_and_close_socket(socket_t sock) override;
    bool refuseLongBody(const httplib::Request& request, httplib::Response& response);

    ServerLimits limits_;
    std::function<void(const httplib::Request&, httplib::Response&)> errorReply_;
    std::atomic<std::uint64_t> received_{0};
};

}  // namespace muyou::standin
