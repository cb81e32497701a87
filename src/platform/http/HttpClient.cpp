#include "platform/http/HttpClient.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <deque>
#include <mutex>
#include <new>
#include <thread>
#include <unordered_map>

#include <fmt/format.h>

#include "platform/core/RunLoop.h"

namespace platform::http {

namespace {

using Steady = std::chrono::steady_clock;

// Silence limits are capped here, so deadlines stay far inside the clock's range.
constexpr Duration kLongestSilence{24 * 3600.0};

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

std::string joinEncoded(const std::vector<std::pair<std::string, std::string>>& fields) {
    std::string out;
    for (const auto& [name, value] : fields) {
        if (!out.empty()) out += '&';
        out += percentEncode(name);
        out += '=';
        out += percentEncode(value);
    }
    return out;
}

// One exchange as the worker runs it: the configured easy handle, the buffers it points into,
// and the answer as it arrives. Built on the main thread, then owned by the worker; it refers to
// its request only weakly, so the request is never released on the worker.
struct Job {
    std::uint64_t id = 0;
    std::weak_ptr<Request> request;
    CURL* easy = curl_easy_init();
    curl_slist* headers = nullptr;
    curl_mime* mime = nullptr;
    std::string body;
    Duration silence{};
    bool sendsBody = false;
    curl_off_t sent = 0;
    Steady::time_point lastActivity{};
    Response response;
    char error[CURL_ERROR_SIZE] = {};

    Job() {
        if (!easy) throw std::bad_alloc();
    }
    ~Job() {
        curl_easy_cleanup(easy);
        curl_mime_free(mime);
        curl_slist_free_all(headers);
    }
    Job(const Job&) = delete;
    Job& operator=(const Job&) = delete;

    Steady::time_point deadline() const {
        const double grace = sendsBody && sent <= kFirstSendBuffer ? 1.5 : 1.0;
        return lastActivity + std::chrono::duration_cast<Steady::duration>(silence * grace);
    }
};

size_t onBody(char* data, size_t, size_t count, void* user) {
    auto& job = *static_cast<Job*>(user);
    job.lastActivity = Steady::now();
    job.response.body.insert(job.response.body.end(), data, data + count);
    return count;
}

size_t onHeader(char* data, size_t, size_t count, void* user) {
    auto& job = *static_cast<Job*>(user);
    job.lastActivity = Steady::now();
    const std::string_view line(data, count);
    if (line.starts_with("HTTP/")) {
        job.response.headers.clear();  // a new answer: after a redirect or an interim reply
    } else if (const auto colon = line.find(':'); colon != std::string_view::npos) {
        job.response.headers.push_back(
            {std::string(trim(line.substr(0, colon))), std::string(trim(line.substr(colon + 1)))});
    }
    return count;
}

int onProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t uploaded) {
    auto& job = *static_cast<Job*>(user);
    if (uploaded != job.sent) {
        job.sent = uploaded;
        job.lastActivity = Steady::now();
    }
    return 0;
}

void appendHeader(Job& job, const std::string& line) {
    job.headers = curl_slist_append(job.headers, line.c_str());
}

void setBody(Job& job, std::string body) {
    job.body = std::move(body);
    curl_easy_setopt(job.easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(job.body.size()));
    curl_easy_setopt(job.easy, CURLOPT_POSTFIELDS, job.body.data());
}

void addMimePart(curl_mime* mime, const std::string& name, const void* data, std::size_t size,
                 const std::string* fileName = nullptr, const std::string* contentType = nullptr) {
    curl_mimepart* part = curl_mime_addpart(mime);
    curl_mime_name(part, name.c_str());
    curl_mime_data(part, static_cast<const char*>(data), size);
    if (fileName) curl_mime_filename(part, fileName->c_str());
    if (contentType) curl_mime_type(part, contentType->c_str());
}

std::unique_ptr<Job> makeJob(const Request& request) {
    auto job = std::make_unique<Job>();
    CURL* easy = job->easy;
    job->silence = std::min(request.timeout(), kLongestSilence);
    job->sendsBody = request.kind() != Request::Kind::Get;

    curl_easy_setopt(easy, CURLOPT_URL, request.fullUrl().c_str());
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(easy, CURLOPT_UPLOAD_BUFFERSIZE, kFirstSendBuffer);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, job->error);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, onBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, job.get());
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, onHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, job.get());
    curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, onProgress);
    curl_easy_setopt(easy, CURLOPT_XFERINFODATA, job.get());
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(easy, CURLOPT_PRIVATE, job.get());

    switch (request.kind()) {
    case Request::Kind::Get:
        curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
        break;
    case Request::Kind::FormPost:
        appendHeader(*job, "Content-Type: application/x-www-form-urlencoded; charset=utf-8");
        setBody(*job, request.encodedForm());
        break;
    case Request::Kind::RawPost:
        appendHeader(*job, "Content-Type: " + request.rawContentType());
        setBody(*job, std::string(request.rawBody().begin(), request.rawBody().end()));
        break;
    case Request::Kind::MultipartPost:
        job->mime = curl_mime_init(easy);
        for (const auto& [name, value] : request.fields()) {
            addMimePart(job->mime, name, value.data(), value.size());
        }
        for (const auto& file : request.files()) {
            addMimePart(job->mime, file.fieldName, file.data.data(), file.data.size(), &file.fileName,
                        &file.contentType);
        }
        curl_easy_setopt(easy, CURLOPT_MIMEPOST, job->mime);
        break;
    }
    for (const auto& header : request.headers()) appendHeader(*job, header.name + ": " + header.value);
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, job->headers);
    return job;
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
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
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

