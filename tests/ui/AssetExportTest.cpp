// Copying a library asset's bytes to a file: piece by piece, replacing what was there, and a
// read or write failure reported as a failure.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/media/AssetLibrary.h"
#include "platform/media/MediaScript.h"
#include "platform/testing/Fixture.h"
#include "ui/photos/AssetExport.h"

using namespace muyou;
using namespace platform;
namespace fs = std::filesystem;

namespace {

// The expected offsets are written in this unit, so they hold only while the export's piece size
// is 1 MiB.
constexpr std::size_t MiB = 1024 * 1024;

// Binary mode keeps the bytes as they are. A file that cannot be opened also reads as an empty
// string, so a test about an empty file has to check separately that it exists.
std::string readAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class AssetExportTest : public platform::test::Fixture {
protected:
    void SetUp() override {
        Fixture::SetUp();
        // Reset here and again in TearDown, so a scripted media answer does not pass from one test
        // to another.
        resetMediaScript();
        // 2.5 MiB of a pattern that shows a piece out of place.
        content.resize(MiB * 5 / 2);
        // The i * 7 part repeats after 256 bytes and so would look the same at the start of each
        // MiB. Adding i / MiB shifts it: byte 0 is 0, but byte 1048576 is 1, so swapped pieces
        // show.
        for (std::size_t i = 0; i < content.size(); ++i) content[i] = char((i * 7 + i / MiB) & 0xFF);
        const fs::path file = photoLibraryFolder() / "相机胶卷" / "VID_0001.mov";
        fs::create_directories(file.parent_path());
        // The temporary stream closes at the end of the statement, so the file is complete before
        // the library looks for it.
        std::ofstream(file, std::ios::binary).write(content.data(), std::streamsize(content.size()));
        asset = AssetLibrary().assetAtPath("相机胶卷/VID_0001.mov");
        target = home() / "export.mov";
    }
    void TearDown() override {
        resetMediaScript();
        Fixture::TearDown();
    }

    std::string content;
    AssetRef asset;
    fs::path target;
};

TEST_F(AssetExportTest, anAssetOfTwoAndAHalfMiBIsCopiedInThreePieces) {
    ASSERT_NE(asset, nullptr);
    // Something to replace: the export must not append to it.
    std::ofstream(target) << "an older file, longer than nothing";
    std::vector<std::pair<std::uint64_t, std::size_t>> reads;  // offset, bytes given
    const AssetRepresentation representation = asset->defaultRepresentation();
    MediaError error;
    const bool ok = exportDataToURL(
        [&](std::uint8_t* buffer, std::uint64_t offset, std::size_t length, std::optional<MediaError>&) {
            // The reader is asked for a full piece even near the end; a smaller count returned
            // tells how much was left.
            EXPECT_EQ(length, exportPieceSize);
            const std::size_t got = representation.getBytes(buffer, offset, length);
            reads.emplace_back(offset, got);
            return got;
        },
        target, &error);
    EXPECT_TRUE(ok);
    // Two full pieces and a half make up the file. The fourth read, at 2.5 MiB, gives 0 bytes, and
    // that is what ends the copying.
    EXPECT_EQ(reads, (std::vector<std::pair<std::uint64_t, std::size_t>>{
                         {0, MiB}, {MiB, MiB}, {2 * MiB, MiB / 2}, {MiB * 5 / 2, 0}}));
    EXPECT_EQ(readAll(target), content);

    // The asset's own export gives the same file.
    fs::remove(target);
    EXPECT_TRUE(exportDataToURL(*asset, target, &error));
    EXPECT_EQ(readAll(target), content);
}

TEST_F(AssetExportTest, anEmptyAssetGivesAnEmptyFile) {
    const fs::path file = photoLibraryFolder() / "相机胶卷" / "VID_0002.mov";
    std::ofstream(file, std::ios::binary).flush();
    auto empty = AssetLibrary().assetAtPath("相机胶卷/VID_0002.mov");
    ASSERT_NE(empty, nullptr);
    std::ofstream(target) << "old";
    // A caller that does not want the error may pass null.
    EXPECT_TRUE(exportDataToURL(*empty, target, nullptr));
    // The old file must be emptied, not merely deleted, so both its existence and its size are
    // checked.
    EXPECT_TRUE(fs::exists(target));
    EXPECT_EQ(fs::file_size(target), 0u);
}

TEST_F(AssetExportTest, aReadErrorIsAFailureNotASuccess) {
    struct Case {
        const char* name;
        std::size_t failAt;  // the read that fails
    };
    // The second case fails once a piece has been delivered, when there may be a partly written
    // target to clear away.
    for (const Case& c : {Case{"first read", 0}, Case{"after a piece", 1}}) {
        SCOPED_TRACE(c.name);
        std::size_t readsDone = 0;
        // Starts with another kind, so ReadFailed below can only have come from the export.
        MediaError error{MediaError::Kind::Scripted, "untouched"};
        const bool ok = exportDataToURL(
            [&](std::uint8_t* buffer, std::uint64_t, std::size_t length, std::optional<MediaError>& failure) -> std::size_t {
                // The increment comes after the comparison, so this read is counted from 0.
                // Returning 0 alone would mean the end of the data; setting the failure makes the
                // difference.
                if (readsDone++ == c.failAt) {
                    failure = MediaError{MediaError::Kind::ReadFailed, "无法读取"};
                    return 0;
                }
                std::fill(buffer, buffer + length, std::uint8_t(1));
                return length;
            },
            target, &error);
        EXPECT_FALSE(ok);
        EXPECT_EQ(error.kind, MediaError::Kind::ReadFailed);
        EXPECT_FALSE(fs::exists(target));  // no half file left to pass for the asset
    }

    // The asset's file gone after the asset was found: its read fails.
    ASSERT_NE(asset, nullptr);
    // The asset object remains but its file is gone, so the error arises from reading and not from
    // the lookup.
    fs::remove(asset->path());
    MediaError error;
    EXPECT_FALSE(exportDataToURL(*asset, target, &error));
    EXPECT_EQ(error.kind, MediaError::Kind::ReadFailed);
    EXPECT_FALSE(fs::exists(target));
}

TEST_F(AssetExportTest, aTargetThatCannotBeWrittenIsAFailure) {
    ASSERT_NE(asset, nullptr);
    MediaError error;
    // The export does not create the absent parent folder.
    EXPECT_FALSE(exportDataToURL(*asset, home() / "no-such-folder" / "export.mov", &error));
    EXPECT_EQ(error.kind, MediaError::Kind::WriteFailed);
    EXPECT_FALSE(exportDataToURL(*asset, home(), &error));  // a folder, not a file
    EXPECT_EQ(error.kind, MediaError::Kind::WriteFailed);
    // The folder given as a target must survive the clearing up after a failure.
    EXPECT_TRUE(fs::is_directory(home()));
}

}  // namespace
