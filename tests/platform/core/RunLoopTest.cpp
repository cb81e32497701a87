#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/NotificationCenter.h"
#include "platform/core/RunLoop.h"
#include "platform/testing/Fixture.h"

using namespace platform;

class RunLoopTest : public test::Fixture {};

TEST_F(RunLoopTest, advanceFiresWhatFallsDueInDueOrder) {
    std::vector<std::string> fired;
    loop().postAfter(Duration(2.0), [&] { fired.push_back("2s"); });
    loop().postAfter(Duration(0.5), [&] { fired.push_back("0.5s"); });
    loop().postAfter(Duration(0.5), [&] { fired.push_back("0.5s again"); });
    loop().post([&] { fired.push_back("now"); });

    advance(0.49);
    EXPECT_EQ(fired, (std::vector<std::string>{"now"}));
    advance(0.01);
    EXPECT_EQ(fired, (std::vector<std::string>{"now", "0.5s", "0.5s again"}));
    advance(10);
    EXPECT_EQ(fired.back(), "2s");
    EXPECT_EQ(loop().pendingCount(), 0u);
}

TEST_F(RunLoopTest, clockReadsTheDueTimeInsideATimer) {
    const auto start = loop().clock().monotonic();
    double seenAt = -1;
    loop().postAfter(Duration(1.5), [&] {
        seenAt = std::chrono::duration<double>(loop().clock().monotonic() - start).count();
    });
    advance(5);
    EXPECT_DOUBLE_EQ(seenAt, 1.5);
}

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
    EXPECT_TRUE(runUntil([&] { return ranOn != std::thread::id(); }));
    worker.join();
    EXPECT_EQ(ranOn, std::this_thread::get_id());
}

TEST_F(RunLoopTest, runUntilGivesUpAfterItsRealTimeout) {
    EXPECT_FALSE(runUntil([] { return false; }, 0.05));
}

class NotificationCenterTest : public test::Fixture {
protected:
    NotificationCenter& center = NotificationCenter::defaultCenter();
};

TEST_F(NotificationCenterTest, deliversInOrderAndFiltersBySender) {
    std::vector<std::string> got;
    int sender = 0, other = 0;
    center.addObserver(this, "changeTabBarLastItemColor", [&](const Notification&) { got.push_back("first"); });
    center.addObserver(this, "changeTabBarLastItemColor", [&](const Notification& n) {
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

TEST_F(NotificationCenterTest, removalDuringDeliveryIsSafe) {
    std::vector<int> got;
    ObserverToken second = 0;
    center.addObserver(this, "n", [&](const Notification&) {
        got.push_back(1);
        center.removeObserver(second);   // a later observer goes away mid-delivery
    });
    int owner2 = 0;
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
