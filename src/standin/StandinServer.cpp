#include "standin/StandinServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <linux/sockios.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/sendfile.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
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
#include "standin/RequestFramer.h"

namespace muyou::standin {

namespace {

using Clock = std::chrono::steady_clock;

// How often a wait looks whether the server is stopping, and the longest the intake sleeps.
constexpr std::chrono::milliseconds kStopCheck{100};
// The most bytes read from one connection in one turn of the intake.
constexpr std::size_t kReadPerTurn = 64 * 1024;
// How many of the longest bodies the intake keeps at most, all connections together: past that,
// it reads more bodies only when requests have left it for the threads.
constexpr std::size_t kBodiesInIntake = 8;

constexpr std::string_view kContinue = "HTTP/1.1 100 Continue\r\n\r\n";

// Why a request was handed over before it was whole; the error reply's status follows from it.
enum class Cut { No, HeadersTooSlow, HeadersTooLong, BodyTooSlow, BodyTooLong, Ended, Refused };

struct Address {
    std::string ip;
    int port = 0;
};

Clock::duration durationOf(time_t sec, time_t usec) {
    return std::chrono::duration_cast<Clock::duration>(std::chrono::seconds(sec) + std::chrono::microseconds(usec));
}

// The most bytes the intake sends to one connection in one turn, and the thread that made an
// answer sends itself before the intake takes the rest: small shares, so that a thousand large
// answers started together (each share copied into its socket) keep an ordinary request waiting
// in the threads' queue, or for the intake's turn, for milliseconds rather than a second.
constexpr std::size_t kWritePerTurn = 32 * 1024;
constexpr std::size_t kFirstSend = 32 * 1024;
// The room asked of the system for a connection's unsent bytes (it keeps twice that for its own
// bookkeeping): enough for a client on the same machine to read at full speed while the intake
// refills it.
constexpr int kSendRoom = 256 * 1024;

// A file an answer sends from, open for reading; closed with the last piece of it.
struct OpenFile {
    explicit OpenFile(int descriptor) : fd(descriptor) {}
    ~OpenFile() { ::close(fd); }
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    const int fd;
};

// What an answer has still to send, in order: bytes kept in memory, pieces of bytes other answers
// share (held by reference, never copied), and pieces of open files, which are sent from the disk
// (sendfile) and never read into memory.
class Outgoing {
public:
    enum class Sent { All, Some, Failed };

    bool empty() const { return pieces_.empty(); }
    void clear() { pieces_.clear(); }
    // The bytes sent so far.
    std::uint64_t sent() const { return sent_; }

    void append(const char* data, std::size_t size) {
        if (size == 0) return;
        if (pieces_.empty() || pieces_.back().file) pieces_.emplace_back();
        pieces_.back().bytes.append(data, size);
    }
    void appendFile(std::shared_ptr<const OpenFile> file, std::uint64_t offset, std::uint64_t length) {
        if (length > 0) pieces_.push_back({.bytes = {}, .shared = {}, .file = std::move(file), .offset = offset, .left = length});
    }
    // `length` bytes of `shared` from `offset`; `shared` is held until they have left.
    void appendShared(std::shared_ptr<const std::string> shared, std::uint64_t offset, std::uint64_t length) {
        if (length > 0) pieces_.push_back({.bytes = {}, .shared = std::move(shared), .file = {}, .offset = offset, .left = length});
    }

    // Sends up to `budget` bytes, as many as the socket takes without waiting. Needs SIGPIPE
    // blocked on the thread: sendfile() to a connection the client closed raises it.
    Sent send(socket_t fd, std::size_t budget) {
        while (!pieces_.empty()) {
            if (budget == 0) return Sent::Some;
            auto& piece = pieces_.front();
            ssize_t n = 0;
            if (piece.file) {
                auto offset = static_cast<off_t>(piece.offset);
                n = ::sendfile(fd, piece.file->fd, &offset, static_cast<std::size_t>(std::min<std::uint64_t>(piece.left, budget)));
                if (n == 0) return Sent::Failed;  // the file is shorter than the answer said
            } else if (piece.shared) {
                n = ::send(fd, piece.shared->data() + piece.offset, static_cast<std::size_t>(std::min<std::uint64_t>(piece.left, budget)),
                           MSG_NOSIGNAL);
            } else {
                n = ::send(fd, piece.bytes.data() + piece.offset, std::min(piece.bytes.size() - piece.offset, budget), MSG_NOSIGNAL);
            }
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) return errno == EAGAIN || errno == EWOULDBLOCK ? Sent::Some : Sent::Failed;
            const auto count = static_cast<std::size_t>(n);
            budget -= count;
            sent_ += count;
            piece.offset += count;
            const bool counted = piece.file || piece.shared;  // else the piece is its bytes
            if (counted) piece.left -= count;
            if (counted ? piece.left == 0 : piece.offset == piece.bytes.size()) pieces_.pop_front();
        }
        return Sent::All;
    }

private:
    struct Piece {
        std::string bytes;                          // none for a piece of shared bytes or of a file
        std::shared_ptr<const std::string> shared;  // none for own bytes or a file
        std::shared_ptr<const OpenFile> file;       // none for bytes
        std::uint64_t offset = 0;                   // where the piece (or what is left of the bytes) starts
        std::uint64_t left = 0;                     // the shared bytes' or the file's bytes still to send
    };
    std::deque<Piece> pieces_;
    std::uint64_t sent_ = 0;
};

// What the connection's socket has still to send to the client, or 0.
int unsentBytes(socket_t fd) {
    int unsent = 0;
    return ::ioctl(fd, SIOCOUTQ, &unsent) == 0 ? unsent : 0;
}

// Whether the client has sent bytes the connection has not read yet.
bool bytesWaiting(socket_t fd) {
    int waiting = 0;
    return ::ioctl(fd, FIONREAD, &waiting) == 0 && waiting > 0;
}

// Keeps SIGPIPE from the thread, for sendfile() to connections the client closed.
void blockBrokenPipe() {
    sigset_t set;
    ::sigemptyset(&set);
    ::sigaddset(&set, SIGPIPE);
    ::pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

// Waits for `events` on `fd` until `limit`, or until the server stops (`listening` invalid).
bool waitFor(socket_t fd, short events, Clock::time_point limit, const std::atomic<socket_t>& listening) {
    for (;;) {
        if (listening == INVALID_SOCKET) return false;
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(limit - Clock::now());
        if (left.count() <= 0) return false;
        pollfd entry{.fd = fd, .events = events, .revents = 0};
        const int ready = ::poll(&entry, 1, static_cast<int>(std::min(left, kStopCheck).count()));
        if (ready > 0) return true;
        if (ready < 0 && errno != EINTR) return false;
    }
}

}  // namespace

// One client connection: what it sent that is not answered yet, where its request ends, and the
// times by which it must arrive. Owned by the intake while it waits for bytes (or is held), by a
// thread of the pool while it is answered.
struct StandinServer::Link {
    enum class Mode { Idle, Reading, Held, Writing };

