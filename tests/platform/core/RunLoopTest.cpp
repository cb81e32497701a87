/*
 * Checks the run loop and the notification center in one thread, with a few helper threads that
 * only post or write. Tasks and clock timers run on a manual clock that moves when a test calls
 * advance or blockFor, so seconds pass without waiting. Descriptor watches and I/O timers run on
 * real time instead, and pipes supply the readiness for them. The loop outlives the pipes, so the
 * I/O fixture ends its watches before the pipes close.
 */
#include <unistd.h>

#include <array>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/NotificationCenter.h"
#include "platform/core/RunLoop.h"
#include "platform/testing/Fixture.h"

using namespace platform;

class RunLoopTest : public test::Fixture {};

// Timers are posted out of order to show that the due time decides, and that equal due times keep
// the order of posting. The plain task needs no time to pass and runs in the first advance.
TEST_F(RunLoopTest, advanceFiresWhatFallsDueInDueOrder) {
    std::vector<std::string> fired;
    loop().postAfter(Duration(2.0), [&] { fired.push_back("2s"); });
    loop().postAfter(Duration(0.5), [&] { fired.push_back("0.5s"); });
    loop().postAfter(Duration(0.5), [&] { fired.push_back("0.5s again"); });
    loop().post([&] { fired.push_back("now"); });

    advance(0.49);
    EXPECT_EQ(fired, (std::vector<std::string>{"now"}));
    // Brings the clock to exactly 0.5 s; a timer due at the very end of an advance fires within
    // it.
    advance(0.01);
    EXPECT_EQ(fired, (std::vector<std::string>{"now", "0.5s", "0.5s again"}));
    advance(10);
    EXPECT_EQ(fired.back(), "2s");
    EXPECT_EQ(loop().pendingCount(), 0u);
}

// The clock stops at each due time on the way: during advance(5) the callback reads 1.5 s after
// the start, not 5.
TEST_F(RunLoopTest, clockReadsTheDueTimeInsideATimer) {
    const auto start = loop().clock().monotonic();
    double seenAt = -1;
    loop().postAfter(Duration(1.5), [&] {
        seenAt = std::chrono::duration<double>(loop().clock().monotonic() - start).count();
    });
    advance(5);
    EXPECT_DOUBLE_EQ(seenAt, 1.5);
}

// Inside the first callback the clock reads 1 s, so the inner timer falls due at 2 s, which the
// same advance still reaches. If the clock jumped straight to the end, the inner timer would be
// due at 3 s and not fire.
TEST_F(RunLoopTest, timerPostedByATimerFiresWithinTheSameAdvance) {
    int fired = 0;
    loop().postAfter(Duration(1), [&] {
        ++fired;
        loop().postAfter(Duration(1), [&] { ++fired; });
    });
    advance(2);
    EXPECT_EQ(fired, 2);
}

TEST_F(RunLoopTest, repeatingTimerAndInvalidation) {
    int ticks = 0;
    auto timer = loop().scheduleTimer(Duration(1), true, [&](Timer& t) {
        // Ten seconds would give ten ticks; ending the timer from its own callback must stop it
        // after the third.
        if (++ticks == 3) t.invalidate();
    });
    advance(10);
    EXPECT_EQ(ticks, 3);
    EXPECT_FALSE(timer->isValid());

    int never = 0;
    auto cancelled = loop().postAfter(Duration(1), [&] { ++never; });
    cancelled->invalidate();
    advance(2);
    EXPECT_EQ(never, 0);
}

TEST_F(RunLoopTest, postFromAnotherThreadIsRunOnTheLoop) {
    std::thread::id ranOn;
    std::thread worker([&] { loop().postFromAnyThread([&] { ranOn = std::this_thread::get_id(); }); });
    // A default thread id means that the task has not run yet. The task and this condition both
    // run on the test's thread, so ranOn needs no lock even though another thread posted the task.
    EXPECT_TRUE(runUntil([&] { return ranOn != std::thread::id(); }));
    worker.join();
    EXPECT_EQ(ranOn, std::this_thread::get_id());
}

