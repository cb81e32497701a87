// Preparing images for an upload: decoding JPEGs no larger than needed, and scaling to a width
// in bands straight into the encoders, with the pixels of drawing the image whole; a photo's file
// prepared from a small decode, looking like the whole decode scaled.

#include <unistd.h>

#include <cairo.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <random>

#include "platform/media/Codecs.h"
#include "platform/media/Image.h"
#include "platform/testing/TestImages.h"
#include "platform/media/ScaledImage.h"

using namespace platform;

namespace {

using test::pixel;

int channelDifference(std::uint32_t a, std::uint32_t b) {
    int most = 0;
    for (int shift = 0; shift < 32; shift += 8) most = std::max(most, std::abs(int(a >> shift & 0xFF) - int(b >> shift & 0xFF)));
    return most;
}

// The largest difference of any channel of any pixel; INT_MAX when the sizes differ.
int largestDifference(const Image& a, const Image& b) {
    if (a.pixelWidth() != b.pixelWidth() || a.pixelHeight() != b.pixelHeight()) return INT_MAX;
    int most = 0;
    for (int y = 0; y < a.pixelHeight(); ++y)
        for (int x = 0; x < a.pixelWidth(); ++x)
            most = std::max(most, channelDifference(pixel(a.surface(), x, y), pixel(b.surface(), x, y)));
    return most;
}

// The mean difference of the channels over all pixels; INFINITY when the sizes differ.
double meanDifference(const Image& a, const Image& b) {
    if (a.pixelWidth() != b.pixelWidth() || a.pixelHeight() != b.pixelHeight()) return INFINITY;
    double sum = 0;
    for (int y = 0; y < a.pixelHeight(); ++y)
        for (int x = 0; x < a.pixelWidth(); ++x) {
            const std::uint32_t p = pixel(a.surface(), x, y), q = pixel(b.surface(), x, y);
            for (int shift = 0; shift < 24; shift += 8) sum += std::abs(int(p >> shift & 0xFF) - int(q >> shift & 0xFF));
        }
    return sum / (3.0 * a.pixelWidth() * a.pixelHeight());
}

// Gradients, grain and thin lines: photo-like content, so scaling and JPEG have work to do.
ImageRef photo(int width, int height, bool opaque = true) {
    ImageContext context({double(width), double(height)}, opaque, 1);
    cairo_t* cr = context.context();
    cairo_pattern_t* g = cairo_pattern_create_linear(0, 0, width, height);
    cairo_pattern_add_color_stop_rgba(g, 0, 0.9, 0.3, 0.1, 1);
    cairo_pattern_add_color_stop_rgba(g, 1, 0.1, 0.4, 0.9, opaque ? 1 : 0.4);
    cairo_set_source(cr, g);
    cairo_paint(cr);
    cairo_pattern_destroy(g);
    std::mt19937 random(7);
    std::uniform_real_distribution<double> unit(0, 1);
    for (int i = 0; i < width * height / 400; ++i) {
        cairo_set_source_rgba(cr, unit(random), unit(random), unit(random), 0.5);
        cairo_arc(cr, unit(random) * width, unit(random) * height, 0.5 + unit(random) * 3, 0, 6.3);
        cairo_fill(cr);
    }
    return context.image();
}

// The road without bands: draw into a context of the target width, as one bitmap.
ImageRef drawnWhole(const ImageRef& image, double width) {
    const double height = image->size().height * (width / image->size().width);
    ImageContext context({width, height}, false, 1);
    image->draw(context.context(), Rect(0, 0, width, height));
    return context.image();
}

// Width and height in a JPEG's frame header.
std::pair<int, int> jpegSize(const std::vector<std::uint8_t>& jpeg) {
    for (std::size_t i = 2; i + 9 < jpeg.size();) {
        if (jpeg[i] != 0xFF) return {0, 0};
        const int marker = jpeg[i + 1];
        if (marker == 0xC0 || marker == 0xC1 || marker == 0xC2)
            return {jpeg[i + 7] << 8 | jpeg[i + 8], jpeg[i + 5] << 8 | jpeg[i + 6]};
        i += 2 + std::size_t(jpeg[i + 2] << 8 | jpeg[i + 3]);
    }
    return {0, 0};
}

std::vector<std::uint8_t> fileBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// photo() with a dark bar near its top-left corner, so that no turn or mirror of it looks the same.
ImageRef lopsidedPhoto(int width, int height) {
    const ImageRef base = photo(width, height);
    ImageContext context({double(width), double(height)}, true, 1);
    base->drawAtPoint(context.context(), {0, 0});
    cairo_set_source_rgb(context.context(), 0.05, 0.05, 0.1);
    cairo_rectangle(context.context(), width * 0.1, height * 0.1, width * 0.3, height * 0.15);
    cairo_fill(context.context());
    return context.image();
}

// The largest difference of any channel between the mean colours of the cells of a `cells` x
// `cells` grid (fewer on a small image) laid over both images: what each region looks like, grain and edges averaged
// away. INT_MAX when the sizes differ.
int largestCellDifference(const Image& a, const Image& b, int cells) {
    if (a.pixelWidth() != b.pixelWidth() || a.pixelHeight() != b.pixelHeight()) return INT_MAX;
    const int width = a.pixelWidth(), height = a.pixelHeight();
    cells = std::max(1, std::min({cells, width / 4, height / 4}));  // of 4 x 4 pixels at least
    int most = 0;
    for (int cy = 0; cy < cells; ++cy)
        for (int cx = 0; cx < cells; ++cx) {
            const int x0 = cx * width / cells, x1 = (cx + 1) * width / cells;
            const int y0 = cy * height / cells, y1 = (cy + 1) * height / cells;
            double sums[2][4] = {};
            for (int y = y0; y < y1; ++y)
                for (int x = x0; x < x1; ++x)
                    for (int i = 0; i < 2; ++i) {
                        const std::uint32_t p = pixel((i == 0 ? a : b).surface(), x, y);
                        for (int c = 0; c < 4; ++c) sums[i][c] += p >> (8 * c) & 0xFF;
                    }
            const double count = double(x1 - x0) * double(y1 - y0);
            for (int c = 0; c < 4; ++c)
                most = std::max(most, int(std::lround(std::abs(sums[0][c] - sums[1][c]) / count)));
        }
    return most;
}

// The pixels a ScaledImage makes, through its PNG.
ImageRef pixelsOf(const ScaledImage& scaled, const std::filesystem::path& png) {
    return scaled.writePng(png) ? Image::decode(fileBytes(png)) : nullptr;
}

class ScaledImageTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = std::filesystem::temp_directory_path() /
                  ("scaled-image-test-" + std::to_string(::getpid()) + "-" + std::to_string(std::random_device()()));
        std::filesystem::create_directories(folder_);
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }
    const std::filesystem::path& folder() const { return folder_; }

