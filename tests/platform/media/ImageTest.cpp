/*
 * Checks how pictures are encoded, decoded, scaled, turned, drawn and cached, by comparing sizes
 * and single pixels. Helpers draw small bitmaps through cairo or build encoded files in memory;
 * the tests put these through Image or the codecs functions and read the result back from its
 * surface. Pixels are 32-bit values with alpha in the top byte and colours already multiplied by
 * it, so a half-transparent colour reads back darker than it was given. Thumbnail tests use a
 * fixture with a folder for the process, and clear the thumbnail cache before and after, since
 * cached pictures would otherwise carry over between tests.
 */
#include <cairo.h>
#include <gtest/gtest.h>
#include <png.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>
#include <vector>

#include <unistd.h>

#include "platform/core/Settings.h"
#include "platform/media/Codecs.h"
#include "platform/media/Image.h"
#include "platform/testing/TestImages.h"

using namespace platform;

namespace {

using test::pixel;

// Compares the four channels one by one, alpha included. The tolerance is inclusive: with 12, a
// channel of 100 matches 88 to 112 but not 113.
bool near(std::uint32_t a, std::uint32_t b, int tolerance) {
    // The bytes are widened to int before subtracting, so a difference can go below zero and abs
    // sees its real size; in unsigned arithmetic it would wrap round.
    for (int shift = 0; shift < 32; shift += 8)
        if (std::abs(int(a >> shift & 0xFF) - int(b >> shift & 0xFF)) > tolerance) return false;
    return true;
}

// With full alpha the premultiplied value equals the plain colour, so these serve both as input to
// fill and as the pixel expected back.
constexpr std::uint32_t kRed = 0xFFFF0000, kGreen = 0xFF00FF00, kBlue = 0xFF0000FF, kWhite = 0xFFFFFFFF;

// Draws into a fresh context of `size` points and hands back the bitmap.
template <typename Draw>
ImageRef render(Size size, double scale, Draw&& draw) {
    // The false asks for a bitmap with alpha: what `draw` leaves untouched stays 0, which the
    // alpha and tint tests rely on.
    ImageContext context(size, false, scale);
    draw(context.context());
    return context.image();
}

// Takes a plain, not premultiplied, colour and leaves the multiplying to cairo: 0x800000FF has
// alpha 128/255, so on an empty bitmap it is stored as 0x80000080.
void fill(cairo_t* cr, Rect r, std::uint32_t argb) {
    cairo_set_source_rgba(cr, (argb >> 16 & 0xFF) / 255.0, (argb >> 8 & 0xFF) / 255.0, (argb & 0xFF) / 255.0,
                          (argb >> 24) / 255.0);
    cairo_rectangle(cr, r.x(), r.y(), r.width(), r.height());
    cairo_fill(cr);
}

// A photo-like picture: smooth gradients with fine detail, the kind JPEG quality matters for.
ImageRef gradient(int width, int height) {
    return render({double(width), double(height)}, 1, [&](cairo_t* cr) {
        cairo_pattern_t* g = cairo_pattern_create_linear(0, 0, width, height);
        cairo_pattern_add_color_stop_rgb(g, 0, 0.9, 0.3, 0.1);
        cairo_pattern_add_color_stop_rgb(g, 1, 0.1, 0.4, 0.9);
        // cairo_set_source takes its own reference to the pattern, so the one from its creation is
        // given up right after painting.
        cairo_set_source(cr, g);
        cairo_paint(cr);
        cairo_pattern_destroy(g);
        cairo_set_source_rgba(cr, 1, 1, 1, 0.6);
        cairo_set_line_width(cr, 1);
        // Slanted lines, four pixels apart at the top and 2.8 at the bottom, give the encoder
        // sharp edges that cost bytes at high quality.
        for (int i = 0; i < width; i += 4) {
            cairo_move_to(cr, i + 0.5, 0);
            cairo_line_to(cr, i * 0.7 + 0.5, height);
        }
        cairo_stroke(cr);
    });
}

}  // namespace

TEST(Image, jpegRoundTripKeepsSizeAndLowerQualityIsSmaller) {
    ImageRef original = gradient(160, 120);
    // The ends of the scale are kept apart on purpose: the checks below need the low file to be
    // less than half the size of the high one.
    auto low = original->jpegData(0.1), high = original->jpegData(1.0);
    ASSERT_FALSE(low.empty());
    EXPECT_LT(low.size() * 2, high.size());
    // Quality is clamped to 0..1.
    EXPECT_EQ(original->jpegData(-3), original->jpegData(0));
    // Byte for byte the same as quality 1, so a value above the range is brought to its end and
    // not refused.
    EXPECT_EQ(original->jpegData(7), high);

    // The scale only changes how the pixels are counted in points: 160 x 120 pixels at scale 2 are
    // 80 x 60 points.
    ImageRef decoded = Image::decode(high, 2);
    ASSERT_TRUE(decoded);
    EXPECT_FALSE(decoded->hasAlpha());
    EXPECT_EQ(decoded->pixelWidth(), 160);
    EXPECT_EQ(decoded->pixelHeight(), 120);
    EXPECT_EQ(decoded->size(), (Size{80, 60}));
    EXPECT_EQ(decoded->scale(), 2);
    // Quality 1 is libjpeg's 95: close to the original, not lossless.
    for (auto [x, y] : {std::pair{3, 3}, {80, 60}, {150, 110}})
        EXPECT_TRUE(near(pixel(decoded->surface(), x, y), pixel(original->surface(), x, y), 12)) << x << "," << y;
}

