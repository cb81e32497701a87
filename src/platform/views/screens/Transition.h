#pragma once
// The timing of the screens' transitions (push, pop, presentation, dismissal, bars sliding) and
// the appearance hand-over between two screens.

#include <functional>

namespace platform {

class ViewController;

// Runs `changes` as an animation of `duration` seconds when `animated` (on the run loop's
// clock), else at once; `done` (if any) runs when it ends, also when interrupted. Shared by the
// controllers' transitions and the ready-made views.
void runTransition(bool animated, double duration, const std::function<void()>& changes,
                   std::function<void()> done);

// Appearance hand-over between two screens, in the platform's order: `from` will disappear,
// `to` will appear, then (after the transition) `from` did disappear, `to` did appear.
// Either may be none.
void beginHandOver(ViewController* from, ViewController* to, bool animated);
void endHandOver(ViewController* from, ViewController* to);

}  // namespace platform