private:
    std::filesystem::path folder_;
};

TEST_F(ScaledImageTest, ordinaryImagesGiveThePixelsAndJpegOfDrawingThemWhole) {
    struct Case {
        const char* name;
        ImageRef image;
        int width, height;
        bool opaque;
    };
    const ImageRef tall = photo(300, 400);
    const Case cases[] = {
        {"400 x 300 enlarged", photo(400, 300), 800, 600, true},
        {"1600 x 1200 reduced", photo(1600, 1200), 800, 600, true},
        {"a fractional height: a part-covered last row", photo(333, 250), 800, 601, false},
        {"with alpha", photo(200, 100, false), 800, 400, false},
        {"turned upright while scaled", tall->withOrientation(ImageOrientation::Right), 800, 600, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto scaled = ScaledImage::make(c.image, 800);
        ASSERT_TRUE(scaled);
        EXPECT_EQ(scaled->width(), c.width);
        EXPECT_EQ(scaled->height(), c.height);
        EXPECT_EQ(scaled->isOpaque(), c.opaque);
        const ImageRef whole = drawnWhole(c.image, 800);
        ASSERT_TRUE(whole);

        EXPECT_EQ(scaled->jpegData(0.1), whole->jpegData(0.1));
        const auto png = folder() / "headimage.png";
        ASSERT_TRUE(scaled->writePng(png));
        const ImageRef written = Image::decode(fileBytes(png));
        ASSERT_TRUE(written);
        EXPECT_EQ(written->hasAlpha(), !c.opaque);
        // PNG keeps colours unpremultiplied: where alpha is partial, they come back within a level.
        EXPECT_LE(largestDifference(*written, *whole), c.opaque ? 0 : 1);
    }
}

// Bands of 7 rows (not a multiple of the encoder's 8- or 16-row blocks) at a scale that is not a
// round number: the rows where bands meet match drawing whole.
TEST_F(ScaledImageTest, bandsMeetWithoutSeams) {
    const ImageRef image = photo(1234, 777);
    const auto banded = ScaledImage::make(image, 800, 7);
    ASSERT_TRUE(banded);
    ASSERT_TRUE(banded->writePng(folder() / "banded.png"));
    const ImageRef written = Image::decode(fileBytes(folder() / "banded.png"));
    ASSERT_TRUE(written);
    EXPECT_LE(largestDifference(*written, *drawnWhole(image, 800)), 2);

    const auto jpeg = banded->jpegData(0.9);
    ASSERT_TRUE(jpeg);
    const ImageRef decoded = Image::decode(*jpeg);
    ASSERT_TRUE(decoded);
    EXPECT_LE(largestDifference(*decoded, *Image::decode(drawnWhole(image, 800)->jpegData(0.9))), 8);
}

// 100 x 5000 at width 800 is 800 x 40000: taller than a bitmap may be, so drawing it whole
// gives nothing. In bands, the JPEG and the PNG come out whole, each stripe where it belongs.
TEST_F(ScaledImageTest, anImageTallerThanABitmapMayBeIsScaledInBands) {
    constexpr std::uint32_t kStripes[] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF, 0xFF000000};
    ImageContext context({100, 5000}, true, 1);
    for (int i = 0; i < 5; ++i) {
        const std::uint32_t c = kStripes[i];
        cairo_set_source_rgb(context.context(), (c >> 16 & 0xFF) / 255.0, (c >> 8 & 0xFF) / 255.0, (c & 0xFF) / 255.0);
        cairo_rectangle(context.context(), 0, i * 1000, 100, 1000);
        cairo_fill(context.context());
    }
    const ImageRef image = context.image();
    EXPECT_FALSE(drawnWhole(image, 800));

    const auto scaled = ScaledImage::make(image, 800);
    ASSERT_TRUE(scaled);
    EXPECT_EQ(scaled->height(), 40000);
    const auto encoded = scaled->encode(0.1, folder() / "headimage.png");
    ASSERT_TRUE(encoded.jpeg);
    EXPECT_EQ(jpegSize(*encoded.jpeg), (std::pair{800, 40000}));
    // Decoded at 1/8 it fits a bitmap again: the stripes are where they were drawn.
    const ImageRef small = Image::decode(*encoded.jpeg, 1, 100);
    ASSERT_TRUE(small);
    EXPECT_EQ(small->size(), (Size{100, 5000}));
    for (int i = 0; i < 5; ++i)
        EXPECT_LE(channelDifference(pixel(small->surface(), 50, i * 1000 + 500), kStripes[i]), 40) << "stripe " << i;

    ASSERT_TRUE(encoded.pngWritten);
    const auto png = fileBytes(folder() / "headimage.png");
    ASSERT_GE(png.size(), 26u);
    auto bigEndian = [&](std::size_t at) { return png[at] << 24 | png[at + 1] << 16 | png[at + 2] << 8 | png[at + 3]; };
    EXPECT_EQ(bigEndian(16), 800);
    EXPECT_EQ(bigEndian(20), 40000);
}

