#include "platform/core/RunLoop.h"

namespace platform {

void Timer::invalidate() {
    if (!valid_) return;
    valid_ = false;
    if (loop_) loop_->unschedule(this);
}

RunLoop& RunLoop::main() {
    static RunLoop loop;
    return loop;
}

RunLoop::RunLoop() = default;

RunLoop::~RunLoop() {
    reset();
}

void RunLoop::post(Task task) {
    {
        std::lock_guard lock(mutex_);
        tasks_.push_back(std::move(task));
    }
    wake_.notify_one();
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

void RunLoop::schedule(const TimerRef& timer) {
    {
        std::lock_guard lock(mutex_);
        timer->seq_ = nextSeq_++;
        timers_.emplace(std::make_pair(timer->due_, timer->seq_), timer);
    }
    wake_.notify_one();
}

void RunLoop::unschedule(Timer* timer) {
    std::lock_guard lock(mutex_);
    timers_.erase(std::make_pair(timer->due_, timer->seq_));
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
        std::unique_lock lock(mutex_);
        if (stopRequested_) {
            stopRequested_ = false;
            return;
        }
        if (!tasks_.empty()) continue;
        if (timers_.empty()) {
            wake_.wait(lock);
        } else if (clock_.isManual()) {
            wake_.wait_for(lock, std::chrono::milliseconds(10));
        } else {
            wake_.wait_until(lock, timers_.begin()->first.first);
        }
    }
}

void RunLoop::stop() {
    {
        std::lock_guard lock(mutex_);
        stopRequested_ = true;
    }
    wake_.notify_all();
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
    while (runReadyOnce()) {
    }
}

bool RunLoop::runUntil(const std::function<bool()>& done, Duration realTimeout) {
    const auto deadline = std::chrono::steady_clock::now() +
                          std::chrono::duration_cast<std::chrono::steady_clock::duration>(realTimeout);
    for (;;) {
        runUntilIdle();
        if (done()) return true;
        std::unique_lock lock(mutex_);
        if (!tasks_.empty()) continue;
        auto wakeAt = deadline;
        if (!clock_.isManual() && !timers_.empty()) {
            wakeAt = std::min(wakeAt, timers_.begin()->first.first);
        }
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline) return done();
        // The predicate may watch state of other threads that posts nothing: look again soon.
        wake_.wait_until(lock, std::min(wakeAt, now + std::chrono::milliseconds(2)));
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
