// The tab stacks' navigation controller (no hairline, white items) and the presented stack's
// fades: alpha in over a second, out over 0.8 second while it grows, touches held off meanwhile.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/testing/ui/UIFixture.h"
#include "platform/views/controls/Button.h"
#include "platform/views/controls/ImageView.h"
#include "platform/views/core/Animation.h"
#include "platform/views/core/Application.h"
#include "platform/views/screens/BarButtonItem.h"
#include "ui/base/BaseNavigationViewController.h"
#include "ui/base/BaseViewController.h"
#include "ui/base/PresentedNavigationController.h"

using namespace muyou;
using namespace platform;

namespace {

class NavigationControllers : public platform::test::UIFixture {
protected:
    // The flag belongs to the shared application, not to one stack.
    static bool ignoring() { return Application::shared().isIgnoringInteractionEvents(); }
};

TEST_F(NavigationControllers, theTabStackShowsNoHairlineAndWhiteItems) {
    auto root = std::make_shared<BaseViewController>();
    auto stack = show(std::make_shared<BaseNavigationViewController>(root));
    NavigationBar& bar = stack->navigationBar();
    EXPECT_EQ(bar.hairline(), nullptr);
    // Besides asking hairline(), this looks two levels down for any image view left in the bar. It
    // comes before an item is added or a screen pushed, since their buttons could bring image
    // views of their own.
    for (const ViewRef& outer : bar.subviews()) {
        for (const ViewRef& inner : outer->subviews()) {
            EXPECT_EQ(dynamic_cast<ImageView*>(inner.get()), nullptr) << inner->className();
        }
    }
    root->navigationItem().setRightBarButtonItem(BarButtonItem::withTitle("保存"));
    auto pushed = std::make_shared<BaseViewController>();
    // The back button exists only once a second screen is on the stack, so the push has to come
    // before its colour is checked.
    stack->pushViewController(pushed, false);
    ui.settle();
    EXPECT_EQ(bar.effectiveTintColor(), Color::whiteColor());
    ASSERT_NE(bar.backButton(), nullptr);
    EXPECT_EQ(bar.backButton()->effectiveTintColor(), Color::whiteColor());
    EXPECT_TRUE(ui.tapBack());
    ui.settle();
    EXPECT_EQ(stack->topViewController(), root.get());
}

TEST_F(NavigationControllers, theRootScreensImageButtonsKeepTheirImages) {
    // The root's items are in the bar when the stack's view loads: only the bar's own hairline goes.
    auto root = std::make_shared<BaseViewController>();
    auto filter = View::make<Button>(Rect(0, 0, 30, 30), ButtonType::Custom);
    filter->setImage(Image::named("筛选-4"), ControlStateNormal);
    root->navigationItem().setRightBarButtonItem(BarButtonItem::withCustomView(filter));
    auto stack = show(std::make_shared<BaseNavigationViewController>(root));
    EXPECT_EQ(stack->navigationBar().hairline(), nullptr);
    // A button shows its picture in an image view too, so removing every image view found under
    // the bar would strip the button. This checks that it still holds its own.
    EXPECT_EQ(filter->imageView().superview(), filter.get()) << "the button's image view was taken off";
    EXPECT_TRUE(filter->isDescendantOf(&stack->navigationBar()));
}

TEST_F(NavigationControllers, aPlainStackKeepsItsHairline) {
    auto stack = show(std::make_shared<NavigationController>(std::make_shared<ViewController>()));
    // The counterpart to the tests above: a plain stack does report a hairline, so the null there
    // comes from BaseNavigationViewController and not from hairline() finding nothing.
    EXPECT_NE(stack->navigationBar().hairline(), nullptr);
}

class PresentedFades : public platform::test::UIFixture {
protected:
    // Only the screen below is put up with show(). The stack stays unpresented, because its own
    // present methods place its view in the window.
    void SetUp() override {
        UIFixture::SetUp();
        below = show(std::make_shared<ViewController>());
        stack = std::make_shared<PresentedNavigationController>(std::make_shared<ViewController>());
    }
    static bool ignoring() { return Application::shared().isIgnoringInteractionEvents(); }
    std::shared_ptr<ViewController> below;
    std::shared_ptr<PresentedNavigationController> stack;
};

TEST_F(PresentedFades, presentWithAlphaFadesInOverOneSecondWithoutTouches) {
    stack->presentWithAlphaAnimation();
    // The view joins the window when the fade starts, not when it ends.
    ASSERT_EQ(stack->view()->superview(), &window());
    EXPECT_EQ(stack->view()->frame(), window().bounds());
    ASSERT_FALSE(runningAnimations().empty());
    EXPECT_EQ(runningAnimations().front().duration, PresentedNavigationController::fadeInDuration);
    EXPECT_TRUE(ignoring());
    // isPresent follows the end of the fade: false at the start, true once 0.9 + 0.2 = 1.1 seconds
    // have passed the full second. Touches are held off for the same span.
    EXPECT_FALSE(stack->isPresent);
    advance(0.9);
    EXPECT_TRUE(ignoring());
    advance(0.2);
    EXPECT_FALSE(ignoring());
    EXPECT_TRUE(stack->isPresent);
    EXPECT_DOUBLE_EQ(stack->view()->alpha(), 1);
}

TEST_F(PresentedFades, dismissWithAlphaFadesOutGrowingThenRemovesAndCompletes) {
    struct Case {
        const char* name;
        bool withBlock;
    };
    // Both cases use the same stack, so the second also shows that a dismissed stack can be
    // presented again.
    for (const Case c : {Case{"with a block", true}, Case{"with an empty block", false}}) {
        SCOPED_TRACE(c.name);
        // Presented without animation, so that the first running animation found below is the
        // fade-out.
        stack->presentWithAnimation(false);
        int completions = 0;
        // The second case passes an empty std::function, which must be tested before the call:
        // calling an empty one throws std::bad_function_call.
        stack->dismissWithAlphaAnimation(c.withBlock ? std::function<void()>([&] { ++completions; }) : nullptr);
        EXPECT_TRUE(ignoring());
        ASSERT_FALSE(runningAnimations().empty());
        EXPECT_EQ(runningAnimations().front().duration, PresentedNavigationController::fadeOutDuration);
        // Alpha and transform read their end values at once, while the view stays in the window
        // until the fade is over.
        EXPECT_DOUBLE_EQ(stack->view()->alpha(), 0);
        EXPECT_EQ(stack->view()->transform(), AffineTransform::scale(5, 5));
        EXPECT_EQ(stack->view()->superview(), &window());
        // 0.9 is past the 0.8-second fade; removal, the cleared flag, the touches and the single
        // completion all belong to its end.
        advance(0.9);
        EXPECT_EQ(stack->view()->superview(), nullptr);
        EXPECT_FALSE(stack->isPresent);
        EXPECT_FALSE(ignoring());
        EXPECT_EQ(completions, c.withBlock ? 1 : 0);
    }
}

TEST_F(PresentedFades, anInterruptedFadeStillGivesTouchesBack) {
    stack->presentWithAlphaAnimation();
    // Starts while the fade-in is still running. Both fades hold touches off, so the interrupted
    // one has to release its hold too, and its ending must not set isPresent to true again.
    stack->dismissWithAlphaAnimation({});
    // 1.1 seconds is past the end of both fades, 1 and 0.8 second.
    advance(1.1);
    EXPECT_EQ(stack->view()->superview(), nullptr);
    EXPECT_FALSE(stack->isPresent);
    EXPECT_FALSE(ignoring());
}

TEST_F(PresentedFades, theStackIsATabStackKind) {
    // Presenting loads the stack's view, and it is on loading that the hairline is taken out of
    // the bar.
    stack->presentWithAnimation(false);
    EXPECT_NE(dynamic_cast<BaseNavigationViewController*>(stack.get()), nullptr);
    EXPECT_EQ(stack->navigationBar().hairline(), nullptr);
}

}  // namespace
