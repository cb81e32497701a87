#include "platform/http/HttpClient.h"


#include <algorithm>
#include <cctype>
#include <list>
#include <new>
#include <optional>

#include <fmt/format.h>

#include "platform/core/Log.h"
#include "platform/core/RunLoop.h"
#include "platform/core/Settings.h"
#include "platform/http/CurlLibrary.h"

namespace platform::http {

namespace {

using Steady = std::chrono::steady_clock;

// Silence limits are capped here, so deadlines stay far inside the clock's range.
constexpr Duration kLongestSilence{24 * 3600.0};

constexpr const char* kMaxReplyBytesSetting = "MaxReplyBytes";

// libcurl's functions (CurlLibrary.h), set when a client first has the library: every call below
// runs for a client that has it.
const detail::CurlFunctions* cx = nullptr;

// A body follows its head at once. libcurl would otherwise ask a large body's server to agree
// first ("Expect: 100-continue") and hold the body up to a second for an answer many servers
// never send; all that while the body had not left its first send buffer, so the first-buffer
// grace stretched the limit of an upload whose server had stopped reading. A request that names
// an Expect header of its own asks for that agreement: a server that refuses the body from its
// head (too large, say) is heard before any of the body goes.
constexpr const char* kNoExpect = "Expect:";

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}

std::string_view trim(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

void appendPercentEncoded(std::string& out, std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    for (const unsigned char c : text) {
        const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                                c == '-' || c == '.' || c == '_' || c == '~';
        if (unreserved) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 0xF];
        }
    }
}

}  // namespace

// One request's exchange inside its client: queued, then running on an easy handle, with the
// buffers libcurl points into and the answer as it arrives.
struct Transfer {
    explicit Transfer(std::shared_ptr<Request> request) : request(std::move(request)) {}
    Transfer(const Transfer&) = delete;
    Transfer& operator=(const Transfer&) = delete;

    Steady::time_point deadline() const {
        const double factor = grace && sent <= kFirstSendBuffer ? 1.5 : 1.0;
        return lastActivity + std::chrono::duration_cast<Steady::duration>(silence * factor);
    }

    std::shared_ptr<Request> request;     // held until the exchange ends
    // Counts the exchange as work pending on the main loop (a standing one is not counted): it
    // ends with the transfer, and the handler runs in the same turn of the loop or is posted.
    std::optional<PendingWork> pending;
    std::list<Transfer>::iterator place;  // in the client's queue, or among the running ones
    bool running = false;

    // While running:
    CURL* easy = nullptr;
    curl_socket_t socket = CURL_SOCKET_BAD;  // the connection libcurl has the loop watch for it
    curl_slist* headers = nullptr;  // owned unless it is the client's shared form header
    bool ownsHeaders = false;
    curl_mime* mime = nullptr;
    std::string body;
    Duration silence{};
    bool grace = false;  // the first-buffer grace applies: asked for, and a body to send
    bool* deadlineCameSooner = nullptr;  // the client's note that the silence timer needs setting
    curl_off_t sent = 0;
    Steady::time_point lastActivity{};
    std::size_t maxReplyBytes = kDefaultMaxReplyBytes;
    bool tooLarge = false;
    Response response;
    char error[CURL_ERROR_SIZE] = {};
};

