#pragma once
// HTTP over libcurl's multi interface, driven from the main run loop: the client has the loop
// watch the sockets and the timer libcurl asks for, so transfers move while the loop waits, and
// completion and failure are plain calls on the main loop. One client runs at most four
// exchanges at once (Client::shared() is the app's queue); a queued request waits for a free
// place and its time-out starts only when it runs. Connections and curl handles are kept for the
// next exchange.
//
// The time-out is a silence limit: it counts, in real time, from the last byte moved in either
// direction. A request may ask for a first-buffer grace: while its body has not gone out beyond
// the first send buffer (kFirstSendBuffer, the upload buffer the client gives libcurl), its limit
// is one and a half times as long, so a small form post fails after 15 s of silence with a 10 s
// setting. A body follows its head at once, so a larger one leaves that buffer at once and from
// then on has the setting itself; a request that adds "Expect: 100-continue" itself waits for
// the server's go-ahead first (up to a second, libcurl's wait), so a refusal from the head (a
// body too large) is read before any of the body is sent. Without the grace (the default), and
// for a GET, the limit is the setting itself. Silence is judged only after the transfer's socket has been read, so
// bytes that arrived while the loop was busy count; a reset or a close ends the exchange as a
// failure as soon as the loop sees it.
//
// A reply body is read up to the setting "MaxReplyBytes" (32 MB by default); a longer one ends
// the exchange with FailureKind::TooLarge.
//
// libcurl is loaded only when a client needs it, not when the program starts (see
// Client::loadLibraryInBackground).
//
// Requests and clients are used from the main thread only.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/core/Clock.h"

namespace platform::http {

// Bytes of a request body that go out in the first send; see the silence limit above.
inline constexpr long kFirstSendBuffer = 64 * 1024;
// The longest reply body read when the setting "MaxReplyBytes" does not say otherwise.
inline constexpr std::size_t kDefaultMaxReplyBytes = 32 * 1024 * 1024;

struct Header {
    std::string name, value;
};

struct FilePart {
    std::string fieldName;
    std::string fileName;     // as the server sees it
    std::string contentType;  // empty: from the file name's extension
    std::vector<std::uint8_t> data;
};

struct Response {
    long status = 0;
    std::vector<Header> headers;  // of the final answer, after redirects
    std::vector<std::uint8_t> body;
    std::string effectiveUrl;

    std::string bodyText() const { return std::string(body.begin(), body.end()); }
    // The value of a header (case-insensitive name), empty when absent.
    std::string header(std::string_view name) const;
};

enum class FailureKind {
    Transport,  // no connection, a broken exchange, a malformed URL
    TimedOut,   // the silence limit passed
    Cancelled,
    TooLarge,   // the reply body is longer than "MaxReplyBytes"
};

struct Failure {
    FailureKind kind = FailureKind::Transport;
    std::string message;  // libcurl's words, for the log
};

// Content type implied by a file name's extension ("a.jpg" -> "image/jpeg"), octet-stream else.
std::string contentTypeForFileName(std::string_view fileName);
// Percent-encodes every byte outside A-Z a-z 0-9 - . _ ~ .
std::string percentEncode(std::string_view text);

class Client;
struct Transfer;  // a request's exchange inside its client

// One HTTP exchange. Build it, attach handlers, then start() it through a Client.
class Request : public std::enable_shared_from_this<Request> {
public:
    enum class Kind { FormPost, MultipartPost, Get, RawPost };

    using Completion = std::function<void(const Response&)>;
    using FailureHandler = std::function<void(const Failure&)>;

    static std::shared_ptr<Request> formPost(std::string url);
    static std::shared_ptr<Request> multipartPost(std::string url);
    static std::shared_ptr<Request> get(std::string url);  // query from setField(), in order
    static std::shared_ptr<Request> rawPost(std::string url, std::vector<std::uint8_t> body,
                                            std::string contentType);

    Kind kind() const { return kind_; }
    const std::string& url() const { return url_; }
    // The URL with the query string for GET requests.
    std::string fullUrl() const;

    // Fields keep their order; setting a field removes any field of the same name and appends.
    // Constant time: the form of n fields is built in O(n).
    void setField(const std::string& name, const std::string& value);
    std::vector<std::pair<std::string, std::string>> fields() const;
    // File parts go after the text fields, in the order added. Makes a form post multipart; an
    // empty content type is taken from the file name.
    void addFile(FilePart part);
    const std::vector<FilePart>& files() const { return files_; }
    void addHeader(std::string name, std::string value);
    const std::vector<Header>& headers() const { return headers_; }
    // The body and content type of a raw post.
    const std::vector<std::uint8_t>& rawBody() const { return rawBody_; }
    const std::string& rawContentType() const { return rawContentType_; }

