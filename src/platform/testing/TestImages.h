#pragma once
// Small images and pixel reads for the media and screen tests.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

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

// `jpeg` with an EXIF block saying its orientation is `value` (1..8 are the EXIF orientations),
// put right after the start, its numbers little-endian or big-endian as cameras write either.
inline std::vector<std::uint8_t> withExifOrientation(std::vector<std::uint8_t> jpeg, std::uint16_t value,
                                                     bool bigEndian = false) {
    const auto high = std::uint8_t(value >> 8), low = std::uint8_t(value);
    const std::vector<std::uint8_t> tiff =
        bigEndian ? std::vector<std::uint8_t>{'M', 'M', 0, 42, 0, 0, 0, 8, 0, 1, 0x01, 0x12, 0, 3, 0, 0, 0, 1,
                                              high, low, 0, 0, 0, 0, 0, 0}
                  : std::vector<std::uint8_t>{'I', 'I', 42, 0, 8, 0, 0, 0, 1, 0, 0x12, 0x01, 3, 0, 1, 0, 0, 0,
                                              low, high, 0, 0, 0, 0, 0, 0};
    std::vector<std::uint8_t> app1 = {0xFF, 0xE1, 0, 0, 'E', 'x', 'i', 'f', 0, 0};
    app1.insert(app1.end(), tiff.begin(), tiff.end());
    app1[2] = std::uint8_t((app1.size() - 2) >> 8);
    app1[3] = std::uint8_t(app1.size() - 2);
    jpeg.insert(jpeg.begin() + 2, app1.begin(), app1.end());
    return jpeg;
}

}  // namespace platform::test
