#include "platform/views/screens/Transition.h"

#include "platform/views/core/View.h"
#include "platform/views/screens/ViewController.h"

namespace platform {

void runTransition(bool animated, double duration, const std::function<void()>& changes,
                   std::function<void()> done) {
    if (!animated) {
        changes();
        if (done) done();
        return;
    }
    View::animate(duration, changes, [done = std::move(done)](bool) {
        if (done) done();
    });
}

void beginHandOver(ViewController* from, ViewController* to, bool animated) {
    if (from) from->beginAppearanceTransition(false, animated);
    if (to) to->beginAppearanceTransition(true, animated);
}

void endHandOver(ViewController* from, ViewController* to) {
    if (from) from->endAppearanceTransition();
    if (to) to->endAppearanceTransition();
}

}  // namespace platform
