#include "platform/testing/LoopbackServer.h"

#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <condition_variable>
#include <limits>
#include <stdexcept>
#include <thread>

#include "platform/core/RunLoop.h"
#include "platform/http/HttpClient.h"
#include "platform/testing/Fixture.h"

namespace platform::test {

namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

constexpr const char* kNotFoundPage =
    "<!DOCTYPE html>\n<html><head><title>404 Not Found</title></head>"
    "<body><h1>Not Found</h1><p>The requested URL was not found on this server.</p></body></html>\n";

// Handler threads: slow, silent and trickling routes each hold one while they answer.
constexpr std::size_t kServerThreads = 16;

std::string routeKey(std::string_view path) {
    while (path.starts_with('/')) path.remove_prefix(1);
    return std::string(path);
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A form or query component: "+" is a space, %XX a byte; a malformed escape stays as it is.
std::string decodeComponent(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const int high = text[i] == '%' && i + 2 < text.size() ? hexValue(text[i + 1]) : -1;
        const int low = high >= 0 ? hexValue(text[i + 2]) : -1;
        if (low >= 0) {
            out += static_cast<char>(high * 16 + low);
            i += 2;
        } else {
            out += text[i] == '+' ? ' ' : text[i];
        }
    }
    return out;
}

// "a=1&b=2" into pairs, in order.
Pairs decodePairs(std::string_view text) {
    Pairs pairs;
    while (!text.empty()) {
        const auto amp = text.find('&');
        const auto item = text.substr(0, amp);
        if (!item.empty()) {
            const auto eq = item.find('=');
            pairs.emplace_back(decodeComponent(item.substr(0, eq)),
                               eq == std::string_view::npos ? std::string() : decodeComponent(item.substr(eq + 1)));
        }
        if (amp == std::string_view::npos) break;
        text.remove_prefix(amp + 1);
    }
    return pairs;
}

// The value of `key` among the "; "-separated parameters of a header value, unquoted.
std::string headerParameter(std::string_view value, std::string_view key) {
    while (!value.empty()) {
        const auto semicolon = value.find(';');
        auto item = value.substr(0, semicolon);
        while (item.starts_with(' ')) item.remove_prefix(1);
        if (item.size() > key.size() && item[key.size()] == '=' && equalsIgnoringCase(item.substr(0, key.size()), key)) {
            item.remove_prefix(key.size() + 1);
            if (item.size() >= 2 && item.front() == '"' && item.back() == '"') item = item.substr(1, item.size() - 2);
            return std::string(item);
        }
        if (semicolon == std::string_view::npos) break;
        value.remove_prefix(semicolon + 1);
    }
    return {};
}

// Splits a multipart body into text fields and file parts, in order.
void decodeMultipart(RecordedRequest& request) {
    const std::string delimiter = "\r\n--" + headerParameter(request.contentType, "boundary");
    // The first delimiter has no line break before it; look for it as if it had one.
    const std::string body = "\r\n" + request.body;
    auto at = body.find(delimiter);
    while (at != std::string::npos) {
        const auto headersStart = at + delimiter.size() + 2;  // past the delimiter's line break
        if (body.compare(at + delimiter.size(), 2, "--") == 0) break;  // the closing delimiter
        const auto headersEnd = body.find("\r\n\r\n", headersStart);
        const auto next = headersEnd == std::string::npos ? headersEnd : body.find(delimiter, headersEnd + 4);
        if (next == std::string::npos) break;

        RecordedPart part;
        std::string_view headers(body.data() + headersStart, headersEnd - headersStart);
        while (!headers.empty()) {
            const auto lineEnd = headers.find("\r\n");
            const auto line = headers.substr(0, lineEnd);
            const auto colon = line.find(':');
            if (colon != std::string_view::npos) {
                auto value = line.substr(colon + 1);
                while (value.starts_with(' ')) value.remove_prefix(1);
                if (equalsIgnoringCase(line.substr(0, colon), "Content-Disposition")) {
                    part.name = headerParameter(value, "name");
                    part.fileName = headerParameter(value, "filename");
                } else if (equalsIgnoringCase(line.substr(0, colon), "Content-Type")) {
                    part.contentType = std::string(value);
                }
            }
            if (lineEnd == std::string_view::npos) break;
            headers.remove_prefix(lineEnd + 2);
        }
        part.content = body.substr(headersEnd + 4, next - headersEnd - 4);
        if (part.fileName.empty()) {
            request.form.emplace_back(std::move(part.name), std::move(part.content));
        } else {
            request.files.push_back(std::move(part));
        }
        at = next;
    }
}

}  // namespace