    Link(socket_t socket, std::size_t requests, const ServerLimits& limits)
        : fd(socket), framer(kMaxHeaderBytes, limits.maxBodyBytes), requestsLeft(requests), accepted(Clock::now()) {}
    ~Link() {
        ::shutdown(fd, SHUT_RDWR);
        ::close(fd);
    }
    Link(const Link&) = delete;
    Link& operator=(const Link&) = delete;

    // Reads what the socket has, up to what the request being read may still take and `budget`;
    // false when the connection failed. Counts the bytes in `received`.
    bool readSome(std::size_t budget, std::atomic<std::uint64_t>& received) {
        char buffer[16 * 1024];
        for (;;) {
            const std::size_t cap = framer.state() == RequestFramer::State::Head ? kMaxHeaderBytes + 1
                                                                                 : framer.headEnd() + framer.maxBody() + 1;
            if (in.size() >= cap || budget == 0 || ended) return true;
            const auto want = std::min({sizeof buffer, cap - in.size(), budget});
            const auto n = ::recv(fd, buffer, want, 0);
            if (n == 0) {
                ended = true;
                return true;
            }
            if (n < 0) return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
            in.append(buffer, std::size_t(n));
            received += std::uint64_t(n);
            budget -= std::size_t(n);
            if (std::size_t(n) < want) return true;
        }
    }

    // Whether the request is ready to be answered: whole, or cut (too long, or the client
    // stopped sending). Tells a client that waits for it to continue.
    bool ready() {
        if (in.empty()) return false;
        const auto state = framer.feed(in, ended);
        switch (state) {
        case RequestFramer::State::Head:
        case RequestFramer::State::Body:
            if (ended) {
                cut = Cut::Ended;
                return true;
            }
            if (state == RequestFramer::State::Body && framer.expectsContinue() && !continueSent) {
                continueSent = true;
                [[maybe_unused]] const auto sent = ::send(fd, kContinue.data(), kContinue.size(), MSG_NOSIGNAL);
            }
            return false;
        case RequestFramer::State::HeadTooLong: cut = Cut::HeadersTooLong; return true;
        case RequestFramer::State::BodyTooLong: cut = Cut::BodyTooLong; return true;
        case RequestFramer::State::Whole:
        case RequestFramer::State::HeadOnly: return true;
        }
        return false;
    }

    // Where the request handed over ends in `in`.
    std::size_t requestEnd() const {
        return cut == Cut::No || cut == Cut::HeadersTooLong || cut == Cut::BodyTooLong ? framer.end() : in.size();
    }

    // The request being read missed a time: it is cut.
    void cutForTime() { cut = framer.state() == RequestFramer::State::Head ? Cut::HeadersTooSlow : Cut::BodyTooSlow; }

    // The request was answered and `consumed` bytes of it read: the next one starts. A long
    // body's room goes back to the heap then: a connection between requests keeps about what it
    // holds, which the intake's budget counts, not the room of the longest body it carried.
    void next(std::size_t consumed) {
        in.erase(0, std::min(consumed, in.size()));
        if (in.capacity() > 2 * std::max(in.size(), kReadPerTurn)) in.shrink_to_fit();
        framer.reset();
        cut = Cut::No;
        continueSent = false;
        resumed = false;
        fresh = false;
        carried.reset();
    }