namespace {

size_t onBody(char* data, size_t, size_t count, void* user) {
    auto& transfer = *static_cast<Transfer*>(user);
    transfer.lastActivity = Steady::now();
    auto& body = transfer.response.body;
    if (count > transfer.maxReplyBytes - body.size()) {
        transfer.tooLarge = true;
        return 0;  // ends the exchange: fewer bytes taken than given
    }
    if (body.empty()) {
        curl_off_t length = -1;
        cx->easy_getinfo(transfer.easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
        if (length > 0 && static_cast<std::size_t>(length) <= transfer.maxReplyBytes) {
            body.reserve(static_cast<std::size_t>(length));
        }
    }
    body.insert(body.end(), data, data + count);
    return count;
}

size_t onHeader(char* data, size_t, size_t count, void* user) {
    auto& transfer = *static_cast<Transfer*>(user);
    transfer.lastActivity = Steady::now();
    const std::string_view line(data, count);
    if (line.starts_with("HTTP/")) {
        transfer.response.headers.clear();  // a new answer: after a redirect or an interim reply
    } else if (const auto colon = line.find(':'); colon != std::string_view::npos) {
        transfer.response.headers.push_back(
            {std::string(trim(line.substr(0, colon))), std::string(trim(line.substr(colon + 1)))});
    }
    return count;
}

int onProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t uploaded) {
    auto& transfer = *static_cast<Transfer*>(user);
    if (uploaded != transfer.sent) {
        // Leaving the first send buffer ends the grace: the deadline may come sooner than the
        // one the silence timer was set for.
        if (transfer.grace && transfer.sent <= kFirstSendBuffer && uploaded > kFirstSendBuffer) {
            *transfer.deadlineCameSooner = true;
        }
        transfer.sent = uploaded;
        transfer.lastActivity = Steady::now();
    }
    return 0;
}

void addMimePart(curl_mime* mime, const std::string& name, const void* data, std::size_t size,
                 const std::string* fileName = nullptr, const std::string* contentType = nullptr) {
    curl_mimepart* part = cx->mime_addpart(mime);
    cx->mime_name(part, name.c_str());
    cx->mime_data(part, static_cast<const char*>(data), size);
    if (fileName) cx->mime_filename(part, fileName->c_str());
    if (contentType) cx->mime_type(part, contentType->c_str());
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Encoding

std::string contentTypeForFileName(std::string_view fileName) {
    static constexpr std::pair<std::string_view, std::string_view> kTypes[] = {
        {"jpg", "image/jpeg"},       {"jpeg", "image/jpeg"},   {"png", "image/png"},
        {"gif", "image/gif"},        {"webp", "image/webp"},   {"heic", "image/heic"},
        {"amr", "audio/amr"},        {"wav", "audio/wav"},     {"mp3", "audio/mpeg"},
        {"m4a", "audio/mp4"},        {"aac", "audio/aac"},     {"mp4", "video/mp4"},
        {"mov", "video/quicktime"},  {"txt", "text/plain"},    {"json", "application/json"},
        {"pdf", "application/pdf"},  {"zip", "application/zip"},
    };
    if (const auto dot = fileName.rfind('.'); dot != std::string_view::npos) {
        const auto extension = fileName.substr(dot + 1);
        for (const auto& [ext, type] : kTypes) {
            if (equalsIgnoringCase(extension, ext)) return std::string(type);
        }
    }
    return "application/octet-stream";
}

std::string percentEncode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    appendPercentEncoded(out, text);
    return out;
}

std::string Response::header(std::string_view name) const {
    for (const auto& header : headers) {
        if (equalsIgnoringCase(header.name, name)) return header.value;
    }
    return {};
}

// ---------------------------------------------------------------------------------------------
// Request

std::shared_ptr<Request> Request::formPost(std::string url) {
    return std::shared_ptr<Request>(new Request(Kind::FormPost, std::move(url)));
}

std::shared_ptr<Request> Request::multipartPost(std::string url) {
    return std::shared_ptr<Request>(new Request(Kind::MultipartPost, std::move(url)));
}

std::shared_ptr<Request> Request::get(std::string url) {
    return std::shared_ptr<Request>(new Request(Kind::Get, std::move(url)));
}

std::shared_ptr<Request> Request::rawPost(std::string url, std::vector<std::uint8_t> body,
                                          std::string contentType) {
    auto request = std::shared_ptr<Request>(new Request(Kind::RawPost, std::move(url)));
    request->rawBody_ = std::move(body);
    request->rawContentType_ = std::move(contentType);
    return request;
}

template <typename Visit>
void Request::forEachField(Visit&& visit) const {
    for (const auto& field : fields_) {
        if (!field.replaced) visit(field.name, field.value);
    }
}

void Request::appendEncodedFields(std::string& out) const {
    bool first = true;
    forEachField([&](const std::string& name, const std::string& value) {
        if (!first) out += '&';
        first = false;
        appendPercentEncoded(out, name);
        out += '=';
        appendPercentEncoded(out, value);
    });
}

std::string Request::fullUrl() const {
    if (kind_ != Kind::Get || fieldIndex_.empty()) return url_;
    std::string out = url_;
    out += url_.find('?') == std::string::npos ? '?' : '&';
    appendEncodedFields(out);
    return out;
}

std::string Request::encodedForm() const {
    std::string out;
    appendEncodedFields(out);
    return out;
}

// A field that gives way is marked, not erased, so setting a field costs the same however many
// there are; the marked ones are skipped wherever the fields are read.
void Request::setField(const std::string& name, const std::string& value) {
    const auto [it, added] = fieldIndex_.try_emplace(name, fields_.size());
    if (!added) {
        fields_[it->second].replaced = true;
        it->second = fields_.size();
    }
    fields_.push_back({name, value});
}

std::vector<std::pair<std::string, std::string>> Request::fields() const {
    std::vector<std::pair<std::string, std::string>> fields;
    fields.reserve(fieldIndex_.size());
    forEachField([&](const std::string& name, const std::string& value) { fields.emplace_back(name, value); });
    return fields;
}

void Request::addFile(FilePart part) {
    if (part.contentType.empty()) part.contentType = contentTypeForFileName(part.fileName);
    files_.push_back(std::move(part));
    if (kind_ == Kind::FormPost) kind_ = Kind::MultipartPost;
}

void Request::addHeader(std::string name, std::string value) {
    headers_.push_back({std::move(name), std::move(value)});
}

void Request::clearHandlers() {
    completion_ = nullptr;
    failure_ = nullptr;
}

void Request::start() {
    start(Client::shared());
}

void Request::start(Client& client) {
    client.start(shared_from_this());
}

void Request::cancel() {
    if (state_ != State::InFlight) return;
    state_ = State::Finished;
    RunLoop::main().post([self = shared_from_this()] { self->report({FailureKind::Cancelled, "cancelled"}); });
    // No transfer: it has ended, and its outcome waits to be delivered; the cancel wins.
    if (transfer_) client_->withdraw(*transfer_);
}

void Request::deliverResponse(Response response) {
    if (state_ != State::InFlight) return;
    state_ = State::Finished;
    response_ = std::move(response);
    hasResponse_ = true;
    auto completion = std::exchange(completion_, nullptr);
    failure_ = nullptr;
    if (completion) completion(response_);
}

void Request::deliverFailure(const Failure& failure) {
    if (state_ != State::InFlight) return;
    state_ = State::Finished;
    report(failure);
}

void Request::report(const Failure& failure) {
    auto handler = std::exchange(failure_, nullptr);
    completion_ = nullptr;
    if (handler) handler(failure);
}

// ---------------------------------------------------------------------------------------------
// Client
//
// libcurl tells the client which sockets to watch and when to call it back; the client hands
// both to the main run loop, and when a socket is ready or the time has come it lets libcurl
// move the transfers (curl_multi_socket_action), then ends those that are done. The silence
// limits are the client's own: one real-time timer of the loop at the earliest deadline.
//
// Everything that ends exchanges works in two steps: first the client's books are put straight
// (transfers removed, waiting ones admitted, timers set), then the handlers run. A handler may
// so start, cancel or drop requests freely.

namespace {

// An exchange that has ended, waiting for its handler to run.
struct Ended {
    std::shared_ptr<Request> request;
    std::optional<Response> response;
    Failure failure;
};

}  // namespace

struct Client::Impl {
    explicit Impl(int maxConcurrent);
    ~Impl();

