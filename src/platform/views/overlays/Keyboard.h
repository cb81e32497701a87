#pragma once
// The on-screen keyboard. It shows while the first responder takes keyboard input (or has an
// input view, which takes the keyboard's place) and slides in from the bottom of the main screen:
// 216 points high, plus the input accessory view's height. Each change posts the will-show or
// will-hide notification at once and the did-show or did-hide one when the 0.25-second slide has
// run on the main loop's clock. The userInfo holds the begin and end frames (screen coordinates,
// objects {"x", "y", "width", "height"}), the duration and the curve (an AnimationCurve value).

#include "platform/core/Geometry.h"
#include "platform/core/JsonFwd.h"
#include "platform/views/controls/TextEditing.h"  // the keyboard types

namespace platform {

class Responder;

inline constexpr const char* KeyboardWillShowNotification = "UIKeyboardWillShowNotification";
inline constexpr const char* KeyboardDidShowNotification = "UIKeyboardDidShowNotification";
inline constexpr const char* KeyboardWillHideNotification = "UIKeyboardWillHideNotification";
inline constexpr const char* KeyboardDidHideNotification = "UIKeyboardDidHideNotification";
inline constexpr const char* KeyboardFrameBeginUserInfoKey = "UIKeyboardFrameBeginUserInfoKey";
inline constexpr const char* KeyboardFrameEndUserInfoKey = "UIKeyboardFrameEndUserInfoKey";
inline constexpr const char* KeyboardAnimationDurationUserInfoKey = "UIKeyboardAnimationDurationUserInfoKey";
inline constexpr const char* KeyboardAnimationCurveUserInfoKey = "UIKeyboardAnimationCurveUserInfoKey";

class Keyboard {
public:
    static constexpr double height = 216;
    static constexpr double animationDuration = 0.25;

    // Whether it is shown (or sliding in) for the present first responder.
    static bool isVisible();
    // Its frame in screen coordinates while visible; the frame below the screen otherwise.
    static Rect frame();
    // Whether it is sliding in or out (its did-show or did-hide is still to come).
    static bool isSliding();

    // Told whenever the first responder changes (it watches Responder's changes from the
    // start); posts the notifications. The input view and the accessory view get their frames
    // at the bottom of the screen.
    static void firstResponderChanged(Responder* old, Responder* now);
    // Makes sure it watches: it starts watching when its code is linked in, which this call
    // ensures. The window calls it; so does code that listens to its notifications.
    static void install();
};

// A frame from a keyboard notification's userInfo (zero when absent).
Rect keyboardFrame(const Json& userInfo, const char* key);
Json toJson(const Rect& rect);

}  // namespace platform
