#include "standin/StandinServer.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/core/Log.h"

namespace muyou::standin {

namespace {

using Clock = std::chrono::steady_clock;

// How often a wait looks whether the server is stopping.
constexpr std::chrono::milliseconds kStopCheck{100};

// Connections at rest: sockets with nothing to read, in an epoll set, holding no thread. A socket
// that becomes readable (or is closed by its client) is handed back through `wake`; one silent
// for `idle` is closed.
class Parking {
public:
    using Wake = std::function<void(socket_t, std::size_t requestsLeft)>;

    Parking(Wake wake, Clock::duration idle) : wake_(std::move(wake)), idle_(idle) {
        epoll_ = ::epoll_create1(EPOLL_CLOEXEC);
        stopFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        epoll_event entry{.events = EPOLLIN, .data = {.fd = stopFd_}};
        ::epoll_ctl(epoll_, EPOLL_CTL_ADD, stopFd_, &entry);
        thread_ = std::thread([this] { run(); });
    }
    ~Parking() {
        stop();
        ::close(epoll_);
        ::close(stopFd_);
    }
    Parking(const Parking&) = delete;
    Parking& operator=(const Parking&) = delete;

    // False when parking is over (the server stops): the caller closes the socket.
    bool park(socket_t fd, std::size_t requestsLeft) {
        std::lock_guard lock(mutex_);
        if (stopping_) return false;
        epoll_event entry{.events = EPOLLIN | EPOLLRDHUP, .data = {.fd = fd}};
        parked_[fd] = {requestsLeft, Clock::now() + idle_};
        if (::epoll_ctl(epoll_, EPOLL_CTL_ADD, fd, &entry) != 0) {
            parked_.erase(fd);
            return false;
        }
        return true;
    }

    // Closes every parked socket; none is parked or woken afterwards.
    void stop() {
        {
            std::lock_guard lock(mutex_);
            if (stopping_) return;
            stopping_ = true;
        }
        const std::uint64_t one = 1;
        [[maybe_unused]] const auto written = ::write(stopFd_, &one, sizeof one);
        thread_.join();
        for (const auto& [fd, entry] : parked_) closeSocket(fd);
        parked_.clear();
    }

private:
    struct Entry {
        std::size_t requestsLeft;
        Clock::time_point silentUntil;
    };

    static void closeSocket(socket_t fd) {
        ::shutdown(fd, SHUT_RDWR);
        ::close(fd);
    }

    void run() {
        constexpr int kBatch = 64;
        epoll_event ready[kBatch];
        auto nextSweep = Clock::now() + kStopCheck;
        for (;;) {
            const int n = ::epoll_wait(epoll_, ready, kBatch, static_cast<int>(kStopCheck.count()));
            std::vector<std::pair<socket_t, std::size_t>> woken;
            {
                std::lock_guard lock(mutex_);
                if (stopping_) return;
                for (int i = 0; i < n; ++i) {
                    const socket_t fd = ready[i].data.fd;
                    auto it = parked_.find(fd);
                    if (fd == stopFd_ || it == parked_.end()) continue;
                    ::epoll_ctl(epoll_, EPOLL_CTL_DEL, fd, nullptr);
                    woken.emplace_back(fd, it->second.requestsLeft);
                    parked_.erase(it);
                }
                if (const auto now = Clock::now(); now >= nextSweep) {
                    nextSweep = now + kStopCheck;
                    for (auto it = parked_.begin(); it != parked_.end();) {
                        if (it->second.silentUntil > now) {
                            ++it;
                            continue;
                        }
                        ::epoll_ctl(epoll_, EPOLL_CTL_DEL, it->first, nullptr);
                        closeSocket(it->first);
                        it = parked_.erase(it);
                    }
                }
            }
            for (const auto& [fd, left] : woken) wake_(fd, left);
        }
    }