    socket_t fd;
    std::string in;  // read, not yet answered
    RequestFramer framer;
    std::size_t requestsLeft;
    const Clock::time_point accepted;
    bool fresh = true;          // no request answered yet: its first one is awaited (firstRequestWait)
    bool ended = false;         // the client sends no more
    bool continueSent = false;  // "100 Continue" went out for the request being read
    bool resumed = false;       // a held request, to be run again
    bool stalled = false;       // not read for the intake's budget
    Cut cut = Cut::No;
    Mode mode = Mode::Idle;
    Clock::time_point started;  // the request's first byte
    Clock::time_point due;      // when the intake acts: closes it (idle), cuts it (reading), runs it again
                                // (held), looks whether the client took some of the answer (writing)
    // The answer not sent yet; sent by the intake (Writing) once a thread could not send it at once.
    Outgoing out;
    bool closeAfterAnswer = false;  // the connection carries no other request
    Clock::time_point answerDue;    // when the whole answer must have left
    std::uint64_t sentAtCheck = 0;  // the answer's bytes sent, and those the socket had still to
    int unsentAtCheck = 0;          // send, when it was last looked whether the client takes them
    Clock::time_point checked;      // when that was
    Clock::time_point tookBy;       // when the client took some of the answer at the earliest
    bool looked = false;            // it was looked at once at least
    bool reads = false;             // it took some after the first look: it reads, however slowly
    std::shared_ptr<Held> held;
    std::shared_ptr<void> carried;  // what the handler of the held request keeps for its run again
    std::optional<Address> remote, local;  // looked up when first asked for
};

namespace {

using Link = StandinServer::Link;

// A request held in the intake: its wake() posts to the intake's mailbox, which outlives it.
struct Mailbox {
    using Woken = std::pair<socket_t, std::weak_ptr<const StandinServer::Held>>;

    std::mutex mutex;
    bool open = true;
    int wakeFd = -1;
    // The holds woken, with their connections. A hold is named by a weak reference, not by its
    // address: a hold run again and freed meanwhile is never taken for a new one made in its place.
    std::vector<Woken> woken;

    void post(socket_t fd, std::weak_ptr<const StandinServer::Held> held) {
        std::lock_guard lock(mutex);
        if (!open) return;
        woken.emplace_back(fd, std::move(held));
        const std::uint64_t one = 1;
        [[maybe_unused]] const auto written = ::write(wakeFd, &one, sizeof one);
    }
};

class HeldRequest final : public StandinServer::Held, public std::enable_shared_from_this<HeldRequest> {
public:
    HeldRequest(socket_t fd, std::shared_ptr<Mailbox> mailbox) : fd_(fd), mailbox_(std::move(mailbox)) {}
    // Posts once: the hold is run again once at most.
    void wake() override {
        if (!woken_.exchange(true) && waiting_) mailbox_->post(fd_, weak_from_this());
    }
    void done() { waiting_ = false; }
    // Woken already, perhaps before its connection reached the intake.
    bool woken() const { return woken_; }

private:
    const socket_t fd_;
    const std::shared_ptr<Mailbox> mailbox_;
    std::atomic<bool> woken_{false};
};

}  // namespace

// The intake and the pool of threads, as cpp-httplib's task queue: cpp-httplib hands it each
// accepted socket (run at once on the accepting thread: the socket joins the intake), and stops
// it when the server stops.
class StandinServer::Core final : public httplib::TaskQueue {
public:
    struct Times {
        Clock::duration idle, silence, quiet;  // the keep-alive, read and write time-outs
    };

    Core(StandinServer& server, Times times)
        : server_(server), limits_(server.limits_), times_(times), max_(std::max<std::size_t>(limits_.maxConnections, 1)),
          budget_(kBodiesInIntake * limits_.maxBodyBytes), mailbox_(std::make_shared<Mailbox>()) {
        epoll_ = ::epoll_create1(EPOLL_CLOEXEC);
        mailbox_->wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        epoll_event entry{.events = EPOLLIN, .data = {.fd = mailbox_->wakeFd}};
        ::epoll_ctl(epoll_, EPOLL_CTL_ADD, mailbox_->wakeFd, &entry);
        intake_ = std::thread([this] {
            blockBrokenPipe();
            run();
        });
    }
    ~Core() override {
        shutdown();
        ::close(epoll_);
        std::lock_guard lock(mailbox_->mutex);
        ::close(mailbox_->wakeFd);
    }
    Core(const Core&) = delete;
    Core& operator=(const Core&) = delete;

    // cpp-httplib's job for an accepted socket: run here, it hands the socket to the intake.
    void enqueue(std::function<void()> job) override { job(); }

    // Closes the connections in the intake, answers what the pool has, then joins every thread.
    void shutdown() override {
        {
            std::lock_guard lock(mailbox_->mutex);
            if (!mailbox_->open) return;
            mailbox_->open = false;
            const std::uint64_t one = 1;
            [[maybe_unused]] const auto written = ::write(mailbox_->wakeFd, &one, sizeof one);
        }
        intake_.join();
        for (auto& [fd, link] : links_) leaveHeld(*link);
        links_.clear();
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        ready_.notify_all();
        for (auto& thread : threads_) thread.join();
        threads_.clear();
    }

    // A connection for the intake: a new one, or one given back by a thread. False when the server
    // stops (the caller closes it).
    bool admit(std::unique_ptr<Link> link) {
        std::lock_guard lock(mailbox_->mutex);
        if (!mailbox_->open) return false;
        incoming_.push_back(std::move(link));
        const std::uint64_t one = 1;
        [[maybe_unused]] const auto written = ::write(mailbox_->wakeFd, &one, sizeof one);
        return true;
    }

