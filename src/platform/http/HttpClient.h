#pragma once
// HTTP over libcurl's multi interface, on a thread of its own. Completion and failure are handed
// to the main run loop. One shared queue runs at most four exchanges at once; a queued request
// waits for a free place and its time-out starts only when it runs.
//
// The time-out is a silence limit: it counts from the last byte moved in either direction. While
// a request's body has not gone out beyond the first send buffer (kFirstSendBuffer, the upload
// buffer the client gives libcurl), the limit is one and a half times as long: a small form post
// therefore fails after 15 s of silence with a 10 s setting. A GET has no body and gets the plain
// limit.
//
// Requests and clients are used from the main thread only.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/core/Clock.h"

namespace platform::http {

// Bytes of a request body that go out in the first send; see the silence limit above.
inline constexpr long kFirstSendBuffer = 64 * 1024;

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

enum class FailureKind { Transport, TimedOut, Cancelled };

struct Failure {
    FailureKind kind = FailureKind::Transport;
    std::string message;  // libcurl's words, for the log
};

// Content type implied by a file name's extension ("a.jpg" -> "image/jpeg"), octet-stream else.
std::string contentTypeForFileName(std::string_view fileName);
// Percent-encodes every byte outside A-Z a-z 0-9 - . _ ~ .
std::string percentEncode(std::string_view text);

class Client;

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
    void setField(const std::string& name, const std::string& value);
    const std::vector<std::pair<std::string, std::string>>& fields() const { return fields_; }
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

    // Main thread: each ends the exchange unless it has ended already, then runs the handler.
    void deliverResponse(Response response);
    void deliverFailure(const Failure& failure);
    // Calls the failure handler, if any, and drops both handlers.
    void report(const Failure& failure);

    Kind kind_;
    std::string url_;
    std::vector<std::pair<std::string, std::string>> fields_;
    std::vector<FilePart> files_;
    std::vector<Header> headers_;
    std::vector<std::uint8_t> rawBody_;
    std::string rawContentType_;
    Duration timeout_{10.0};
    Completion completion_;
    FailureHandler failure_;
    State state_ = State::Idle;
    Client* client_ = nullptr;
    std::uint64_t jobId_ = 0;
    bool hasResponse_ = false;
    Response response_;
};

// The exchange engine. Client::shared() is the app's one queue of four.
class Client {
public:
    static Client& shared();

    explicit Client(int maxConcurrent = 4);
    ~Client();
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    void start(const std::shared_ptr<Request>& request);
    void cancel(const std::shared_ptr<Request>& request) { request->cancel(); }
    // Cancels everything in flight without calling any handler: the test harness does this
    // between tests, and the destructor does it too.
    void cancelAll();

    int maxConcurrent() const { return maxConcurrent_; }
    // Exchanges running now, and waiting for a place.
    int runningCount() const;
    int queuedCount() const;

    struct Impl;

private:
    friend class Request;
    // Main thread: forgets a finished exchange; withdraw() also stops it on the worker.
    void release(std::uint64_t jobId);
    void withdraw(std::uint64_t jobId);
    // Worker thread: hands an outcome to the main loop.
    static void deliver(std::weak_ptr<Request> request, Response response);
    static void deliver(std::weak_ptr<Request> request, Failure failure);

    int maxConcurrent_;
    std::unique_ptr<Impl> impl_;
};

}  // namespace platform::http