    // Takes the library, loading it now unless it is deferred or a background load runs: then the
    // client waits for libraryLoaded(), its requests queued meanwhile.
    void useLibrary();
    // On the main loop, once a background load has ended: the clients waiting for it start.
    static void libraryLoaded();
    static std::vector<Impl*>& waitingForLibrary();
    // Without the library every request fails, on a later turn of the main loop.
    void refuseQueued();

    static int onSocket(CURL* easy, curl_socket_t fd, int what, void* user, void* socketData);
    static int onTimer(CURLM* multi, long milliseconds, void* user);

    // Lets libcurl act on a ready socket (or on its timer), then ends what is done.
    void drive(curl_socket_t fd, int events);
    // One call of curl_multi_socket_action; the transfers it ended are taken out into `ended`.
    void act(curl_socket_t fd, int events, std::vector<Ended>& ended);
    // After exchanges ended: admits waiting ones into the freed places, sets the silence timer,
    // then runs the handlers of `ended`.
    void settle(std::vector<Ended>& ended);
    // Starts waiting transfers while places are free; returns how many.
    int admit();
    void begin(Transfer& transfer);
    // Takes the transfer out of the client (and out of libcurl, if it runs): its easy handle
    // goes back to the pool. Returns its request, no longer tied to it.
    std::shared_ptr<Request> remove(Transfer& transfer);
    void recycle(CURL* easy);
    void armSilenceTimer();
    void onSilence();
    static void deliver(std::vector<Ended>& ended);