// Covers the three cases of alpha that a PNG has to carry: full, half and none, and then a bitmap
// without an alpha channel.
TEST(Image, pngRoundTripKeepsAlpha) {
    ImageRef original = render({4, 2}, 1, [](cairo_t* cr) {
        fill(cr, {0, 0, 2, 2}, kRed);
        fill(cr, {2, 0, 1, 2}, 0x800000FF);  // half-transparent blue
    });
    ImageRef decoded = Image::decode(original->pngData());
    ASSERT_TRUE(decoded);
    EXPECT_TRUE(decoded->hasAlpha());
    EXPECT_EQ(pixel(decoded->surface(), 0, 0), kRed);
    // PNG stores plain colours, so the half-transparent blue is divided by its alpha on writing
    // and multiplied again on reading; a step of 1 allows for the rounding.
    EXPECT_TRUE(near(pixel(decoded->surface(), 2, 1), 0x80000080, 1));
    // The column at x = 3 was not drawn on, so it must come back as 0, colour included.
    EXPECT_EQ(pixel(decoded->surface(), 3, 0), 0u);

    // The true makes the context opaque. Its PNG must decode to an image without alpha, not to one
    // whose alpha merely happens to be full.
    ImageContext opaque({3, 3}, true);
    ImageRef flat = Image::decode(opaque.image()->pngData());
    ASSERT_TRUE(flat);
    EXPECT_FALSE(flat->hasAlpha());
}

// A PNG of `width` x `height` written by libpng: colour type, bit depth and interlacing as
// given, a transparent colour (tRNS) when `transparent`; the samples a pattern of their place.
std::vector<std::uint8_t> pngOf(int width, int height, int colour, int depth, bool interlaced, bool transparent = false) {
    std::vector<std::uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng takes a plain function pointer, so the lambda captures nothing and finds the vector
    // through the pointer registered with it. The file arrives in pieces, which are appended in
    // order.
    png_set_write_fn(
        png, &out,
        [](png_structp p, png_bytep data, png_size_t length) {
            auto& bytes = *static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(p));
            bytes.insert(bytes.end(), data, data + length);
        },
        nullptr);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), depth, colour,
                 interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    std::vector<png_color> palette;
    // A full palette of 2^depth entries, so that whatever index the sample pattern yields has a
    // colour. The products wrap to a byte: entry 15 is 555, 90, 1350, stored as 43, 90, 70.
    if (colour == PNG_COLOR_TYPE_PALETTE) {
        for (int i = 0; i < (1 << depth); ++i)
            palette.push_back({png_byte(i * 37), png_byte(255 - i * 11), png_byte(i * 90)});
        png_set_PLTE(png, info, palette.data(), int(palette.size()));
    }
    // In a palette picture the one alpha makes entry 0 transparent and leaves the later ones
    // opaque; the other kinds name their transparent colour by `key` instead.
    png_byte alphas[1] = {0};
    png_color_16 key{};
    key.gray = 1;
    key.red = key.green = key.blue = 1;
    // Palette and transparency have to be set before png_write_info, which writes their chunks
    // ahead of the pixels.
    if (transparent) png_set_tRNS(png, info, colour == PNG_COLOR_TYPE_PALETTE ? alphas : nullptr, 1, &key);
    png_write_info(png, info);
    // Asked of libpng, since a row is whole bytes whatever the depth: 19 pixels of 1 bit take 3
    // bytes, 9 of 16-bit RGB take 54.
    const std::size_t rowBytes = png_get_rowbytes(png, info);
    std::vector<png_byte> pixels(rowBytes * std::size_t(height));
    // The row number is multiplied in after the integer division, so neighbouring rows get
    // different offsets. In a row of 21 bytes, byte 21 starts row 1 and holds 147 + 13 = 160.
    for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = png_byte(i * 7 + i / rowBytes * 13);
    std::vector<png_bytep> rows;
    for (int y = 0; y < height; ++y) rows.push_back(pixels.data() + std::size_t(y) * rowBytes);
    // Takes the whole picture at once, and so can make the several passes over the rows that an
    // interlaced file needs.
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