    // Gives a connection whose request is ready to a thread of the pool. A request cut for time
    // waits behind the others: a thousand deadlines falling at once hold up no ordinary request.
    void answer(std::unique_ptr<Link> link) {
        ++server_.handOvers_;
        std::lock_guard lock(mutex_);
        const bool late = link->cut == Cut::HeadersTooSlow || link->cut == Cut::BodyTooSlow;
        (late ? lateJobs_ : jobs_).push_back(std::move(link));
        if (jobs_.size() + lateJobs_.size() > idle_ && threads_.size() < max_) {
            threads_.emplace_back([this] {
                blockBrokenPipe();
                work();
            });
        } else {
            ready_.notify_one();
        }
    }

    // The rest of an answer a thread could not send at once: the intake sends it as the client
    // takes it, then reads the connection's next request (or closes it).
    void sendRest(std::unique_ptr<Link> link, bool closeAfter) {
        const auto now = Clock::now();
        link->mode = Link::Mode::Writing;
        link->closeAfterAnswer = closeAfter;
        link->answerDue = now + limits_.answerTimeLimit;
        link->due = std::min(now + times_.quiet / 2, link->answerDue);
        link->checked = link->tookBy = now;
        link->looked = link->reads = false;
        link->sentAtCheck = link->out.sent();
        link->unsentAtCheck = unsentBytes(link->fd);
        admit(std::move(link));
    }

    // A held request of the connection `fd`, counted against maxHeldWaits; none past it.
    std::shared_ptr<HeldRequest> hold(socket_t fd) {
        if (held_.fetch_add(1) >= limits_.maxHeldWaits) {
            --held_;
            return nullptr;
        }
        return std::make_shared<HeldRequest>(fd, mailbox_);
    }

    // Starts reading the connection's next request (or waiting for it).
    void startReading(Link& link) {
        const auto now = Clock::now();
        if (link.in.empty()) {
            link.mode = Link::Mode::Idle;
            link.due = link.fresh ? link.accepted + limits_.firstRequestWait : now + times_.idle;
            return;
        }
        // Part of a request a thread read: its times run from its first byte.
        link.mode = Link::Mode::Reading;
        dueWhileReading(link, now);
    }

private:
    // When a request being read is cut: its head's or its whole deadline, or the silence limit.
    // A new connection's first head must also have come by the end of its wait for it.
    void dueWhileReading(Link& link, Clock::time_point now) {
        const bool head = link.framer.state() == RequestFramer::State::Head;
        link.due = std::min(now + times_.silence, link.started + (head ? limits_.headerTimeLimit : limits_.requestTimeLimit));
        if (head && link.fresh) link.due = std::min(link.due, link.accepted + limits_.firstRequestWait);
    }

    // The intake's loop: reads what clients send, hands over whole requests, closes connections
    // silent too long, cuts requests too slow, runs held requests again.
    void run() {
        constexpr int kBatch = 256;
        epoll_event events[kBatch];
        auto nextSweep = Clock::now();
        for (;;) {
            const auto now = Clock::now();
            const auto wait = std::chrono::ceil<std::chrono::milliseconds>(std::max(nextSweep - now, Clock::duration::zero()));
            const int n = ::epoll_wait(epoll_, events, kBatch, static_cast<int>(std::min(wait, kStopCheck).count()));
            std::vector<std::unique_ptr<Link>> incoming;
            std::vector<Mailbox::Woken> woken;
            {
                std::lock_guard lock(mailbox_->mutex);
                if (!mailbox_->open) return;
                std::uint64_t count = 0;
                [[maybe_unused]] const auto read = ::read(mailbox_->wakeFd, &count, sizeof count);
                incoming.swap(incoming_);
                woken.swap(mailbox_->woken);
            }
            for (auto& link : incoming) enter(std::move(link), nextSweep);
            for (int i = 0; i < n; ++i) {
                const socket_t fd = events[i].data.fd;
                if (fd == mailbox_->wakeFd) continue;
                auto it = links_.find(fd);
                if (it == links_.end()) continue;
                Link& link = *it->second;
                if (link.mode == Link::Mode::Writing) {
                    write(it, events[i].events, nextSweep);
                    continue;
                }
                if (link.mode == Link::Mode::Held) {
                    // A held request's client has gone: it is dropped.
                    remove(it);
                    continue;
                }
                // Past the intake's budget, a connection reads no more than its first 64 KiB of a
                // request (a small request is read whole, as ever) until others have left.
                std::size_t turn = kReadPerTurn;
                if (link.framer.state() == RequestFramer::State::Body && bytes_ >= budget_ && !link.ended && !link.stalled) {
                    if (link.in.size() >= kReadPerTurn) {
                        stall(link);
                        continue;
                    }
                    turn = kReadPerTurn - link.in.size();
                }
                const auto before = link.in.size();
                const bool read = link.readSome(turn, server_.received_);
                bytes_ += link.in.size() - before;
                if (!read) {
                    remove(it);
                    continue;
                }
                if (link.in.empty()) {
                    if (link.ended) remove(it);
                    continue;
                }
                const auto at = Clock::now();
                if (link.mode == Link::Mode::Idle) {
                    link.mode = Link::Mode::Reading;
                    link.started = at;
                }
                if (link.ready()) {
                    handOver(it);
                    continue;
                }
                dueWhileReading(link, at);
                nextSweep = std::min(nextSweep, link.due);
            }
            for (const auto& [fd, woke] : woken) {
                auto it = links_.find(fd);
                const auto held = woke.lock();
                if (it != links_.end() && held != nullptr && it->second->held == held) {
                    it->second->resumed = true;
                    handOver(it);
                }
            }
            if (Clock::now() >= nextSweep) nextSweep = sweep();
            if (!stalled_.empty() && bytes_ < budget_) resume();
        }
    }

