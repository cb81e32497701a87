/*
 * Makes solid-colour images and works out the target size for scaled photos, leaving the drawing
 * to resizedImage().
 */
#include "ui/photos/GraphicUtil.h"

#include "ui/photos/ImageUtil.h"

namespace muyou {

platform::ImageRef GraphicUtil::createImageFromColor(const platform::Color& color, platform::Size size) {
    return platform::Image::solid(color, size, 1);
}

platform::ImageRef GraphicUtil::createImageFromColor(const platform::Color& color) {
    return createImageFromColor(color, {1, 1});
}

platform::ImageRef GraphicUtil::restrictImage(const platform::ImageRef& image, double size, double quality) {
    if (!image) return nullptr;
    const double w = image->size().width, h = image->size().height;
    // At size 320, 3000 x 4000 becomes 320 x 426.67, which the drawing step rounds up to 427. A
    // square takes the second branch.
    const platform::Size restricted = h > w ? platform::Size{size, h * size / w} : platform::Size{w * size / h, size};
    // The cast drops the fraction, so 0.6 becomes 0 and 4.9 becomes 4; values outside the range
    // take Default.
    const auto interpolation = quality >= 0 && quality < 5 ? platform::Interpolation(int(quality))
                                                           : platform::Interpolation::Default;
    return resizedImage(image, restricted, interpolation);
}

std::optional<platform::Color> GraphicUtil::highlightColorFromColor(const platform::Color&) { return std::nullopt; }

}  // namespace muyou
