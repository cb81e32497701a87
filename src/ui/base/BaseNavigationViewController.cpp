#include "ui/base/BaseNavigationViewController.h"

#include <vector>

#include "platform/views/controls/Control.h"
#include "platform/views/controls/ImageView.h"

namespace muyou {

using namespace platform;

void BaseNavigationViewController::viewDidLoad() {
    NavigationController::viewDidLoad();
    NavigationBar& bar = navigationBar();
    // Copies: removing a view changes its parent's list of subviews.
    // The root screen's items are already in the bar here; their buttons keep their images (a
    // bar item's view is a control, or the title view).
    const std::vector<ViewRef> firstLevel = bar.subviews();
    for (const ViewRef& outer : firstLevel) {
        if (dynamic_cast<Control*>(outer.get()) || outer.get() == bar.titleView()) continue;
        const std::vector<ViewRef> secondLevel = outer->subviews();
        for (const ViewRef& inner : secondLevel) {
            if (dynamic_cast<ImageView*>(inner.get())) inner->removeFromSuperview();
        }
    }
    bar.setTintColor(Color::whiteColor());
}

}  // namespace muyou