    // Sends what the client takes of the connection's answer; once it has all left, reads the
    // connection's next request (or closes it).
    void write(std::unordered_map<socket_t, std::unique_ptr<Link>>::iterator it, std::uint32_t events,
               Clock::time_point& nextSweep) {
        Link& link = *it->second;
        const auto sent = events & (EPOLLERR | EPOLLHUP) ? Outgoing::Sent::Failed : link.out.send(link.fd, kWritePerTurn);
        if (sent == Outgoing::Sent::Some) return;
        if (sent == Outgoing::Sent::Failed || link.closeAfterAnswer) {
            remove(it);
            return;
        }
        epoll_event entry{.events = EPOLLIN | EPOLLRDHUP, .data = {.fd = link.fd}};
        ::epoll_ctl(epoll_, EPOLL_CTL_MOD, link.fd, &entry);
        // A request the client sent while it read the answer may be whole already.
        link.started = Clock::now();
        if (link.ready()) {
            handOver(it);
            return;
        }
        startReading(link);
        nextSweep = std::min(nextSweep, link.due);
    }

    // Whether the client took some of its answer since this was last asked: the intake sent
    // more, or the socket has less to send (the intake hears that the socket takes more only
    // once much of its buffer is free).
    static bool takesItsAnswer(Link& link) {
        const auto sent = link.out.sent();
        const int unsent = unsentBytes(link.fd);
        const bool took = sent != link.sentAtCheck || unsent < link.unsentAtCheck;
        link.sentAtCheck = sent;
        link.unsentAtCheck = unsent;
        return took;
    }

    // Reads no more of the connection for now; its times still run.
    void stall(Link& link) {
        epoll_event entry{.events = EPOLLRDHUP, .data = {.fd = link.fd}};
        ::epoll_ctl(epoll_, EPOLL_CTL_MOD, link.fd, &entry);
        link.stalled = true;
        stalled_.push_back(link.fd);
    }

    // Reads the stalled connections again.
    void resume() {
        for (const socket_t fd : stalled_) {
            auto it = links_.find(fd);
            if (it == links_.end() || !it->second->stalled) continue;
            it->second->stalled = false;
            epoll_event entry{.events = EPOLLIN | EPOLLRDHUP, .data = {.fd = fd}};
            ::epoll_ctl(epoll_, EPOLL_CTL_MOD, fd, &entry);
        }
        stalled_.clear();
    }