// The limit counts real seconds. The manual clock does not move by itself, so a limit measured on
// it would never be reached here.
TEST_F(RunLoopTest, runUntilGivesUpAfterItsRealTimeout) {
    EXPECT_FALSE(runUntil([] { return false; }, 0.05));
}

// --- I/O ----------------------------------------------------------------------------------------

// A pipe whose ends close with the test.
struct Pipe {
    // A failed pipe() is reported as a test failure and leaves both ends at -1, which the
    // destructor skips.
    Pipe() { EXPECT_EQ(::pipe(fds.data()), 0); }
    ~Pipe() {
        for (const int fd : fds) {
            if (fd >= 0) ::close(fd);
        }
    }
    int readEnd() const { return fds[0]; }
    int writeEnd() const { return fds[1]; }
    void write(char c) const { EXPECT_EQ(::write(fds[1], &c, 1), 1); }
    void closeWriteEnd() {
        ::close(fds[1]);
        // Marks the end as closed, so that the destructor does not close the same number again
        // after the system may have given it to another file.
        fds[1] = -1;
    }
    std::array<int, 2> fds{-1, -1};
};

class RunLoopIoTest : public test::Fixture {
protected:
    // Runs before the members are destroyed, so the watches end while the descriptors are still
    // open. It passes ends that were never watched, and -1 after closeWriteEnd, so unwatchFd has
    // to accept both.
    void TearDown() override {
        for (const auto& pipe : pipes) {
            loop().unwatchFd(pipe.readEnd());
            loop().unwatchFd(pipe.writeEnd());
        }
        Fixture::TearDown();
    }
    std::array<Pipe, 2> pipes;
};

TEST_F(RunLoopIoTest, aWatchedDescriptorIsHandledWhenReadyAndNotAfterItsWatchEnds) {
    const Pipe& pipe = pipes[0];
    std::string read;
    std::vector<unsigned> readiness;
    loop().watchFd(pipe.readEnd(), RunLoop::Readable, [&](int fd, unsigned ready) {
        readiness.push_back(ready);
        char c = 0;
        // Takes one byte for each call. After 'a' the pipe is empty again, which is why
        // runUntilIdle comes to rest after a single report.
        if (::read(fd, &c, 1) == 1) read += c;
    });

    loop().runUntilIdle();  // nothing to read: returns at once, having called nothing
    EXPECT_TRUE(readiness.empty());

    pipe.write('a');
    loop().runUntilIdle();
    EXPECT_EQ(read, "a");
    ASSERT_EQ(readiness.size(), 1u);
    EXPECT_EQ(readiness[0], RunLoop::Readable);

    std::thread writer([&] { pipe.write('b'); });
    EXPECT_TRUE(runUntil([&] { return read == "ab"; }));
    writer.join();

    loop().unwatchFd(pipe.readEnd());
    EXPECT_FALSE(loop().isWatching(pipe.readEnd()));
    // The byte stays in the pipe, so the descriptor is ready while nobody watches it; read must
    // remain "ab".
    pipe.write('c');
    loop().runUntilIdle();
    EXPECT_EQ(read, "ab");
}

TEST_F(RunLoopIoTest, writabilityAndAHangUpAreReported) {
    unsigned writable = 0;
    loop().watchFd(pipes[0].writeEnd(), RunLoop::Writable, [&](int fd, unsigned ready) {
        writable = ready;
        loop().unwatchFd(fd);  // a pipe stays writable: one report is enough
    });
    loop().runUntilIdle();
    EXPECT_EQ(writable, RunLoop::Writable);

    unsigned hangUp = 0;
    loop().watchFd(pipes[1].readEnd(), RunLoop::Readable, [&](int fd, unsigned ready) {
        hangUp = ready;
        // A pipe whose writer is gone stays readable at its end, so without this the loop would go
        // on reporting it and not become idle.
        loop().unwatchFd(fd);
    });
    pipes[1].closeWriteEnd();
    loop().runUntilIdle();
    EXPECT_TRUE(hangUp & RunLoop::Readable);  // reads as the end
    EXPECT_TRUE(hangUp & RunLoop::IoError);
}