// A narrow target takes many rows to its band's pixel budget: 10 x 4000 at width 100 is
// 100 x 40000, whose budget of rows alone would make a band taller than a bitmap may be. The
// second is the size of a picture the fuzzer found (fuzz/seeds/images/narrow-and-tall.jpg).
TEST_F(ScaledImageTest, aNarrowTargetTallerThanABitmapMayBeStillEncodes) {
    struct Case {
        int width, height;
        double target;
    };
    for (const Case c : {Case{10, 4000, 100}, Case{8, 31238, 16}}) {
        SCOPED_TRACE(c.height);
        const auto scaled = ScaledImage::make(photo(c.width, c.height), c.target);
        ASSERT_TRUE(scaled);
        const auto encoded = scaled->encode(0.1, folder() / "narrow.png");
        ASSERT_TRUE(encoded.jpeg);
        EXPECT_EQ(jpegSize(*encoded.jpeg), (std::pair{int(c.target), int(c.height * c.target / c.width)}));
        EXPECT_TRUE(encoded.pngWritten);
    }
}

TEST_F(ScaledImageTest, encodeGivesBothFromOnePassAndAFailedPngLeavesTheJpeg) {
    const ImageRef image = photo(640, 480);
    const auto scaled = ScaledImage::make(image, 800);
    ASSERT_TRUE(scaled);
    const auto file = folder() / "headimage.png";
    const auto both = scaled->encode(0.1, file);
    EXPECT_EQ(both.jpeg, scaled->jpegData(0.1));
    EXPECT_TRUE(both.pngWritten);
    const auto png = fileBytes(file);
    ASSERT_TRUE(scaled->writePng(folder() / "alone.png"));
    EXPECT_EQ(png, fileBytes(folder() / "alone.png"));

    // Replaced whole, through a temp file that is gone afterwards.
    ASSERT_TRUE(ScaledImage::make(photo(80, 60), 800)->writePng(file));
    EXPECT_NE(fileBytes(file), png);
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder())) names.push_back(entry.path().filename());
    std::ranges::sort(names);
    EXPECT_EQ(names, (std::vector<std::string>{"alone.png", "headimage.png"}));

    const auto nowhere = scaled->encode(0.1, folder() / "missing" / "headimage.png");
    EXPECT_EQ(nowhere.jpeg, both.jpeg);
    EXPECT_FALSE(nowhere.pngWritten);
    EXPECT_FALSE(scaled->writePng(folder() / "missing" / "headimage.png"));
    EXPECT_FALSE(scaled->encode(0.1, {}).pngWritten);
}

