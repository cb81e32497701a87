// Measuring the image cache on the file system: what counts toward the size, and how it reads.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "CacheFiles.h"
#include "platform/testing/Fixture.h"
#include "platform/views/web/ImageDownloader.h"
#include "settings/CacheFolder.h"

using namespace muyou;
namespace fs = std::filesystem;

namespace {

using muyou::test::entrySize;
using muyou::test::writeBytes;

// Checks the cache_folder functions against real files and folders. Most tests build a tree in a
// "cache" folder under the fixture's home, which does not exist until a test writes to it, and
// pass that path in. The tests of the path and of clearing use the shared downloader's own folder
// instead, since clearCache() takes no path. Folder entries differ in size between file systems,
// so expected sums take them from entrySize() rather than from fixed numbers.
class CacheFolder : public platform::test::Fixture {
protected:
    fs::path folder() const { return home() / "cache"; }
};

TEST_F(CacheFolder, isTheImageDownloadersDiskFolder) {
    EXPECT_EQ(cache_folder::getCachePath(), platform::ImageDownloader::shared().diskCachePath());
    EXPECT_EQ(cache_folder::getCachePath().filename(), platform::ImageDownloader::folderName);
}

TEST_F(CacheFolder, nothingThereMeasuresZero) {
    EXPECT_EQ(cache_folder::folderBytesAtPath(folder()), 0u);
    // A path that doesn't exist gives zero from both functions, not an error.
    EXPECT_EQ(cache_folder::filesizeAtPath(folder()), 0u);
    fs::create_directories(folder());
    EXPECT_EQ(cache_folder::folderBytesAtPath(folder()), 0u) << "the folder's own entry does not count";
    EXPECT_EQ(cache_folder::folderSizeAtPath(folder()), 0.0f);
}

TEST_F(CacheFolder, everyItemUnderItCountsSubFoldersIncluded) {
    writeBytes(folder() / "a", 1000);
    writeBytes(folder() / "sub" / "b", 200);
    writeBytes(folder() / "sub" / "deeper" / "c", 30);
    fs::create_directories(folder() / "empty");
    const std::uint64_t folders =
        entrySize(folder() / "sub") + entrySize(folder() / "sub" / "deeper") + entrySize(folder() / "empty");
    // Without this, a file system that reports zero for folders would let the sum below pass even
    // if sub-folders were left out.
    ASSERT_GT(folders, 0u) << "this file system gives folders a size";
    // 1000 + 200 + 30 = 1230 bytes of files, plus the three folder entries. The top folder's own
    // entry stays out.
    EXPECT_EQ(cache_folder::folderBytesAtPath(folder()), 1230 + folders);
    EXPECT_EQ(platform::ImageDownloader(folder()).diskSize(), 1230u) << "the downloader counts its files only";
}

TEST_F(CacheFolder, aLinkCountsAsItselfAndIsNotFollowed) {
    writeBytes(home() / "outside" / "big", 500000);
    writeBytes(folder() / "a", 10);
    fs::create_symlink(home() / "outside" / "big", folder() / "to-file");
    fs::create_directory_symlink(home() / "outside", folder() / "to-folder");
    EXPECT_EQ(cache_folder::folderBytesAtPath(folder()),
              10 + entrySize(folder() / "to-file") + entrySize(folder() / "to-folder"));
    // Following either link would bring in the 500,000 bytes outside the folder.
    EXPECT_LT(cache_folder::folderBytesAtPath(folder()), 500000u);
}

TEST_F(CacheFolder, aFileInPlaceOfTheFolderMeasuresZero) {
    writeBytes(folder(), 4096);
    // The folder measure looks at what lies under the path, and a plain file has nothing under it.
    // The single-item measure still gives its 4,096 bytes.
    EXPECT_EQ(cache_folder::folderBytesAtPath(folder()), 0u);
    EXPECT_EQ(cache_folder::filesizeAtPath(folder()), 4096u);
}

TEST_F(CacheFolder, aMegabyteIs1048576BytesShownWithTwoDecimals) {
    writeBytes(folder() / "a", 1048576);
    EXPECT_EQ(cache_folder::folderSizeAtPath(folder()), 1.0f);
    // The text is rounded, not cut: 0.0061 becomes 0.01M while 0.004 becomes 0.00M. Sizes above
    // 1024 stay in megabytes.
    const struct {
        float megabytes;
        std::string text;
    } cases[] = {
        {0.0f, "0.00M"}, {1.0f, "1.00M"}, {0.004f, "0.00M"}, {0.0061f, "0.01M"}, {2.5f, "2.50M"}, {1536.25f, "1536.25M"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(cache_folder::sizeText(c.megabytes), c.text);
    }
}

TEST_F(CacheFolder, clearingRemovesTheFolderAndTheImagesInMemory) {
    auto& downloader = platform::ImageDownloader::shared();
    writeBytes(cache_folder::getCachePath() / "sub" / "a", 100);
    cache_folder::clearCache();
    EXPECT_FALSE(fs::exists(cache_folder::getCachePath()));
    EXPECT_EQ(downloader.memoryCount(), 0u);
    EXPECT_EQ(cache_folder::folderSizeAtPath(cache_folder::getCachePath()), 0.0f);
    // Clearing twice must be harmless: the second call finds no folder and must not create one.
    cache_folder::clearCache();  // nothing left to clear
    EXPECT_FALSE(fs::exists(cache_folder::getCachePath()));
}

}  // namespace