// Handlers change the watches as they run: one that ends another watch ready in the same round
// keeps that watch's handler from running.
TEST_F(RunLoopIoTest, aWatchEndedByAnEarlierHandlerOfTheSameRoundIsNotCalled) {
    int calls = 0;
    for (int i = 0; i < 2; ++i) {
        const int other = pipes[1 - i].readEnd();
        // other is copied because it ends with the loop iteration, long before the handler runs;
        // calls outlives both handlers and is shared.
        loop().watchFd(pipes[i].readEnd(), RunLoop::Readable, [&calls, other](int fd, unsigned) {
            ++calls;
            char c;
            EXPECT_EQ(::read(fd, &c, 1), 1);
            RunLoop::main().unwatchFd(other);
        });
        pipes[i].write('x');
    }
    loop().runUntilIdle();
    EXPECT_EQ(calls, 1);
}

// A pass over many ready descriptors may take a while: an I/O deadline that falls due during it
// fires before the next handler, not after the whole pass.
TEST_F(RunLoopIoTest, anIoTimerDueDuringAPassFiresBeforeItsNextHandler) {
    std::vector<std::string> order;
    TimerRef deadline;
    for (const auto& pipe : pipes) {
        loop().watchFd(pipe.readEnd(), RunLoop::Readable, [&](int fd, unsigned) {
            char c;
            EXPECT_EQ(::read(fd, &c, 1), 1);
            order.push_back("handler");
            // Only the first handler posts the deadline, 1 ms ahead, and then spins until it has
            // passed. The second finds deadline already set and its fire date behind it, so it
            // goes straight on.
            if (!deadline) deadline = loop().postAfterRealTime(Duration(0.001), [&] { order.push_back("deadline"); });
            // Keeps the loop until the deadline has passed, as a long pass would.
            while (std::chrono::steady_clock::now() <= deadline->fireDate()) std::this_thread::yield();
        });
        pipe.write('x');
    }
    loop().runUntilIdle();
    EXPECT_EQ(order, (std::vector<std::string>{"handler", "deadline", "handler"}));
}

// I/O timers run on real time: moving the manual clock does not fire them, waiting does.
TEST_F(RunLoopIoTest, realTimeTimersIgnoreTheManualClock) {
    const auto start = std::chrono::steady_clock::now();
    double firedAfter = -1;
    loop().postAfterRealTime(Duration(0.05), [&] {
        firedAfter = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    });
    int cancelled = 0;
    // Ended before the loop can turn. The wait for the 0.05 s timer below lasts longer than its
    // 0.01 s, so it would have fired by then if it were still active.
    loop().postAfterRealTime(Duration(0.01), [&] { ++cancelled; })->invalidate();

    // An hour on the manual clock takes almost no real time, so the 0.05 s timer must still be
    // waiting afterwards.
    advance(3600);
    EXPECT_LT(firedAfter, 0);
    EXPECT_EQ(loop().pendingCount(), 0u);  // I/O timers are no part of the clock's work
    EXPECT_TRUE(runUntil([&] { return firedAfter >= 0; }));
    EXPECT_GE(firedAfter, 0.05);
    EXPECT_EQ(cancelled, 0);
}

// Watches and I/O timers belong to what does the I/O: a reset between tests leaves them.
TEST_F(RunLoopIoTest, resetDropsTasksAndClockTimersButNotIo) {
    int ran = 0, handled = 0, timed = 0;
    loop().post([&] { ++ran; });
    loop().postAfter(Duration(1), [&] { ++ran; });
    loop().postAfterRealTime(Duration(0), [&] { ++timed; });
    loop().watchFd(pipes[0].readEnd(), RunLoop::Readable, [&](int fd, unsigned) {
        char c;
        if (::read(fd, &c, 1) == 1) ++handled;
    });
    pipes[0].write('x');
    loop().reset();
    // Passes the due time of the 1 s timer, so ran would rise if reset had kept it. The same turns
    // of the loop serve the waiting byte and the I/O timer that is already due.
    advance(2);
    EXPECT_EQ(ran, 0);
    EXPECT_EQ(handled, 1);
    EXPECT_EQ(timed, 1);
}

