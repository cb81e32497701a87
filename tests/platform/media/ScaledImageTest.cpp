// Preparing images for an upload: decoding JPEGs no larger than needed, and scaling to a width
// in bands straight into the encoders, with the pixels of drawing the image whole.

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
    std::vector<std::uint8_t> turned = jpeg;
    const std::vector<std::uint8_t> exifRight = {0xFF, 0xE1, 0, 34, 'E', 'x', 'i', 'f', 0, 0, 'I', 'I', 42, 0, 8, 0, 0,
                                                 0, 1, 0, 0x12, 0x01, 3, 0, 1, 0, 0, 0, 6, 0, 0, 0, 0, 0, 0, 0};
    turned.insert(turned.begin() + 2, exifRight.begin(), exifRight.end());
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

}  // namespace
