#pragma once
// The main thread's queue. Everything the system owns lives on the main thread; other threads
// (the kits) hand their results back through postFromAnyThread().
//
// Besides its tasks and timers the loop waits on I/O: descriptors watched for reading or writing,
// and I/O timers that run in real time. The HTTP client drives its transfers through these, so a
// network answer is handled on the main thread without a hand-off. The loop knows nothing of
// what it watches. An I/O timer that falls due while the loop serves a round of ready
// descriptors fires before the next descriptor's handler, so a long round does not hold it.
//
// Tests run the loop on a manual clock: advance(d) fires exactly what falls due within d, in due
// order; runUntilIdle() drains what is ready now; runUntil() waits on real I/O. I/O timers run in
// real time whatever the clock, so network time-outs stay real; neither advance() nor
// runUntilIdle() ever waits for I/O, they only handle what is ready.
//
// Work that runs in real time and hands its outcome back to the loop (an HTTP exchange, a
// worker's task) is counted while it runs (PendingWork). A test that waits for something on a
// manual clock waits for such work on real time, with the clock standing still (advanceUntil()):
// a loopback server's reply arrives after as many steps of the clock as on an idle machine,
// however slow the machine is.

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <utility>
#include <vector>

#include <poll.h>

#include "platform/core/Clock.h"

namespace platform {

class RunLoop;

// A one-shot or repeating timer. Invalidate it to stop it; a fired one-shot timer is invalid.
class Timer {
public:
    void invalidate();
    bool isValid() const { return valid_; }
    Duration interval() const { return interval_; }
    bool repeats() const { return repeats_; }
    MonoTime fireDate() const { return due_; }

private:
    friend class RunLoop;
    std::function<void(Timer&)> action_;
    Duration interval_{};
    bool repeats_ = false;
    bool valid_ = true;
    bool realTime_ = false;  // an I/O timer: due on the steady clock, not on the loop's clock
    MonoTime due_{};
    std::uint64_t seq_ = 0;
    RunLoop* loop_ = nullptr;
};

using TimerRef = std::shared_ptr<Timer>;

// Counts one piece of work as pending on a loop from construction to destruction: work done in
// real time, off the loop's clock, whose outcome comes back to the loop (posted, or through a
// watched descriptor). Thread-safe; movable, not copyable.
class PendingWork {
public:
    explicit PendingWork(RunLoop& loop);
    ~PendingWork();
    PendingWork(PendingWork&& other) noexcept : loop_(std::exchange(other.loop_, nullptr)) {}
    PendingWork& operator=(PendingWork&& other) noexcept;
    PendingWork(const PendingWork&) = delete;
    PendingWork& operator=(const PendingWork&) = delete;

private:
    RunLoop* loop_;
};

class RunLoop {
public:
    using Task = std::function<void()>;

    // What a watched descriptor waits for, and what it is ready for (a bit set).
    enum IoEvent : unsigned {
        Readable = 1,
        Writable = 2,
        IoError = 4,  // ready only: an error or hang-up on the descriptor
    };
    using IoHandler = std::function<void(int fd, unsigned ready)>;

    // The main thread's loop.
    static RunLoop& main();

    RunLoop();
    ~RunLoop();
    RunLoop(const RunLoop&) = delete;
    RunLoop& operator=(const RunLoop&) = delete;

    Clock& clock() { return clock_; }
    const Clock& clock() const { return clock_; }

    // Runs the task on a later turn of the loop, after what is queued already. Thread-safe.
    void post(Task task);
    void postFromAnyThread(Task task) { post(std::move(task)); }

    // Runs the task once after the delay. Invalidate the timer to cancel it.
    TimerRef postAfter(Duration delay, Task task);
    // A timer that fires after `interval` and, if it repeats, every `interval` after that.
    TimerRef scheduleTimer(Duration interval, bool repeats, std::function<void(Timer&)> action);

    // I/O, from the loop's own thread only.
    // Calls `handler` on the loop whenever `fd` is ready for one of `events` (Readable,
    // Writable or both; errors are always reported). Replaces an earlier watch of `fd`. The
    // handler takes what made the descriptor ready, or it is called again at once.
    void watchFd(int fd, unsigned events, IoHandler handler);
    // Stops watching `fd`; nothing happens for one that is not watched.
    void unwatchFd(int fd);
    bool isWatching(int fd) const { return watches_.contains(fd); }
    // Runs the task once after `delay` of real time, also while the clock is manual. Invalidate
    // the timer to cancel it. Made for I/O deadlines, not for what the user sees.
    TimerRef postAfterRealTime(Duration delay, Task task);