// Every kind of PNG decodes to the pixels cairo's own reader gives (an opaque one is read by
// the decoder itself, straight into its bitmap; one of more than 2 MB into huge pages).
TEST(Image, aPngDecodesToThePixelsCairosReaderGives) {
    // The kinds differ in colour type, depth, interlacing and transparency. Odd widths such as 19
    // and 13 leave rows and interlace passes that do not end on round numbers.
    struct Case {
        const char* name;
        int width, height, colour, depth;
        bool interlaced, transparent;
    } cases[] = {
        {"RGB", 7, 5, PNG_COLOR_TYPE_RGB, 8, false, false},
        {"RGB, 16 bits", 9, 4, PNG_COLOR_TYPE_RGB, 16, false, false},
        {"RGB interlaced", 13, 11, PNG_COLOR_TYPE_RGB, 8, true, false},
        {"RGB of 4 MB", 1200, 900, PNG_COLOR_TYPE_RGB, 8, false, false},
        {"grey", 6, 6, PNG_COLOR_TYPE_GRAY, 8, false, false},
        {"grey, 1 bit", 19, 3, PNG_COLOR_TYPE_GRAY, 1, false, false},
        {"grey, 16 bits", 5, 5, PNG_COLOR_TYPE_GRAY, 16, false, false},
        {"palette, 4 bits", 11, 7, PNG_COLOR_TYPE_PALETTE, 4, false, false},
        {"RGBA", 8, 8, PNG_COLOR_TYPE_RGB_ALPHA, 8, false, false},
        {"grey and alpha", 8, 3, PNG_COLOR_TYPE_GRAY_ALPHA, 8, false, false},
        {"RGB with a transparent colour", 8, 8, PNG_COLOR_TYPE_RGB, 8, false, true},
        {"palette with a transparent entry", 8, 8, PNG_COLOR_TYPE_PALETTE, 8, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto png = pngOf(c.width, c.height, c.colour, c.depth, c.interlaced, c.transparent);
        // A read position over the encoded bytes, kept outside the callback because cairo asks for
        // the file in pieces.
        struct Span {
            const std::vector<std::uint8_t>* data;
            std::size_t at = 0;
        } span{&png};
        cairo_surface_t* expected = cairo_image_surface_create_from_png_stream(
            [](void* closure, unsigned char* out, unsigned int length) {
                auto& s = *static_cast<Span*>(closure);
                // Compares with what is left before copying, so a request past the end becomes a
                // read error and not a read outside the vector.
                if (s.data->size() - s.at < length) return CAIRO_STATUS_READ_ERROR;
                std::memcpy(out, s.data->data() + s.at, length);
                s.at += length;
                return CAIRO_STATUS_SUCCESS;
            },
            &span);
        ASSERT_EQ(cairo_surface_status(expected), CAIRO_STATUS_SUCCESS);
        cairo_surface_t* decoded = codecs::decodePng(png);
        ASSERT_TRUE(decoded);
        // The format is compared as well as the pixels: an opaque file has to give the same kind
        // of bitmap as cairo's reader, without an alpha channel where cairo has none.
        EXPECT_EQ(cairo_image_surface_get_format(decoded), cairo_image_surface_get_format(expected));
        ASSERT_EQ(cairo_image_surface_get_width(decoded), c.width);
        ASSERT_EQ(cairo_image_surface_get_height(decoded), c.height);
        // Differences are counted and checked once; an expectation per pixel could print over a
        // million failures for the 1200 x 900 case.
        int differing = 0;
        for (int y = 0; y < c.height; ++y) {
            for (int x = 0; x < c.width; ++x) differing += pixel(decoded, x, y) != pixel(expected, x, y);
        }
        EXPECT_EQ(differing, 0);
        cairo_surface_destroy(decoded);
        cairo_surface_destroy(expected);
    }
}

TEST(Image, badDataGivesNone) {
    const auto png = gradient(40, 30)->pngData();
    const auto jpeg = gradient(40, 30)->jpegData(0.8);
    // Takes the bytes by value, so the whole files stay as they are for the other cases; n must
    // not exceed their length.
    auto cut = [](std::vector<std::uint8_t> v, std::size_t n) { return std::vector<std::uint8_t>(v.begin(), v.begin() + n); };
    auto hugePng = png;
    // The width starts at byte 16, after the 8-byte signature and the length and type of the first
    // chunk. Its two high bytes turn 40 into 0x7F7F0028.
    hugePng[16] = hugePng[17] = 0x7F;  // header claims a 2-billion-pixel width
    auto scrambledPng = png;
    // XOR with a value that is not zero changes all 30 bytes whatever they held, while the
    // signature and header in front stay whole.
    for (std::size_t i = 60; i < 90; ++i) scrambledPng[i] ^= 0x5A;

    const std::vector<std::pair<const char*, std::vector<std::uint8_t>>> cases = {
        {"empty", {}},
        {"text", {'h', 'e', 'l', 'l', 'o'}},
        {"png signature only", cut(png, 8)},
        {"png cut in half", cut(png, png.size() / 2)},
        {"png with corrupt data", scrambledPng},
        {"png claiming a huge size", hugePng},
        {"jpeg header only", cut(jpeg, 20)},
        {"jpeg cut in half", cut(jpeg, jpeg.size() / 2)},
        {"jpeg without its end marker", cut(jpeg, jpeg.size() - 2)},
    };
    // No partial picture is accepted: even the JPEG that lacks only its last two bytes, the end
    // marker, has to give none.
    for (const auto& [name, data] : cases) EXPECT_FALSE(Image::decode(data)) << name;
}

// The pictures have 10 x 8 = 80 pixels, so the limit is inclusive: 80 lets them through and 79
// refuses them. Without the setting they decode again.
TEST(Image, anImageOfMorePixelsThanTheSettingIsRefusedBeforeDecoding) {
    const auto png = gradient(10, 8)->pngData();
    const auto jpeg = gradient(10, 8)->jpegData(0.8);
    struct Case {
        const char* setting;
        bool decodes;
    } cases[] = {{"80", true}, {"79", false}, {nullptr, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.setting ? c.setting : "none");
        Settings::set("MaxImagePixels", c.setting ? std::optional<std::string>(c.setting) : std::nullopt);
        EXPECT_EQ(bool(Image::decode(png)), c.decodes);
        EXPECT_EQ(bool(Image::decode(jpeg)), c.decodes);
    }
    // Leaves the setting unset whatever the last case was, as Image::decode in later tests would
    // go by it too.
    Settings::set("MaxImagePixels", std::nullopt);
}

TEST(Image, fileNameSetsScale) {
    // The process id in the name keeps test programs that run at the same time out of each other's
    // folder.
    const auto folder = std::filesystem::temp_directory_path() / ("media-test-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const auto data = Image::solid(Color::red(), {6, 4})->pngData();
    for (const char* name : {"icon.png", "icon@2x.png", "icon@3x.png"})
        std::ofstream(folder / name, std::ios::binary).write(reinterpret_cast<const char*>(data.data()), data.size());

    // The same 6 x 4 pixels lie under three names, so a difference in size or scale can come only
    // from the @2x or @3x in the name.
    EXPECT_EQ(Image::fromFile(folder / "icon.png")->size(), (Size{6, 4}));
    EXPECT_EQ(Image::fromFile(folder / "icon@2x.png")->size(), (Size{3, 2}));
    EXPECT_EQ(Image::fromFile(folder / "icon@3x.png")->scale(), 3);
    // A missing file gives no image, unlike a missing name given to Image::named, which yields a
    // placeholder.
    EXPECT_FALSE(Image::fromFile(folder / "missing.png"));
    std::filesystem::remove_all(folder);
}

TEST(Image, missingNamedImageIsAPlaceholderThatKeepsItsName) {
    // Besides a plain name: one outside ASCII, one with an extension, and one that climbs out of
    // the folder to a name that must not be taken for a picture.
    for (const std::string name : {"no_such_artwork", "还没有画的图", "no_such_icon.png", "../../CMakeLists"}) {
        ImageRef image = Image::named(name);
        ASSERT_TRUE(image) << name;
        EXPECT_TRUE(image->isPlaceholder());
        EXPECT_EQ(image->name(), name);
        EXPECT_EQ(image->size(), (Size{20, 20}));
        EXPECT_EQ(Image::named(name), image) << "named images are cached";
    }
}

TEST(Image, solidColourFillsEveryPixel) {
    // 126, 206, 244 is 7E CE F4 in hex, the value expected below. The size is in points, so 3 x 2
    // at scale 2 makes 6 x 4 pixels.
    ImageRef image = Image::solid(Color::rgb(126, 206, 244), {3, 2}, 2);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->size(), (Size{3, 2}));
    EXPECT_EQ(image->pixelWidth(), 6);
    EXPECT_EQ(image->pixelHeight(), 4);
    EXPECT_TRUE(image->hasAlpha());
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x) EXPECT_EQ(pixel(image->surface(), x, y), 0xFF7ECEF4u);
    // A size with no area gives no image, not an empty one.
    EXPECT_FALSE(Image::solid(Color::red(), {0, 5}));
}

