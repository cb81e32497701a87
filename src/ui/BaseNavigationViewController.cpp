/*
 * Once the navigation view has loaded, removes the image views exactly two levels below the bar
 * and tints the bar white.
 */
#include "ui/BaseNavigationViewController.h"

#include <vector>

#include "platform/views/controls/ImageView.h"

namespace muyou {

using namespace platform;

void BaseNavigationViewController::viewDidLoad() {
    NavigationController::viewDidLoad();
    NavigationBar& bar = navigationBar();
    // Copies: removing a view changes its parent's list of subviews.
    const std::vector<ViewRef> firstLevel = bar.subviews();
    for (const ViewRef& outer : firstLevel) {
        const std::vector<ViewRef> secondLevel = outer->subviews();
        for (const ViewRef& inner : secondLevel) {
            // The cast gives null for other kinds of view, which stay in place.
            if (dynamic_cast<ImageView*>(inner.get())) inner->removeFromSuperview();
        }
    }
    bar.setTintColor(Color::whiteColor());
}

}  // namespace muyou
