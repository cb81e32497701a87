#pragma once
// Closing the keyboard with a tap anywhere on a screen while the keyboard is shown.

#include "platform/views/screens/ViewController.h"

namespace muyou {

// While the keyboard is shown, a tap anywhere on the screen's view ends editing in it. Each call
// adds one tap recogniser and two keyboard observers; they last for the process, hold the
// screen weakly and do nothing once it is gone.
void setupForDismissKeyboard(platform::ViewController& screen);

// Ends editing in the screen's view, forcing the keyboard away.
void tapAnywhereToDismissKeyboard(platform::ViewController& screen);

}  // namespace muyou