std::string Request::fullUrl() const {
    if (kind_ != Kind::Get || fields_.empty()) return url_;
    return url_ + (url_.find('?') == std::string::npos ? '?' : '&') + joinEncoded(fields_);
}

std::string Request::encodedForm() const {
    return joinEncoded(fields_);
}

void Request::setField(const std::string& name, const std::string& value) {
    std::erase_if(fields_, [&](const auto& field) { return field.first == name; });
    fields_.emplace_back(name, value);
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
    client_->withdraw(jobId_);
}

void Request::deliverResponse(Response response) {
    if (state_ != State::InFlight) return;
    state_ = State::Finished;
    response_ = std::move(response);
    hasResponse_ = true;
    auto completion = std::exchange(completion_, nullptr);
    failure_ = nullptr;
    client_->release(jobId_);
    if (completion) completion(response_);
}

void Request::deliverFailure(const Failure& failure) {
    if (state_ != State::InFlight) return;
    state_ = State::Finished;
    client_->release(jobId_);
    report(failure);
}

void Request::report(const Failure& failure) {
    auto handler = std::exchange(failure_, nullptr);
    completion_ = nullptr;
    if (handler) handler(failure);
}

// ---------------------------------------------------------------------------------------------
// Client

struct Client::Impl {
    explicit Impl(int maxConcurrent);
    ~Impl();
    void run();

    CURLM* multi = nullptr;
    const int maxConcurrent;

    std::mutex mutex;  // guards what the main thread and the worker share:
    std::deque<std::unique_ptr<Job>> queued;
    std::vector<std::uint64_t> withdrawn;  // running jobs to drop
    int running = 0;
    bool stopping = false;

    // Main thread only: requests in flight, kept alive until they are answered or cancelled.
    std::unordered_map<std::uint64_t, std::shared_ptr<Request>> live;
    std::uint64_t nextId = 1;

    std::thread worker;
};