    CURLM* multi = nullptr;  // none until the library is loaded, and for good when it cannot be
    bool libraryMissing = false;
    const int maxConcurrent;
    std::list<Transfer> queued, running;
    std::vector<CURL*> idleHandles;   // reset, ready for the next transfers
    std::vector<int> watchedSockets;  // sockets libcurl had the loop watch
    curl_slist* formHeaders = nullptr;  // the headers of every plain form post
    TimerRef curlTimer;
    TimerRef silenceTimer;
    bool deadlineCameSooner = false;  // since the silence timer was last set
    std::optional<std::uint64_t> settingsVersion;
    std::size_t maxReplyBytes = kDefaultMaxReplyBytes;
};

Client::Impl::Impl(int max) : maxConcurrent(max) {
    const auto state = detail::curlState();
    if (state == detail::CurlState::Deferred || state == detail::CurlState::Loading) {
        waitingForLibrary().push_back(this);
    } else {
        useLibrary();
    }
}

std::vector<Client::Impl*>& Client::Impl::waitingForLibrary() {
    static std::vector<Impl*> waiting;
    return waiting;
}

void Client::Impl::libraryLoaded() {
    for (Impl* impl : std::exchange(waitingForLibrary(), {})) {
        impl->useLibrary();
        impl->admit();
        impl->armSilenceTimer();
    }
}

void Client::Impl::useLibrary() {
    const detail::CurlFunctions* functions = detail::curl();
    if (!functions) {
        libraryMissing = true;
        logf("HTTP: {}", detail::curlError());
        return;
    }
    cx = functions;
    multi = cx->multi_init();
    for (const char* line : {"Content-Type: application/x-www-form-urlencoded; charset=utf-8", kNoExpect}) {
        if (curl_slist* longer = cx->slist_append(formHeaders, line)) formHeaders = longer;
    }
    if (!multi || !formHeaders || !formHeaders->next) throw std::bad_alloc();
    cx->multi_setopt(multi, CURLMOPT_SOCKETFUNCTION, &Impl::onSocket);
    cx->multi_setopt(multi, CURLMOPT_SOCKETDATA, this);
    cx->multi_setopt(multi, CURLMOPT_TIMERFUNCTION, &Impl::onTimer);
    cx->multi_setopt(multi, CURLMOPT_TIMERDATA, this);
}

Client::Impl::~Impl() {
    // The client has cancelled everything: what remains are kept connections and handles.
    std::erase(waitingForLibrary(), this);
    if (curlTimer) curlTimer->invalidate();
    if (silenceTimer) silenceTimer->invalidate();
    if (!multi) return;
    cx->multi_setopt(multi, CURLMOPT_SOCKETFUNCTION, nullptr);
    cx->multi_setopt(multi, CURLMOPT_TIMERFUNCTION, nullptr);
    for (const int fd : watchedSockets) RunLoop::main().unwatchFd(fd);
    for (CURL* easy : idleHandles) cx->easy_cleanup(easy);
    cx->multi_cleanup(multi);
    cx->slist_free_all(formHeaders);
}

int Client::Impl::onSocket(CURL* easy, curl_socket_t fd, int what, void* user, void*) {
    auto& impl = *static_cast<Impl*>(user);
    auto& loop = RunLoop::main();
    auto& watched = impl.watchedSockets;
    char* data = nullptr;  // none for libcurl's own handles, which close kept connections
    cx->easy_getinfo(easy, CURLINFO_PRIVATE, &data);
    if (auto* transfer = reinterpret_cast<Transfer*>(data)) {
        if (what != CURL_POLL_REMOVE) {
            transfer->socket = fd;
        } else if (transfer->socket == fd) {
            transfer->socket = CURL_SOCKET_BAD;
        }
    }
    if (what == CURL_POLL_REMOVE) {
        loop.unwatchFd(fd);
        std::erase(watched, fd);
        return 0;
    }
    unsigned events = 0;
    if (what & CURL_POLL_IN) events |= RunLoop::Readable;
    if (what & CURL_POLL_OUT) events |= RunLoop::Writable;
    loop.watchFd(fd, events, [&impl](int ready, unsigned readiness) {
        int flags = 0;
        if (readiness & RunLoop::Readable) flags |= CURL_CSELECT_IN;
        if (readiness & RunLoop::Writable) flags |= CURL_CSELECT_OUT;
        if (readiness & RunLoop::IoError) flags |= CURL_CSELECT_ERR;
        impl.drive(ready, flags);
    });
    if (std::find(watched.begin(), watched.end(), fd) == watched.end()) watched.push_back(fd);
    return 0;
}

int Client::Impl::onTimer(CURLM*, long milliseconds, void* user) {
    auto& impl = *static_cast<Impl*>(user);
    if (impl.curlTimer) impl.curlTimer->invalidate();
    impl.curlTimer = nullptr;
    if (milliseconds >= 0) {
        impl.curlTimer = RunLoop::main().postAfterRealTime(Duration(milliseconds / 1000.0), [&impl] {
            impl.curlTimer = nullptr;  // before libcurl sets the next one
            impl.drive(CURL_SOCKET_TIMEOUT, 0);
        });
    }
    return 0;
}

void Client::Impl::drive(curl_socket_t fd, int events) {
    std::vector<Ended> ended;
    act(fd, events, ended);
    if (!ended.empty()) {
        settle(ended);
    } else if (deadlineCameSooner) {
        armSilenceTimer();
    }
}

void Client::Impl::act(curl_socket_t fd, int events, std::vector<Ended>& ended) {
    int stillRunning = 0;
    cx->multi_socket_action(multi, fd, events, &stillRunning);

    int left = 0;
    while (CURLMsg* message = cx->multi_info_read(multi, &left)) {
        if (message->msg != CURLMSG_DONE) continue;
        CURL* easy = message->easy_handle;
        const CURLcode result = message->data.result;  // read before the handle leaves the multi
        char* data = nullptr;
        cx->easy_getinfo(easy, CURLINFO_PRIVATE, &data);
        auto& transfer = *reinterpret_cast<Transfer*>(data);

        Ended& end = ended.emplace_back();
        if (result == CURLE_OK) {
            auto& response = end.response.emplace(std::move(transfer.response));
            cx->easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &response.status);
            char* url = nullptr;
            cx->easy_getinfo(easy, CURLINFO_EFFECTIVE_URL, &url);
            if (url) response.effectiveUrl = url;
        } else if (transfer.tooLarge || result == CURLE_FILESIZE_EXCEEDED) {
            end.failure = {FailureKind::TooLarge,
                           fmt::format("reply longer than {} bytes", transfer.maxReplyBytes)};
        } else {
            end.failure = {FailureKind::Transport, transfer.error[0] ? transfer.error : cx->easy_strerror(result)};
        }
        end.request = remove(transfer);
    }
}