class NotificationCenterTest : public test::Fixture {
protected:
    NotificationCenter& center = NotificationCenter::defaultCenter();
};

// The third observer names a sender, so it is skipped when &other posts and called when &sender
// does. The two integers are never read; only their addresses tell the senders apart.
TEST_F(NotificationCenterTest, deliversInOrderAndFiltersBySender) {
    std::vector<std::string> got;
    int sender = 0, other = 0;
    center.addObserver(this, "changeTabBarLastItemColor", [&](const Notification&) { got.push_back("first"); });
    center.addObserver(this, "changeTabBarLastItemColor", [&](const Notification& n) {
        // The second post carries no user info, and value() throws on JSON that is not an object,
        // hence the test for one first.
        got.push_back("second:" + (n.userInfo.is_object() ? n.userInfo.value("k", std::string()) : ""));
    });
    center.addObserver(this, "changeTabBarLastItemColor", [&](const Notification&) { got.push_back("only from sender"); },
                       &sender);
    center.post("changeTabBarLastItemColor", &other, Json{{"k", "v"}});
    EXPECT_EQ(got, (std::vector<std::string>{"first", "second:v"}));
    got.clear();
    center.post("changeTabBarLastItemColor", &sender);
    EXPECT_EQ(got.size(), 3u);
}

// In the first post, observer 1 removes observer 2 before its turn, so 2 is skipped although it
// was registered when the post began. Observer 3 then removes everything registered for this,
// itself and observer 1 included. The second post finds nobody, which leaves 1 and 3 as the only
// entries.
TEST_F(NotificationCenterTest, removalDuringDeliveryIsSafe) {
    std::vector<int> got;
    ObserverToken second = 0;
    center.addObserver(this, "n", [&](const Notification&) {
        got.push_back(1);
        center.removeObserver(second);   // a later observer goes away mid-delivery
    });
    int owner2 = 0;
    // The first callback holds second by reference, so it sees the token assigned here and not the
    // 0 from before. The separate owner keeps this observer out of removeObserver(this).
    second = center.addObserver(&owner2, "n", [&](const Notification&) { got.push_back(2); });
    center.addObserver(this, "n", [&](const Notification&) {
        got.push_back(3);
        center.removeObserver(this);     // and the observer removes itself
    });
    center.post("n");
    center.post("n");
    EXPECT_EQ(got, (std::vector<int>{1, 3}));
    EXPECT_EQ(center.observerCount(), 0u);
}

// blockFor acts like work that holds up the thread: the clock moves 2 s, but what fell due
// meanwhile waits for the next turn. There the task runs first and then the 1 s timer, while the 3
// s timer needs one more second.
TEST_F(RunLoopTest, blockForMovesAManualClockWithoutRunningAnythingUntilTheNextTurn) {
    std::vector<std::string> fired;
    loop().post([&] { fired.push_back("task"); });
    loop().postAfter(Duration(1.0), [&] { fired.push_back("1s"); });
    loop().postAfter(Duration(3.0), [&] { fired.push_back("3s"); });
    const MonoTime before = loop().clock().monotonic();
    loop().blockFor(Duration(2.0));
    EXPECT_TRUE(fired.empty());
    EXPECT_EQ(loop().clock().monotonic() - before, std::chrono::duration_cast<MonoTime::duration>(Duration(2.0)));
    loop().runUntilIdle();
    EXPECT_EQ(fired, (std::vector<std::string>{"task", "1s"}));
    advance(1.0);
    EXPECT_EQ(fired, (std::vector<std::string>{"task", "1s", "3s"}));
}

// A negative time must not turn the clock back, so -1 leaves it exactly where it was, just as 0
// does.
TEST_F(RunLoopTest, blockForNothingOrLessDoesNothing) {
    for (double seconds : {0.0, -1.0}) {
        SCOPED_TRACE(seconds);
        const MonoTime before = loop().clock().monotonic();
        loop().blockFor(Duration(seconds));
        EXPECT_EQ(loop().clock().monotonic(), before);
    }
}