std::optional<std::string> RecordedRequest::field(const std::string& name) const {
    for (const auto* list : {&form, &query}) {
        for (const auto& [key, value] : *list) {
            if (key == name) return value;
        }
    }
    return std::nullopt;
}

std::vector<std::string> RecordedRequest::fieldNames() const {
    std::vector<std::string> names;
    for (const auto* list : {&form, &query}) {
        for (const auto& [key, value] : *list) names.push_back(key);
    }
    return names;
}

std::string RecordedRequest::header(const std::string& name) const {
    for (const auto& [key, value] : headers) {
        if (equalsIgnoringCase(key, name)) return value;
    }
    return {};
}

struct LoopbackServer::Impl {
    struct Route {
        std::vector<Reply> replies;
        std::size_t next = 0;
        std::function<Reply(const RecordedRequest&)> handler;
    };

    // Counts a request as in flight until the last copy of its answer is gone. Made under the
    // mutex, in the step that records the request and picks its answer, so a request a test
    // sees in flight has its answer (or its handler) already: one sent after it cannot take it.
    struct InFlight {
        explicit InFlight(Impl& impl) : impl(impl) { impl.maxInFlight = std::max(impl.maxInFlight, ++impl.inFlight); }
        ~InFlight() {
            {
                std::lock_guard lock(impl.mutex);
                --impl.inFlight;
            }
            changed();
        }
        Impl& impl;
    };

    // Wakes the main loop, so a test's runUntil() looks again at what the server records.
    static void changed() {
        platform::RunLoop::main().postFromAnyThread([] {});
    }

    void serve(const httplib::Request& req, httplib::Response& res, RecordedRequest recorded);
    void serveWithBody(const httplib::Request& req, httplib::Response& res, const httplib::ContentReader& read);
    // Waits `duration`, or less if the server stops; false once it is stopping.
    bool pause(Duration duration);
    void waitUntilStopping();

    // Listens on the bound socket on a thread of its own, and returns once the server runs.
    void start();
    // Ends the exchanges that wait for the server to stop, stops listening and joins.
    void stop();

    httplib::Server server;
    std::thread thread;
    int port = 0;
    int heldPort = -1;   // the socket that keeps the port while connections are refused

    mutable std::mutex mutex;
    std::condition_variable stopSignal;
    bool stopping = false;
    std::map<std::string, Route> routes;
    std::vector<RecordedRequest> record;
    int inFlight = 0;
    int maxInFlight = 0;
};

bool LoopbackServer::Impl::pause(Duration duration) {
    std::unique_lock lock(mutex);
    return !stopSignal.wait_for(lock, duration, [&] { return stopping; });
}

void LoopbackServer::Impl::waitUntilStopping() {
    std::unique_lock lock(mutex);
    stopSignal.wait(lock, [&] { return stopping; });
}

void LoopbackServer::Impl::serveWithBody(const httplib::Request& req, httplib::Response& res,
                                         const httplib::ContentReader& read) {
    // httplib parses a multipart body itself and keeps no raw bytes; the record wants both. So the
    // body is read as opaque bytes, with the content type hidden from httplib for that moment (the
    // request object is httplib's own, not const), and the parts are decoded here.
    auto& request = const_cast<httplib::Request&>(req);
    const auto contentType = req.get_header_value("Content-Type");
    request.headers.erase("Content-Type");
    RecordedRequest recorded;
    read([&](const char* data, std::size_t size) {
        recorded.body.append(data, size);
        return true;
    });
    request.headers.emplace("Content-Type", contentType);
    serve(req, res, std::move(recorded));
}

