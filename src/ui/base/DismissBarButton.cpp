/*
 * Wraps an image button in a bar item and ties its tap to dismissing the given screen.
 */
#include "ui/base/DismissBarButton.h"

#include "platform/media/Image.h"
#include "platform/views/controls/Button.h"
#include "platform/views/screens/ViewController.h"

namespace muyou {

using namespace platform;

BarButtonItemRef dismissBarButton(ViewController& screen) {
    auto button = View::make<Button>(Rect(0, 0, 45, 20), ButtonType::Custom);
    button->setImage(Image::named("fanhui"));
    button->setAccessibilityLabel("fanhui");
    // The weak pointer is to a base class, hence the cast back; once the screen is gone, a tap
    // does nothing.
    button->addTarget(ControlEventTouchUpInside, [weak = screen.weak_from_this()](Control&) {
        if (auto owner = std::dynamic_pointer_cast<ViewController>(weak.lock())) owner->dismissViewController(true);
    });
    return BarButtonItem::withCustomView(button);
}

}  // namespace muyou