void Client::Impl::settle(std::vector<Ended>& ended) {
    // Transfers admitted here start at once rather than on libcurl's next timer; a start may end
    // some at once (a refused connection), which frees places again.
    while (admit() > 0) act(CURL_SOCKET_TIMEOUT, 0, ended);
    armSilenceTimer();
    deliver(ended);
}

int Client::Impl::admit() {
    if (!multi) {
        if (libraryMissing) refuseQueued();
        return 0;
    }
    int admitted = 0;
    while (static_cast<int>(running.size()) < maxConcurrent && !queued.empty()) {
        running.splice(running.end(), queued, queued.begin());
        auto& transfer = running.back();
        transfer.running = true;
        begin(transfer);
        ++admitted;
    }
    return admitted;
}

void Client::Impl::refuseQueued() {
    const Failure failure{FailureKind::Transport, detail::curlError()};
    while (!queued.empty()) {
        RunLoop::main().post([request = remove(queued.front()), failure] { request->deliverFailure(failure); });
    }
}

void Client::Impl::begin(Transfer& transfer) {
    CURL* easy = nullptr;
    if (idleHandles.empty()) {
        easy = cx->easy_init();
        if (!easy) throw std::bad_alloc();
    } else {
        easy = idleHandles.back();
        idleHandles.pop_back();
    }
    transfer.easy = easy;
    const Request& request = *transfer.request;
    transfer.silence = std::min(request.timeout(), kLongestSilence);
    transfer.grace = request.firstBufferGrace() && request.kind() != Request::Kind::Get;
    transfer.deadlineCameSooner = &deadlineCameSooner;
    transfer.maxReplyBytes = maxReplyBytes;

    cx->easy_setopt(easy, CURLOPT_URL, request.fullUrl().c_str());
    cx->easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    cx->easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    cx->easy_setopt(easy, CURLOPT_MAXREDIRS, 10L);
    cx->easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
    cx->easy_setopt(easy, CURLOPT_UPLOAD_BUFFERSIZE, kFirstSendBuffer);
    cx->easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(transfer.maxReplyBytes));
    cx->easy_setopt(easy, CURLOPT_ERRORBUFFER, transfer.error);
    cx->easy_setopt(easy, CURLOPT_WRITEFUNCTION, onBody);
    cx->easy_setopt(easy, CURLOPT_WRITEDATA, &transfer);
    cx->easy_setopt(easy, CURLOPT_HEADERFUNCTION, onHeader);
    cx->easy_setopt(easy, CURLOPT_HEADERDATA, &transfer);
    cx->easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, onProgress);
    cx->easy_setopt(easy, CURLOPT_XFERINFODATA, &transfer);
    cx->easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
    cx->easy_setopt(easy, CURLOPT_PRIVATE, &transfer);

    const auto setBody = [&](std::string body) {
        transfer.body = std::move(body);
        cx->easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(transfer.body.size()));
        cx->easy_setopt(easy, CURLOPT_POSTFIELDS, transfer.body.data());
    };
    const auto addHeader = [&](const std::string& line) {
        transfer.headers = cx->slist_append(transfer.headers, line.c_str());
        transfer.ownsHeaders = true;
    };
    switch (request.kind()) {
    case Request::Kind::Get:
        cx->easy_setopt(easy, CURLOPT_HTTPGET, 1L);
        break;
    case Request::Kind::FormPost:
        if (request.headers().empty()) {
            transfer.headers = formHeaders;
        } else {
            addHeader("Content-Type: application/x-www-form-urlencoded; charset=utf-8");
        }
        setBody(request.encodedForm());
        break;
    case Request::Kind::RawPost:
        addHeader("Content-Type: " + request.rawContentType());
        setBody(std::string(request.rawBody().begin(), request.rawBody().end()));
        break;
    case Request::Kind::MultipartPost:
        transfer.mime = cx->mime_init(easy);
        request.forEachField([&](const std::string& name, const std::string& value) {
            addMimePart(transfer.mime, name, value.data(), value.size());
        });
        for (const auto& file : request.files()) {
            addMimePart(transfer.mime, file.fieldName, file.data.data(), file.data.size(), &file.fileName,
                        &file.contentType);
        }
        cx->easy_setopt(easy, CURLOPT_MIMEPOST, transfer.mime);
        break;
    }
    const bool ownExpect = std::any_of(request.headers().begin(), request.headers().end(),
                                       [](const Header& header) { return equalsIgnoringCase(header.name, "Expect"); });
    if (request.kind() != Request::Kind::Get && transfer.headers != formHeaders && !ownExpect) addHeader(kNoExpect);
    for (const auto& header : request.headers()) addHeader(header.name + ": " + header.value);
    cx->easy_setopt(easy, CURLOPT_HTTPHEADER, transfer.headers);

    transfer.lastActivity = Steady::now();  // the silence limit counts from here
    cx->multi_add_handle(multi, easy);
}

