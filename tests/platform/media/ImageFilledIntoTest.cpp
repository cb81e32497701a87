// A picture drawn once at the size a view shows it (Image::filledInto): at the screen's pixel size,
// with the picture's name kept, and shown as it is it looks as the picture scaled where it shows.

#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "platform/media/Image.h"
#include "platform/testing/TestImages.h"

using namespace platform;

namespace {

constexpr Point kFilledAt{10, 10};

// A page with the picture shown at kFilledAt filling `points`: the original drawn scaled there
// through a clip as a view filling its bounds with the picture's aspect draws it, or the copy
// drawn as it is.
ImageRef pageShowing(const Image& image, Size points, double scale, bool scaledHere) {
    ImageContext context({points.width + 20, points.height + 20}, true, scale);
    cairo_t* cr = context.context();
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    const Rect shown(kFilledAt, points);
    if (!scaledHere) {
        image.draw(cr, shown);
        return context.image();
    }
    cairo_rectangle(cr, shown.x(), shown.y(), shown.width(), shown.height());
    cairo_clip(cr);
    const double fill = std::max(points.width / image.size().width, points.height / image.size().height);
    const Size drawn{image.size().width * fill, image.size().height * fill};
    image.draw(cr, Rect(shown.midX() - drawn.width / 2, shown.midY() - drawn.height / 2, drawn.width, drawn.height));
    return context.image();
}

// Whether every channel of every pixel is within two steps (filtering at other offsets).
bool nearlySamePixels(const Image& a, const Image& b) {
    if (a.pixelWidth() != b.pixelWidth() || a.pixelHeight() != b.pixelHeight()) return false;
    for (int y = 0; y < a.pixelHeight(); ++y) {
        for (int x = 0; x < a.pixelWidth(); ++x) {
            const std::uint32_t p = test::pixel(a.surface(), x, y), q = test::pixel(b.surface(), x, y);
            for (int shift = 0; shift < 32; shift += 8)
                if (std::abs(int(p >> shift & 0xFF) - int(q >> shift & 0xFF)) > 2) return false;
        }
    }
    return true;
}

}  // namespace

TEST(ImageFilledInto, givesThePixelsAViewDrawsAtItsSizeWithTheNameKept) {
    // Half red, half blue, twice as wide as high: filling a square cuts its sides off.
    ImageContext halves({8, 4}, true, 1);
    cairo_set_source_rgb(halves.context(), 1, 0, 0);
    cairo_rectangle(halves.context(), 0, 0, 4, 4);
    cairo_fill(halves.context());
    cairo_set_source_rgb(halves.context(), 0, 0, 1);
    cairo_rectangle(halves.context(), 4, 0, 4, 4);
    cairo_fill(halves.context());
    const ImageRef twoColours = halves.image();
    const ImageRef artwork = Image::named("约单头像加载");
    ASSERT_FALSE(artwork->isPlaceholder());
    struct Case {
        const char* what;
        ImageRef image;
        Size points;
        double scale;
    };
    const Case cases[] = {
        {"a wide picture into a square", twoColours, {4, 4}, 2},
        {"the default head at a list's size", artwork, {50, 50}, 2},
        {"the default head at three pixels a point", artwork, {50, 50}, 3},
        {"the default head into a wide frame", artwork, {60, 30}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ImageRef filled = c.image->filledInto(c.points, c.scale);
        ASSERT_NE(filled, nullptr);
        EXPECT_EQ(filled->size(), c.points);
        EXPECT_EQ(filled->pixelWidth(), std::lround(c.points.width * c.scale));
        EXPECT_EQ(filled->name(), c.image->name());
        EXPECT_TRUE(nearlySamePixels(*pageShowing(*filled, c.points, c.scale, false),
                                     *pageShowing(*c.image, c.points, c.scale, true)))
            << "shown as it is, the copy looks as the picture scaled where it shows";
    }
    const ImageRef square = twoColours->filledInto({4, 4}, 2);
    EXPECT_EQ(test::pixel(square->surface(), 0, 0) & 0xFFFFFF, 0xFF0000u) << "the left half's middle";
    EXPECT_EQ(test::pixel(square->surface(), 7, 7) & 0xFFFFFF, 0x0000FFu) << "the right half's middle";
    EXPECT_EQ(twoColours->filledInto({0, 4}, 2), nullptr);
}