TEST_F(ScaledImageTest, whatCannotBeScaledGivesNone) {
    const ImageRef image = photo(40, 30);
    const std::pair<const char*, std::optional<ScaledImage>> cases[] = {
        {"no image", ScaledImage::make(nullptr, 800)},
        {"width 0", ScaledImage::make(image, 0)},
        {"negative width", ScaledImage::make(image, -800)},
        {"width NaN", ScaledImage::make(image, NAN)},
        {"infinite width", ScaledImage::make(image, INFINITY)},
        {"wider than a bitmap may be", ScaledImage::make(image, 40000)},
        {"taller than a JPEG may be: 1 x 100 at width 800", ScaledImage::make(photo(1, 100), 800)},
    };
    for (const auto& [name, scaled] : cases) EXPECT_FALSE(scaled) << name;
    EXPECT_TRUE(ScaledImage::make(photo(10, 800), 800)) << "800 x 64000 is within the limits";
}

// A 1600 x 1200 JPEG decoded no smaller than a width: libjpeg scales by n/8, so the sizes on
// offer are 200, 400, 600, ... 1600 across.
TEST_F(ScaledImageTest, aJpegIsDecodedAtTheSmallestScaleAtLeastTheWidthAsked) {
    const ImageRef original = photo(1600, 1200);
    const auto jpeg = original->jpegData(0.9);
    struct Case {
        int minWidth;
        Size size;
    };
    for (const Case& c : {Case{0, {1600, 1200}}, Case{800, {800, 600}}, Case{801, {1000, 750}},
                          Case{400, {400, 300}}, Case{1, {200, 150}}, Case{5000, {1600, 1200}}}) {
        SCOPED_TRACE(c.minWidth);
        const ImageRef decoded = Image::decode(jpeg, 1, c.minWidth);
        ASSERT_TRUE(decoded);
        EXPECT_EQ(decoded->size(), c.size);
    }
    // What is decoded small looks like what is decoded whole and scaled down (the grain differs
    // a little: the two average it differently).
    const double difference = meanDifference(*Image::decode(jpeg, 1, 800), *drawnWhole(Image::decode(jpeg), 800));
    EXPECT_LE(difference, 2.0);

    // Sideways in the file, upright 1200 x 1600: the width asked is the upright one.
    const std::vector<std::uint8_t> turned = test::withExifOrientation(jpeg, 6);
    for (const Case& c : {Case{600, {600, 800}}, Case{601, {750, 1000}}}) {
        SCOPED_TRACE(c.minWidth);
        const ImageRef decoded = Image::decode(turned, 1, c.minWidth);
        ASSERT_TRUE(decoded);
        EXPECT_EQ(decoded->orientation(), ImageOrientation::Right);
        EXPECT_EQ(decoded->size(), c.size);
    }

    // PNGs are decoded whole; files take the same hint.
    EXPECT_EQ(Image::decode(original->pngData(), 1, 800)->size(), (Size{1600, 1200}));
    std::ofstream(folder() / "photo.jpg", std::ios::binary).write(reinterpret_cast<const char*>(jpeg.data()), jpeg.size());
    EXPECT_EQ(Image::fromFile(folder() / "photo.jpg", 800)->size(), (Size{800, 600}));
}

