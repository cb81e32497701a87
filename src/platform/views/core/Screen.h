#pragma once
// The device the app runs on: the main screen's size in points, its scale and display mode, the
// hardware model identifier, the system version and the height of its on-screen keyboard. Tests
// pick other devices with setMain().

#include <optional>
#include <string>

#include "platform/core/Geometry.h"

namespace platform {

struct Screen {
    Size points{375, 667};
    double scale = 2;
    std::optional<Size> pixelMode;        // the display mode in pixels; none: points x scale
    std::string modelIdentifier = "iPhone7,2";
    std::string systemVersion = "9.3";
    double keyboardHeight = 216;          // the keyboard's panel, without an accessory view

    Rect bounds() const { return Rect({0, 0}, points); }
    Size modeSize() const { return pixelMode.value_or(Size{points.width * scale, points.height * scale}); }
    // The leading number of the system version ("9.3.1" gives 9.3); 0 when there is none.
    double systemVersionNumber() const;

    static Screen& main();
    static void setMain(Screen screen);
    static void resetMain() { setMain(Screen{}); }
};

}  // namespace platform
