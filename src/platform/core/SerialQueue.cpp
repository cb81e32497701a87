#include "platform/core/SerialQueue.h"

namespace platform {

SerialQueue::SerialQueue(std::string label) : label_(std::move(label)) {}

SerialQueue::~SerialQueue() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    if (worker_.joinable()) worker_.join();
}

void SerialQueue::async(Task task) {
    {
        std::lock_guard lock(mutex_);
        tasks_.push_back({std::move(task), PendingWork(RunLoop::main())});
        if (!worker_.joinable()) worker_ = std::thread([this] { run(); });
    }
    wake_.notify_one();
}

bool SerialQueue::idle() const {
    std::lock_guard lock(mutex_);
    return tasks_.empty() && running_ == 0;
}

bool SerialQueue::isCurrent() const {
    return worker_.get_id() == std::this_thread::get_id();
}

void SerialQueue::run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stopping_ || !tasks_.empty(); });
        if (tasks_.empty()) return;  // stopping, and everything queued has run
        Queued queued = std::move(tasks_.front());
        tasks_.pop_front();
        ++running_;
        lock.unlock();
        queued.task();
        queued.task = nullptr;  // what the task held goes before the queue counts it done
        lock.lock();
        --running_;
        lock.unlock();
        {
            // Ends the count once what the task posted is queued on the main loop.
            const PendingWork ended(std::move(queued.pending));
        }
        lock.lock();
    }
}

}  // namespace platform
