/*
 * Checks the text and path results of the file helpers first, then what they do on disk. The pure
 * string functions run through tables of input and expected text, while the tests that touch
 * folders use the fixture, whose home() is the root of the expected paths. Written images are
 * judged by reading the file back and comparing the decoded size, so no exact bytes are fixed.
 */
#include "net/FileUtil.h"

#include <filesystem>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "net/AliImageFile.h"
#include "net/ImageCache.h"
#include "platform/core/Sandbox.h"
#include "platform/testing/Fixture.h"

namespace muyou {
namespace {

namespace fs = std::filesystem;
using platform::Color;
using platform::Image;
using platform::Sandbox;

class FileUtilTest : public platform::test::Fixture {};

// A read that yields nothing becomes a null image, so the caller's ASSERT_TRUE stops the test
// before size() is called through it.
platform::ImageRef decodeFile(const std::string& path) {
    auto bytes = FileUtil::readFile(path);
    return bytes ? Image::decode(*bytes) : nullptr;
}

TEST(FileUtil, sizeTexts) {
    // Kilobytes are decimal and rounded up: 1001 / 1000 = 1.001 reads 2K. The unit changes as soon
    // as rounding would need a fourth digit, so 999000 is still 999K while 999001, which would
    // round to 1000K, reads 1.00M.
    const std::pair<double, const char*> cases[] = {
        {0, ""},           {-5, ""},          {1, "1K"},         {1000, "1K"},       {1001, "2K"},
        {999000, "999K"},  {999001, "1.00M"}, {1500000, "1.50M"}, {999999001, "1.0G"}, {2.5e9, "2.5G"},
    };
    for (const auto& [length, text] : cases) EXPECT_EQ(FileUtil::sizeStringFromFileLength(length), text) << length;
}

TEST(FileUtil, localFileNamesFromUrls) {
    const std::pair<const char*, const char*> cases[] = {
        {"http://a.b/c/d.jpg", "__a_b_c_d_jpg"},
        {"https://a.b/c", "s__a_b_c"},
        {"http://a.b/f?ACCESS-TOKEN=1&x=ACCESS-TOKEN", "__a_b_f?"},
        {"ftp://host:21/a", "ftp__host21_a"},
        {"", ""},
    };
    for (const auto& [url, name] : cases) EXPECT_EQ(FileUtil::localFileNameFromUrl(url), name) << url;
}

TEST(AliImageFile, thumbnailStylesAreAppendedUnchanged) {
    EXPECT_EQ(AliImageFile::getSmallThumbnail("http://img/a.jpg"), "http://img/a.jpg@!p8080");
    EXPECT_EQ(AliImageFile::getSmallThumbnail_160("http://img/a.jpg"), "http://img/a.jpg@!p160x");
    // The style goes at the very end, even behind a query.
    EXPECT_EQ(AliImageFile::getSmallThumbnail_640("http://img/a.jpg?x=1"), "http://img/a.jpg?x=1@!p640x");
}

TEST_F(FileUtilTest, pathsInTheApplicationsFolders) {
    const std::string homePath = home().string();
    EXPECT_EQ(FileUtil::getFileLocalPathFromUrl("http://a.b/c.jpg"), homePath + "/Documents/__a_b_c_jpg");
    EXPECT_EQ(FileUtil::getFileLocalPreviewPathFromUrl("http://a.b/c.jpg"), homePath + "/tmp/__a_b_c_jpg");
    EXPECT_EQ(FileUtil::getUploadLocalPathFromLocalFileName("x.amr"), homePath + "/x.amr");
    EXPECT_EQ(FileUtil::getPathOfDirectory(FileUtil::Directory::Caches), homePath + "/Library/Caches");

    EXPECT_EQ(FileUtil::getRelativePathFromAbsolutePath(homePath + "/Documents/x"), "/Documents/x");
    EXPECT_EQ(FileUtil::getRelativePathFromAbsolutePath("/elsewhere/Documents/x"), std::nullopt);
    // Containing the home folder is not enough: a path that holds it twice is refused too.
    EXPECT_EQ(FileUtil::getRelativePathFromAbsolutePath(homePath + homePath), std::nullopt);
}

TEST_F(FileUtilTest, symbolicLinkInTheTemporaryFolderPointsAtTheRawPath) {
    const std::string link = FileUtil::createSymbolicLinkPathFromRawPath("/raw/voice.amr", "amr");
    EXPECT_THAT(link, ::testing::MatchesRegex(Sandbox::tmp().string() + "/slink/[0-9]+\\.amr"));
    // read_symlink returns the stored target without following it, so the raw file need not exist.
    EXPECT_EQ(fs::read_symlink(link), "/raw/voice.amr");
}

TEST_F(FileUtilTest, imagePathHoldsAFullQualityJpegOrIsNone) {
    const auto image = Image::solid(Color::red(), {40, 30});
    const auto first = FileUtil::getImagePath(image), second = FileUtil::getImagePath(image);
    ASSERT_TRUE(first && second);
    // The same image written twice must get two names, or one caller would overwrite the other's
    // file.
    EXPECT_NE(*first, *second);
    EXPECT_EQ(fs::path(*first).parent_path(), Sandbox::tmp());
    EXPECT_THAT(fs::path(*first).filename().string(), ::testing::MatchesRegex("[0-9]+-?[0-9]+\\.jpg"));
    const auto written = decodeFile(*first);
    ASSERT_TRUE(written);
    EXPECT_EQ(written->size(), (platform::Size{40, 30}));

    EXPECT_EQ(FileUtil::getImagePath(nullptr), std::nullopt);
    fs::remove_all(Sandbox::tmp());  // nowhere to write
    EXPECT_EQ(FileUtil::getImagePath(image), std::nullopt);
}

TEST_F(FileUtilTest, headImageHoldsTheLastImageWritten) {
    const std::string folder = (Sandbox::documents() / "Caches").string();
    EXPECT_FALSE(fs::exists(folder));
    const auto first = ImageCache::headImagePath(Image::solid(Color::red(), {40, 30}));
    EXPECT_TRUE(fs::is_directory(folder));
    const auto second = ImageCache::pictureImagePath(Image::solid(Color::blue(), {20, 10}));
    EXPECT_EQ(first, folder + "/headimage.png");
    // Both functions write one shared file, so the path got first now leads to the second image,
    // as the 20 x 10 size below shows.
    EXPECT_EQ(second, first);
    const auto written = decodeFile(first);
    ASSERT_TRUE(written);
    EXPECT_EQ(written->size(), (platform::Size{20, 10}));

    ImageCache::headImageClean();
    EXPECT_FALSE(fs::exists(first));
    EXPECT_TRUE(fs::is_directory(folder));
    // fs::remove takes only an empty folder, so this also shows that cleaning left nothing behind.
    fs::remove(folder);
    ImageCache::headImageClean();  // nothing there: no error, no folder made
    EXPECT_FALSE(fs::exists(folder));
}

}  // namespace
}  // namespace muyou
