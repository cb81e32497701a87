#pragma once
// The stand-in's HTTP server: cpp-httplib's server, with the limits a server that people run
// needs, so that slow or greedy clients cannot stop it from answering the others.
//
//  - One thread, the intake, watches every connection in an epoll set and reads what clients
//    send, without waiting: a request is gathered there until it is whole (standin/RequestFramer.h
//    finds its end), and only then handed to a thread of the pool, made when one is needed and
//    kept for the next, up to `maxConnections` at once; whole requests wait for a free thread. So
//    a client that trickles its request holds no thread, and thousands of them leave the pool to
//    the others. Up to 64 KiB of a request's bytes are read per turn, so no client keeps the
//    intake from the others either; and the bodies it keeps come to eight times `maxBodyBytes`
//    at most, beside 64 KiB of each request: past that, it reads more of a longer body only as
//    requests leave it for the pool.
//  - A request's line and headers must arrive within `headerTimeLimit` of its first byte, and
//    the whole request within `requestTimeLimit`; between two bytes, the server's read time-out
//    (5 s) holds as well. A request that misses one is answered 408 (when its request line came)
//    and its connection closed. Its line and headers take at most kMaxHeaderBytes (431).
//  - A body longer than `maxBodyBytes` is refused with 413 before a byte of it is read when its
//    length is declared (also when the client asks "Expect: 100-continue"); a chunked body, or
//    one without a length, is cut off at the limit and answered 413. The connection then closes,
//    since the rest of the body is never read. A client that asks to continue hears "100
//    Continue" from the intake as soon as its head is whole.
//  - The thread that made an answer sends its first 32 KiB, as far as the socket takes them; what
//    is left is sent by the intake, 32 KiB a connection a turn, as the client reads (EPOLLOUT), so
//    a client that reads slowly or not at all holds no thread, and a thousand large answers
//    started at once (each copied into its socket) hold up neither the threads' queue nor the
//    intake's turn for long. The whole answer must leave within `answerTimeLimit` of its
//    start; until the client has taken some of it beyond what its system takes at once (looked
//    at every half of the server's write time-out, 5 s), it must also take some within twice
//    the write time-out of the last time it did. Taking is measured by what the socket still
//    has to send, not only by what the server could hand it; once a client has shown that it
//    reads, only the time limit holds, since its system may offer room again only after many
//    of its reads (once its receive buffer has grown to fit the stream, hundreds of KiB). A
//    client that misses either has its connection closed. The connection's next request is
//    read only once the answer has left: a connection holds one answer at most.
//  - A file answered with answerFile() is sent from the disk in pieces (sendfile) as the client
//    takes them, never read into memory; bytes answered with answerShared() are held by
//    reference until they have left, never copied. cpp-httplib answers ranges and HEAD of either
//    as of any other answer.
//  - Requests cut for time (408) wait behind the other requests for a thread: many deadlines
//    falling at once do not hold up the ordinary requests.
//  - A connection between requests waits in the intake too, and is closed when it stays silent
//    for the keep-alive time-out (set_keep_alive_timeout, 5 s by default); one whose next request
//    has come by then, unread yet, is answered, not closed. A new connection waits for its first
//    request longer, `firstRequestWait` from its acceptance, since a client on a busy machine may
//    take a while to send it; but the line and headers of that request must have come by then
//    too (408 else), so a new connection that stays silent holds its descriptor no longer than
//    one that sends a byte at once and then trickles its head. A thread that has
//    answered reads the connection's next request itself for a moment (`nextRequestWait`, within
//    the request's time limits, up to 64 KiB of it; also a request whose head and body come in
//    pieces) before it gives the connection back, so a client sending one request after another
//    is served without a hand-off.
//  - A handler may hold its request (hold()): it returns without an answer, its connection waits
//    in the intake with no thread, and the request is run again, resumed() then true, when the
//    hold is woken or its time is up; what the handler gave the hold to carry comes back to it
//    then (carried()), so work done before the hold is not done again. Up to `maxHeldWaits`
//    requests are held at once; past that, hold() refuses. A held request whose client closes is
//    dropped, and what it carried with it.
//  - The listening socket binds alone: no other socket, of this process or another, may bind
//    the same port and take a share of its connections.
//  - Up to SOMAXCONN connections wait to be accepted (cpp-httplib listens with room for five:
//    a burst of clients past that waits a second or more for the SYN to be sent again).
//  - A kept-alive connection carries up to kKeepAliveRequests requests (cpp-httplib closes it
//    after five), so a client that sends one request after another, like the app's IM link,
//    does not pay for a new connection every fifth.
//  - The system keeps 256 KiB (doubled for its bookkeeping) at most of what a connection has
//    still to send, so that clients that never read cannot use up the memory the system gives
//    all TCP sockets together.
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
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace muyou::standin {

struct ServerLimits {
    std::chrono::milliseconds headerTimeLimit{10'000};
    std::chrono::milliseconds requestTimeLimit{30'000};
    std::size_t maxBodyBytes = 8 * 1024 * 1024;
    std::size_t maxConnections = 64;
    std::size_t maxHeldWaits = 16'384;
    // How long a thread that has answered looks for the connection's next request.
    std::chrono::milliseconds nextRequestWait{2};
    // How long the whole of an answer may take to leave.
    std::chrono::milliseconds answerTimeLimit{60'000};
    // How long a new connection may take, from its acceptance, to send its first request's line
    // and headers (the keep-alive time-out bounds the rest between later requests).
    std::chrono::milliseconds firstRequestWait{10'000};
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
    // A request held by its handler (see above): wake() has it run again soon; waiting() is
    // false once it was run again or dropped. Both may be called on any thread, also after the
    // server is gone.
    class Held {
    public:
        virtual ~Held() = default;
        virtual void wake() = 0;
        bool waiting() const { return waiting_; }

    protected:
        std::atomic<bool> waiting_{true};
    };
    // Holds the request the handler on this thread serves, for `wait` at most: the handler
    // returns without an answer. None when the request cannot be held (not a request of this
    // server, one already resumed, or too many held); the handler answers at once then.
    // `carried` is kept with the request until it has been run again.
    static std::shared_ptr<Held> hold(std::chrono::milliseconds wait, std::shared_ptr<void> carried = nullptr);
    // Whether the request the handler on this thread serves is a held one run again.
    static bool resumed();
    // What the handler gave hold() to carry, in the held request run again; none otherwise.
    static std::shared_ptr<void> carried();
    // Answers with the regular file `file`, sent from the disk in pieces as the client takes them
    // (never read whole); a range or HEAD of it is answered as of any other answer. False, with
    // the response untouched, when the file cannot be opened.
    static bool answerFile(httplib::Response& response, const std::filesystem::path& file, const std::string& contentType);
    // Answers with `bytes`, which the answer holds by reference as it is sent (never copied), so
    // that many answers of the same bytes share one copy; a range or HEAD of them is answered as
    // of any other answer.
    static void answerShared(httplib::Response& response, std::shared_ptr<const std::string> bytes, const std::string& contentType);

    // The bytes read from all clients so far.
    std::uint64_t bytesReceived() const { return received_; }
    // The requests the intake has handed to a thread so far (the others were read by the thread
    // that answered the request before them).
    std::uint64_t handOvers() const { return handOvers_; }
    // The answers cut off so far because their client did not take them in time.
    std::uint64_t answersCut() const { return answersCut_; }
    // The answers whose client has shown that it reads (see above): from then on only the
    // answer's time limit cuts them.
    std::uint64_t answersSeenRead() const { return answersSeenRead_; }

    class Core;
    struct Link;

private:
    bool process_and_close_socket(socket_t sock) override;
    // Answers the connection's whole request, and the next ones while they come at once; then
    // gives the connection back to the intake (or closes it).
    void serve(std::unique_ptr<Link> link);
    enum class Next { Ready, Later, Gone };
    // Reads the connection's next request for a moment after an answer.
    Next readNext(Link& link);
    bool refuseLongBody(const httplib::Request& request, httplib::Response& response);

    ServerLimits limits_;
    std::function<void(const httplib::Request&, httplib::Response&)> errorReply_;
    std::atomic<std::uint64_t> received_{0};
    std::atomic<std::uint64_t> handOvers_{0};
    std::atomic<std::uint64_t> answersCut_{0};
    std::atomic<std::uint64_t> answersSeenRead_{0};
    Core* core_ = nullptr;   // the task queue of the server while it listens
};

}  // namespace muyou::standin