// The limits apply to what is decoded: a panorama wider than a bitmap may be is refused whole
// but decodes when asked for less.
TEST_F(ScaledImageTest, aJpegTooLargeToDecodeWholeDecodesSmall) {
    constexpr int kWidth = 40000, kHeight = 16;
    std::vector<std::uint32_t> row(kWidth);
    for (int x = 0; x < kWidth; ++x) row[x] = 0xFF000000 | std::uint32_t(x % 256) << 16 | 0x80;
    codecs::JpegRowEncoder encoder(kWidth, kHeight, 90);
    for (int y = 0; y < kHeight; ++y) ASSERT_TRUE(encoder.addRows(reinterpret_cast<const std::uint8_t*>(row.data()), 1, 0));
    const auto panorama = encoder.finish();
    ASSERT_TRUE(panorama);

    EXPECT_FALSE(Image::decode(*panorama));
    const ImageRef small = Image::decode(*panorama, 1, 4000);
    ASSERT_TRUE(small);
    EXPECT_EQ(small->size(), (Size{5000, 2}));
}

// A photo's file prepared for an upload: decoded at the fewest eighths of its size that still
// hold the target when the target is at most half the photo, whole otherwise. Either way it has
// the size, and looks like, the whole decode scaled; turned upright by its EXIF orientation.
TEST_F(ScaledImageTest, aPhotosBytesAreDecodedSmallWhenTheTargetIsAtMostHalf) {
    struct Case {
        const char* name;
        int width, height;      // as stored in the file
        std::uint8_t exif;      // orientation, 0: no EXIF block
        double target;
        int eighths;            // expected decode
        int scaledWidth, scaledHeight;
    };
    const Case cases[] = {
        {"exactly half", 1600, 1200, 0, 800, 4, 800, 600},
        {"a quarter", 1600, 1200, 0, 400, 2, 400, 300},
        {"just over a quarter: three eighths", 1600, 1200, 0, 401, 3, 401, 301},
        {"an eighth and a fraction", 1600, 1200, 0, 150.5, 1, 151, 113},
        {"odd sizes: four eighths would be within a hair of the target", 1601, 1201, 0, 800, 5, 800, 601},
        {"odd sizes, just under half", 1611, 1201, 0, 800, 4, 800, 597},
        {"odd sizes, far smaller", 999, 333, 0, 100, 1, 100, 34},
        {"tiny and odd", 57, 43, 0, 10, 2, 10, 8},
        {"stored sideways, upright 1200 x 1600", 1600, 1200, 6, 300, 2, 300, 400},
        {"stored mirrored and sideways", 1601, 1203, 5, 150, 1, 150, 200},
        {"upside down", 1600, 1200, 3, 700, 4, 700, 525},
        {"larger than half: decoded whole", 1600, 1200, 0, 801, 8, 801, 601},
        {"three quarters: decoded whole", 1600, 1200, 0, 1200, 8, 1200, 900},
        {"sideways, wider than half the upright width", 1600, 1200, 8, 601, 8, 601, 802},
        {"enlarged", 333, 250, 0, 800, 8, 800, 601},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto jpeg = lopsidedPhoto(c.width, c.height)->jpegData(0.9);
        if (c.exif) jpeg = test::withExifOrientation(std::move(jpeg), c.exif);
        const auto scaled = ScaledImage::decode(jpeg, c.target);
        ASSERT_TRUE(scaled);
        EXPECT_EQ(scaled->decodedEighths(), c.eighths);
        EXPECT_EQ(scaled->width(), c.scaledWidth);
        EXPECT_EQ(scaled->height(), c.scaledHeight);

        const ImageRef whole = Image::decode(jpeg);
        ASSERT_TRUE(whole);
        const auto wholeScaled = ScaledImage::make(whole, c.target);
        ASSERT_TRUE(wholeScaled);
        EXPECT_EQ(scaled->width(), wholeScaled->width());
        EXPECT_EQ(scaled->height(), wholeScaled->height());
        EXPECT_EQ(scaled->isOpaque(), wholeScaled->isOpaque());
        // A picked photo that kept its JPEG is prepared the same way.
        const ImageRef picked = Image::decodePhoto(jpeg);
        ASSERT_TRUE(picked && picked->sourceJpeg());
        const auto pickedScaled = ScaledImage::make(picked, c.target);
        ASSERT_TRUE(pickedScaled);
        EXPECT_EQ(pickedScaled->decodedEighths(), c.eighths);
        EXPECT_EQ(pickedScaled->jpegData(0.1), scaled->jpegData(0.1));
        if (c.eighths == 8) {
            EXPECT_EQ(scaled->jpegData(0.1), wholeScaled->jpegData(0.1));
            continue;
        }
        const ImageRef small = pixelsOf(*scaled, folder() / "small.png");
        const ImageRef expected = drawnWhole(whole, c.target);
        ASSERT_TRUE(small && expected);
        // The grain is averaged differently; every region keeps its colour, and nothing moves.
        EXPECT_LE(meanDifference(*small, *expected), 3.0);
        EXPECT_LE(largestCellDifference(*small, *expected, 8), 3);
        // Drawn in bands of 7 rows, the same within a level or two.
        const auto banded = ScaledImage::decode(jpeg, c.target, 7);
        ASSERT_TRUE(banded);
        EXPECT_LE(largestDifference(*pixelsOf(*banded, folder() / "banded.png"), *small), 2);
    }
}