Client::Impl::Impl(int max) : maxConcurrent(max) {
    static std::once_flag curlReady;
    std::call_once(curlReady, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    multi = curl_multi_init();
    if (!multi) throw std::bad_alloc();
    worker = std::thread([this] { run(); });
}

Client::Impl::~Impl() {
    {
        std::lock_guard lock(mutex);
        stopping = true;
    }
    curl_multi_wakeup(multi);
    worker.join();
    queued.clear();
    curl_multi_cleanup(multi);
}

// The worker: admits queued jobs while places are free, drives the transfers, ends those that
// finished or fell silent for too long, and sleeps in curl_multi_poll until a socket is ready,
// the next silence deadline passes or the main thread wakes it.
void Client::Impl::run() {
    std::vector<std::unique_ptr<Job>> active;
    const auto take = [&](auto it) {
        auto job = std::move(*it);
        active.erase(it);
        curl_multi_remove_handle(multi, job->easy);
        return job;
    };
    for (;;) {
        {
            std::lock_guard lock(mutex);
            if (stopping) break;
            for (const auto id : withdrawn) {
                const auto it = std::find_if(active.begin(), active.end(), [&](auto& job) { return job->id == id; });
                if (it != active.end()) take(it);
            }
            withdrawn.clear();
            while (static_cast<int>(active.size()) < maxConcurrent && !queued.empty()) {
                auto& job = active.emplace_back(std::move(queued.front()));
                queued.pop_front();
                job->lastActivity = Steady::now();  // the silence limit counts from here
                curl_multi_add_handle(multi, job->easy);
            }
            running = static_cast<int>(active.size());
        }

        int stillRunning = 0;
        curl_multi_perform(multi, &stillRunning);

        bool ended = false;
        int left = 0;
        while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
            if (message->msg != CURLMSG_DONE) continue;
            const CURL* easy = message->easy_handle;
            const CURLcode result = message->data.result;
            auto job = take(std::find_if(active.begin(), active.end(), [&](auto& j) { return j->easy == easy; }));
            ended = true;
            if (result == CURLE_OK) {
                curl_easy_getinfo(job->easy, CURLINFO_RESPONSE_CODE, &job->response.status);
                char* url = nullptr;
                curl_easy_getinfo(job->easy, CURLINFO_EFFECTIVE_URL, &url);
                if (url) job->response.effectiveUrl = url;
                deliver(std::move(job->request), std::move(job->response));
            } else {
                deliver(std::move(job->request),
                        Failure{FailureKind::Transport, job->error[0] ? job->error : curl_easy_strerror(result)});
            }
        }

        const auto now = Steady::now();
        auto wakeAt = Steady::time_point::max();
        for (std::size_t i = 0; i < active.size();) {
            if (const auto deadline = active[i]->deadline(); deadline > now) {
                wakeAt = std::min(wakeAt, deadline);
                ++i;
                continue;
            }
            auto job = take(active.begin() + static_cast<std::ptrdiff_t>(i));
            ended = true;
            const Duration silent = now - job->lastActivity;
            deliver(std::move(job->request),
                    Failure{FailureKind::TimedOut, fmt::format("no data moved for {:.2f} s", silent.count())});
        }

        if (ended) {
            std::lock_guard lock(mutex);
            running = static_cast<int>(active.size());
            continue;  // admit what waits for the places just freed
        }
        double waitMs = INT_MAX;  // nothing to time: sleep until woken
        if (wakeAt != Steady::time_point::max()) {
            waitMs = std::min(waitMs, std::ceil(std::chrono::duration<double, std::milli>(wakeAt - now).count()));
        }
        curl_multi_poll(multi, nullptr, 0, static_cast<int>(waitMs), nullptr);
    }
    for (auto& job : active) curl_multi_remove_handle(multi, job->easy);
}

Client& Client::shared() {
    static Client client;
    return client;
}

Client::Client(int maxConcurrent) : maxConcurrent_(std::max(1, maxConcurrent)) {
    RunLoop::main();  // constructed first, so it outlives the client and its last posts
    impl_ = std::make_unique<Impl>(maxConcurrent_);
}

Client::~Client() {
    cancelAll();
}

void Client::start(const std::shared_ptr<Request>& request) {
    if (request->state_ != Request::State::Idle) return;
    auto job = makeJob(*request);
    job->id = impl_->nextId++;
    job->request = request;
    request->state_ = Request::State::InFlight;
    request->client_ = this;
    request->jobId_ = job->id;
    impl_->live.emplace(job->id, request);
    {
        std::lock_guard lock(impl_->mutex);
        impl_->queued.push_back(std::move(job));
    }
    curl_multi_wakeup(impl_->multi);
}

void Client::cancelAll() {
    std::vector<std::shared_ptr<Request>> requests;
    for (const auto& [id, request] : impl_->live) requests.push_back(request);
    for (const auto& request : requests) {
        request->clearHandlers();
        request->cancel();
    }
}

int Client::runningCount() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->running;
}

int Client::queuedCount() const {
    std::lock_guard lock(impl_->mutex);
    return static_cast<int>(impl_->queued.size());
}

void Client::release(std::uint64_t jobId) {
    impl_->live.erase(jobId);
}

void Client::withdraw(std::uint64_t jobId) {
    release(jobId);
    std::unique_ptr<Job> waiting;  // a job that never ran ends here, on the main thread
    {
        std::lock_guard lock(impl_->mutex);
        auto& queued = impl_->queued;
        const auto it = std::find_if(queued.begin(), queued.end(), [&](auto& job) { return job->id == jobId; });
        if (it != queued.end()) {
            waiting = std::move(*it);
            queued.erase(it);
        } else {
            impl_->withdrawn.push_back(jobId);
        }
    }
    if (!waiting) curl_multi_wakeup(impl_->multi);
}

void Client::deliver(std::weak_ptr<Request> request, Response response) {
    RunLoop::main().postFromAnyThread([request = std::move(request), response = std::move(response)]() mutable {
        if (const auto alive = request.lock()) alive->deliverResponse(std::move(response));
    });
}

void Client::deliver(std::weak_ptr<Request> request, Failure failure) {
    RunLoop::main().postFromAnyThread([request = std::move(request), failure = std::move(failure)] {
        if (const auto alive = request.lock()) alive->deliverFailure(failure);
    });
}

}  // namespace platform::http
