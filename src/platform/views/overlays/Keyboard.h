#pragma once
// The on-screen keyboard. It shows while the first responder takes keyboard input (or has an
// input view, which takes the keyboard's place): the keyboard layer of the responder's window
// (KeyboardLayer.h) slides in from the bottom of the main screen with the keyboard panel, the
// device's keyboard height high, or the input view, and the input accessory view above either.
// It slides out when the responder resigns. Each change posts the will-show or will-hide
// notification at once and the did-show or did-hide one when the 0.25-second slide has run on
// the main loop's clock; each also posts the will-change-frame notification just before its
// will-show or will-hide one, and the did-change-frame one after its did one. Switching the
// input method to a panel of another height while the keyboard is up (switchInputMethod) posts
// the change-frame pair alone. The userInfo holds the begin and end frames (screen coordinates,
// objects {"x", "y", "width", "height"}), the duration and the curve (an AnimationCurve value).
//
// Keys reach the first responder through the keyboard shown for it, which has the keys of its
// type only: the number and phone pads have digits (and a few signs) and no return key, so a
// letter pressed on them types nothing.

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/core/Geometry.h"
#include "platform/core/JsonFwd.h"
#include "platform/views/controls/TextEditing.h"  // the keyboard types, KeyInput

namespace platform {

class Responder;

// The outcome of a key pressed on the keyboard.
enum class KeyPress {
    Typed,       // the key was there and went to the first responder
    NoSuchKey,   // the keyboard shown has no key for it (a letter on the number pad)
    NoKeyboard,  // no keyboard is shown: no first responder takes keys, or an input view shows
};

inline constexpr const char* KeyboardWillShowNotification = "UIKeyboardWillShowNotification";
inline constexpr const char* KeyboardDidShowNotification = "UIKeyboardDidShowNotification";
inline constexpr const char* KeyboardWillHideNotification = "UIKeyboardWillHideNotification";
inline constexpr const char* KeyboardDidHideNotification = "UIKeyboardDidHideNotification";
inline constexpr const char* KeyboardWillChangeFrameNotification = "UIKeyboardWillChangeFrameNotification";
inline constexpr const char* KeyboardDidChangeFrameNotification = "UIKeyboardDidChangeFrameNotification";
inline constexpr const char* KeyboardFrameBeginUserInfoKey = "UIKeyboardFrameBeginUserInfoKey";
inline constexpr const char* KeyboardFrameEndUserInfoKey = "UIKeyboardFrameEndUserInfoKey";
inline constexpr const char* KeyboardAnimationDurationUserInfoKey = "UIKeyboardAnimationDurationUserInfoKey";
inline constexpr const char* KeyboardAnimationCurveUserInfoKey = "UIKeyboardAnimationCurveUserInfoKey";

class Keyboard {
public:
    static constexpr double animationDuration = 0.25;

    // The keyboard panel's height on the main screen's device.
    static double height();

    // Whether it is shown (or sliding in) for the present first responder, as a keyboard or as
    // its input view.
    static bool isVisible();
    // Its frame in screen coordinates while visible; the frame below the screen otherwise.
    static Rect frame();
    // Whether it is sliding in or out: the did-show or did-hide notification is still to come.
    static bool isSliding();

    // Whether a keyboard of `type` has a key for `key`, one character ("\n": the return key).
    static bool hasKey(KeyboardType type, std::string_view key);
    // The first responder's key input while the keyboard panel (not an input view) shows for it.
    static KeyInput* input();
    // Presses the key for `key` (one character) or the delete key on the keyboard shown.
    static KeyPress typeKey(const std::string& key);
    static KeyPress pressDelete();

    // Switches to an input method whose panel is `panelHeight` high (another language's board):
    // while the keyboard panel shows it slides to the new height at once, with the change-frame
    // notifications. The height holds for later keyboards until reset(). False when no keyboard
    // panel shows (the height still holds).
    static bool switchInputMethod(double panelHeight);

    // Told whenever the first responder changes (it watches Responder's changes from the
    // start): slides the keyboard layer in, out or to its new height and posts the
    // notifications.
    static void firstResponderChanged(Responder* old, Responder* now);
    // Makes sure it watches: it starts watching when its code is linked in, which this call
    // ensures. The window calls it; so does code that listens to its notifications.
    static void install();

    // Forgets what it was shown for, without notifications. The test fixtures call this.
    static void reset();
};

// A frame from a keyboard notification's userInfo (zero when absent).
Rect keyboardFrame(const Json& userInfo, const char* key);
Json toJson(const Rect& rect);

}  // namespace platform