    const Wake wake_;
    const Clock::duration idle_;
    int epoll_ = -1;
    int stopFd_ = -1;
    std::mutex mutex_;
    std::unordered_map<socket_t, Entry> parked_;
    bool stopping_ = false;
    std::thread thread_;
};

// The pool of threads that serve connections with requests to read: a thread is made when every
// thread is busy and fewer than `max` serve connections, and is kept for later ones; past `max`,
// connections wait. Threads in a held wait do not count against `max` (up to `maxHeld` of them),
// and connections at rest wait in the parking, not here.
class ConnectionThreads final : public httplib::TaskQueue {
public:
    ConnectionThreads(const ServerLimits& limits, Clock::duration idle, Parking::Wake serve)
        : max_(std::max<std::size_t>(limits.maxConnections, 1)), maxHeld_(limits.maxHeldWaits),
          parking_([this, serve](socket_t fd, std::size_t left) { enqueue([serve, fd, left] { serve(fd, left); }); }, idle) {}

    void enqueue(std::function<void()> job) override {
        std::lock_guard lock(mutex_);
        jobs_.push_back(std::move(job));
        if (!growIfNeeded()) ready_.notify_one();
    }

    // Closes the parked connections, runs what is queued, then joins every thread.
    void shutdown() override {
        parking_.stop();
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        ready_.notify_all();
        for (auto& thread : threads_) thread.join();
        threads_.clear();
    }

    Parking& parking() { return parking_; }

    // The pool of the thread running this, if it is one of a pool's.
    static ConnectionThreads* current() { return tPool; }

    bool beginHeld() {
        std::lock_guard lock(mutex_);
        if (held_ >= maxHeld_) return false;
        ++held_;
        growIfNeeded();
        return true;
    }
    void endHeld() {
        std::lock_guard lock(mutex_);
        --held_;
    }

private:
    // A new thread when jobs wait for none and the threads not in held waits are fewer than max.
    // Holds the lock.
    bool growIfNeeded() {
        if (jobs_.size() <= idle_ || threads_.size() - held_ >= max_) return false;
        threads_.emplace_back([this] { work(); });
        return true;
    }

    void work() {
        tPool = this;
        std::unique_lock lock(mutex_);
        for (;;) {
            ++idle_;
            ready_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
            --idle_;
            if (jobs_.empty()) return;
            auto job = std::move(jobs_.front());
            jobs_.pop_front();
            lock.unlock();
            job();
            lock.lock();
        }
    }

    static thread_local ConnectionThreads* tPool;

    const std::size_t max_, maxHeld_;
    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<std::function<void()>> jobs_;
    std::vector<std::thread> threads_;
    std::size_t idle_ = 0, held_ = 0;
    bool stopping_ = false;
    Parking parking_;   // last: stopped before the threads go
};

thread_local ConnectionThreads* ConnectionThreads::tPool = nullptr;

// How long a connection that has answered waits on its thread for the next request before it is
// parked: a client sending one request after another keeps its thread.
constexpr std::chrono::milliseconds kParkAfter{2};

// One client connection, read through a buffer, with the header deadline and the byte budgets
// of the request being read.
class Connection final : public httplib::Stream {
public:
    enum class Broken { No, HeadersTooSlow, HeadersTooLong, BodyTooLong, Refused };