// Stored bitmap 3 x 2: red top-left, green top-right, the rest white. Where the two corners land
// once the image is turned upright.
TEST(Image, orientationTurnsThePixelsUpright) {
    // White goes down first and the corners over it. Two marked corners are enough, as the eight
    // orientations send them to eight different pairs of places.
    ImageRef stored = render({3, 2}, 1, [](cairo_t* cr) {
        fill(cr, {0, 0, 3, 2}, kWhite);
        fill(cr, {0, 0, 1, 1}, kRed);
        fill(cr, {2, 0, 1, 1}, kGreen);
    });
    struct Case {
        ImageOrientation orientation;
        Point red, green;  // in the upright bitmap
    };
    // Right, for example, is a quarter turn clockwise: a stored (x, y) lands at (1 - y, x), so red
    // at (0, 0) goes to (1, 0) and green at (2, 0) to (1, 2).
    const Case cases[] = {
        {ImageOrientation::Up, {0, 0}, {2, 0}},           {ImageOrientation::UpMirrored, {2, 0}, {0, 0}},
        {ImageOrientation::Down, {2, 1}, {0, 1}},         {ImageOrientation::DownMirrored, {0, 1}, {2, 1}},
        {ImageOrientation::Left, {0, 2}, {0, 0}},         {ImageOrientation::Right, {1, 0}, {1, 2}},
        {ImageOrientation::LeftMirrored, {0, 0}, {0, 2}}, {ImageOrientation::RightMirrored, {1, 2}, {1, 0}},
    };
    for (const Case& c : cases) {
        ImageRef image = stored->withOrientation(c.orientation);
        const bool transposed = Image::isTransposed(c.orientation);
        EXPECT_EQ(image->size(), transposed ? (Size{2, 3}) : (Size{3, 2}));
        // Pixels are turned on two separate paths, when encoding and when drawing. Both results go
        // through the same checks so that the two cannot drift apart.
        ImageRef encoded = Image::decode(image->pngData());
        ImageRef drawn = render(image->size(), 1, [&](cairo_t* cr) { image->drawAtPoint(cr, {0, 0}); });
        for (const ImageRef& upright : {encoded, drawn}) {
            ASSERT_TRUE(upright);
            ASSERT_EQ(upright->size(), image->size());
            EXPECT_EQ(pixel(upright->surface(), c.red.x, c.red.y), kRed) << int(c.orientation);
            EXPECT_EQ(pixel(upright->surface(), c.green.x, c.green.y), kGreen) << int(c.orientation);
        }
    }
}

