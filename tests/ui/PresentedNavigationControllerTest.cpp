// The navigation stack that slides itself over the window: the slide up and down on the clock,
// touches held off while it moves, isPresent, the appearance calls and the completion.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/testing/ui/UIFixture.h"
#include "platform/views/core/Animation.h"
#include "platform/views/core/Application.h"
#include "ui/base/PresentedNavigationController.h"

using namespace muyou;
using namespace platform;

namespace {

// Screens write to one log by reference, so the order of calls between different screens can be
// checked, not only within one. The log must outlive them.
struct LoggingScreen : ViewController {
    explicit LoggingScreen(std::vector<std::string>& log, std::string name) : log(log), name(std::move(name)) {}
    void viewWillAppear(bool) override { log.push_back(name + " will appear"); }
    void viewDidAppear(bool) override { log.push_back(name + " did appear"); }
    void viewWillDisappear(bool) override { log.push_back(name + " will disappear"); }
    void viewDidDisappear(bool) override { log.push_back(name + " did disappear"); }
    std::vector<std::string>& log;
    std::string name;
};

class PresentedNavigationTest : public platform::test::UIFixture {
protected:
    // The log is cleared last, after below has been shown, so each test sees only the calls made
    // by its own steps.
    void SetUp() override {
        UIFixture::SetUp();
        below = show(std::make_shared<LoggingScreen>(log, "below"));
        top = std::make_shared<LoggingScreen>(log, "top");
        stack = std::make_shared<PresentedNavigationController>(top);
        log.clear();
    }
    static bool ignoring() { return Application::shared().isIgnoringInteractionEvents(); }

    std::vector<std::string> log;
    std::shared_ptr<LoggingScreen> below, top;
    std::shared_ptr<PresentedNavigationController> stack;
};

TEST_F(PresentedNavigationTest, presentSlidesUpFromBelowTheWindowOverTwoSecondsWithoutTouches) {
    stack->present();
    ASSERT_EQ(stack->view()->superview(), &window());
    EXPECT_EQ(stack->view()->frame(), Rect(0, 0, 375, 667));  // the slide's end; it runs on the clock
    ASSERT_FALSE(runningAnimations().empty());
    EXPECT_EQ(runningAnimations().front().duration, PresentedNavigationController::slideDuration);
    EXPECT_EQ(runningAnimations().front().curve, AnimationCurve::EaseInOut);
    EXPECT_TRUE(ignoring());
    EXPECT_FALSE(stack->isPresent);
    // Only the first half of the appearance pair is sent at the start; did appear waits for the
    // slide's end. The screen below, though covered, gets no calls.
    EXPECT_EQ(log, (std::vector<std::string>{"top will appear"}));
    // The two steps straddle the end of the slide: 1.9 is inside its two seconds, 1.9 + 0.2 = 2.1
    // is past them.
    advance(1.9);
    EXPECT_TRUE(ignoring());
    EXPECT_FALSE(stack->isPresent);
    advance(0.2);
    EXPECT_FALSE(ignoring());
    EXPECT_TRUE(stack->isPresent);
    EXPECT_EQ(log, (std::vector<std::string>{"top will appear", "top did appear"}));
    EXPECT_EQ(stack->view()->frame().y(), 0);
}

TEST_F(PresentedNavigationTest, dismissSlidesDownThenRemovesTheViewAndRunsTheCompletion) {
    stack->present();
    advance(2.1);
    // rootViewController now points to another screen, yet the log checked at the end holds top's
    // calls: they go to the screen on the stack, not to this field.
    stack->rootViewController = below;
    log.clear();
    int completions = 0;
    stack->dismissWithCompletion([&] { ++completions; });
    EXPECT_TRUE(ignoring());
    // As with present, the frame holds the slide's end from the start: 667, the window's height,
    // is just below its bottom edge. The view stays in the window until the clock has run.
    EXPECT_EQ(stack->view()->frame().y(), 667);
    EXPECT_EQ(stack->view()->superview(), &window());
    advance(2.1);
    EXPECT_EQ(stack->view()->superview(), nullptr);
    EXPECT_FALSE(stack->isPresent);
    EXPECT_FALSE(ignoring());
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(log, (std::vector<std::string>{"top will disappear", "top did disappear"}));
}

TEST_F(PresentedNavigationTest, presentThenDismissAtOnceLeavesItRemovedAndTouchesOn) {
    stack->present();
    stack->dismiss();
    // Both slides have run out after 2.1 seconds. The end of the first must not leave isPresent
    // set, and each hold on touches must be released, or the application would go on ignoring
    // them.
    advance(2.1);
    EXPECT_EQ(stack->view()->superview(), nullptr);
    EXPECT_FALSE(stack->isPresent);
    EXPECT_FALSE(ignoring());
}

TEST_F(PresentedNavigationTest, withoutAnimationBothHappenAtOnce) {
    stack->presentWithAnimation(false);
    EXPECT_TRUE(stack->isPresent);
    EXPECT_FALSE(ignoring());
    EXPECT_EQ(stack->view()->frame(), Rect(0, 0, 375, 667));
    bool done = false;
    // No time is advanced, so the completion has to run before dismissWithCompletion returns.
    stack->dismissWithCompletion([&] { done = true; }, false);
    EXPECT_TRUE(done);
    EXPECT_FALSE(stack->isPresent);
    EXPECT_FALSE(ignoring());
    EXPECT_EQ(stack->view()->superview(), nullptr);
}

TEST_F(PresentedNavigationTest, presentingMovesOnlyTheTopEdgeAndKeepsTheViewsSize) {
    for (const bool animated : {false, true}) {
        SCOPED_TRACE(animated ? "animated" : "at once");
        auto own = std::make_shared<PresentedNavigationController>(std::make_shared<LoggingScreen>(log, "own"));
        // An offset and a size unlike the window's show which parts change: y goes from 100 to 0,
        // x stays 20, and 300 x 400 is kept.
        own->view()->setFrame(Rect(20, 100, 300, 400));
        own->presentWithAnimation(animated);
        if (animated) {
            ASSERT_FALSE(runningAnimations().empty());
            EXPECT_EQ(runningAnimations().front().duration, PresentedNavigationController::slideDuration);
            advance(2.1);
        }
        EXPECT_TRUE(own->isPresent);
        EXPECT_EQ(own->view()->superview(), &window());
        EXPECT_EQ(own->view()->frame(), Rect(20, 0, 300, 400));
        own->dismissWithCompletion({}, false);
        EXPECT_EQ(own->view()->superview(), nullptr);
    }
}

}  // namespace