    Connection(socket_t fd, const ServerLimits& limits, Clock::duration silence, Clock::duration writeLimit,
               const std::atomic<socket_t>& listening, std::atomic<std::uint64_t>& received)
        : fd_(fd), limits_(limits), silence_(silence), writeLimit_(writeLimit), listening_(listening),
          received_(received) {}
    ~Connection() override {
        if (released_) return;
        ::shutdown(fd_, SHUT_RDWR);
        ::close(fd_);
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Waits up to `idle` for the first byte of a request; then its header deadline starts.
    bool awaitRequest(Clock::duration idle) {
        if (begin_ == end_ && !waitReadable(Clock::now() + idle)) return false;
        readingHeaders_ = true;
        started_ = Clock::now();
        outcome_.clear();
        deadline_ = started_ + limits_.headerTimeLimit;
        left_ = StandinServer::kMaxHeaderBytes;
        return true;
    }
    // The headers are in: what follows is the body, up to the limit.
    void headersRead() {
        readingHeaders_ = false;
        left_ = limits_.maxBodyBytes;
    }
    // Whether bytes of a next request are read already.
    bool hasBuffered() const { return begin_ != end_; }
    // The socket is no longer this object's to close.
    void release() { released_ = true; }
    // Why the connection cannot carry another request, if it cannot.
    Broken broken() const { return broken_; }
    void refuse() { broken_ = Broken::Refused; }
    // When the request being served began to arrive, and what its answer meant.
    Clock::time_point started() const { return started_; }
    std::string& outcome() { return outcome_; }

    bool is_readable() const override { return begin_ != end_ || waitFor(POLLIN, readLimit()); }
    bool is_writable() const override { return waitFor(POLLOUT, Clock::now() + writeLimit_); }

    ssize_t read(char* out, size_t size) override {
        // What was written goes before the client is waited for ("100 Continue", say).
        if (!pending_.empty() && !flush()) return -1;
        if (left_ == 0) {
            broken_ = readingHeaders_ ? Broken::HeadersTooLong : Broken::BodyTooLong;
            return -1;
        }
        if (begin_ == end_) {
            if (!waitReadable(readLimit())) return -1;
            const auto n = ::recv(fd_, buffer_, sizeof buffer_, 0);
            if (n <= 0) return -1;
            received_ += static_cast<std::uint64_t>(n);
            begin_ = 0;
            end_ = static_cast<std::size_t>(n);
        }
        const auto n = std::min({size, end_ - begin_, left_});
        std::memcpy(out, buffer_ + begin_, n);
        begin_ += n;
        left_ -= n;
        return static_cast<ssize_t>(n);
    }

    // An answer's head and body are kept and sent together by flush(), so a small answer leaves
    // in one segment: the client wakes once for it, not once for the head and again for the body.
    ssize_t write(const char* data, size_t size) override {
        if (pending_.size() + size > kWriteBuffer && !flush()) return -1;
        if (size >= kWriteBuffer) return sendAll(data, size) ? static_cast<ssize_t>(size) : -1;
        pending_.append(data, size);
        return static_cast<ssize_t>(size);
    }

    // Sends what write() kept; false when the connection cannot take it.
    bool flush() {
        const bool sent = sendAll(pending_.data(), pending_.size());
        pending_.clear();
        return sent;
    }

    // Asked for every request; the addresses of a connection do not change, so each is looked up once.
    void get_remote_ip_and_port(std::string& ip, int& port) const override { addressOnce(remote_, ::getpeername, ip, port); }
    void get_local_ip_and_port(std::string& ip, int& port) const override { addressOnce(local_, ::getsockname, ip, port); }
    socket_t socket() const override { return fd_; }

private:
    // The most bytes write() keeps before it sends them.
    static constexpr std::size_t kWriteBuffer = 64 * 1024;

    bool sendAll(const char* data, std::size_t size) {
        while (size > 0) {
            if (!is_writable()) return false;
            const auto n = ::send(fd_, data, size, MSG_NOSIGNAL);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            data += n;
            size -= static_cast<std::size_t>(n);
        }
        return true;
    }

    // The silence limit, and while headers are read, their deadline too.
    Clock::time_point readLimit() const {
        const auto silence = Clock::now() + silence_;
        return readingHeaders_ ? std::min(silence, deadline_) : silence;
    }

    bool waitReadable(Clock::time_point limit) {
        if (waitFor(POLLIN, limit)) return true;
        if (readingHeaders_ && Clock::now() >= deadline_) broken_ = Broken::HeadersTooSlow;
        return false;
    }

    // Waits for `events` until `limit`, or until the server stops.
    bool waitFor(short events, Clock::time_point limit) const {
        for (;;) {
            if (listening_ == INVALID_SOCKET) return false;
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(limit - Clock::now());
            if (left.count() <= 0) return false;
            pollfd entry{.fd = fd_, .events = events, .revents = 0};
            const int ready = ::poll(&entry, 1, static_cast<int>(std::min(left, kStopCheck).count()));
            if (ready > 0) return true;
            if (ready < 0 && errno != EINTR) return false;
        }
    }

    struct Address {
        std::string ip;
        int port = 0;
    };

    template <typename Name>
    void addressOnce(std::optional<Address>& known, Name name, std::string& ip, int& port) const {
        if (!known) {
            known.emplace();
            address(name, known->ip, known->port);
        }
        ip = known->ip;
        port = known->port;
    }

    template <typename Name>
    void address(Name name, std::string& ip, int& port) const {
        sockaddr_storage storage{};
        socklen_t length = sizeof storage;
        if (name(fd_, reinterpret_cast<sockaddr*>(&storage), &length) != 0) return;
        char host[NI_MAXHOST];
        char service[NI_MAXSERV];
        if (::getnameinfo(reinterpret_cast<sockaddr*>(&storage), length, host, sizeof host, service, sizeof service,
                          NI_NUMERICHOST | NI_NUMERICSERV) != 0) {
            return;
        }
        ip = host;
        port = std::atoi(service);
    }

    const socket_t fd_;
    const ServerLimits& limits_;
    const Clock::duration silence_, writeLimit_;
    const std::atomic<socket_t>& listening_;
    std::atomic<std::uint64_t>& received_;
    char buffer_[4096];
    std::size_t begin_ = 0, end_ = 0;
    std::string pending_;   // written, not sent yet
    bool readingHeaders_ = true;
    Clock::time_point deadline_ = Clock::time_point::max();
    Clock::time_point started_ = Clock::now();
    std::string outcome_;
    mutable std::optional<Address> remote_, local_;   // looked up when first asked for
    std::size_t left_ = StandinServer::kMaxHeaderBytes;  // bytes the part being read may still take
    Broken broken_ = Broken::No;
    bool released_ = false;
};

// The connection this thread serves: the handlers of httplib see only the request.
thread_local Connection* tConnection = nullptr;

// The request's path as the log shows it: control bytes (a decoded "%0A", say) become "?" so that
// a path cannot forge lines or move the terminal's cursor, and a long one is cut.
std::string printablePath(const std::string& path) {
    constexpr std::size_t kMaxShown = 200;
    std::string shown = path.substr(0, kMaxShown);
    for (char& c : shown) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
    }
    if (path.size() > kMaxShown) shown += "...";
    return shown;
}

Clock::duration durationOf(time_t sec, time_t usec) {
    return std::chrono::duration_cast<Clock::duration>(std::chrono::seconds(sec) + std::chrono::microseconds(usec));
}

}  // namespace

StandinServer::StandinServer(ServerLimits limits) : limits_(limits) {
    new_task_queue = [this] {
        return new ConnectionThreads(limits_, std::chrono::seconds(keep_alive_timeout_sec_),
                                     [this](socket_t sock, std::size_t left) { serve(sock, left); });
    };
    set_tcp_nodelay(true);  // on the listening socket; the connections it accepts inherit it
    set_keep_alive_max_count(kKeepAliveRequests);
    set_payload_max_length(limits_.maxBodyBytes);
    set_pre_routing_handler([this](const httplib::Request& request, httplib::Response& response) {
        return refuseLongBody(request, response) ? HandlerResponse::Handled : HandlerResponse::Unhandled;
    });
    set_expect_100_continue_handler([this](const httplib::Request& request, httplib::Response& response) {
        return refuseLongBody(request, response) ? response.status : 100;
    });
    set_error_handler([this](const httplib::Request& request, httplib::Response& response) {
        if (tConnection != nullptr) {
            switch (tConnection->broken()) {
            case Connection::Broken::HeadersTooSlow: response.status = 408; break;
            case Connection::Broken::HeadersTooLong: response.status = 431; break;
            case Connection::Broken::BodyTooLong: response.status = 413; break;
            case Connection::Broken::No:
            case Connection::Broken::Refused: break;
            }
            if (tConnection->broken() != Connection::Broken::No) response.set_header("Connection", "close");
        }
        if (errorReply_) errorReply_(request, response);
    });
    // One line per request, written before the answer leaves: its method and path (never its
    // query or body, which carry tokens and passwords), status, outcome and time.
    set_post_routing_handler([](const httplib::Request& request, httplib::Response& response) {
        std::string outcome;
        long long millis = 0;
        if (tConnection != nullptr) {
            outcome = std::exchange(tConnection->outcome(), {});
            millis = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - tConnection->started()).count();
        }
        platform::logf("standin: {} {} -> {}{}{} ({} ms)", printablePath(request.method), printablePath(request.path),
                       response.status, outcome.empty() ? "" : ", ", outcome, millis);
    });
}

