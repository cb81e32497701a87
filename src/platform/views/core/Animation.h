#pragma once
// Animations without frames: View::animate() applies its changes at once and records which
// views it touched, for how long and with which curve; the completion runs on the main loop's
// clock. Tests ask what is animating; renderers draw the model values.

#include <memory>
#include <vector>

#include "platform/views/core/View.h"

namespace platform {

// What an animation changes on a view.
enum AnimatedProperty : unsigned {
    AnimatesGeometry = 1 << 0,    // frame, bounds, centre
    AnimatesTransform = 1 << 1,
    AnimatesAlpha = 1 << 2,
    AnimatesBackground = 1 << 3,
    AnimatesTransition = 1 << 4,  // a transition of the view's content
};

struct RunningAnimation {
    std::weak_ptr<View> view;
    unsigned properties = 0;      // AnimatedProperty bits
    double duration = 0;
    double delay = 0;
    AnimationCurve curve = AnimationCurve::EaseInOut;
    ViewTransition transition = ViewTransition::None;
};

// The animations under way, one entry per view and animation, oldest first.
std::vector<RunningAnimation> runningAnimations();
bool isAnimating(const View& view);
// Whether any animation is under way, also one whose views have gone or that changed none (its
// completion is still to come).
bool anyAnimationRunning();

// Called by the view's setters: while an animation's changes run, the view joins it.
void noteAnimatableChange(View& view, unsigned properties);

}  // namespace platform