    // Acts on the connections whose time is up; answers when the next one's is.
    Clock::time_point sweep() {
        const auto now = Clock::now();
        auto next = now + kStopCheck;
        for (auto it = links_.begin(); it != links_.end();) {
            Link& link = *it->second;
            if (link.due > now) {
                next = std::min(next, link.due);
                ++it;
                continue;
            }
            const auto current = it++;
            switch (link.mode) {
            case Link::Mode::Idle:
                // A request may have come since the intake last looked: between its wait and now,
                // or, for a connection that reached the intake only after its time at rest had run
                // out (a busy machine), before the intake ever looked. It is read in the next turn,
                // not lost with the connection.
                if (bytesWaiting(link.fd)) {
                    link.due = now + times_.idle;
                    next = std::min(next, link.due);
                    break;
                }
                remove(current);
                break;
            case Link::Mode::Reading:
                link.cutForTime();
                handOver(current);
                break;
            case Link::Mode::Held:
                link.resumed = true;
                handOver(current);
                break;
            case Link::Mode::Writing:
                // A client that reads shows it only once its system offers room again, which it
                // does once a good part of its receive buffer is free: on the loopback interface
                // two reads of 64 KiB at first, hundreds of KiB once the buffer has grown to fit
                // the stream, which at 16 KiB a second comes tens of seconds apart. So a client
                // must be seen to take some of its answer within twice the write time-out, looked
                // at every half of it, until it has taken some after the first look (by then its
                // system has taken what it takes unread): it reads, and from then on only the
                // answer's time limit holds. It took some after the last look at the earliest.
                if (takesItsAnswer(link)) {
                    link.tookBy = link.checked;
                    if (!link.reads && link.looked) {
                        link.reads = true;
                        ++server_.answersSeenRead_;
                    }
                }
                link.looked = true;
                link.checked = now;
                if (now < link.answerDue && (link.reads || now - link.tookBy < 2 * times_.quiet)) {
                    link.due = std::min(now + times_.quiet / 2, link.answerDue);
                    next = std::min(next, link.due);
                } else {
                    // Reset, not closed: what the socket holds for the client is dropped at once,
                    // not kept by the system until the client reads it or goes.
                    ++server_.answersCut_;
                    const linger reset{.l_onoff = 1, .l_linger = 0};
                    ::setsockopt(link.fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
                    remove(current);
                }
                break;
            }
        }
        return next;
    }

    void enter(std::unique_ptr<Link> link, Clock::time_point& nextSweep) {
        const socket_t fd = link->fd;
        // A held request's connection is watched only for its client going away; one with an
        // answer to send, for room to send it.
        const std::uint32_t events = link->mode == Link::Mode::Held      ? EPOLLRDHUP
                                     : link->mode == Link::Mode::Writing ? EPOLLOUT
                                                                         : EPOLLIN | EPOLLRDHUP;
        epoll_event entry{.events = events, .data = {.fd = fd}};
        if (::epoll_ctl(epoll_, EPOLL_CTL_ADD, fd, &entry) != 0) {
            leaveHeld(*link);
            return;
        }
        // A hold woken before its connection came here is run again at once.
        if (link->mode == Link::Mode::Held && static_cast<HeldRequest&>(*link->held).woken()) link->due = Clock::now();
        nextSweep = std::min(nextSweep, link->due);
        bytes_ += link->in.size();
        links_[fd] = std::move(link);
    }

    // The connection leaves the intake for a thread.
    void handOver(std::unordered_map<socket_t, std::unique_ptr<Link>>::iterator it) {
        ::epoll_ctl(epoll_, EPOLL_CTL_DEL, it->first, nullptr);
        auto link = std::move(it->second);
        links_.erase(it);
        bytes_ -= link->in.size();
        link->stalled = false;
        leaveHeld(*link);
        answer(std::move(link));
    }

    void remove(std::unordered_map<socket_t, std::unique_ptr<Link>>::iterator it) {
        ::epoll_ctl(epoll_, EPOLL_CTL_DEL, it->first, nullptr);
        leaveHeld(*it->second);
        bytes_ -= it->second->in.size();
        links_.erase(it);
    }

    // A connection leaves the intake: a hold it had is over, and no longer counted.
    void leaveHeld(Link& link) {
        if (link.mode != Link::Mode::Held || !link.held) return;
        static_cast<HeldRequest&>(*link.held).done();
        link.held.reset();
        --held_;
    }

    void work() {
        std::unique_lock lock(mutex_);
        for (;;) {
            ++idle_;
            ready_.wait(lock, [this] { return stopping_ || !jobs_.empty() || !lateJobs_.empty(); });
            --idle_;
            auto& queue = jobs_.empty() ? lateJobs_ : jobs_;
            if (queue.empty()) return;
            auto link = std::move(queue.front());
            queue.pop_front();
            lock.unlock();
            server_.serve(std::move(link));
            lock.lock();
        }
    }

    StandinServer& server_;
    const ServerLimits& limits_;
    const Times times_;
    const std::size_t max_;
    // The intake's.
    int epoll_ = -1;
    std::unordered_map<socket_t, std::unique_ptr<Link>> links_;
    std::size_t bytes_ = 0;          // what the connections in the intake have read
    const std::size_t budget_;       // past which no more body is read
    std::vector<socket_t> stalled_;  // connections not read for the budget
    std::vector<std::unique_ptr<Link>> incoming_;  // guarded by the mailbox's mutex
    std::shared_ptr<Mailbox> mailbox_;
    std::atomic<std::size_t> held_{0};
    std::thread intake_;
    // The pool's.
    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<std::unique_ptr<Link>> jobs_;
    std::deque<std::unique_ptr<Link>> lateJobs_;  // requests cut for time
    std::vector<std::thread> threads_;
    std::size_t idle_ = 0;
    bool stopping_ = false;
};

namespace {

// The request a thread answers, as cpp-httplib reads it: the bytes the intake gathered, never
// more (reading past them fails at once, no thread waits for a client); the answer is kept in
// the connection's Outgoing, sent once it is made (serve()).
class Connection final : public httplib::Stream {
public:
    Connection(Link& link, std::size_t end) : link_(link), end_(end) {}
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Why the connection cannot carry another request, if it cannot.
    Cut broken() const { return link_.cut; }
    void refuse() { link_.cut = Cut::Refused; }
    Clock::time_point started() const { return link_.started; }
    std::string& outcome() { return outcome_; }
    bool resumed() const { return link_.resumed; }
    const std::shared_ptr<void>& carried() const { return link_.carried; }
    // How far cpp-httplib read.
    std::size_t consumed() const { return at_; }

    // The handler holds the request: what cpp-httplib writes for it is not sent.
    void hold(std::shared_ptr<StandinServer::Held> held, Clock::duration wait, std::shared_ptr<void> carried) {
        link_.held = std::move(held);
        link_.carried = std::move(carried);
        holdFor_ = wait;
    }
    bool holding() const { return link_.held != nullptr; }
    Clock::duration holdFor() const { return holdFor_; }

    bool is_readable() const override { return at_ < end_; }
    // The answer is kept, never waited for.
    bool is_writable() const override { return true; }

    ssize_t read(char* out, size_t size) override {
        if (at_ >= end_) {
            // cpp-httplib wants more than the client sent for this request.
            if (link_.cut == Cut::No) link_.cut = Cut::Ended;
            return -1;
        }
        const auto n = std::min(size, end_ - at_);
        std::memcpy(out, link_.in.data() + at_, n);
        at_ += n;
        return static_cast<ssize_t>(n);
    }

