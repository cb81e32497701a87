/*
 * Runs the scripted connections on one thread around a poll loop. Each pass waits for a socket, a
 * wake-up or the end of a pause, reads and writes what is ready, then plays each open connection
 * whose request head has arrived until it must wait or is over. Connection objects belong to that
 * thread alone; scripts, records, the connection count and the stop and cue flags are shared with
 * the test under mutex_. A script is copied when the head arrives, so it has to be registered
 * before then.
 */
#include "ScriptedServer.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <list>
#include <stdexcept>
#include <system_error>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace httptest {

namespace {

// Reads errno, so call it straight after the failed call, before anything else can overwrite it.
[[noreturn]] void fail(const char* what) {
    throw std::system_error(errno, std::generic_category(), what);
}

int peerPort(int fd) {
    sockaddr_in address{};
    socklen_t length = sizeof address;
    if (::getpeername(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) return 0;
    return ntohs(address.sin_port);
}

}  // namespace

struct ScriptedServer::Connection {
    int fd = -1;
    std::string head;
    bool hasHead = false;
    std::string path;
    Script script;
    std::size_t step = 0;
    std::optional<Steady::time_point> pauseUntil;
    bool reading = true;
    // Tells a send under way from one not yet begun. serve() may empty out between two plays, and
    // without this flag play() would then send the same bytes again.
    bool sending = false;
    Steady::time_point sendingSince{};
    std::string out;  // what the socket has not yet taken of the current send
    Record record;
};

ScriptedServer::ScriptedServer() {
    listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (listenFd_ < 0) fail("scripted server: socket");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&address), length) != 0) fail("scripted server: bind");
    if (::listen(listenFd_, 1024) != 0) fail("scripted server: listen");
    // Port 0 was left in the address, so the kernel picked a free one at bind; this reads it back.
    if (::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) fail("scripted server: name");
    port_ = ntohs(address.sin_port);
    wakeFd_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (wakeFd_ < 0) fail("scripted server: eventfd");
    thread_ = std::thread([this] { serve(); });
}

ScriptedServer::~ScriptedServer() {
    {
        // Set before the wake-up, so the thread finds it when poll returns. Poll may be waiting
        // without a timeout, and join would hang without the write.
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto written = ::write(wakeFd_, &one, sizeof one);
    thread_.join();
    ::close(wakeFd_);
    ::close(listenFd_);
}

std::string ScriptedServer::url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
}

void ScriptedServer::script(const std::string& path, Script script) {
    std::lock_guard lock(mutex_);
    scripts_[path] = std::move(script);
}

void ScriptedServer::cue() {
    {
        std::lock_guard lock(mutex_);
        cued_ = true;
    }
    // A connection waiting for the cue sets no poll timeout, so this write is what gets it played
    // again.
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto written = ::write(wakeFd_, &one, sizeof one);
}

// Returns a copy. Connections on the same path share one entry, which holds the record of
// whichever published last, and between steps its bodyBytesRead can lag behind.
std::optional<ScriptedServer::Record> ScriptedServer::record(const std::string& path) const {
    std::lock_guard lock(mutex_);
    const auto it = records_.find(path);
    if (it == records_.end()) return std::nullopt;
    return it->second;
}

std::size_t ScriptedServer::connectionCount() const {
    std::lock_guard lock(mutex_);
    return connections_;
}

// Returns false only when the connection is broken. True can still leave bytes in out, which go
// when poll reports the socket writable, so play() checks out itself.
bool ScriptedServer::flush(Connection& connection) {
    while (!connection.out.empty()) {
        const auto sent = ::send(connection.fd, connection.out.data(), connection.out.size(), MSG_NOSIGNAL);
        if (sent < 0) return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
        connection.out.erase(0, static_cast<std::size_t>(sent));
    }
    return true;
}

bool ScriptedServer::readFrom(Connection& connection) {
    char buffer[64 * 1024];
    for (;;) {
        const auto got = ::recv(connection.fd, buffer, sizeof buffer, 0);
        if (got == 0) return false;  // the client closed
        if (got < 0) return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
        if (connection.hasHead) {
            connection.record.bodyBytesRead += static_cast<std::size_t>(got);
            continue;
        }
        connection.head.append(buffer, static_cast<std::size_t>(got));
        const auto end = connection.head.find("\r\n\r\n");
        if (end == std::string::npos) continue;
        connection.hasHead = true;
        connection.record.headAt = Steady::now();
        connection.record.clientPort = peerPort(connection.fd);
        // For "POST /a HTTP/1.1", a blank line and "abc" in one read, end is 16 and the size 23,
        // so 3 body bytes are counted.
        connection.record.bodyBytesRead = connection.head.size() - end - 4;
        connection.record.head = connection.head.substr(0, end + 2);
        // "POST /case/7 HTTP/1.1"
        const auto pathStart = connection.head.find(' ') + 1;
        connection.path = connection.head.substr(pathStart, connection.head.find(' ', pathStart) - pathStart);
        std::lock_guard lock(mutex_);
        const auto script = scripts_.find(connection.path);
        // The caller closes the socket. hasHead is already set, so end() still stores a record for
        // this unscripted path.
        if (script == scripts_.end()) return false;
        connection.script = script->second;
        records_[connection.path] = connection.record;
        return true;  // the script decides whether the rest is read
    }
}

