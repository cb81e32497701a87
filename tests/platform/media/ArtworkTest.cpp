// The app's artwork: the committed pictures are what the artwork program draws from its table,
// at the sizes the table gives; and a named image with no file shows up to the placeholder
// observer when it is drawn.

#include <cairo.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/media/Image.h"

using namespace platform;
namespace {

// The resources folder of this source tree.
std::filesystem::path resourcesFolder() { return MUYOU_ARTWORK_RESOURCES; }

// Gives each test an empty scratch folder and runs the artwork program as a separate process, so a
// test judges it only by its exit status and the files it leaves behind.
class ArtworkProgram : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes running at the same time apart. Tests within one
        // process get the same path, so it is emptied before use as well as afterwards.
        folder = std::filesystem::temp_directory_path() / ("artwork-test-" + std::to_string(::getpid()));
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    // Runs the program on `table` with `root` as its output; its exit status.
    static int run(const std::filesystem::path& table, const std::filesystem::path& root) {
        // The quotes keep a path with spaces in one piece for the shell; they need paths that hold
        // no single quote themselves. The program's output is dropped, which leaves the status as
        // the only answer.
        const std::string command = std::string("'") + MUYOU_ARTWORK_PROGRAM + "' '" + table.string() + "' '" +
                                    root.string() + "' >/dev/null 2>&1";
        // std::system gives a wait status, not the exit code, so it has to be unpacked. When the
        // command could not be started or did not exit normally the result is -1, which matches
        // neither the 0 nor the 1 the tests expect.
        const int status = std::system(command.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    std::filesystem::path writeTable(const std::string& text) const {
        const std::filesystem::path table = folder / "table.json";
        // The temporary stream closes at the end of this statement, so the whole text is on disk
        // before the program reads it. A second call in the same test replaces the earlier table.
        std::ofstream(table) << text;
        return table;
    }

    std::filesystem::path folder;
};

// Counts the pixels of two images of one size that differ by more than `tolerance` in a channel.
long differingPixels(const Image& a, const Image& b, int tolerance) {
    long differing = 0;
    for (int y = 0; y < a.pixelHeight(); ++y) {
        // Rows are found by the stride in bytes, since cairo may pad a row beyond its pixels. The
        // bounds come from `a` alone, so `b` must be at least as large.
        const auto* rowA = reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(a.surface()) +
                                                                 y * cairo_image_surface_get_stride(a.surface()));
        const auto* rowB = reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(b.surface()) +
                                                                 y * cairo_image_surface_get_stride(b.surface()));
        for (int x = 0; x < a.pixelWidth(); ++x)
            for (int shift = 0; shift < 32; shift += 8)
                if (std::abs(int(rowA[x] >> shift & 0xFF) - int(rowB[x] >> shift & 0xFF)) > tolerance) {
                    ++differing;
                    // One channel is enough: a pixel that differs in red and in alpha still counts
                    // once.
                    break;
                }
    }
    return differing;
}

TEST_F(ArtworkProgram, theCommittedPicturesAreTheTableDrawnAgain) {
    const std::filesystem::path table = resourcesFolder() / "images/artwork.json";
    ASSERT_EQ(run(table, folder), 0);
    const nlohmann::json rows = nlohmann::json::parse(std::ifstream(table)).at("images");

    int compared = 0;
    for (const auto& row : rows) {
        const std::string name = row.at("name");
        // A row with its own file gives one entry; any other row gives two, the @2x and @3x
        // pictures.
        std::vector<std::pair<std::filesystem::path, double>> files;  // under the root, with their scale
        if (row.contains("file"))
            files.emplace_back(row.at("file").get<std::string>(), row.value("scale", 1.0));
        else
            for (int scale : {2, 3}) files.emplace_back("images/" + name + "@" + std::to_string(scale) + "x.png", scale);
        for (const auto& [file, scale] : files) {
            SCOPED_TRACE(file.string());
            const ImageRef drawn = Image::fromFile(folder / file);
            const ImageRef committed = Image::fromFile(resourcesFolder() / file);
            ASSERT_TRUE(drawn);
            ASSERT_TRUE(committed) << "not committed: run muyou-artwork resources/images/artwork.json resources";
            // The table's size in points at the file's scale.
            EXPECT_EQ(committed->pixelWidth(), int(std::ceil(row.at("size").at(0).get<double>() * scale - 1e-6)));
            EXPECT_EQ(committed->pixelHeight(), int(std::ceil(row.at("size").at(1).get<double>() * scale - 1e-6)));
            // These stop the test on a mismatch, because the pixel comparison below would read
            // past the end of a smaller picture.
            ASSERT_EQ(drawn->pixelWidth(), committed->pixelWidth());
            ASSERT_EQ(drawn->pixelHeight(), committed->pixelHeight());
            // Glyph and text edges may move a little between font builds; a changed picture moves
            // far more than 1% of its pixels.
            const long total = long(drawn->pixelWidth()) * drawn->pixelHeight();
            // A 50 x 50 picture may differ in 2500 / 100 + 2 = 27 pixels. The 2 leaves some room
            // for pictures under 100 pixels, where the division gives 0.
            EXPECT_LE(differingPixels(*drawn, *committed, 24), total / 100 + 2);
            ++compared;
        }
    }
    // An empty image list would otherwise pass with nothing compared.
    EXPECT_GT(compared, 0);
}

