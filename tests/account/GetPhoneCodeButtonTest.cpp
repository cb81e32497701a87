// The code button counts down 60 seconds on the run loop's clock.

#include <gtest/gtest.h>

#include "account/GetPhoneCodeButton.h"
#include "platform/testing/ui/UIFixture.h"

namespace muyou {
namespace {

// Puts the code button on a test screen, starts its count-down with doAfterClickGetPhoneCode and
// moves the clock on with advance, so that each tick, the last one and the button's lifetime can
// be checked without waiting a real minute.
class GetPhoneCodeButtonTest : public platform::test::ScreenFixture {
protected:
    std::shared_ptr<GetPhoneCodeButton> button = std::make_shared<GetPhoneCodeButton>(platform::Rect{200, 100, 90, 30});
};

TEST_F(GetPhoneCodeButtonTest, countsFrom60DownTo1AndThenShowsTheDefaultTextAgain) {
    add(button);
    EXPECT_TRUE(button->isCanGetPhoneCode());
    EXPECT_EQ(button->textLabel().font().size, 14);
    button->doAfterClickGetPhoneCode();
    EXPECT_EQ(button->textLabel().text(), "60");
    EXPECT_EQ(button->textLabel().font().size, 16);
    EXPECT_FALSE(button->isCanGetPhoneCode());
    for (int shown = 59; shown >= 1; --shown) {
        advance(1.0);
        ASSERT_EQ(button->textLabel().text(), std::to_string(shown));
    }
    // The loop has used 59 of the 60 seconds: 0.999 more stops just short of the last tick, and
    // the next 0.002 crosses it.
    advance(0.999);
    EXPECT_EQ(button->textLabel().text(), "1");
    advance(0.002);
    EXPECT_EQ(button->textLabel().text(), "获取验证码");
    EXPECT_EQ(button->textLabel().font().size, 14);
    EXPECT_TRUE(button->isCanGetPhoneCode());
    EXPECT_TRUE(button->isEnabled());
    advance(5);
    EXPECT_EQ(button->textLabel().text(), "获取验证码");
}

TEST_F(GetPhoneCodeButtonTest, aSecondStartWhileCountingChangesNothingAndTheButtonRunsOnWithoutItsScreen) {
    std::weak_ptr<GetPhoneCodeButton> weak = button;
    add(button);
    button->doAfterClickGetPhoneCode();
    advance(10);
    // Ten ticks lead from "60" to "50"; a count started afresh would show "60" here.
    button->doAfterClickGetPhoneCode();
    EXPECT_EQ(button->textLabel().text(), "50");
    button->removeFromSuperview();
    // The fixture's own reference must go too, or weak could not expire below.
    button.reset();
    ASSERT_FALSE(weak.expired());  // the timer keeps it until its last tick
    advance(50);
    EXPECT_TRUE(weak.expired());
}

}  // namespace
}  // namespace muyou
