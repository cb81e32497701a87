/*
 * Checks the image helpers for restricting, resizing, cropping, rounding, bordering and alpha on
 * pictures drawn in memory. stripes() and solid() make the sources, and pixel() reads single
 * bitmap pixels of a result, so that the colour found tells which part of the source ended up
 * there. Sizes are in points unless a check names pixels, and the two differ when the scale is not
 * 1. Where there is nothing to produce, as with a null source, a zero width or a crop outside the
 * bitmap, the helpers are expected to return a null image.
 */
#include <cairo.h>
#include <gtest/gtest.h>

#include <stdexcept>

#include "ui/photos/GraphicUtil.h"
#include "ui/photos/ImageUtil.h"

using namespace muyou;
using platform::Color;
using platform::ContentMode;
using platform::ImageContext;
using platform::ImageRef;
using platform::Interpolation;
using platform::Rect;
using platform::Size;

namespace {

// The pixel at (x, y) as 0xAARRGGBB (premultiplied); opaque bitmaps read alpha FF.
std::uint32_t pixel(const ImageRef& image, int x, int y) {
    cairo_surface_t* s = image->surface();
    // Cairo may still hold back drawing, so it has to be flushed before the bytes are read
    // directly.
    cairo_surface_flush(s);
    // Rows are a stride apart, which can be more than width times four. x and y are bitmap pixels
    // and are not checked against the size.
    auto row = cairo_image_surface_get_data(s) + std::size_t(y) * cairo_image_surface_get_stride(s);
    std::uint32_t p = reinterpret_cast<const std::uint32_t*>(row)[x];
    // In a bitmap without alpha the top byte carries no meaning, so it is forced to FF to make
    // comparison with the colour constants possible.
    return image->hasAlpha() ? p : p | 0xFF000000;
}

constexpr std::uint32_t kRed = 0xFFFF0000, kGreen = 0xFF00FF00, kBlue = 0xFF0000FF, kWhite = 0xFFFFFFFF;

// An image of `size` points whose bitmap gets the given stripes: (x from, x to, colour).
ImageRef stripes(Size size, std::initializer_list<std::tuple<double, double, std::uint32_t>> bands,
                 bool opaque = false, double scale = 1) {
    // Bands are given in points: at scale 2 a 2 x 3 image has 4 x 6 pixels. Places no band covers
    // stay as the context made them.
    ImageContext context(size, opaque, scale);
    cairo_t* cr = context.context();
    for (auto [from, to, argb] : bands) {
        // Only the three colour bytes are used; the alpha byte of a band is ignored and it is
        // painted opaque.
        cairo_set_source_rgb(cr, (argb >> 16 & 0xFF) / 255.0, (argb >> 8 & 0xFF) / 255.0, (argb & 0xFF) / 255.0);
        cairo_rectangle(cr, from, 0, to - from, size.height);
        cairo_fill(cr);
    }
    return context.image();
}

ImageRef solid(Size size, double scale = 1) { return platform::Image::solid(Color::red(), size, scale); }

}  // namespace

TEST(GraphicUtil, restrictImageGivesTheShorterSideTheLength) {
    struct Case {
        ImageRef image;
        Size restricted;
    };
    // The factor is 320 divided by the shorter side: for 3000 x 2000 it is 0.16, giving 480 x 320.
    // The last row is stored 2000 x 3000 but stands 3000 x 2000, so its result is wide.
    const Case cases[] = {
        {solid({3000, 2000}), {480, 320}},
        {solid({2000, 3000}), {320, 480}},
        {solid({1000, 1000}), {320, 320}},
        {solid({100, 50}), {640, 320}},  // enlarged
        {solid({400, 1600}, 2), {320, 1280}},  // points count, the result has scale 1
        {solid({2000, 3000})->withOrientation(platform::ImageOrientation::Right), {480, 320}},  // upright
    };
    for (const Case& c : cases) {
        ImageRef image = GraphicUtil::restrictImage(c.image, 320, 0);
        ASSERT_TRUE(image);
        EXPECT_EQ(image->size(), c.restricted);
        EXPECT_EQ(image->scale(), 1);
        // The turn has to be drawn into the new bitmap; keeping the old orientation as well would
        // turn the picture twice.
        EXPECT_EQ(image->orientation(), platform::ImageOrientation::Up);
    }
    EXPECT_FALSE(GraphicUtil::restrictImage(nullptr, 320, 0));
}

