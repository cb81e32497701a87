#pragma once
// An answer of the loopback server held back until the test lets it go: a route handler waits in
// wait() (on the server's thread) until release(), so a test can act while a request is on its
// way, for as long as it needs, without sleeping. Releasing once lets every waiting and later
// request through.

#include <atomic>
#include <condition_variable>
#include <mutex>

#include "platform/testing/LoopbackServer.h"

namespace platform::test {

struct HeldReply {
    std::mutex mutex;
    std::condition_variable released;
    bool free = false;
    std::atomic<bool> asked{false};  // a request has come to wait()

    void release() {
        {
            std::lock_guard lock(mutex);
            free = true;
        }
        released.notify_all();
    }
    // Blocks until release(), then gives `reply`.
    Reply wait(Reply reply) {
        asked = true;
        std::unique_lock lock(mutex);
        released.wait(lock, [&] { return free; });
        return reply;
    }
};

}  // namespace platform::test
