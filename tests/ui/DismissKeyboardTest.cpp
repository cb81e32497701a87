/*
 * Checks that a screen gets a tap recogniser when the keyboard appears and loses it when the
 * keyboard goes, the tap itself being what ends the editing. The setup call comes first and only
 * registers for the keyboard's notifications, so the screen's view has no recogniser until a field
 * takes focus.
 */
#include <gtest/gtest.h>

#include "platform/core/NotificationCenter.h"
#include "platform/testing/Fixture.h"
#include "platform/views/overlays/Keyboard.h"
#include "ui/base/DismissKeyboard.h"

using namespace muyou;

namespace {

// A plain view that may take focus and accepts keyboard input is enough to bring up the keyboard,
// so no real text field is needed.
struct Field : platform::View {
    bool canBecomeFirstResponder() const override { return true; }
    bool acceptsKeyboardInput() const override { return true; }
};

}  // namespace

class DismissKeyboard : public platform::test::Fixture {};

TEST_F(DismissKeyboard, aTapRecogniserListensOnlyWhileTheKeyboardIsShown) {
    auto screen = platform::ViewController::make();
    auto field = platform::View::make<Field>();
    screen->view()->addSubview(field);
    setupForDismissKeyboard(*screen);
    EXPECT_TRUE(screen->view()->gestureRecognizers().empty());

    ASSERT_TRUE(field->becomeFirstResponder());
    ASSERT_EQ(screen->view()->gestureRecognizers().size(), 1u);

    tapAnywhereToDismissKeyboard(*screen);
    EXPECT_FALSE(field->isFirstResponder());
    EXPECT_TRUE(screen->view()->gestureRecognizers().empty());
}

// The notifications are posted after the screen's pointer has been dropped. There is nothing to
// compare: the test passes if the observers left behind do not touch a screen that is gone.
TEST_F(DismissKeyboard, observersOutliveTheirScreenHarmlessly) {
    auto screen = platform::ViewController::make();
    setupForDismissKeyboard(*screen);
    screen.reset();
    platform::NotificationCenter::defaultCenter().post(platform::KeyboardWillShowNotification);
    platform::NotificationCenter::defaultCenter().post(platform::KeyboardWillHideNotification);
}