TEST(GraphicUtil, imagesOfOneColour) {
    ImageRef dot = GraphicUtil::createImageFromColor(Color::rgb(126, 206, 244));
    ASSERT_TRUE(dot);
    EXPECT_EQ(dot->size(), (Size{1, 1}));
    EXPECT_EQ(dot->scale(), 1);
    // 126, 206, 244 in hexadecimal are 7E, CE, F4.
    EXPECT_EQ(pixel(dot, 0, 0), 0xFF7ECEF4u);
    ImageRef bar = GraphicUtil::createImageFromColor(Color::white(0, 0.5), {3, 2});
    EXPECT_EQ(bar->size(), (Size{3, 2}));
    // Half of 255 is 127.5, rounded up to 80 in hexadecimal; black stays zero when premultiplied.
    EXPECT_EQ(pixel(bar, 2, 1), 0x80000000u);
    EXPECT_EQ(GraphicUtil::highlightColorFromColor(Color::red()), std::nullopt);
}

TEST(ImageUtil, contentModeResizeFitsOrFills) {
    ImageRef image = solid({200, 100});
    // The ratios are 100 / 200 = 0.5 and 100 / 100 = 1. Fit takes the smaller and gives 100 x 50;
    // fill takes the larger and gives 200 x 100, without cutting to the requested box.
    EXPECT_EQ(resizedImageWithContentMode(image, ContentMode::ScaleAspectFit, {100, 100}, Interpolation::Default)->size(),
              (Size{100, 50}));
    EXPECT_EQ(resizedImageWithContentMode(image, ContentMode::ScaleAspectFill, {100, 100}, Interpolation::Default)->size(),
              (Size{200, 100}));
    for (ContentMode mode : {ContentMode::ScaleToFill, ContentMode::Center}) {
        try {
            resizedImageWithContentMode(image, mode, {100, 100}, Interpolation::Default);
            // Reached only when the call did not throw.
            ADD_FAILURE() << "mode " << int(mode) << " accepted";
        } catch (const std::invalid_argument& e) {
            EXPECT_EQ(std::string(e.what()), "Unsupported content mode: " + std::to_string(int(mode)));
        }
    }
}

TEST(ImageUtil, resizingTurnsTheImageUpright) {
    // Stored 3 x 2 with a red left column; turned right it stands 2 x 3 with red along the top.
    ImageRef stored = stripes({3, 2}, {{0, 1, kRed}, {1, 3, kWhite}}, true);
    // Each source pixel becomes a block of 10 x 10, and without interpolation the edges stay
    // sharp: rows 0 to 9 are red, the rest white.
    ImageRef upright = resizedImage(stored->withOrientation(platform::ImageOrientation::Right), {20, 30},
                                    Interpolation::None);
    ASSERT_TRUE(upright);
    EXPECT_EQ(upright->size(), (Size{20, 30}));
    EXPECT_FALSE(upright->hasAlpha());
    EXPECT_EQ(pixel(upright, 10, 3), kRed);
    EXPECT_EQ(pixel(upright, 10, 25), kWhite);
    EXPECT_FALSE(resizedImage(stored, {0, 10}, Interpolation::Default));
}

TEST(ImageUtil, thumbnailIsCutFromTheMiddle) {
    ImageRef image = stripes({200, 100}, {{0, 50, kRed}, {50, 150, kGreen}, {150, 200, kBlue}});
    // The height already matches 100, so nothing is scaled and columns 50 to 149 are kept, exactly
    // the green band. One pixel too far to either side would show red or blue.
    ImageRef plain = thumbnailImage(image, 100, 0, 0, Interpolation::Default);
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->size(), (Size{100, 100}));
    for (int x : {0, 50, 99}) EXPECT_EQ(pixel(plain, x, 0), kGreen) << x;

    // The border of 5 is added around the 100, hence 110. Pixel (6, 6) is inside the border but
    // about 12 from the corner's centre at (15, 15), beyond the radius of 10, while (5, 55) lies
    // on the straight part of the edge.
    ImageRef framed = thumbnailImage(image, 100, 5, 10, Interpolation::Default);
    EXPECT_EQ(framed->size(), (Size{110, 110}));
    EXPECT_EQ(pixel(framed, 2, 50), 0u) << "border";
    EXPECT_EQ(pixel(framed, 6, 6), 0u) << "rounded corner";
    EXPECT_EQ(pixel(framed, 5, 55), kGreen);
    EXPECT_EQ(pixel(framed, 55, 55), kGreen);
}

TEST(ImageUtil, alphaChannel) {
    ImageRef opaque = stripes({2, 3}, {{0, 2, kBlue}}, true, 2);  // 4 x 6 pixels
    EXPECT_FALSE(hasAlpha(opaque));
    ImageRef withAlpha = imageWithAlpha(opaque);
    EXPECT_TRUE(hasAlpha(withAlpha));
    EXPECT_EQ(withAlpha->pixelWidth(), 4);
    EXPECT_EQ(withAlpha->pixelHeight(), 6);
    // The pixels are kept and the scale is dropped, so 2 x 3 points at scale 2 become 4 x 6 at
    // scale 1.
    EXPECT_EQ(withAlpha->scale(), 1);
    EXPECT_EQ(pixel(withAlpha, 3, 5), kBlue);
    EXPECT_EQ(imageWithAlpha(withAlpha), withAlpha);
}

