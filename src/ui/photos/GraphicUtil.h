#pragma once
// Images made from colours, and the photo scaler of the photo takers.

#include <optional>

#include "platform/media/Image.h"

namespace muyou {

class GraphicUtil {
public:
    // An image of `size` points (scale 1) filled with the colour.
    static platform::ImageRef createImageFromColor(const platform::Color& color, platform::Size size);
    // A 1 x 1 image of the colour.
    static platform::ImageRef createImageFromColor(const platform::Color& color);
    // The image scaled, aspect ratio kept, so that its shorter side is `size` (smaller images are
    // enlarged); `quality` cut to a whole number is the interpolation quality (0 to 4).
    static platform::ImageRef restrictImage(const platform::ImageRef& image, double size, double quality);
    // Always none.
    static std::optional<platform::Color> highlightColorFromColor(const platform::Color& color);
};

}  // namespace muyou
