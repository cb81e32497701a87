#include <atomic>
#include <future>
#include <memory>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/SerialQueue.h"
#include "platform/testing/Fixture.h"

using platform::SerialQueue;

namespace {

class SerialQueueTest : public platform::test::Fixture {};

TEST_F(SerialQueueTest, tasksRunInOrderOffTheMainThreadAndHandResultsBack) {
    SerialQueue queue("chat.messages");
    std::vector<int> ran;        // touched by the worker only, read after it is idle
    std::vector<int> delivered;  // the main loop's
    const auto main = std::this_thread::get_id();
    std::atomic<bool> offMain{true};
    for (int i = 0; i < 50; ++i) {
        queue.async([&, i] {
            if (std::this_thread::get_id() == main || !queue.isCurrent()) offMain = false;
            ran.push_back(i);
            loop().post([&delivered, i] { delivered.push_back(i); });
        });
    }
    ASSERT_TRUE(runUntil([&] { return queue.idle() && delivered.size() == 50; }));
    EXPECT_TRUE(offMain);
    EXPECT_FALSE(queue.isCurrent());
    std::vector<int> expected(50);
    for (int i = 0; i < 50; ++i) expected[std::size_t(i)] = i;
    EXPECT_EQ(ran, expected);
    EXPECT_EQ(delivered, expected);
}

// A task is work pending on the main loop until what it posted is queued there, so a wait on the
// manual clock waits for its result.
TEST_F(SerialQueueTest, aTaskIsPendingWorkUntilWhatItPostedIsOnTheMainLoop) {
    SerialQueue queue("pending");
    std::promise<void> go;
    bool delivered = false;
    queue.async([&, started = go.get_future().share()] {
        started.wait();
        loop().post([&] { delivered = true; });
    });
    EXPECT_EQ(loop().pendingWork(), 1u);
    go.set_value();
    ASSERT_TRUE(runUntil([&] { return loop().pendingWork() == 0; }));
    loop().runUntilIdle();
    EXPECT_TRUE(delivered);
}

TEST_F(SerialQueueTest, theDestructorRunsWhatIsQueuedAndWhatATaskHeldIsGoneWhenIdle) {
    auto held = std::make_shared<int>(1);
    std::weak_ptr<int> watch = held;
    std::atomic<int> count{0};
    {
        SerialQueue queue("q");
        EXPECT_TRUE(queue.idle());
        for (int i = 0; i < 20; ++i) queue.async([&count] { ++count; });
        queue.async([held = std::move(held)] { (void)held; });
        ASSERT_TRUE(runUntil([&] { return queue.idle(); }));
        EXPECT_TRUE(watch.expired());
        for (int i = 0; i < 20; ++i) queue.async([&count] { ++count; });
    }
    EXPECT_EQ(count, 40);
}

}  // namespace