TEST(Image, jpegExifOrientationIsRead) {
    const auto jpeg = gradient(40, 20)->jpegData(0.9);
    struct Case {
        bool bigEndian;
        std::uint16_t exif;
        ImageOrientation orientation;
    };
    // Both byte orders of the EXIF block are tried. Values run from 1 to 8, so 9 is invalid and
    // counts as Up instead of making the decode fail.
    for (const Case& c : {Case{false, 6, ImageOrientation::Right}, Case{true, 8, ImageOrientation::Left},
                          Case{false, 3, ImageOrientation::Down}, Case{true, 9, ImageOrientation::Up}}) {
        ImageRef image = Image::decode(test::withExifOrientation(jpeg, c.exif, c.bigEndian));
        ASSERT_TRUE(image) << c.exif;
        EXPECT_EQ(image->orientation(), c.orientation) << c.exif;
        EXPECT_EQ(image->size(), Image::isTransposed(c.orientation) ? (Size{20, 40}) : (Size{40, 20}));
    }
}

// 30 x 10 points: 10 red, 10 green, 10 blue. Drawn 100 points wide, the caps stay 10 points.
TEST(Image, resizableImageStretchesTheMiddleAndKeepsTheCaps) {
    for (double scale : {1.0, 2.0}) {
        ImageRef bands = render({30, 10}, scale, [](cairo_t* cr) {
            fill(cr, {0, 0, 10, 10}, kRed);
            fill(cr, {10, 0, 10, 10}, kGreen);
            fill(cr, {20, 0, 10, 10}, kBlue);
        });
        // The insets run top, left, bottom, right. Ten points stay fixed at either side, and the
        // 10 green points between them spread over 100 - 20 = 80.
        ImageRef caps = bands->resizableImage({0, 10, 0, 10});
        ImageRef drawn = render({100, 10}, scale, [&](cairo_t* cr) { caps->draw(cr, {0, 0, 100, 10}); });
        const int s = int(scale);
        // Looks at both sides of each seam: 9 and 10, 89 and 90. The pixel taken is the last of
        // its point, so at scale 2 point 9 is read at column 19, the last red one.
        for (auto [x, colour] : {std::pair{0, kRed}, {9, kRed}, {10, kGreen}, {50, kGreen}, {89, kGreen}, {90, kBlue}, {99, kBlue}})
            EXPECT_EQ(pixel(drawn->surface(), x * s + s - 1, 5 * s), colour) << "scale " << scale << " x " << x;
    }
}