void LoopbackServer::Impl::serve(const httplib::Request& req, httplib::Response& res, RecordedRequest recorded) {
    recorded.method = req.method;
    recorded.path = req.path;
    if (const auto mark = req.target.find('?'); mark != std::string::npos) {
        recorded.query = decodePairs(std::string_view(req.target).substr(mark + 1));
    }
    recorded.remotePort = req.remote_port;
    for (const auto& [name, value] : req.headers) {
        // httplib files the peer's addresses among the headers; they were never sent.
        if (name == "REMOTE_ADDR" || name == "REMOTE_PORT" || name == "LOCAL_ADDR" || name == "LOCAL_PORT") continue;
        recorded.headers.emplace_back(name, value);
    }
    recorded.contentType = req.get_header_value("Content-Type");
    if (recorded.contentType.starts_with("application/x-www-form-urlencoded")) {
        recorded.form = decodePairs(recorded.body);
    } else if (recorded.contentType.starts_with("multipart/form-data")) {
        decodeMultipart(recorded);
    }

    std::shared_ptr<InFlight> inFlight;
    Reply reply = Reply::text(kNotFoundPage, "text/html", 404);
    std::function<Reply(const RecordedRequest&)> handler;
    {
        std::lock_guard lock(mutex);
        inFlight = std::make_shared<InFlight>(*this);
        record.push_back(recorded);
        if (const auto it = routes.find(routeKey(req.path)); it != routes.end()) {
            auto& route = it->second;
            if (route.handler) {
                handler = route.handler;
            } else {
                reply = route.replies[std::min(route.next++, route.replies.size() - 1)];
            }
        }
    }
    changed();
    if (handler) reply = handler(recorded);

    bool stopped = reply.delay > Duration(0) && !pause(reply.delay);
    if (reply.silent) {
        waitUntilStopping();
        stopped = true;
    }

    res.status = reply.status;
    for (const auto& [name, value] : reply.headers) res.set_header(name, value);
    if (stopped) {
        // The server stopped before answering: the answer breaks off after its headers, which the
        // client sees as a broken connection, not as an answer.
        res.set_chunked_content_provider(reply.contentType, [inFlight](std::size_t, httplib::DataSink&) { return false; });
        return;
    }
    if (reply.body.empty()) {  // a provider of no length would be asked for more forever
        res.set_content("", reply.contentType);
        return;
    }
    auto body = std::make_shared<const std::string>(std::move(reply.body));
    const std::size_t chunk = reply.trickleChunk > 0 ? reply.trickleChunk : body->size();
    // The request stops counting as in flight as its last bytes go out: from then on the client
    // may hold the whole answer and send its next request.
    auto counted = std::make_shared<std::shared_ptr<InFlight>>(std::move(inFlight));
    const auto write = [body, counted](httplib::DataSink& sink, std::size_t offset, std::size_t length) {
        if (offset + length >= body->size()) counted->reset();
        return sink.write(body->data() + offset, length);
    };
    if (reply.chunked) {
        res.set_chunked_content_provider(
            reply.contentType,
            [this, body, chunk, gap = reply.trickleGap, write](std::size_t offset, httplib::DataSink& sink) {
                if (offset >= body->size()) {
                    sink.done();
                    return true;
                }
                if (offset > 0 && !pause(gap)) return false;
                return write(sink, offset, std::min(chunk, body->size() - offset));
            });
        return;
    }
    res.set_content_provider(
        body->size(), reply.contentType,
        [this, chunk, gap = reply.trickleGap, write](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
            if (offset > 0 && !pause(gap)) return false;
            return write(sink, offset, std::min(chunk, length));
        });
}

LoopbackServer::LoopbackServer(Connections connections) : impl_(std::make_unique<Impl>()) {
    // No exchange of one test may answer into the next: between tests, the shared HTTP queue
    // drops whatever is still in flight, without calling its handlers.
    static const bool resetsSharedClient = [] {
        addResetHook([] { http::Client::shared().cancelAll(); });
        return true;
    }();
    (void)resetsSharedClient;

    auto& server = impl_->server;
    server.new_task_queue = [] { return new httplib::ThreadPool(kServerThreads); };
    if (connections == Connections::KeepAlive) {
        server.set_keep_alive_max_count(std::numeric_limits<int>::max());
        server.set_keep_alive_timeout(1);
    } else {
        server.set_keep_alive_max_count(1);
    }
    server.set_tcp_nodelay(true);

    Impl* impl = impl_.get();
    const auto plain = [impl](const httplib::Request& req, httplib::Response& res) {
        RecordedRequest recorded;
        recorded.body = req.body;
        impl->serve(req, res, std::move(recorded));
    };
    const auto withBody = [impl](const httplib::Request& req, httplib::Response& res,
                                 const httplib::ContentReader& read) { impl->serveWithBody(req, res, read); };
    server.Get(".*", plain);
    server.Options(".*", plain);
    server.Post(".*", withBody);
    server.Put(".*", withBody);
    server.Patch(".*", withBody);
    server.Delete(".*", withBody);

    impl_->port = server.bind_to_any_port("127.0.0.1");
    if (impl_->port <= 0) throw std::runtime_error("loopback server: cannot bind 127.0.0.1");
    impl_->start();
}