    // An answer's head and body are kept and sent together, so a small answer leaves in one
    // segment: the client wakes once for it, not once for the head and again for the body.
    ssize_t write(const char* data, size_t size) override {
        if (holding()) return static_cast<ssize_t>(size);
        // What stands for the piece of a file or of shared bytes just kept (keepFile(), keepShared()).
        if (keptBytes_ > 0) {
            const auto n = std::min<std::uint64_t>(size, keptBytes_);
            keptBytes_ -= n;
            return static_cast<ssize_t>(n);
        }
        // The intake told the client to continue already.
        if (link_.continueSent && std::string_view(data, size) == kContinue) {
            link_.continueSent = false;
            return static_cast<ssize_t>(size);
        }
        link_.out.append(data, size);
        return static_cast<ssize_t>(size);
    }

    // Keeps `length` bytes of `file` (or of `shared`) from `offset` as the answer's next bytes; the
    // next `length` bytes written stand for them and are not kept.
    void keepFile(std::shared_ptr<const OpenFile> file, std::uint64_t offset, std::uint64_t length) {
        if (holding()) return;
        link_.out.appendFile(std::move(file), offset, length);
        keptBytes_ += length;
    }
    void keepShared(std::shared_ptr<const std::string> shared, std::uint64_t offset, std::uint64_t length) {
        if (holding()) return;
        link_.out.appendShared(std::move(shared), offset, length);
        keptBytes_ += length;
    }

    // Asked for every request; the addresses of a connection do not change, so each is looked up once.
    void get_remote_ip_and_port(std::string& ip, int& port) const override { addressOnce(link_.remote, ::getpeername, ip, port); }
    void get_local_ip_and_port(std::string& ip, int& port) const override { addressOnce(link_.local, ::getsockname, ip, port); }
    socket_t socket() const override { return link_.fd; }

private:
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
        if (name(link_.fd, reinterpret_cast<sockaddr*>(&storage), &length) != 0) return;
        char host[NI_MAXHOST];
        char service[NI_MAXSERV];
        if (::getnameinfo(reinterpret_cast<sockaddr*>(&storage), length, host, sizeof host, service, sizeof service,
                          NI_NUMERICHOST | NI_NUMERICSERV) != 0) {
            return;
        }
        ip = host;
        port = std::atoi(service);
    }