// A small decode's bitmap is the photo at eighths/8 with each side rounded up, so its last column
// and row stand for part of a pixel: 1601 x 801 at 1/8 is 201 x 101 for 200.125 x 100.125. The
// corner of a white part (to 1200 x 792 of the file, 134.9 x 89.04 of the target) stays where it
// is, instead of creeping in by most of a pixel.
TEST_F(ScaledImageTest, aSmallDecodeKeepsThePhotosGeometry) {
    ImageContext context({1601, 801}, true, 1);
    cairo_set_source_rgb(context.context(), 1, 1, 1);
    cairo_rectangle(context.context(), 0, 0, 1200, 792);
    cairo_fill(context.context());
    const auto jpeg = context.image()->jpegData(1.0);
    const auto scaled = ScaledImage::decode(jpeg, 180);
    ASSERT_TRUE(scaled);
    EXPECT_EQ(scaled->decodedEighths(), 1);
    const ImageRef small = pixelsOf(*scaled, folder() / "small.png");
    ASSERT_TRUE(small);
    ASSERT_EQ(small->size(), (Size{180, 91}));
    auto red = [&](int x, int y) { return int(pixel(small->surface(), x, y) >> 16 & 0xFF); };
    EXPECT_GE(red(134, 30), 200) << "the last column the white covers (to 92%)";
    EXPECT_LE(red(135, 30), 40);
    EXPECT_GE(red(60, 88), 200) << "the last row the white covers";
    EXPECT_LE(red(60, 89), 40);
}