void LoopbackServer::Impl::start() {
    {
        std::lock_guard lock(mutex);
        stopping = false;
    }
    thread = std::thread([this] { server.listen_after_bind(); });
    // stop() only acts on a running server, so wait until it runs.
    while (!server.is_running()) std::this_thread::yield();
}

void LoopbackServer::Impl::stop() {
    {
        std::lock_guard lock(mutex);
        stopping = true;
    }
    stopSignal.notify_all();
    server.stop();
    thread.join();
}

LoopbackServer::~LoopbackServer() {
    if (impl_->thread.joinable()) impl_->stop();
    if (impl_->heldPort >= 0) ::close(impl_->heldPort);
}

void LoopbackServer::refuseConnections() {
    if (impl_->heldPort >= 0) return;
    // The listening socket shares its port (SO_REUSEPORT, as the server's own socket has it), so
    // the port is held before the listener closes: there is no moment in which it is free.
    const int held = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int yes = 1;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(impl_->port));
    if (held < 0 || ::setsockopt(held, SOL_SOCKET, SO_REUSEPORT, &yes, sizeof yes) != 0 ||
        ::bind(held, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        if (held >= 0) ::close(held);
        throw std::runtime_error("loopback server: cannot hold its port");
    }
    impl_->heldPort = held;
    impl_->stop();
}

void LoopbackServer::acceptConnections() {
    if (impl_->heldPort < 0) return;
    if (!impl_->server.bind_to_port("127.0.0.1", impl_->port)) throw std::runtime_error("loopback server: cannot listen again");
    impl_->start();
    ::close(impl_->heldPort);
    impl_->heldPort = -1;
}

int LoopbackServer::port() const {
    return impl_->port;
}

std::string LoopbackServer::baseUrl() const {
    return "http://127.0.0.1:" + std::to_string(impl_->port) + "/";
}

ClosedPort::ClosedPort() {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        if (fd_ >= 0) ::close(fd_);
        throw std::runtime_error("closed port: cannot bind 127.0.0.1");
    }
    port_ = ntohs(address.sin_port);
}

ClosedPort::~ClosedPort() {
    ::close(fd_);
}

std::string ClosedPort::baseUrl() const {
    return "http://127.0.0.1:" + std::to_string(port_) + "/";
}

void LoopbackServer::route(const std::string& path, Reply reply) {
    routeSequence(path, {std::move(reply)});
}

void LoopbackServer::routeSequence(const std::string& path, std::vector<Reply> replies) {
    if (replies.empty()) throw std::invalid_argument("routeSequence: no replies");
    std::lock_guard lock(impl_->mutex);
    impl_->routes[routeKey(path)] = {std::move(replies), 0, nullptr};
}

void LoopbackServer::routeHandler(const std::string& path, std::function<Reply(const RecordedRequest&)> handler) {
    std::lock_guard lock(impl_->mutex);
    impl_->routes[routeKey(path)] = {{}, 0, std::move(handler)};
}

std::vector<RecordedRequest> LoopbackServer::requests() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->record;
}

std::size_t LoopbackServer::requestCount() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->record.size();
}

std::vector<RecordedRequest> LoopbackServer::requestsTo(const std::string& path) const {
    const auto key = routeKey(path);
    std::lock_guard lock(impl_->mutex);
    std::vector<RecordedRequest> matching;
    std::copy_if(impl_->record.begin(), impl_->record.end(), std::back_inserter(matching),
                 [&](const RecordedRequest& request) { return routeKey(request.path) == key; });
    return matching;
}

RecordedRequest LoopbackServer::last(const std::string& path) const {
    auto matching = requestsTo(path);
    if (matching.empty()) throw std::out_of_range("no request to " + path);
    return std::move(matching.back());
}

int LoopbackServer::inFlight() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->inFlight;
}

int LoopbackServer::maxInFlight() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->maxInFlight;
}

void LoopbackServer::clearRecord() {
    std::lock_guard lock(impl_->mutex);
    impl_->record.clear();
    impl_->maxInFlight = impl_->inFlight;
}

}  // namespace platform::test