std::shared_ptr<Request> Client::Impl::remove(Transfer& transfer) {
    auto request = std::move(transfer.request);
    request->transfer_ = nullptr;
    if (transfer.running) {
        if (transfer.easy) {
            cx->multi_remove_handle(multi, transfer.easy);
            recycle(transfer.easy);  // lets go of the buffers below before they are freed
        }
        cx->mime_free(transfer.mime);
        if (transfer.ownsHeaders) cx->slist_free_all(transfer.headers);
        running.erase(transfer.place);
    } else {
        queued.erase(transfer.place);
    }
    return request;
}

void Client::Impl::recycle(CURL* easy) {
    if (static_cast<int>(idleHandles.size()) >= maxConcurrent) {
        cx->easy_cleanup(easy);
        return;
    }
    cx->easy_reset(easy);
    idleHandles.push_back(easy);
}

// Deadlines move later as data moves, so a timer at or before the earliest one is never late;
// when it fires, onSilence() ends what is due and sets it again. Only the end of a grace brings a
// deadline sooner, and drive() then sets the timer again at once.
void Client::Impl::armSilenceTimer() {
    deadlineCameSooner = false;
    if (running.empty()) {
        if (silenceTimer) silenceTimer->invalidate();
        silenceTimer = nullptr;
        return;
    }
    auto earliest = Steady::time_point::max();
    for (const auto& transfer : running) earliest = std::min(earliest, transfer.deadline());
    if (silenceTimer && silenceTimer->isValid() && silenceTimer->fireDate() <= earliest) return;
    if (silenceTimer) silenceTimer->invalidate();
    silenceTimer = RunLoop::main().postAfterRealTime(earliest - Steady::now(), [this] { onSilence(); });
}