TEST(ImageUtil, transparentBorderAndItsMask) {
    // A border of 2 on each side makes 4 + 2 + 2 = 8, with the picture on pixels 2 to 5.
    ImageRef bordered = transparentBorderImage(solid({4, 4}), 2);
    ASSERT_TRUE(bordered);
    EXPECT_EQ(bordered->size(), (Size{8, 8}));
    EXPECT_EQ(pixel(bordered, 1, 1), 0u);
    EXPECT_EQ(pixel(bordered, 2, 2), kRed);
    EXPECT_EQ(pixel(bordered, 5, 5), kRed);
    EXPECT_EQ(pixel(bordered, 6, 3), 0u);

    // Here the size is the whole mask, border included: of 4 x 3 only pixels (1, 1) and (2, 1) are
    // white.
    ImageRef mask = newBorderMask(1, {4, 3});
    EXPECT_FALSE(mask->hasAlpha());
    EXPECT_EQ(pixel(mask, 0, 0), 0xFF000000u);
    EXPECT_EQ(pixel(mask, 1, 1), kWhite);
    EXPECT_EQ(pixel(mask, 2, 1), kWhite);
    EXPECT_EQ(pixel(mask, 3, 2), 0xFF000000u);
}

TEST(ImageUtil, croppingTakesBitmapPixels) {
    ImageRef image = stripes({4, 4}, {{0, 2, kRed}, {2, 4, kBlue}});
    struct Case {
        Rect bounds;
        std::optional<Size> size;
        std::uint32_t topLeft = 0;
    };
    // In the second row x runs from 1.5 to 3.5, widened to 1 to 4, and y from 0.5 to 2.5, widened
    // to 0 to 3. That makes 3 x 3 pixels starting in the red half.
    const Case cases[] = {
        {{2, 0, 2, 2}, Size{2, 2}, kBlue},
        {{1.5, 0.5, 2, 2}, Size{3, 3}, kRed},  // rounded outwards
        {{3, 3, 5, 5}, Size{1, 1}, kBlue},     // cut to the bitmap
        {{5, 5, 2, 2}, std::nullopt},
        {{0, 0, 0, 3}, std::nullopt},
    };
    for (const Case& c : cases) {
        ImageRef cropped = croppedImage(image, c.bounds);
        ASSERT_EQ(bool(cropped), c.size.has_value()) << c.bounds.x();
        if (!cropped) continue;
        EXPECT_EQ(cropped->size(), *c.size);
        EXPECT_EQ(pixel(cropped, 0, 0), c.topLeft);
    }
}

TEST(ImageUtil, roundedCorners) {
    ImageRef square = solid({20, 20});
    ImageRef sharp = roundedCornerImage(square, 0, 0);
    EXPECT_EQ(pixel(sharp, 0, 0), kRed);
    ImageRef round = roundedCornerImage(square, 8, 0);
    EXPECT_EQ(pixel(round, 0, 0), 0u);
    // With a corner of 8 the top edge is straight from 8 to 12, so its middle keeps the colour.
    EXPECT_EQ(pixel(round, 10, 0), kRed);
    EXPECT_EQ(pixel(round, 10, 10), kRed);
    // No rounding, only a border of 3: columns 0 to 2 are cleared and the picture starts at pixel
    // 3.
    ImageRef inset = roundedCornerImage(square, 0, 3);
    EXPECT_EQ(pixel(inset, 2, 10), 0u);
    EXPECT_EQ(pixel(inset, 3, 3), kRed);
}

TEST(ImageUtil, roundedRectPathWithNoOvalIsARectangle) {
    for (double oval : {0.0, 6.0}) {
        ImageContext context({20, 20});
        cairo_t* cr = context.context();
        addRoundedRectToPath({2, 2, 16, 16}, cr, oval, oval);
        double x0, y0, x1, y1;
        // Has to come before the fill, because cairo_fill clears the current path. The extents are
        // the same with and without an oval, since the rounded outline still touches all four
        // sides.
        cairo_path_extents(cr, &x0, &y0, &x1, &y1);
        EXPECT_EQ((Rect(x0, y0, x1 - x0, y1 - y0)), (Rect(2, 2, 16, 16)));
        cairo_set_source_rgb(cr, 1, 0, 0);
        cairo_fill(cr);
        // The corner pixel tells the two shapes apart: a plain rectangle covers it, a rounded one
        // leaves it clear.
        EXPECT_EQ(pixel(context.image(), 2, 2), oval == 0 ? kRed : 0u) << oval;
    }
}