// A photo's variants share its JPEG: one turned otherwise is decoded small and turned as the
// variant says; one with caps is drawn as it is (its middle stretches).
TEST_F(ScaledImageTest, aPickedPhotosVariantsArePreparedAsTheyDraw) {
    const auto jpeg = test::withExifOrientation(lopsidedPhoto(1600, 1200)->jpegData(0.9), 6);
    const ImageRef picked = Image::decodePhoto(jpeg);
    ASSERT_TRUE(picked);
    EXPECT_EQ(picked->orientation(), ImageOrientation::Right);
    for (ImageOrientation turn : {ImageOrientation::Up, ImageOrientation::Left, ImageOrientation::DownMirrored}) {
        SCOPED_TRACE(int(turn));
        const ImageRef variant = picked->withOrientation(turn);
        EXPECT_EQ(variant->sourceJpeg(), picked->sourceJpeg());
        const auto scaled = ScaledImage::make(variant, 200);
        ASSERT_TRUE(scaled);
        EXPECT_EQ(scaled->decodedEighths(), variant->size().width == 1600 ? 1 : 2);
        const ImageRef small = pixelsOf(*scaled, folder() / "small.png");
        const ImageRef expected = drawnWhole(variant, 200);
        ASSERT_TRUE(small && expected);
        EXPECT_LE(meanDifference(*small, *expected), 3.0);
        EXPECT_LE(largestCellDifference(*small, *expected, 8), 3);
    }

    const ImageRef capped = picked->resizableImage({10, 10, 10, 10});
    const auto scaled = ScaledImage::make(capped, 200);
    ASSERT_TRUE(scaled);
    EXPECT_EQ(scaled->decodedEighths(), 8);
    EXPECT_EQ(scaled->jpegData(0.1), drawnWhole(capped, 200)->jpegData(0.1));

    // Images decoded otherwise, and PNGs, keep no bytes.
    EXPECT_FALSE(Image::decode(jpeg)->sourceJpeg());
    EXPECT_FALSE(Image::decodePhoto(picked->pngData())->sourceJpeg());
    EXPECT_FALSE(Image::decodePhoto({1, 2, 3}));
}