void Client::Impl::onSilence() {
    silenceTimer = nullptr;
    std::vector<Ended> ended;
    // On a busy loop the bytes of a transfer that is due may have arrived while other sockets
    // were served: each due one is read once, and judged on what that read found. Only those are
    // judged now; one that falls due meanwhile waits for the timer, and its own read.
    const auto now = Steady::now();
    std::vector<curl_socket_t> due;
    for (const auto& transfer : running) {
        if (transfer.deadline() <= now && transfer.socket != CURL_SOCKET_BAD) due.push_back(transfer.socket);
    }
    for (const curl_socket_t fd : due) act(fd, 0, ended);  // 0: libcurl looks at the socket itself
    for (auto it = running.begin(); it != running.end();) {
        auto& transfer = *it++;
        if (transfer.deadline() > now) continue;
        const Duration silent = now - transfer.lastActivity;
        ended.push_back({nullptr, std::nullopt,
                         {FailureKind::TimedOut, fmt::format("no data moved for {:.2f} s", silent.count())}});
        ended.back().request = remove(transfer);
    }
    settle(ended);
}

void Client::Impl::deliver(std::vector<Ended>& ended) {
    for (auto& end : ended) {
        if (end.response) {
            end.request->deliverResponse(std::move(*end.response));
        } else {
            end.request->deliverFailure(end.failure);
        }
    }
}

Client& Client::shared() {
    static Client client;
    return client;
}

void Client::deferLibraryLoading() {
    detail::deferCurl();
}

void Client::loadLibraryInBackground(std::function<void()> beforeLoading) {
    detail::loadCurlInBackground(&Impl::libraryLoaded, std::move(beforeLoading));
}

Client::Client(int maxConcurrent) : maxConcurrent_(std::max(1, maxConcurrent)) {
    RunLoop::main();  // constructed first, so it outlives the client
    impl_ = std::make_unique<Impl>(maxConcurrent_);
}

Client::~Client() {
    cancelAll();
}

void Client::start(const std::shared_ptr<Request>& request) {
    if (request->state_ != Request::State::Idle) return;
    maxReplyBytes();  // the settings in force when it starts
    auto& transfer = impl_->queued.emplace_back(request);
    transfer.place = std::prev(impl_->queued.end());
    if (!request->standing()) transfer.pending.emplace(RunLoop::main());
    request->state_ = Request::State::InFlight;
    request->client_ = this;
    request->transfer_ = &transfer;
    impl_->admit();
    impl_->armSilenceTimer();
}

void Client::cancelAll() {
    // The requests are let go only once the client's books are straight: dropping their
    // handlers may drop objects that start or cancel other requests.
    std::vector<std::shared_ptr<Request>> dropped;
    dropped.reserve(impl_->running.size() + impl_->queued.size());
    for (auto* list : {&impl_->running, &impl_->queued}) {
        while (!list->empty()) {
            auto request = impl_->remove(list->front());
            request->state_ = Request::State::Finished;
            dropped.push_back(std::move(request));
        }
    }
    impl_->armSilenceTimer();
    for (const auto& request : dropped) request->clearHandlers();
}

int Client::runningCount() const {
    return static_cast<int>(impl_->running.size());
}

int Client::queuedCount() const {
    return static_cast<int>(impl_->queued.size());
}

std::size_t Client::maxReplyBytes() {
    if (const auto version = Settings::version(); version != impl_->settingsVersion) {
        impl_->settingsVersion = version;
        impl_->maxReplyBytes = Settings::positiveNumber(kMaxReplyBytesSetting, kDefaultMaxReplyBytes);
    }
    return impl_->maxReplyBytes;
}

void Client::withdraw(Transfer& transfer) {
    const auto request = impl_->remove(transfer);  // keeps the request until the client is straight
    impl_->admit();
    impl_->armSilenceTimer();
}

}  // namespace platform::http
