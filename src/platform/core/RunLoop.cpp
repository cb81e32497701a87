#include "platform/core/RunLoop.h"

#include <thread>

#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cmath>
#include <system_error>

namespace platform {

namespace {

// The longest wait runUntil() makes before it asks its predicate again: the predicate may watch
// state of other threads that post nothing.
constexpr auto kPredicateRecheck = std::chrono::milliseconds(2);

unsigned readyEvents(short revents) {
    unsigned ready = 0;
    if (revents & (POLLIN | POLLPRI | POLLHUP)) ready |= RunLoop::Readable;  // a hang-up reads as the end
    if (revents & POLLOUT) ready |= RunLoop::Writable;
    if (revents & (POLLERR | POLLHUP | POLLNVAL)) ready |= RunLoop::IoError;
    return ready;
}

}  // namespace

void Timer::invalidate() {
    if (!valid_) return;
    valid_ = false;
    if (loop_) loop_->unschedule(this);
}

PendingWork::PendingWork(RunLoop& loop) : loop_(&loop) {
    ++loop.pendingWork_;
}

PendingWork::~PendingWork() {
    if (!loop_) return;
    --loop_->pendingWork_;
    // Wakes a loop waiting for the count to fall (the work may end without a post or an event).
    std::lock_guard lock(loop_->mutex_);
    loop_->wakeLocked();
}

PendingWork& PendingWork::operator=(PendingWork&& other) noexcept {
    if (this != &other) {
        PendingWork ended(std::move(*this));
        loop_ = std::exchange(other.loop_, nullptr);
    }
    return *this;
}

RunLoop& RunLoop::main() {
    static RunLoop loop;
    return loop;
}

RunLoop::RunLoop() {
    wakeFd_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (wakeFd_ < 0) throw std::system_error(errno, std::generic_category(), "run loop: eventfd");
}

RunLoop::~RunLoop() {
    reset();
    std::map<std::pair<MonoTime, std::uint64_t>, TimerRef> realTimers;
    {
        std::lock_guard lock(mutex_);
        realTimers.swap(realTimers_);
    }
    for (auto& [key, timer] : realTimers) {
        timer->valid_ = false;
        timer->loop_ = nullptr;
    }
    ::close(wakeFd_);
}

void RunLoop::wakeLocked() {
    if (!sleeping_ || wakePending_) return;
    wakePending_ = true;
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto written = ::write(wakeFd_, &one, sizeof one);
}

void RunLoop::post(Task task) {
    std::lock_guard lock(mutex_);
    tasks_.push_back(std::move(task));
    wakeLocked();
}

TimerRef RunLoop::postAfter(Duration delay, Task task) {
    return scheduleTimer(delay, false, [task = std::move(task)](Timer&) { task(); });
}

TimerRef RunLoop::scheduleTimer(Duration interval, bool repeats, std::function<void(Timer&)> action) {
    auto timer = std::make_shared<Timer>();
    timer->action_ = std::move(action);
    timer->interval_ = interval < Duration(0) ? Duration(0) : interval;
    timer->repeats_ = repeats;
    timer->loop_ = this;
    timer->due_ = clock_.monotonic() + std::chrono::duration_cast<MonoTime::duration>(timer->interval_);
    schedule(timer);
    return timer;
}

TimerRef RunLoop::postAfterRealTime(Duration delay, Task task) {
    auto timer = std::make_shared<Timer>();
    timer->action_ = [task = std::move(task)](Timer&) { task(); };
    timer->interval_ = delay < Duration(0) ? Duration(0) : delay;
    timer->realTime_ = true;
    timer->loop_ = this;
    timer->due_ = Steady::now() + std::chrono::duration_cast<Steady::duration>(timer->interval_);
    schedule(timer);
    return timer;
}

void RunLoop::schedule(const TimerRef& timer) {
    std::lock_guard lock(mutex_);
    timer->seq_ = nextSeq_++;
    (timer->realTime_ ? realTimers_ : timers_).emplace(std::make_pair(timer->due_, timer->seq_), timer);
    wakeLocked();
}

void RunLoop::unschedule(Timer* timer) {
    std::lock_guard lock(mutex_);
    (timer->realTime_ ? realTimers_ : timers_).erase(std::make_pair(timer->due_, timer->seq_));
}

bool RunLoop::fireNextTimerUpTo(MonoTime limit) {
    TimerRef timer;
    {
        std::lock_guard lock(mutex_);
        if (timers_.empty() || timers_.begin()->first.first > limit) return false;
        timer = timers_.begin()->second;
        timers_.erase(timers_.begin());
    }
    clock_.advanceTo(timer->due_);
    if (timer->repeats_) {
        // A zero interval would spin forever; repeat no faster than once a millisecond.
        auto step = std::max(std::chrono::duration_cast<MonoTime::duration>(timer->interval_),
                             MonoTime::duration(std::chrono::milliseconds(1)));
        timer->due_ += step;
        schedule(timer);
    } else {
        timer->valid_ = false;
    }
    auto action = timer->action_;  // the action may invalidate or drop the timer
    action(*timer);
    return true;
}

bool RunLoop::runReadyOnce() {
    Task task;
    {
        std::lock_guard lock(mutex_);
        if (!tasks_.empty()) {
            task = std::move(tasks_.front());
            tasks_.pop_front();
        }
    }
    if (task) {
        task();
        return true;
    }
    return fireNextTimerUpTo(clock_.monotonic());
}

// ---------------------------------------------------------------------------------------------
// I/O

void RunLoop::watchFd(int fd, unsigned events, IoHandler handler) {
    auto& watch = watches_[fd];
    watch.events = events & (Readable | Writable);
    watch.handler = std::move(handler);
    watch.id = nextWatchId_++;
    pollFdsStale_ = true;
}

void RunLoop::unwatchFd(int fd) {
    if (watches_.erase(fd) > 0) pollFdsStale_ = true;
}

bool RunLoop::hasIo() const {
    if (!watches_.empty()) return true;
    std::lock_guard lock(mutex_);
    return !realTimers_.empty();
}

bool RunLoop::fireDueRealTimers() {
    const auto now = Steady::now();  // what falls due while these run waits for the next round
    bool fired = false;
    for (;;) {
        TimerRef timer;
        {
            std::lock_guard lock(mutex_);
            if (realTimers_.empty() || realTimers_.begin()->first.first > now) break;
            timer = realTimers_.begin()->second;
            realTimers_.erase(realTimers_.begin());
        }
        timer->valid_ = false;
        auto action = timer->action_;
        action(*timer);
        fired = true;
    }
    return fired;
}

bool RunLoop::serviceIo(Steady::time_point until) {
    if (pollFdsStale_) {
        pollFds_.clear();
        pollIds_.clear();
        pollFds_.push_back({wakeFd_, POLLIN, 0});
        pollIds_.push_back(0);
        for (const auto& [fd, watch] : watches_) {
            short events = 0;
            if (watch.events & Readable) events |= POLLIN;
            if (watch.events & Writable) events |= POLLOUT;
            pollFds_.push_back({fd, events, 0});
            pollIds_.push_back(watch.id);
        }
        pollFdsStale_ = false;
    }

    int timeoutMs = 0;
    {
        std::lock_guard lock(mutex_);
        auto wakeAt = until;
        if (!realTimers_.empty()) wakeAt = std::min(wakeAt, realTimers_.begin()->first.first);
        const auto now = Steady::now();
        if (tasks_.empty() && !stopRequested_ && wakeAt > now) {
            if (wakeAt == Steady::time_point::max()) {
                timeoutMs = -1;
            } else {
                const double ms = std::ceil(std::chrono::duration<double, std::milli>(wakeAt - now).count());
                timeoutMs = static_cast<int>(std::min(ms, double(INT_MAX)));
            }
            sleeping_ = true;
        }
    }
    // Nothing to wait for and nothing watched: the wake-up descriptor alone only tells of posts,
    // which the queue shows anyway, so the system call is saved.
    const int count = timeoutMs == 0 && watches_.empty() ? 0 : ::poll(pollFds_.data(), pollFds_.size(), timeoutMs);
    if (timeoutMs != 0) {
        std::lock_guard lock(mutex_);
        sleeping_ = false;
    }

    bool handled = false;
    if (count > 0) {
        if (pollFds_[0].revents) {
            std::lock_guard lock(mutex_);
            std::uint64_t value = 0;
            [[maybe_unused]] const auto got = ::read(wakeFd_, &value, sizeof value);
            wakePending_ = false;
        }
        // Handlers change the watches as they run: take the list of ready ones first.
        struct Ready {
            int fd;
            std::uint64_t id;
            short revents;
        };
        std::vector<Ready> ready;
        for (std::size_t i = 1; i < pollFds_.size(); ++i) {
            if (pollFds_[i].revents) ready.push_back({pollFds_[i].fd, pollIds_[i], pollFds_[i].revents});
        }
        for (const auto& [fd, id, revents] : ready) {
            // A pass over many descriptors may take a while: I/O deadlines that fall due meanwhile
            // are kept between handlers, not after the whole pass.
            if (fireDueRealTimers()) handled = true;
            const auto it = watches_.find(fd);
            if (it == watches_.end() || it->second.id != id) continue;  // ended by an earlier handler
            auto handler = it->second.handler;  // the handler may replace or end its own watch
            if (revents & POLLNVAL) unwatchFd(fd);  // closed under the watch: report once, then let go
            if (ioObserver_) ioObserver_(fd, readyEvents(revents));
            handler(fd, readyEvents(revents));
            handled = true;
        }
    }
    if (fireDueRealTimers()) handled = true;
    return handled;
}

// ---------------------------------------------------------------------------------------------
// Running

void RunLoop::run() {
    {
        std::lock_guard lock(mutex_);
        stopRequested_ = false;
    }
    for (;;) {
        while (runReadyOnce()) {
            std::lock_guard lock(mutex_);
            if (stopRequested_) break;
        }
        auto until = Steady::time_point::max();
        {
            std::lock_guard lock(mutex_);
            if (stopRequested_) {
                stopRequested_ = false;
                return;
            }
            // A manual clock moves only when told to: its timers never fall due by waiting.
            if (!clock_.isManual() && !timers_.empty()) until = timers_.begin()->first.first;
        }
        serviceIo(until);
    }
}

void RunLoop::stop() {
    std::lock_guard lock(mutex_);
    stopRequested_ = true;
    wakeLocked();
}

void RunLoop::blockFor(Duration d) {
    if (d <= Duration(0)) return;
    if (!clock_.isManual()) {
        std::this_thread::sleep_for(d);
        return;
    }
    clock_.advanceTo(clock_.monotonic() + std::chrono::duration_cast<MonoTime::duration>(d));
}

void RunLoop::advance(Duration d) {
    clock_.setManual(true);
    const MonoTime target = clock_.monotonic() + std::chrono::duration_cast<MonoTime::duration>(d);
    for (;;) {
        runUntilIdle();
        if (!fireNextTimerUpTo(target)) break;
    }
    clock_.advanceTo(target);
    runUntilIdle();
}

void RunLoop::runUntilIdle() {
    for (;;) {
        while (runReadyOnce()) {
        }
        if (!hasIo() || !serviceIo(Steady::now())) break;
    }
}

bool RunLoop::runUntil(const std::function<bool()>& done, Duration realTimeout) {
    const auto deadline = Steady::now() + std::chrono::duration_cast<Steady::duration>(realTimeout);
    for (;;) {
        while (runReadyOnce()) {
        }
        if (done()) return true;
        const auto now = Steady::now();
        if (now >= deadline) return false;
        auto wakeAt = std::min(deadline, now + kPredicateRecheck);
        {
            std::lock_guard lock(mutex_);
            if (!clock_.isManual() && !timers_.empty()) wakeAt = std::min(wakeAt, timers_.begin()->first.first);
        }
        serviceIo(wakeAt);
    }
}

bool RunLoop::advanceUntil(const std::function<bool()>& done, Duration limit, Duration step, Duration realLimit) {
    clock_.setManual(true);
    const MonoTime deadline = clock_.monotonic() + std::chrono::duration_cast<MonoTime::duration>(limit);
    const auto realDeadline = Steady::now() + std::chrono::duration_cast<Steady::duration>(realLimit);
    for (;;) {
        runUntilIdle();
        if (done()) return true;
        // Work in real time: the clock waits for it, so its outcome comes at the same moment
        // of the clock however long it takes.
        if (const auto now = Steady::now(); pendingWork() > 0 && now < realDeadline) {
            runUntil([&] { return done() || pendingWork() == 0; }, std::chrono::duration_cast<Duration>(realDeadline - now));
            continue;
        }
        const MonoTime now = clock_.monotonic();
        if (now >= deadline) return false;
        advance(std::min(step, std::chrono::duration_cast<Duration>(deadline - now)));
    }
}

void RunLoop::reset() {
    std::deque<Task> tasks;
    std::map<std::pair<MonoTime, std::uint64_t>, TimerRef> timers;
    {
        std::lock_guard lock(mutex_);
        tasks.swap(tasks_);
        timers.swap(timers_);
        stopRequested_ = false;
    }
    for (auto& [key, timer] : timers) {
        timer->valid_ = false;
        timer->loop_ = nullptr;
    }
    // tasks and timers are destroyed here, outside the lock: their captures may post again.
}

std::size_t RunLoop::pendingCount() const {
    std::lock_guard lock(mutex_);
    return tasks_.size() + timers_.size();
}

}  // namespace platform
