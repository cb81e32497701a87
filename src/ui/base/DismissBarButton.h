#pragma once
// The left bar item of a screen that opens as the root of a stack presented over the app (the
// screens a notification opens): a 45 x 20 custom button with the image "fanhui" that dismisses
// the presented stack, animated. It holds the screen weakly.

#include "platform/views/screens/BarButtonItem.h"

namespace platform {
class ViewController;
}

namespace muyou {

platform::BarButtonItemRef dismissBarButton(platform::ViewController& screen);

}  // namespace muyou