// Caps that do not fit the image never make drawing read outside its bitmap (run under ASan).
TEST(Image, capsWiderThanTheImageDrawSafely) {
    ImageRef image = Image::solid(Color::red(), {30, 10})->resizableImage({40, 40, 40, 40});
    // The caps ask for 80 points each way of an image of 30 x 10. The targets are larger than the
    // image, smaller than the caps, and one point wide but taller than the page.
    for (Rect dest : {Rect(0, 0, 100, 100), Rect(0, 0, 10, 10), Rect(0, 0, 1, 300)}) {
        ImageRef drawn = render({100, 100}, 2, [&](cairo_t* cr) { image->draw(cr, dest); });
        EXPECT_EQ(pixel(drawn->surface(), 0, 0), kRed);
    }
}

TEST(Image, stretchableImageLeavesAMiddleOnePointAcross) {
    ImageRef image = Image::solid(Color::red(), {30, 12});
    // What the left and top caps and the one-point middle leave over goes to the other side: 30 -
    // 10 - 1 = 19 and 12 - 5 - 1 = 6.
    EXPECT_EQ(image->stretchableImage(10, 5)->capInsets(), (EdgeInsets{5, 10, 6, 19}));
    // A top cap of 0 means no caps in that direction, so the bottom is 0 too and not 12 - 0 - 1 =
    // 11.
    EXPECT_EQ(image->stretchableImage(10, 0)->capInsets(), (EdgeInsets{0, 10, 0, 19}));
}

TEST(Image, templateImageDrawsItsAlphaInTheTint) {
    ImageRef shape = render({4, 4}, 1, [](cairo_t* cr) { fill(cr, {0, 0, 2, 4}, kRed); });
    DrawOptions options;
    options.tint = Color::blue();
    // Both drawings get the same tint, so the rendering mode alone decides: the plain image
    // ignores it and stays red, the template turns blue.
    auto drawn = [&](const ImageRef& image) {
        return render({4, 4}, 1, [&](cairo_t* cr) { image->draw(cr, {0, 0, 4, 4}, options); });
    };
    EXPECT_EQ(pixel(drawn(shape)->surface(), 0, 0), kRed);
    ImageRef tinted = drawn(shape->withRenderingMode(ImageRenderingMode::AlwaysTemplate));
    EXPECT_EQ(pixel(tinted->surface(), 1, 3), kBlue);
    // The right half of the shape has no alpha, so the tint must leave nothing there.
    EXPECT_EQ(pixel(tinted->surface(), 3, 0), 0u);
}

// Downscaling averages what it leaves out: a one-pixel checkerboard shrunk five times is grey.
TEST(Image, downscalingAveragesInsteadOfSampling) {
    ImageRef board = render({500, 500}, 1, [](cairo_t* cr) {
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_paint(cr);
        // Even rows start at 0 and odd ones at 1, which makes the squares touch only at their
        // corners. The path collects them all and one fill paints them.
        for (int y = 0; y < 500; ++y)
            for (int x = y & 1; x < 500; x += 2) cairo_rectangle(cr, x, y, 1, 1);
        cairo_set_source_rgb(cr, 0, 0, 0);
        cairo_fill(cr);
    });
    // None of these settings may pick single pixels, which would give pure black or white. A block
    // of 5 x 5 holds 12 or 13 white ones, about 122 or 133 of 255, within the 12 allowed round
    // 128.
    for (Interpolation quality : {Interpolation::Default, Interpolation::Medium, Interpolation::High}) {
        DrawOptions options;
        options.interpolation = quality;
        ImageRef small = render({100, 100}, 1, [&](cairo_t* cr) { board->draw(cr, {0, 0, 100, 100}, options); });
        for (auto [x, y] : {std::pair{0, 0}, {50, 50}, {99, 99}})
            EXPECT_TRUE(near(pixel(small->surface(), x, y), 0xFF808080, 12)) << int(quality) << " " << x << "," << y;
    }
}

