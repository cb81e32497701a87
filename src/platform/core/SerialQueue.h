#pragma once
// A worker thread of our own whose tasks run one at a time, in the order they were submitted:
// what a screen does off the main thread (formatting rows, reading pictures) goes here, and the
// results go back to the main loop with RunLoop::post. The worker starts with the first task and
// the destructor lets it finish the tasks queued, then joins it.
//
// Tasks must not throw. idle() lets a test (or a benchmark) wait on the main loop until every
// submitted task has run: runUntil([&] { return queue.idle(); }). Each task counts as work
// pending on the main loop (RunLoop::pendingWork()) from async() until it has run, so a wait on
// a manual clock (RunLoop::advanceUntil) waits for it in real time.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "platform/core/RunLoop.h"

namespace platform {

class SerialQueue {
public:
    using Task = std::function<void()>;

    explicit SerialQueue(std::string label);
    ~SerialQueue();
    SerialQueue(const SerialQueue&) = delete;
    SerialQueue& operator=(const SerialQueue&) = delete;

    const std::string& label() const { return label_; }
    // Queues the task after the ones queued before it. Thread-safe.
    void async(Task task);
    // No task queued or running. Thread-safe.
    bool idle() const;
    // Whether the calling thread is this queue's worker.
    bool isCurrent() const;

private:
    void run();

    std::string label_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    struct Queued {
        Task task;
        PendingWork pending;
    };
    std::deque<Queued> tasks_;
    std::size_t running_ = 0;
    bool stopping_ = false;
    std::thread worker_;
};

}  // namespace platform
