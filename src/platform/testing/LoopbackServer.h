#pragma once
// A loopback HTTP server for tests: listens on 127.0.0.1 on an ephemeral port, answers from
// scripted routes and records every request it receives.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/Clock.h"

namespace platform::test {

struct RecordedPart {
    std::string name, fileName, contentType;
    std::string content;
};

struct RecordedRequest {
    std::string method;
    std::string path;                                           // without the query
    std::vector<std::pair<std::string, std::string>> query;    // in order, decoded
    std::vector<std::pair<std::string, std::string>> form;     // URL-encoded or multipart text fields, in order
    std::vector<RecordedPart> files;                            // multipart file parts, in order
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;                                           // raw body as received
    std::string contentType;
    int remotePort = 0;                                         // the client's end of the connection

    // The value of a form field (or, failing that, a query parameter); none when absent.
    std::optional<std::string> field(const std::string& name) const;
    bool hasField(const std::string& name) const { return field(name).has_value(); }
    std::vector<std::string> fieldNames() const;
    std::string header(const std::string& name) const;
};

struct Reply {
    int status = 200;
    std::string body;
    std::string contentType = "application/json";
    Duration delay{0};              // wait before answering
    bool silent = false;            // accept, read the request, then send nothing until the server stops
    // Send the body in chunks of `trickleChunk` bytes with `trickleGap` before each after the first.
    std::size_t trickleChunk = 0;
    Duration trickleGap{0};
    bool chunked = false;           // send the body in chunked encoding, without a length
    std::vector<std::pair<std::string, std::string>> headers;

    static Reply json(std::string body, int status = 200) {
        return text(std::move(body), "application/json", status);
    }
    static Reply text(std::string body, std::string contentType, int status = 200) {
        Reply r;
        r.status = status;
        r.body = std::move(body);
        r.contentType = std::move(contentType);
        return r;
    }
};

// By default each connection carries one request (the server closes it after the answer), so
// stopping never waits on an idle kept-alive connection; a server made with KeepAlive keeps
// connections open for more requests, for benchmarks and tests of connection reuse (an idle one
// ends within a second of stopping, or when the client closes it). Delays, silences and trickles
// end when the server stops.
class LoopbackServer {
public:
    enum class Connections { CloseAfterAnswer, KeepAlive };

    explicit LoopbackServer(Connections connections = Connections::CloseAfterAnswer);  // listens at once
    ~LoopbackServer();  // stops and joins
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    int port() const;
    // "http://127.0.0.1:PORT/"
    std::string baseUrl() const;

    // Scripted answers by path (leading "/" optional; "user/login" and "/user/login" are one
    // route). A route answers with its replies in turn, repeating the last one. Unscripted paths
    // get 404 with an HTML page.
    void route(const std::string& path, Reply reply);
    void routeSequence(const std::string& path, std::vector<Reply> replies);
    // A handler that builds the answer from the request (runs on a server thread).
    void routeHandler(const std::string& path, std::function<Reply(const RecordedRequest&)> handler);

    // Record of requests received, in arrival order.
    std::vector<RecordedRequest> requests() const;
    std::size_t requestCount() const;
    // Requests to `path`, and the last of them (throws if none: tests assert count first).
    std::vector<RecordedRequest> requestsTo(const std::string& path) const;
    RecordedRequest last(const std::string& path) const;
    // Requests being answered right now (started, reply not finished).
    int inFlight() const;
    int maxInFlight() const;
    void clearRecord();

    // A service that goes away for a while and comes back at the same address: while refusing,
    // the port stays held (nothing else can take it) but nothing listens, so every connection is
    // refused at once, and the exchanges that were open end without an answer. Routes and the
    // record are kept.
    void refuseConnections();
    void acceptConnections();

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

// A port on 127.0.0.1 where nothing listens, held for the object's lifetime: the socket is bound
// but never listens, so a connection to it is refused at once, and no other server (of this
// test or of a test program running beside it) can take the port meanwhile. A port read from a
// stopped LoopbackServer gives no such promise: on a busy machine another server may get it.
class ClosedPort {
public:
    ClosedPort();  // throws if no port can be bound
    ~ClosedPort();
    ClosedPort(const ClosedPort&) = delete;
    ClosedPort& operator=(const ClosedPort&) = delete;

    int port() const { return port_; }
    // "http://127.0.0.1:PORT/"
    std::string baseUrl() const;

private:
    int fd_ = -1;
    int port_ = 0;
};

}  // namespace platform::test