TEST_F(ScaledImageTest, aPhotosFileIsPreparedAsItsBytesAre) {
    const auto jpeg = test::withExifOrientation(lopsidedPhoto(1600, 1200)->jpegData(0.9), 6);
    const auto file = folder() / "photo.jpg";
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(jpeg.data()), std::streamsize(jpeg.size()));
    const auto fromFile = ScaledImage::fromFile(file, 300);
    ASSERT_TRUE(fromFile);
    EXPECT_EQ(fromFile->decodedEighths(), 2);
    EXPECT_EQ(fromFile->jpegData(0.1), ScaledImage::decode(jpeg, 300)->jpegData(0.1));

    // A PNG is decoded whole and scaled as an image is.
    const ImageRef image = photo(640, 480);
    const auto png = folder() / "photo.png";
    ASSERT_TRUE(ScaledImage::make(image, 640)->writePng(png));
    const auto fromPng = ScaledImage::fromFile(png, 200);
    ASSERT_TRUE(fromPng);
    EXPECT_EQ(fromPng->decodedEighths(), 8);
    EXPECT_EQ(fromPng->jpegData(0.1), ScaledImage::make(image, 200)->jpegData(0.1));
}

TEST_F(ScaledImageTest, bytesThatAreNoPhotoGiveNone) {
    const auto jpeg = photo(1600, 1200)->jpegData(0.9);
    const std::vector<std::uint8_t> truncated(jpeg.begin(), jpeg.begin() + std::ptrdiff_t(jpeg.size() / 2));
    const std::vector<std::uint8_t> text = {'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e'};
    const std::vector<std::uint8_t> headerOnly(jpeg.begin(), jpeg.begin() + 3);
    const std::pair<const char*, std::optional<ScaledImage>> cases[] = {
        {"truncated, decoded small", ScaledImage::decode(truncated, 400)},
        {"truncated, decoded whole", ScaledImage::decode(truncated, 1000)},
        {"text", ScaledImage::decode(text, 400)},
        {"nothing", ScaledImage::decode({}, 400)},
        {"the start of a JPEG alone", ScaledImage::decode(headerOnly, 400)},
        {"width 0", ScaledImage::decode(jpeg, 0)},
        {"width NaN", ScaledImage::decode(jpeg, NAN)},
        {"no such file", ScaledImage::fromFile(folder() / "missing.jpg", 400)},
        {"a folder", ScaledImage::fromFile(folder(), 400)},
    };
    for (const auto& [name, scaled] : cases) EXPECT_FALSE(scaled) << name;
}

// A panorama wider than a bitmap may be cannot be decoded whole, but a small target needs only
// an eighth of it.
TEST_F(ScaledImageTest, aPhotoTooLargeToDecodeWholeIsPreparedFromASmallDecode) {
    constexpr int kWidth = 40000, kHeight = 16;
    std::vector<std::uint32_t> row(kWidth);
    for (int x = 0; x < kWidth; ++x) row[x] = x < kWidth / 2 ? 0xFFFF0000 : 0xFF0000FF;
    codecs::JpegRowEncoder encoder(kWidth, kHeight, 90);
    for (int y = 0; y < kHeight; ++y) ASSERT_TRUE(encoder.addRows(reinterpret_cast<const std::uint8_t*>(row.data()), 1, 0));
    const auto panorama = encoder.finish();
    ASSERT_TRUE(panorama);
    EXPECT_FALSE(ScaledImage::make(Image::decode(*panorama), 4000));

    const auto scaled = ScaledImage::decode(*panorama, 4000);
    ASSERT_TRUE(scaled);
    EXPECT_EQ(scaled->decodedEighths(), 1);
    EXPECT_EQ(scaled->width(), 4000);
    EXPECT_EQ(scaled->height(), 2);
    const ImageRef pixels = pixelsOf(*scaled, folder() / "panorama.png");
    ASSERT_TRUE(pixels);
    EXPECT_LE(channelDifference(pixel(pixels->surface(), 1000, 0), 0xFFFF0000), 12);
    EXPECT_LE(channelDifference(pixel(pixels->surface(), 3000, 0), 0xFF0000FF), 12);
}

}  // namespace
