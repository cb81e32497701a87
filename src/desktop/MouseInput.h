#pragma once
// A person's mouse on the desktop window, as the SDL events the machine's mouse makes: a press,
// moves and the release of the left button, and wheel turns, at places in window pixels. Each
// call puts its event on SDL's queue, where the window's next pump() handles it as it handles the
// machine's own; the window must be open (SDL loaded). For tests and scripts that work the window
// as a hand would.
//
// An event carries the time the hand made it, as the machine's do: `at`, in seconds on the main
// loop's clock (a test moves the hand several times within one frame of its manual clock), or
// by default now on that clock.

#include <optional>

namespace platform::desktop::mouse {

// Whether the event was queued (false: no window has loaded SDL, or its queue is full).
bool press(int x, int y, std::optional<double> at = std::nullopt);
// A move, with the left button held or not.
bool moveTo(int x, int y, bool held = true, std::optional<double> at = std::nullopt);
bool release(int x, int y, std::optional<double> at = std::nullopt);
// `notches` of the wheel with the pointer at (x, y): positive turns it away from the person (up),
// a fraction is part of a notch, as a touchpad's scroll gives.
bool turnWheel(int x, int y, double notches);

}  // namespace platform::desktop::mouse
