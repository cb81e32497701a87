#pragma once
// Small images and pixel reads for the media and screen tests.

#include <cstddef>
#include <cstdint>
#include <string>

#include <cairo.h>

#include "platform/media/Image.h"

namespace platform::test {

// The pixel at (x, y) of a bitmap as 0xAARRGGBB (premultiplied); opaque bitmaps read alpha FF.
inline std::uint32_t pixel(cairo_surface_t* s, int x, int y) {
    cairo_surface_flush(s);
    auto row = cairo_image_surface_get_data(s) + std::size_t(y) * cairo_image_surface_get_stride(s);
    std::uint32_t p = reinterpret_cast<const std::uint32_t*>(row)[x];
    return cairo_image_surface_get_format(s) == CAIRO_FORMAT_RGB24 ? p | 0xFF000000 : p;
}

// An opaque image of three vertical bands, red, green and blue, at scale 1.
inline ImageRef threeBands(Size size) {
    ImageContext context(size, true, 1);
    cairo_t* cr = context.context();
    const double colours[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (int i = 0; i < 3; ++i) {
        cairo_set_source_rgb(cr, colours[i][0], colours[i][1], colours[i][2]);
        cairo_rectangle(cr, size.width / 3 * i, 0, size.width / 3, size.height);
        cairo_fill(cr);
    }
    return context.image();
}

// The PNG file of an image of one colour, as a server would send it.
inline std::string pngOf(Color color, Size size = {8, 6}) {
    const auto bytes = Image::solid(color, size)->pngData();
    return std::string(bytes.begin(), bytes.end());
}

}  // namespace platform::test