    // Holds the calling (main) thread for `d` without running anything: with the real clock it
    // sleeps; with a manual clock it moves the clock on by `d`, so what fell due meanwhile fires
    // on the loop's next turn. For a launch that must keep its launch image up.
    void blockFor(Duration d);

    // The application's loop: runs until stop() is called (from the loop or another thread).
    void run();
    void stop();

    // Test hooks.
    // Moves a manual clock forward by d, firing every timer due on the way, in due order,
    // and every task those post. Switches the clock to manual if it is not.
    void advance(Duration d);
    // Runs ready tasks, timers already due and ready I/O, until nothing is ready. Never waits.
    void runUntilIdle();
    // Runs the loop (tasks, due timers, I/O, posts from other threads) until the predicate holds
    // or the real-time limit passes; the manual clock does not move. Returns the predicate's
    // value.
    bool runUntil(const std::function<bool()>& done, Duration realTimeout = Duration(10));
    // Work counted by PendingWork objects alive now. Thread-safe.
    std::size_t pendingWork() const { return pendingWork_.load(); }
    // Runs the loop until `done` holds, moving a manual clock on a `step` at a time, up to
    // `limit` of the clock; while work is pending the clock stands still and the loop waits on
    // real time until the work and what it posted have run (or `done` holds), up to `realLimit`
    // in all, after which the clock moves on whatever is pending. Switches the clock to manual if
    // it is not. Returns `done`'s value.
    bool advanceUntil(const std::function<bool()>& done, Duration limit, Duration step = Duration(1.0 / 60),
                      Duration realLimit = Duration(60));
    // Drops every queued task and every timer of the clock. Watches and I/O timers stay: they
    // belong to the objects doing the I/O, which end them themselves.
    void reset();
    // Number of queued tasks plus valid timers of the clock.
    std::size_t pendingCount() const;
    // Called with each ready descriptor and what it is ready for, just before its handler runs,
    // so a test can tell when the loop saw an event; an empty one stops the calls.
    void setIoObserver(IoHandler observer) { ioObserver_ = std::move(observer); }

private:
    friend class Timer;
    friend class PendingWork;
    using Steady = std::chrono::steady_clock;

    struct Watch {
        unsigned events = 0;
        IoHandler handler;
        std::uint64_t id = 0;  // tells a watch from a later one of the same descriptor
    };

    bool runReadyOnce();                 // one task or one due timer; false when none is ready
    bool fireNextTimerUpTo(MonoTime limit);
    void schedule(const TimerRef& timer);
    void unschedule(Timer* timer);
    // Waits for I/O, a post or a wake-up until `until` (now: do not wait), then handles the ready
    // descriptors and the due I/O timers. Returns whether it handled any.
    bool serviceIo(Steady::time_point until);
    bool hasIo() const;
    bool fireDueRealTimers();
    void wakeLocked();                   // mutex_ held: interrupts a wait in serviceIo()

    Clock clock_;
    mutable std::mutex mutex_;
    std::deque<Task> tasks_;
    std::map<std::pair<MonoTime, std::uint64_t>, TimerRef> timers_;      // guarded by mutex_ too
    std::map<std::pair<MonoTime, std::uint64_t>, TimerRef> realTimers_;  // guarded by mutex_ too
    std::uint64_t nextSeq_ = 0;
    bool stopRequested_ = false;
    bool sleeping_ = false;              // serviceIo() waits, or is about to
    bool wakePending_ = false;           // the wake-up descriptor has been written to

    int wakeFd_ = -1;                    // an eventfd other threads write to end a wait
    // Loop thread only.
    std::unordered_map<int, Watch> watches_;
    std::uint64_t nextWatchId_ = 1;
    std::vector<pollfd> pollFds_;        // wake-up descriptor first, then the watches
    std::vector<std::uint64_t> pollIds_; // the watch each entry of pollFds_ was made for
    bool pollFdsStale_ = true;
    IoHandler ioObserver_;
    std::atomic<std::size_t> pendingWork_{0};
};

}  // namespace platform