namespace {

// A picture of `width` x `height` pixels, every row a grey ramp, made row by row (so no bitmap
// of its size exists): a large file of few bytes, like one a peer could send.
std::vector<std::uint8_t> bigPicture(int width, int height, bool png) {
    // Four bytes a pixel. The first three are equal, so their order does not matter, and the
    // fourth is 0xFF.
    std::vector<std::uint8_t> row(std::size_t(width) * 4);
    for (int x = 0; x < width; ++x) {
        const auto v = std::uint8_t(x * 255 / width);
        row[4 * x] = row[4 * x + 1] = row[4 * x + 2] = v;
        row[4 * x + 3] = 0xFF;
    }
    if (!png) {
        codecs::JpegRowEncoder jpeg(width, height, 80);
        // The same row is handed over `height` times, so memory stays at one row beside the
        // encoded bytes, even for 6000 x 6000.
        for (int y = 0; y < height; ++y) jpeg.addRows(row.data(), 1, 0);
        return jpeg.finish().value();
    }
    std::vector<std::uint8_t> bytes;
    codecs::PngRowEncoder encoder(width, height, false, [&](std::span<const std::uint8_t> piece) {
        bytes.insert(bytes.end(), piece.begin(), piece.end());
        return true;
    });
    for (int y = 0; y < height; ++y) encoder.addRows(row.data(), 1, 0);
    // The file is complete only after finish, so the bytes are returned after it.
    EXPECT_TRUE(encoder.finish());
    return bytes;
}

// Gives a test an empty thumbnail cache and a folder of its own process, and takes both away
// afterwards, so neither files nor cached pictures reach the next test.
class ImageThumbnail : public ::testing::Test {
protected:
    std::filesystem::path folder = std::filesystem::temp_directory_path() / ("thumbnails-" + std::to_string(::getpid()));
    void SetUp() override {
        std::filesystem::create_directories(folder);
        Image::clearThumbnailCache();
    }
    void TearDown() override {
        Image::clearThumbnailCache();
        std::filesystem::remove_all(folder);
    }
    std::filesystem::path write(const std::string& name, const std::vector<std::uint8_t>& bytes) {
        // Truncating lets a test replace a picture under the same path. The stream is a temporary
        // that closes at the end of the statement, so the bytes are in the file before its path is
        // returned.
        std::ofstream(folder / name, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        return folder / name;
    }
};

}  // namespace

// A thumbnail is decoded at about the size it is shown, whatever the size of its file.
TEST_F(ImageThumbnail, aPictureIsDecodedNoLargerThanItIsShown) {
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        int width, height;  // 0: refused
    };
    // The longer side comes down to 360 and the other follows: 300 x 2000 gives 300 * 360 / 2000 =
    // 54 across. For PNGs the limit is 2048 * 2048 = 4194304 pixels, itself allowed; one more
    // column is refused.
    const Case cases[] = {
        {"a JPEG of 4000 x 3000, decoded at 1/8 and drawn down", bigPicture(4000, 3000, false), 360, 270},
        {"a tall JPEG", bigPicture(300, 2000, false), 54, 360},
        {"a JPEG smaller than shown, as it is", bigPicture(200, 150, false), 200, 150},
        {"a PNG of 4 megapixels, decoded whole and drawn down", bigPicture(2048, 2048, true), 360, 360},
        {"a PNG of more than 4 megapixels: refused", bigPicture(2049, 2048, true), 0, 0},
        {"a PNG of 6000 x 6000: refused", bigPicture(6000, 6000, true), 0, 0},
        {"no picture", {'n', 'o'}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // One path serves for all cases, so a thumbnail of the file's former content must not come
        // back. Its extension fits neither JPEG nor PNG, so the kind has to come from the bytes.
        const ImageRef image = Image::thumbnailFromFile(write("t.pic", c.bytes), 360);
        if (c.width == 0) {
            EXPECT_FALSE(image);
            continue;
        }
        ASSERT_TRUE(image);
        EXPECT_EQ(image->pixelWidth(), c.width);
        EXPECT_EQ(image->pixelHeight(), c.height);
    }
    // A turned photo keeps its orientation, drawn down on its stored bitmap.
    const auto turned = Image::thumbnailFromFile(write("turned.jpg", test::withExifOrientation(bigPicture(800, 400, false), 6)), 100);
    ASSERT_TRUE(turned);
    EXPECT_EQ(turned->orientation(), ImageOrientation::Right);
    // The stored 800 x 400 come down to 100 x 50 pixels; EXIF 6 turns them, so the size shown is
    // 50 x 100.
    EXPECT_EQ(turned->size(), (Size{50, 100}));
}

TEST_F(ImageThumbnail, aThumbnailIsMadeOnceAndAgainWhenItsFileChanges) {
    const auto file = write("peer.jpg", bigPicture(1600, 1200, false));
    const ImageRef first = Image::thumbnailFromFile(file, 240);
    ASSERT_TRUE(first);
    // Compares the references and not the pixels: a hit in the cache hands out the same image.
    EXPECT_EQ(Image::thumbnailFromFile(file, 240), first) << "a second row shares the first one's pixels";
    EXPECT_NE(Image::thumbnailFromFile(file, 120), first) << "another size is another thumbnail";

    // The new picture is square, so its height tells the two apart: 240 here, where the first file
    // gave 1200 * 240 / 1600 = 180.
    write("peer.jpg", bigPicture(400, 400, false));
    const ImageRef changed = Image::thumbnailFromFile(file, 240);
    ASSERT_TRUE(changed);
    EXPECT_NE(changed, first);
    EXPECT_EQ(changed->pixelWidth(), 240);
    EXPECT_EQ(changed->pixelHeight(), 240);

    std::filesystem::remove(file);
    // A thumbnail made earlier does not outlive its file: the cache must not answer for a path
    // that is gone.
    EXPECT_FALSE(Image::thumbnailFromFile(file, 240));
}

TEST_F(ImageThumbnail, theCacheKeepsNoMoreThanItsBytes) {
    // 360 x 360 pixels are 518400 bytes: the cache holds 64 of them, not 80.
    const auto file = write("a.jpg", bigPicture(720, 720, false));
    // Eighty paths to one file fill the cache with separate thumbnails while only one picture is
    // encoded. This works because links count as files of their own and are not resolved to their
    // target.
    std::vector<std::filesystem::path> links;
    for (int i = 0; i < 80; ++i) {
        links.push_back(folder / ("link" + std::to_string(i) + ".jpg"));
        std::filesystem::create_symlink(file, links.back());
    }
    // The images are kept, so a dropped one still exists and its address cannot be used for a new
    // one; that makes the comparison below reliable.
    std::vector<ImageRef> made;
    for (const auto& link : links) made.push_back(Image::thumbnailFromFile(link, 360));
    // Asking for the front makes it anew and adds one more thumbnail, which the newest has to
    // survive in the check that follows.
    EXPECT_NE(Image::thumbnailFromFile(links.front(), 360), made.front()) << "the oldest was dropped";
    EXPECT_EQ(Image::thumbnailFromFile(links.back(), 360), made.back()) << "the newest is kept";
}

// The screens' quality 0.1 must not show libjpeg's blocks at 2x: the scale starts at 50.
TEST(Image, jpegQualityMapsZeroToOneOntoFiftyToNinetyFive) {
    // The cases follow 50 + 45 * quality with halves rounded up: 0.1 gives 54.5, so 55, and 0.5
    // gives 72.5, so 73. Values outside 0 to 1 go to the nearer end, and NaN counts as 0.
    const std::pair<double, int> cases[] = {{0, 50}, {0.1, 55}, {0.5, 73}, {0.9, 91}, {1, 95},
                                            {-1, 50}, {2, 95}, {NAN, 50}};
    for (const auto& [quality, libjpeg] : cases) EXPECT_EQ(codecs::jpegQuality(quality), libjpeg) << quality;
    // Fewer bytes all the same as the quality falls.
    const ImageRef picture = gradient(320, 240);
    // These qualities map to 55, 73 and 95, far enough apart for each file to be strictly smaller
    // than the next.
    EXPECT_LT(picture->jpegData(0.1).size(), picture->jpegData(0.5).size());
    EXPECT_LT(picture->jpegData(0.5).size(), picture->jpegData(1).size());
}

// The scaled decodes of a picked photo and of thumbnails take the fewest eighths whose longer
// side (rounded up as libjpeg rounds it) still reaches the length asked for and, when one is
// asked for, whose shorter side reaches its own.
TEST(Image, fewestEighthsReachingTakesTheLongerSideRoundedUpAndTheShorterWhenAsked) {
    // `side` is the length for the longer side and `shorter` the one for the other, where 0 asks
    // for nothing; `eighths` is the answer, from 1 to 8.
    struct Case {
        int width, height, side, shorter, eighths;
    };
    // One number of eighths has to satisfy both lengths. For 900 x 1600, 7/8 makes the longer side
    // 1400, which is enough, but the shorter 787.5, rounded up to 788 and still under 800, so 8 is
    // left.
    const Case cases[] = {
        {4000, 3000, 1334, 0, 3},    // a camera's photo for the screen: 1500 at 3/8, 1000 at 2/8
        {3000, 4000, 1334, 0, 3},    // upright: the longer side counts, whichever it is
        {2668, 10, 1334, 0, 4},      // exactly reached at 4/8
        {3557, 10, 1334, 0, 3},      // 1333.875 at 3/8, which libjpeg rounds up to 1334
        {100, 100, 13, 0, 1},        // 12.5 at 1/8, rounded up
        {1334, 100, 1334, 0, 8},     // reached only whole
        {1000, 1000, 1334, 0, 8},    // never reached: decoded whole
        {0, 0, 1334, 0, 8},          // no size known
        {4000, 3000, 1334, 800, 3},  // 1125 across at 3/8 holds 800 too
        {2250, 4000, 1334, 800, 3},  // 9:16: 844 x 1500
        {1846, 4000, 1334, 800, 4},  // 9:19.5: 693 across at 3/8 is too narrow, 923 at 4/8
        {4000, 1846, 1334, 800, 4},  // the same lying down
        {1080, 1920, 1334, 800, 6},  // 675 at 5/8, 810 at 6/8
        {900, 1600, 1334, 800, 8},   // 788 at 7/8: decoded whole
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " to " + std::to_string(c.side) + " and " +
                     std::to_string(c.shorter));
        EXPECT_EQ(codecs::fewestEighthsReaching(c.width, c.height, c.side, c.shorter), c.eighths);
    }
}
