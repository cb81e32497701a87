#pragma once
// The main thread's queue. Everything the system owns lives on the main thread; other threads
// (the HTTP client, the kits) hand their results back through postFromAnyThread().
//
// Tests run the loop on a manual clock: advance(d) fires exactly what falls due within d, in due
// order; runUntilIdle() drains what is ready now; runUntil() waits on real I/O from other threads.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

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
    MonoTime due_{};
    std::uint64_t seq_ = 0;
    RunLoop* loop_ = nullptr;
};

using TimerRef = std::shared_ptr<Timer>;

class RunLoop {
public:
    using Task = std::function<void()>;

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

    // The application's loop: runs until stop() is called (from the loop or another thread).
    void run();
    void stop();

    // Test hooks.
    // Moves a manual clock forward by d, firing every timer due on the way, in due order,
    // and every task those post. Switches the clock to manual if it is not.
    void advance(Duration d);
    // Runs ready tasks and timers already due, until nothing is ready.
    void runUntilIdle();
    // Runs the loop (tasks, due timers, posts from other threads) until the predicate holds or
    // the real-time limit passes; the manual clock does not move. Returns the predicate's value.
    bool runUntil(const std::function<bool()>& done, Duration realTimeout = Duration(10));
    // Drops every queued task and timer. Test fixtures call this between tests.
    void reset();
    // Number of queued tasks plus valid timers.
    std::size_t pendingCount() const;

private:
    friend class Timer;
    bool runReadyOnce();                 // one task or one due timer; false when none is ready
    bool fireNextTimerUpTo(MonoTime limit);
    void schedule(const TimerRef& timer);
    void unschedule(Timer* timer);

    Clock clock_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Task> tasks_;
    std::map<std::pair<MonoTime, std::uint64_t>, TimerRef> timers_;  // guarded by mutex_ too
    std::uint64_t nextSeq_ = 0;
    bool stopRequested_ = false;
};

}  // namespace platform