TEST_F(ArtworkProgram, aNamedPictureLoadsAtEachScreenScaleWithItsSizeInPoints) {
    // The table says 25 x 25 points for the tab icons: 50 pixels at 2x, 75 at 3x.
    for (double scale : {2.0, 3.0}) {
        SCOPED_TRACE(scale);
        // The scale is shared by the whole process and decides which file the name leads to, so it
        // is set before the lookup.
        Image::setScreenScale(scale);
        const ImageRef icon = Image::named("首页--选中");
        ASSERT_TRUE(icon);
        // A name with no file still gives an image, so a non-null result alone would not show that
        // the picture was found.
        EXPECT_FALSE(icon->isPlaceholder());
        EXPECT_EQ(icon->scale(), scale);
        EXPECT_EQ(icon->size(), (Size{25, 25}));
    }
    Image::setScreenScale(2);
}

TEST_F(ArtworkProgram, refusesATableItCannotDraw) {
    const struct {
        const char* what;
        std::string table;
    } cases[] = {
        {"unknown drawing", R"({"colors":{},"images":[{"name":"x","size":[4,4],"drawing":"nothing"}]})"},
        {"bad colour", R"({"colors":{},"images":[{"name":"x","size":[4,4],"drawing":"fill","color":"blue"}]})"},
        {"no size", R"({"colors":{},"images":[{"name":"x","drawing":"fill","color":"#FFFFFF"}]})"},
        {"not JSON", "images: x"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Exactly 1 is a refusal; a program the shell cannot find gives 127, and a crash gives
        // another status too.
        EXPECT_EQ(run(writeTable(c.table), folder / "out"), 1);
        EXPECT_FALSE(std::filesystem::exists(folder / "out/images/x@2x.png"));
    }
    EXPECT_EQ(run(folder / "missing.json", folder / "out"), 1);
}

TEST_F(ArtworkProgram, drawsAGlyphInItsColourAndAFileRowAtItsOwnScale) {
    const std::filesystem::path table = writeTable(R"({"colors":{"accent":"#FF0000"},"images":[
        {"name":"dot","size":[10,10],"drawing":"fill","color":"accent","radius":5},
        {"name":"plus","size":[20,20],"glyph":["add","e145"]},
        {"name":"photo","file":"photos/p.png","scale":1,"size":[8,6],"drawing":"fill","color":"#00FF00"}]})");
    ASSERT_EQ(run(table, folder / "out"), 0);
    for (int scale : {2, 3}) {
        SCOPED_TRACE(scale);
        const ImageRef plus = Image::fromFile(folder / ("out/images/plus@" + std::to_string(scale) + "x.png"));
        ASSERT_TRUE(plus);
        EXPECT_EQ(plus->size(), (Size{20, 20}));
        // The glyph's cross through the middle in the accent colour; the corners clear.
        const auto* data = cairo_image_surface_get_data(plus->surface());
        const int stride = cairo_image_surface_get_stride(plus->surface());
        // The row offset is added in bytes before the cast; only then does `x` count whole
        // four-byte pixels.
        auto at = [&](int x, int y) { return reinterpret_cast<const std::uint32_t*>(data + y * stride)[x]; };
        // The "plus" row names no colour, so opaque red here shows that a glyph falls back to the
        // table's accent. The middle of 20 points is pixel 20 at 2x and 30 at 3x.
        EXPECT_EQ(at(10 * scale, 10 * scale), 0xFFFF0000u);
        EXPECT_EQ(at(0, 0), 0u);
        const ImageRef dot = Image::fromFile(folder / ("out/images/dot@" + std::to_string(scale) + "x.png"));
        ASSERT_TRUE(dot);
        EXPECT_EQ(dot->pixelWidth(), 10 * scale);
    }
    const ImageRef photo = Image::fromFile(folder / "out/photos/p.png");
    ASSERT_TRUE(photo);
    EXPECT_EQ(photo->pixelWidth(), 8);
    EXPECT_EQ(photo->pixelHeight(), 6);
    // A row with its own file is written there only, without the scaled pair under images.
    EXPECT_FALSE(std::filesystem::exists(folder / "out/images/photo@2x.png"));
}

TEST(PlaceholderObserver, hearsEachDrawnPlaceholderByNameAndNothingElse) {
    std::vector<std::string> heard;
    Image::setPlaceholderObserver([&](const std::string& name) { heard.push_back(name); });
    ImageContext context({40, 40});
    Image::named("no_such_artwork.png")->draw(context.context(), Rect(0, 0, 20, 20));
    Image::named("男")->draw(context.context(), Rect(0, 0, 20, 20));  // has its file
    // The copy with another rendering mode must still carry its name, and drawing at a point must
    // report just as drawing in a rectangle does.
    Image::named("没有这张图")->withRenderingMode(ImageRenderingMode::AlwaysOriginal)->drawAtPoint(context.context(), {});
    Image::named("no_such_artwork.png")->draw(context.context(), Rect(0, 0, 0, 0));  // draws nothing
    EXPECT_EQ(heard, (std::vector<std::string>{"no_such_artwork.png", "没有这张图"}));

    // The observer holds a reference to `heard`, so it has to be removed before this test returns.
    Image::setPlaceholderObserver(nullptr);
    Image::named("no_such_artwork.png")->draw(context.context(), Rect(0, 0, 20, 20));
    EXPECT_EQ(heard.size(), 2u);
}

}  // namespace
