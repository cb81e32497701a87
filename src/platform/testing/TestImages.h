#pragma once
// Small images and pixel reads for the media and screen tests.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include <cairo.h>
#include <gtest/gtest.h>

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

// The pixel at (x, y) of an image as it is drawn upright, in points, as 0xAARRGGBB (opaque).
inline std::uint32_t uprightPixel(const Image& image, double x, double y) {
    ImageContext context({1, 1}, true, 1);
    image.draw(context.context(), Rect(-x, -y, image.size().width, image.size().height));
    return pixel(cairo_get_target(context.context()), 0, 0);
}

// Red, green and blue bands with a dark bar near the top-left corner, a picture no turn or mirror
// of which looks the same, `upright` pixels as it stands, stored as a camera stores it with the
// EXIF orientation `orientation`: painted through the inverse of the turn that stands the stored
// pixels upright, straight into the image's bitmap (a photo's megabytes are not copied).
inline ImageRef lopsided(Size upright, ImageOrientation orientation = ImageOrientation::Up) {
    const Size stored = Image::isTransposed(orientation) ? Size{upright.height, upright.width} : upright;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, int(stored.width), int(stored.height));
    cairo_t* cr = cairo_create(surface);
    const AffineTransform back = Image::orientationTransform(orientation, upright).inverted().value();
    cairo_matrix_t matrix;
    cairo_matrix_init(&matrix, back.a, back.b, back.c, back.d, back.tx, back.ty);
    cairo_transform(cr, &matrix);
    const double colours[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (int i = 0; i < 3; ++i) {
        cairo_set_source_rgb(cr, colours[i][0], colours[i][1], colours[i][2]);
        cairo_rectangle(cr, upright.width / 3 * i, 0, upright.width / 3, upright.height);
        cairo_fill(cr);
    }
    cairo_set_source_rgb(cr, 0.1, 0.1, 0.1);
    cairo_rectangle(cr, upright.width * 0.1, upright.height * 0.1, upright.width * 0.3, upright.height * 0.15);
    cairo_fill(cr);
    cairo_destroy(cr);
    return Image::fromSurface(surface);
}

// Whether `image` shows the lopsided picture `upright` (of any size) drawn to its size, at points
// away from the edges of the bands and the bar, within `tolerance` levels a channel.
inline ::testing::AssertionResult showsUpright(const Image& image, const Image& upright, int tolerance) {
    const Size shown = image.size(), whole = upright.size();
    for (const double fy : {0.04, 0.17, 0.5, 0.96})
        for (const double fx : {0.04, 0.25, 0.5, 0.6, 0.8, 0.96}) {
            const std::uint32_t a = uprightPixel(image, std::floor(fx * shown.width), std::floor(fy * shown.height));
            const std::uint32_t b = uprightPixel(upright, std::floor(fx * whole.width), std::floor(fy * whole.height));
            for (int shift = 0; shift < 24; shift += 8)
                if (std::abs(int(a >> shift & 0xFF) - int(b >> shift & 0xFF)) > tolerance)
                    return ::testing::AssertionFailure() << "at (" << fx << ", " << fy << ") of the width and height: "
                                                         << std::hex << a << " where the upright picture has " << b;
        }
    return ::testing::AssertionSuccess();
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