void StandinServer::noteOutcome(std::string outcome) {
    if (tConnection != nullptr) tConnection->outcome() = std::move(outcome);
}

int StandinServer::bindTo(const std::string& host, int port) {
    const int bound = port == 0 ? bind_to_any_port(host) : (bind_to_port(host, port) ? port : -1);
    if (bound > 0) ::listen(svr_sock_, SOMAXCONN);  // listening again only changes the backlog
    return bound;
}

void StandinServer::setErrorReply(std::function<void(const httplib::Request&, httplib::Response&)> reply) {
    errorReply_ = std::move(reply);
}

bool StandinServer::refuseLongBody(const httplib::Request& request, httplib::Response& response) {
    if (!request.has_header("Content-Length")) return false;
    const auto text = request.get_header_value("Content-Length");
    std::uint64_t length = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), length);
    const bool tooLong = error == std::errc::result_out_of_range ||
                         (error == std::errc() && end == text.data() + text.size() && length > limits_.maxBodyBytes);
    if (!tooLong) return false;
    response.status = 413;
    if (tConnection != nullptr) tConnection->refuse();
    return true;
}

bool StandinServer::process_and_close_socket(socket_t sock) {
    serve(sock, keep_alive_max_count_);
    return true;
}

void StandinServer::serve(socket_t sock, std::size_t requestsLeft) {
    Connection connection(sock, limits_, durationOf(read_timeout_sec_, read_timeout_usec_),
                          durationOf(write_timeout_sec_, write_timeout_usec_), svr_sock_, received_);
    tConnection = &connection;
    for (; requestsLeft > 0; --requestsLeft) {
        if (!connection.awaitRequest(kParkAfter)) {
            // Nothing to read: the connection rests in the parking until it has.
            auto* pool = ConnectionThreads::current();
            if (!connection.hasBuffered() && pool != nullptr && svr_sock_ != INVALID_SOCKET &&
                pool->parking().park(sock, requestsLeft)) {
                connection.release();
            }
            break;
        }
        bool closed = false;
        const bool ok = process_request(connection, requestsLeft == 1, closed,
                                        [&connection](httplib::Request&) { connection.headersRead(); });
        const bool sent = connection.flush();
        if (!ok || !sent || closed || connection.broken() != Connection::Broken::No) break;
    }
    tConnection = nullptr;
}

StandinServer::HeldWait::HeldWait() {
    if (auto* pool = ConnectionThreads::current()) {
        admitted_ = pool->beginHeld();
        counted_ = admitted_;
    }
}

StandinServer::HeldWait::~HeldWait() {
    if (counted_) ConnectionThreads::current()->endHeld();
}

}  // namespace muyou::standin