    // Silence limit; default 10 s.
    void setTimeout(Duration timeout) { timeout_ = timeout; }
    Duration timeout() const { return timeout_; }
    // One and a half times the limit while the body is within the first send buffer; off by
    // default.
    void setFirstBufferGrace(bool grace) { firstBufferGrace_ = grace; }
    bool firstBufferGrace() const { return firstBufferGrace_; }

    // A standing exchange (a long poll) is open by design until the server has news: it is not
    // counted as work pending on the main loop (RunLoop::pendingWork()), which every other
    // exchange is from start() until its handler has run. Off by default.
    void setStanding(bool standing) { standing_ = standing; }
    bool standing() const { return standing_; }

    // Handlers run on the main run loop. Exactly one of them runs, once, unless cleared.
    void setCompletion(Completion completion) { completion_ = std::move(completion); }
    void setFailure(FailureHandler failure) { failure_ = std::move(failure); }
    // Drops both handlers (and what they hold).
    void clearHandlers();

    // Queues the request on the client (the shared one by default). A request starts once; the
    // client holds it until it has been answered, so its creator may drop it.
    void start();
    void start(Client& client);
    // Stops an exchange in flight, queued or running; the failure handler, if still set, then
    // gets FailureKind::Cancelled on a later turn of the main loop. Nothing else is reported.
    void cancel();

    // Answered, failed or cancelled.
    bool isFinished() const { return state_ == State::Finished; }
    // The answer, once completed.
    const Response* response() const { return hasResponse_ ? &response_ : nullptr; }

    // The URL-encoded body of a form post (UTF-8, fields in order).
    std::string encodedForm() const;

private:
    friend class Client;
    explicit Request(Kind kind, std::string url) : kind_(kind), url_(std::move(url)) {}

    enum class State { Idle, InFlight, Finished };

    // Each ends the exchange unless it has ended already, then runs the handler.
    void deliverResponse(Response response);
    void deliverFailure(const Failure& failure);
    // Calls the failure handler, if any, and drops both handlers.
    void report(const Failure& failure);

    struct Field {
        std::string name, value;
        bool replaced = false;  // a later setField() of the name took its place
    };
    template <typename Visit>
    void forEachField(Visit&& visit) const;
    void appendEncodedFields(std::string& out) const;

    Kind kind_;
    std::string url_;
    std::vector<Field> fields_;
    std::unordered_map<std::string, std::size_t> fieldIndex_;  // name -> its field in force
    std::vector<FilePart> files_;
    std::vector<Header> headers_;
    std::vector<std::uint8_t> rawBody_;
    std::string rawContentType_;
    Duration timeout_{10.0};
    bool firstBufferGrace_ = false;
    bool standing_ = false;
    Completion completion_;
    FailureHandler failure_;
    State state_ = State::Idle;
    Client* client_ = nullptr;
    Transfer* transfer_ = nullptr;  // while queued or running
    bool hasResponse_ = false;
    Response response_;
};

// The exchange engine. Client::shared() is the app's one queue of four.
class Client {
public:
    static Client& shared();

    // libcurl is loaded when the first client is made. A program that shows its first screen
    // before anything else calls deferLibraryLoading() as it starts and loadLibraryInBackground()
    // once that screen is drawn: requests started in between wait in their client's queue, and
    // go out when the library, loading on a thread of its own while the main thread goes on, has
    // loaded. A client whose library cannot be loaded fails every request with
    // FailureKind::Transport, saying why. The loading thread runs `beforeLoading` first (tests hold
    // the loading with it). Both do nothing once the library is loaded or loading.
    static void deferLibraryLoading();
    static void loadLibraryInBackground(std::function<void()> beforeLoading = {});

    explicit Client(int maxConcurrent = 4);
    ~Client();
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    void start(const std::shared_ptr<Request>& request);
    void cancel(const std::shared_ptr<Request>& request) { request->cancel(); }
    // Cancels everything in flight without calling any handler, in time linear in what it
    // cancels: the test harness does this between tests, and the destructor does it too.
    void cancelAll();

    int maxConcurrent() const { return maxConcurrent_; }
    // Exchanges running now, and waiting for a place.
    int runningCount() const;
    int queuedCount() const;
    // The longest reply body read: the setting "MaxReplyBytes", read again only after the
    // settings change.
    std::size_t maxReplyBytes();

    struct Impl;

private:
    friend class Request;
    // Stops a queued or running exchange whose request was cancelled.
    void withdraw(Transfer& transfer);

    int maxConcurrent_;
    std::unique_ptr<Impl> impl_;
};

}  // namespace platform::http