    Link& link_;
    const std::size_t end_;
    std::size_t at_ = 0;
    std::uint64_t keptBytes_ = 0;  // bytes still to be written that stand for a kept piece
    std::string outcome_;
    Clock::duration holdFor_{};
};

// The connection this thread serves: the handlers of httplib see only the request.
thread_local Connection* tConnection = nullptr;
// The server whose request this thread serves.
thread_local StandinServer::Core* tCore = nullptr;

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

}  // namespace

StandinServer::StandinServer(ServerLimits limits) : limits_(limits) {
    new_task_queue = [this] {
        core_ = new Core(*this, {.idle = std::chrono::seconds(keep_alive_timeout_sec_),
                                 .silence = durationOf(read_timeout_sec_, read_timeout_usec_),
                                 .quiet = durationOf(write_timeout_sec_, write_timeout_usec_)});
        return core_;
    };
    // The port is this socket's alone: no SO_REUSEPORT, which would let another socket bound to it
    // take a share of the connections.
    set_socket_options([](socket_t sock) {
        int yes = 1;
        ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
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
            case Cut::HeadersTooSlow:
            case Cut::BodyTooSlow: response.status = 408; break;
            case Cut::HeadersTooLong: response.status = 431; break;
            case Cut::BodyTooLong: response.status = 413; break;
            case Cut::No:
            case Cut::Ended:
            case Cut::Refused: break;
            }
            if (tConnection->broken() != Cut::No) response.set_header("Connection", "close");
        }
        if (errorReply_) errorReply_(request, response);
    });
    // One line per request, written before the answer leaves: its method and path (never its
    // query or body, which carry tokens and passwords), status, outcome and time. A held request
    // is logged when it is answered.
    set_post_routing_handler([](const httplib::Request& request, httplib::Response& response) {
        std::string outcome;
        long long millis = 0;
        if (tConnection != nullptr) {
            if (tConnection->holding()) return;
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

std::shared_ptr<StandinServer::Held> StandinServer::hold(std::chrono::milliseconds wait, std::shared_ptr<void> carried) {
    if (tConnection == nullptr || tCore == nullptr || tConnection->resumed() || tConnection->holding()) return nullptr;
    auto held = tCore->hold(tConnection->socket());
    if (held) tConnection->hold(held, wait, std::move(carried));
    return held;
}

bool StandinServer::resumed() { return tConnection != nullptr && tConnection->resumed(); }

std::shared_ptr<void> StandinServer::carried() {
    return tConnection != nullptr && tConnection->resumed() ? tConnection->carried() : nullptr;
}

namespace {

// Answers with `size` bytes that are never copied into the answer: on a connection of this server
// `keep(offset, length)` keeps each piece in the send queue, and the bytes cpp-httplib writes for
// it only stand for it (they are written all the same, for cpp-httplib to count them); on another
// stream `copy(offset, length, sink)` writes the bytes themselves. A range or HEAD of it is
// answered as of any other answer.
template <typename Keep, typename Copy>
void answerKept(httplib::Response& response, std::size_t size, const std::string& contentType, Keep keep, Copy copy) {
    if (size == 0) {
        response.set_content(std::string(), contentType);
        return;
    }
    response.set_content_provider(size, contentType, [keep, copy](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
        static const std::array<char, 64 * 1024> kStandIn{};
        if (tConnection == nullptr) return copy(offset, length, sink);
        keep(*tConnection, offset, length);
        for (std::size_t left = length; left > 0;) {
            const auto n = std::min(left, kStandIn.size());
            if (!sink.write(kStandIn.data(), n)) return false;
            left -= n;
        }
        return true;
    });
}

}  // namespace

bool StandinServer::answerFile(httplib::Response& response, const std::filesystem::path& file, const std::string& contentType) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    auto opened = std::make_shared<const OpenFile>(fd);
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) return false;
    answerKept(
        response, static_cast<std::size_t>(info.st_size), contentType,
        [opened](Connection& connection, std::size_t offset, std::size_t length) { connection.keepFile(opened, offset, length); },
        [opened](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
            // The file's bytes themselves, a piece at a time.
            std::array<char, 64 * 1024> piece;
            for (std::size_t left = length; left > 0;) {
                const auto n = ::pread(opened->fd, piece.data(), std::min(left, piece.size()), static_cast<off_t>(offset));
                if (n <= 0 || !sink.write(piece.data(), static_cast<std::size_t>(n))) return false;
                offset += static_cast<std::size_t>(n);
                left -= static_cast<std::size_t>(n);
            }
            return true;
        });
    return true;
}

void StandinServer::answerShared(httplib::Response& response, std::shared_ptr<const std::string> bytes,
                                 const std::string& contentType) {
    const auto size = bytes->size();
    answerKept(
        response, size, contentType,
        [bytes](Connection& connection, std::size_t offset, std::size_t length) { connection.keepShared(bytes, offset, length); },
        [bytes](std::size_t offset, std::size_t length, httplib::DataSink& sink) { return sink.write(bytes->data() + offset, length); });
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
    const int flags = ::fcntl(sock, F_GETFL, 0);
    ::fcntl(sock, F_SETFL, flags | O_NONBLOCK);
    // The system's room for what the connection has still to send is bounded, not left to grow
    // to megabytes: a thousand clients that never read a large answer would otherwise fill the
    // memory the system gives all TCP sockets together, and every connection of the machine
    // would stall. The intake refills it as the client takes its answer.
    ::setsockopt(sock, SOL_SOCKET, SO_SNDBUF, &kSendRoom, sizeof kSendRoom);
    auto link = std::make_unique<Link>(sock, keep_alive_max_count_, limits_);
    core_->startReading(*link);
    core_->admit(std::move(link));
    return true;
}

void StandinServer::serve(std::unique_ptr<Link> link) {
    tCore = core_;
    for (;;) {
        Connection connection(*link, link->requestEnd());
        tConnection = &connection;
        bool closed = false;
        const bool ok = process_request(connection, link->requestsLeft == 1, closed, nullptr);
        tConnection = nullptr;
        if (connection.holding()) {
            // The request waits in the intake, as it is, to be run again.
            link->mode = Link::Mode::Held;
            link->due = Clock::now() + connection.holdFor();
            const auto held = link->held;
            if (!core_->admit(std::move(link))) static_cast<HeldRequest&>(*held).done();
            break;
        }
        const bool again = ok && !closed && link->cut == Cut::No && --link->requestsLeft > 0;
        if (again) link->next(connection.consumed());
        // What the socket does not take at once is sent by the intake, with no thread waiting.
        const auto sent = link->out.send(link->fd, kFirstSend);
        if (sent == Outgoing::Sent::Some) core_->sendRest(std::move(link), !again);
        if (sent != Outgoing::Sent::All || !again) break;
        // The next request, when it is here already or comes at once, is answered on this thread.
        const auto next = readNext(*link);
        if (next == Next::Ready) continue;
        if (next == Next::Later) {
            core_->startReading(*link);
            core_->admit(std::move(link));
        }
        break;
    }
    tCore = nullptr;
}

// Looks at what the client sent after the request just answered and waits for the rest of the
// next request for `nextRequestWait`, but no longer than the request's own time limits allow:
// a client's head and body often come in two segments. A thread reads at most as much of a
// request as the intake does in one turn (bodies longer than that are gathered by the intake,
// within its budget).
StandinServer::Next StandinServer::readNext(Link& link) {
    const auto now = Clock::now();
    const auto linger = now + limits_.nextRequestWait;
    if (!link.in.empty()) link.started = now;
    std::size_t taken = 0;
    for (;;) {
        if (link.ready()) return Next::Ready;
        if (link.ended) return link.in.empty() ? Next::Gone : Next::Later;
        if (taken >= kReadPerTurn) return Next::Later;
        auto limit = linger;
        if (!link.in.empty()) {
            const auto timeLimit =
                link.framer.state() == RequestFramer::State::Head ? limits_.headerTimeLimit : limits_.requestTimeLimit;
            limit = std::min(limit, link.started + timeLimit);
        }
        if (!waitFor(link.fd, POLLIN, limit, svr_sock_)) return Next::Later;
        const bool first = link.in.empty();
        const auto before = link.in.size();
        if (!link.readSome(kReadPerTurn - taken, received_)) return Next::Gone;
        taken += link.in.size() - before;
        if (first && !link.in.empty()) link.started = Clock::now();
    }
}

}  // namespace muyou::standin