bool ScriptedServer::play(Connection& connection) {
    // For steps that are over at once or have just ended. Pushing to both lists keeps their
    // indexes equal to the step's place in the script.
    const auto done = [&] {
        const auto at = Steady::now();
        connection.record.stepAt.push_back(at);
        connection.record.stepDoneAt.push_back(at);
        ++connection.step;
        return at;
    };
    while (connection.step < connection.script.size()) {
        const Step& step = connection.script[connection.step];
        switch (step.kind) {
        case Step::Kind::Send:
            if (!connection.sending) {
                connection.out = step.bytes;
                connection.sending = true;
                connection.sendingSince = Steady::now();  // no byte of it can arrive before
            }
            if (!flush(connection)) return false;
            if (!connection.out.empty()) return true;  // the rest when the socket takes it
            connection.sending = false;
            connection.record.stepAt.push_back(connection.sendingSince);
            connection.record.stepDoneAt.push_back(Steady::now());
            connection.record.lastSendAt = connection.sendingSince;
            ++connection.step;
            break;
        case Step::Kind::Pause:
            if (!connection.pauseUntil) {
                connection.pauseUntil = Steady::now() + std::chrono::duration_cast<Steady::duration>(
                                                            std::chrono::duration<double>(step.seconds));
            }
            if (Steady::now() < *connection.pauseUntil) return true;
            connection.pauseUntil.reset();
            done();
            break;
        case Step::Kind::AwaitCue: {
            std::unique_lock lock(mutex_);
            if (!cued_) return true;
            lock.unlock();
            done();
            break;
        }
        case Step::Kind::StopReading:
            connection.reading = false;
            done();
            break;
        case Step::Kind::Close:
        case Step::Kind::Reset:
            if (step.kind == Step::Kind::Reset) {
                // Lingering on with a zero timeout makes close drop unsent data and send an RST
                // instead of a FIN.
                const linger abort{1, 0};
                ::setsockopt(connection.fd, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
            } else if (connection.reading) {
                readFrom(connection);  // unread bytes would turn the close into a reset
            }
            connection.record.endedAt = done();  // the client can see it only after this
            ::close(connection.fd);
            connection.fd = -1;
            // Skips the update below; end() stores the final record, and the -1 keeps it from
            // closing the descriptor twice.
            return false;
        }
        std::lock_guard lock(mutex_);
        records_[connection.path] = connection.record;
    }
    return true;
}

void ScriptedServer::serve() {
    // A list keeps addresses stable: owners points into it while newly accepted connections are
    // appended.
    std::list<Connection> connections;
    std::vector<pollfd> fds;
    std::vector<Connection*> owners;
    const auto end = [&](std::list<Connection>::iterator it) {
        if (it->hasHead) {
            std::lock_guard lock(mutex_);
            records_[it->path] = it->record;
        }
        if (it->fd >= 0) ::close(it->fd);
        return connections.erase(it);
    };
    for (;;) {
        fds.assign({{wakeFd_, POLLIN, 0}, {listenFd_, POLLIN, 0}});
        owners.assign(2, nullptr);
        auto wakeAt = Steady::time_point::max();
        for (auto& connection : connections) {
            short events = 0;
            if (connection.reading) events |= POLLIN;
            // An idle socket is usually writable, so asking without bytes to send would make the
            // loop spin.
            if (!connection.out.empty()) events |= POLLOUT;
            fds.push_back({connection.fd, events, 0});
            owners.push_back(&connection);
            if (connection.pauseUntil) wakeAt = std::min(wakeAt, *connection.pauseUntil);
        }
        int timeoutMs = -1;
        if (wakeAt != Steady::time_point::max()) {
            const double ms = std::chrono::duration<double, std::milli>(wakeAt - Steady::now()).count();
            // Rounds up so poll does not return just before the pause ends: 0.3 ms left becomes 1,
            // not 0. An overdue pause gives 0, and one longer than 60 s takes several rounds.
            timeoutMs = static_cast<int>(std::clamp(std::ceil(ms), 0.0, 60000.0));
        }
        ::poll(fds.data(), fds.size(), timeoutMs);
        {
            std::lock_guard lock(mutex_);
            if (stopping_) break;
        }
        // The read resets the counter to zero, however many wake-ups added to it; left unread, it
        // would make the next poll return at once.
        if (fds[0].revents & POLLIN) {
            std::uint64_t count = 0;
            [[maybe_unused]] const auto got = ::read(wakeFd_, &count, sizeof count);
        }
        if (fds[1].revents & POLLIN) {
            for (;;) {
                const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
                if (fd < 0) break;
                connections.emplace_back().fd = fd;
                std::lock_guard lock(mutex_);
                ++connections_;
            }
        }
        for (std::size_t i = 2; i < fds.size(); ++i) {
            Connection& connection = *owners[i];
            const short ready = fds[i].revents;
            if (!ready) continue;
            bool open = true;
            // Poll reports POLLHUP and POLLERR even when not asked, which is how a reset is
            // noticed on a connection that stopped reading.
            if (ready & (POLLIN | POLLHUP | POLLERR)) {
                open = connection.reading ? readFrom(connection) : false;  // not reading: the client went away
            }
            if (open && (ready & POLLOUT)) open = flush(connection);
            // Only marked here; the loop below erases it, so the pointers in owners stay valid
            // throughout this one.
            if (!open) {
                if (connection.fd >= 0) ::close(connection.fd);
                connection.fd = -1;
            }
        }
        // Plays connections without events too, since a finished pause or a cue shows up on no
        // connection's socket.
        for (auto it = connections.begin(); it != connections.end();) {
            const bool open = it->fd >= 0 && (!it->hasHead || play(*it));
            it = open ? std::next(it) : end(it);
        }
    }
    for (auto it = connections.begin(); it != connections.end();) it = end(it);
}

}  // namespace httptest
