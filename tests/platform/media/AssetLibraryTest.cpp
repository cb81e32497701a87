// The photo library over a folder tree: groups of the five kinds, filters and counts, posters
// and thumbnails, full-screen and full-size images, reference URLs (and the ones refused),
// bytes read by chunk, the platform's asynchronous enumeration, saving to the album, and the
// media script read from JSON.

#include <cmath>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <cairo.h>
#include <gtest/gtest.h>

#include "platform/core/Settings.h"
#include "platform/media/AssetLibrary.h"
#include "platform/testing/TestImages.h"
#include "platform/media/MediaScript.h"
#include "platform/media/ScaledImage.h"
#include "platform/testing/Fixture.h"

using namespace platform;
namespace fs = std::filesystem;

namespace {

// The colour of an image's pixel (upright, in pixels at scale 1).
Color colourAt(const Image& image, int x, int y) {
    const std::uint32_t pixel = test::uprightPixel(image, x, y);
    return Color::rgb((pixel >> 16) & 0xFF, (pixel >> 8) & 0xFF, pixel & 0xFF);
}

class AssetLibraryTest : public platform::test::Fixture {
protected:
    void SetUp() override {
        Fixture::SetUp();
        resetMediaScript();
        root = photoLibraryFolder();
    }
    void TearDown() override {
        resetMediaScript();
        Fixture::TearDown();
    }

    void writePhoto(const fs::path& relative, const ImageRef& image) {
        fs::create_directories((root / relative).parent_path());
        const auto bytes = relative.extension() == ".png" ? image->pngData() : image->jpegData(0.95);
        std::ofstream(root / relative, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    }
    void writeFile(const fs::path& relative, const std::string& content) {
        fs::create_directories((root / relative).parent_path());
        std::ofstream(root / relative, std::ios::binary) << content;
    }
    ImageRef grey(Size size = {40, 30}) { return Image::solid(Color::rgb(128, 128, 128), size); }

    // Albums of each kind, with photos, a movie and things that are no assets.
    void fillLibrary() {
        writePhoto("相机胶卷/IMG_0001.JPG", grey());
        writePhoto("相机胶卷/IMG_0002.png", test::threeBands({300, 100}));
        writeFile("相机胶卷/VID_0003.MOV", "movie bytes");
        writeFile("相机胶卷/.hidden.jpg", "not shown");
        writeFile("相机胶卷/notes.txt", "not an asset");
        writePhoto("我的照片流/a.jpg", grey());
        writePhoto("旅行/b.jpg", grey());
        writeFile("旅行/c.mp4", "movie");
        writePhoto("家人/d.jpg", grey());
        writePhoto("事件/2015 春节/e.jpg", grey());
        writePhoto("人物/小明/f.jpg", grey());
        fs::create_directories(root / "空相册");
        fs::create_directories(root / ".trash");
    }

    fs::path root;
};

TEST_F(AssetLibraryTest, groupsComeByKindWithTheirCountsUnderEachFilter) {
    EXPECT_TRUE(AssetLibrary().groups().empty()) << "no folder, no groups";
    fillLibrary();
    const auto groups = AssetLibrary().groups();
    std::vector<std::pair<std::string, AssetGroupType>> seen;
    for (const auto& g : groups) seen.emplace_back(g->name(), g->type());
    const std::vector<std::pair<std::string, AssetGroupType>> expected = {
        {"相机胶卷", AssetGroupSavedPhotos}, {"我的照片流", AssetGroupPhotoStream}, {"家人", AssetGroupAlbum},
        {"旅行", AssetGroupAlbum},           {"空相册", AssetGroupAlbum},          {"2015 春节", AssetGroupEvent},
        {"小明", AssetGroupFaces},
    };
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(AssetLibrary().groups(AssetGroupAlbum | AssetGroupFaces).size(), 4u);

    auto saved = groups.front();
    const struct {
        AssetsFilter filter;
        std::vector<std::string> files;
    } cases[] = {
        {AssetsFilter::AllAssets, {"IMG_0001.JPG", "IMG_0002.png", "VID_0003.MOV"}},
        {AssetsFilter::AllPhotos, {"IMG_0001.JPG", "IMG_0002.png"}},
        {AssetsFilter::AllVideos, {"VID_0003.MOV"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.files.size());
        saved->setAssetsFilter(c.filter);
        std::vector<std::string> files;
        for (const auto& asset : saved->assets()) files.push_back(asset->relativePath().filename().string());
        EXPECT_EQ(files, c.files);
        EXPECT_EQ(saved->numberOfAssets(), c.files.size());
    }
    EXPECT_EQ(saved->assets().front()->type(), AssetType::Video);
    EXPECT_EQ(AssetLibrary().savedPhotosGroup()->numberOfAssets(), 3u);
}

TEST_F(AssetLibraryTest, postersAndThumbnailsAreSquaresOfTheMiddleAndMoviesGetAPlayMark) {
    fillLibrary();
    auto saved = AssetLibrary().savedPhotosGroup();
    const auto assets = saved->assets();
    ASSERT_EQ(assets.size(), 3u);

    // The 300 x 100 photo's middle square is its green band.
    const ImageRef thumbnail = assets[1]->thumbnail();
    ASSERT_TRUE(thumbnail);
    EXPECT_EQ(thumbnail->size(), (Size{150, 150}));
    EXPECT_EQ(colourAt(*thumbnail, 2, 2).rgba8(), Color::rgb(0, 255, 0).rgba8());
    EXPECT_EQ(colourAt(*thumbnail, 147, 147).rgba8(), Color::rgb(0, 255, 0).rgba8());
    const ImageRef fitted = assets[1]->aspectRatioThumbnail();
    EXPECT_EQ(fitted->size(), (Size{150, 50}));

    const ImageRef movie = assets[2]->thumbnail();
    EXPECT_EQ(movie->size(), (Size{150, 150}));
    EXPECT_EQ(colourAt(*movie, 2, 2).rgba8(), Color::rgb(51, 51, 51).rgba8());
    EXPECT_EQ(assets[2]->defaultRepresentation().fullScreenImage(), nullptr);

    // The poster is the last asset's thumbnail, whatever the filter.
    saved->setAssetsFilter(AssetsFilter::AllPhotos);
    EXPECT_EQ(colourAt(*saved->posterImage(), 2, 2).rgba8(), Color::rgb(51, 51, 51).rgba8());
    fs::create_directories(root / "空相册");
    EXPECT_EQ(AssetGroup(root, "空相册", AssetGroupAlbum).posterImage(), nullptr);
}

// A camera's photo is decoded once, at the fewest eighths of its size that still hold the
// screen's side and the upload's width, not whole: with a pixel limit below the photo's size
// (and below the decoder's half of a 4000 x 3000 one) it still opens, with the picture the photo
// holds. The upload is drawn from that picture, without decoding the file again, and is as tall
// as one drawn from the photo.
TEST_F(AssetLibraryTest, aLargePhotoIsDecodedOnceForTheScreenAndItsUploadIsDrawnFromThatPicture) {
    const struct {
        Size photo;
        Size picked;
        int uploadHeight;
    } cases[] = {
        {{3000, 2000}, {1500, 1000}, 534},  // 4/8: 3/8 would be 750 high
        {{4000, 3000}, {1500, 1125}, 600},  // 3/8; 2000 x 1500 at 4/8 is over the limit
    };
    Settings::set("MaxImagePixels", "2000000");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.photo.width);
        const ImageRef bands = test::threeBands(c.photo);
        writePhoto("相机胶卷/camera.jpg", bands);
        const auto asset = AssetLibrary().assetAtPath("相机胶卷/camera.jpg");
        ASSERT_TRUE(asset);
        EXPECT_FALSE(asset->defaultRepresentation().fullResolutionImage());
        const ImageRef picked = asset->defaultRepresentation().fullScreenImage();
        ASSERT_TRUE(picked);
        EXPECT_EQ(picked->size(), c.picked);
        const double across = c.photo.width / c.picked.width;
        for (const int x : {100, 750, 1400}) {
            SCOPED_TRACE(x);
            const auto a = colourAt(*picked, x, 400).rgba8(), b = colourAt(*bands, int(x * across), 900).rgba8();
            for (int shift = 8; shift < 32; shift += 8) EXPECT_NEAR(int(a >> shift & 0xFF), int(b >> shift & 0xFF), 12);
        }
        const auto upload = ScaledImage::make(picked, 800);
        ASSERT_TRUE(upload);
        EXPECT_EQ(upload->decodedEighths(), 8) << "drawn from the picked picture, the file not decoded again";
        EXPECT_EQ(upload->width(), 800);
        EXPECT_EQ(upload->height(), c.uploadHeight);
        const ImageRef sent = Image::decode(upload->jpegData(0.1).value());
        ASSERT_TRUE(sent);
        for (const int x : {100, 400, 700}) {
            SCOPED_TRACE(x);
            const auto a = colourAt(*sent, x, 260).rgba8(), b = colourAt(*bands, int(x * c.photo.width / 800), 900).rgba8();
            for (int shift = 8; shift < 32; shift += 8) EXPECT_NEAR(int(a >> shift & 0xFF), int(b >> shift & 0xFF), 16);
        }
    }
}

// A phone stores a photo as its camera saw it, with an EXIF orientation that turns it upright.
// The picked picture stands upright with the photo's proportions, decoded whole or at eighths
// (sides that do not divide by 8 included), and so does its upload, 800 across: a 2400 x 1800
// photo turned a quarter is a 3:4 portrait, 1125 x 1500, uploaded 800 x 1067, nothing cut or blank.
TEST_F(AssetLibraryTest, aTurnedPhotoIsPickedAndUploadedUpright) {
    const struct {
        Size stored, picked;  // picked: upright where the photo is not turned a quarter (exact)
        int uploadHeight, turnedUploadHeight;
    } shapes[] = {
        {{2400, 1800}, {1500, 1125}, 600, 1067},        // 4:3 at 5/8
        {{1920, 1080}, {1440, 810}, 450, 1423},         // 16:9 at 6/8
        {{1200, 900}, {1200, 900}, 600, 1067},          // small enough to be decoded whole
        {{2003, 1501}, {1502.25, 1125.75}, 600, 1068},  // at 6/8, part of a pixel at two edges
    };
    const ImageOrientation byExifValue[] = {
        ImageOrientation::Up,           ImageOrientation::UpMirrored, ImageOrientation::Down,
        ImageOrientation::DownMirrored, ImageOrientation::LeftMirrored, ImageOrientation::Right,
        ImageOrientation::RightMirrored, ImageOrientation::Left};
    for (const auto& shape : shapes) {
        for (std::uint16_t exif = 1; exif <= 8; ++exif) {
            SCOPED_TRACE(testing::Message() << shape.stored.width << " x " << shape.stored.height << ", EXIF orientation " << exif);
            const ImageOrientation orientation = byExifValue[exif - 1];
            const bool turned = Image::isTransposed(orientation);
            const Size uprightSize = turned ? Size{shape.stored.height, shape.stored.width} : shape.stored;
            const ImageRef upright = test::lopsided({uprightSize.width / 8, uprightSize.height / 8});  // compared by regions
            const auto jpeg = test::withExifOrientation(test::lopsided(uprightSize, orientation)->jpegData(0.9), exif);
            fs::create_directories(root / "相机胶卷");
            std::ofstream(root / "相机胶卷/turned.jpg", std::ios::binary)
                .write(reinterpret_cast<const char*>(jpeg.data()), std::streamsize(jpeg.size()));

            const auto asset = AssetLibrary().assetAtPath("相机胶卷/turned.jpg");
            ASSERT_TRUE(asset);
            const ImageRef picked = asset->defaultRepresentation().fullScreenImage();
            ASSERT_TRUE(picked);
            const Size exact = turned ? Size{shape.picked.height, shape.picked.width} : shape.picked;
            EXPECT_EQ(picked->exactSize().value_or(picked->size()), exact);
            EXPECT_EQ(picked->size(), (Size{std::ceil(exact.width), std::ceil(exact.height)}));
            EXPECT_TRUE(test::showsUpright(*picked, *upright, 24));

            const auto upload = ScaledImage::make(picked, 800);
            ASSERT_TRUE(upload);
            EXPECT_EQ(upload->width(), 800);
            EXPECT_EQ(upload->height(), turned ? shape.turnedUploadHeight : shape.uploadHeight);
            const ImageRef sent = Image::decode(upload->jpegData(0.9).value());
            ASSERT_TRUE(sent);
            EXPECT_TRUE(test::showsUpright(*sent, *upright, 24));
        }
    }
}

// The picker's thumbnails decode a camera's photo at the fewest eighths that cover them, never
// whole: under a pixel limit below the photo's size they still show its middle.
TEST_F(AssetLibraryTest, thumbnailsOfALargePhotoAreDecodedSmall) {
    writePhoto("相机胶卷/camera.jpg", test::threeBands({3000, 1000}));
    const auto asset = AssetLibrary().assetAtPath("相机胶卷/camera.jpg");
    ASSERT_TRUE(asset);
    Settings::set("MaxImagePixels", "1000000");  // 3000 x 1000 is 3 million; an eighth of it fits
    const ImageRef square = asset->thumbnail();
    ASSERT_TRUE(square);
    EXPECT_EQ(square->size(), (Size{150, 150}));
    for (const int x : {10, 75, 140}) {
        SCOPED_TRACE(x);
        const Color c = colourAt(*square, x, 75);
        EXPECT_LT(c.r, 0.2) << "the green middle, not the play mark";
        EXPECT_GT(c.g, 0.8);
    }
    const ImageRef fitted = asset->aspectRatioThumbnail();
    ASSERT_TRUE(fitted);
    EXPECT_EQ(fitted->size(), (Size{150, 50}));
    EXPECT_GT(colourAt(*fitted, 10, 25).r, 0.8) << "the red left band";
}

// The picked picture holds the screen's side and the upload's width (or the photo's own sides
// where they are shorter): a JPEG decoded small as it is, any other picture drawn down to the
// least size of its own proportions, so that an upload drawn from it is as tall as one drawn
// from the photo.
TEST_F(AssetLibraryTest, fullScreenImagesHoldTheScreenAndTheUploadAndFullSizeOnesKeepTheirPixels) {
    writePhoto("相机胶卷/wide.jpg", grey({3000, 2000}));
    writePhoto("相机胶卷/tall.png", grey({900, 1600}));
    writePhoto("相机胶卷/four-three.png", grey({1600, 1200}));
    writePhoto("相机胶卷/odd.png", grey({1601, 1201}));
    writePhoto("相机胶卷/small.jpg", grey({640, 480}));
    const struct {
        const char* file;
        Size full, screen;
    } cases[] = {
        {"相机胶卷/wide.jpg", {3000, 2000}, {1500, 1000}},       // 4/8
        {"相机胶卷/tall.png", {900, 1600}, {801, 1424}},         // 89 x (9, 16): 800 across
        {"相机胶卷/four-three.png", {1600, 1200}, {1336, 1002}},  // 334 x (4, 3): 1334 along
        {"相机胶卷/odd.png", {1601, 1201}, {1601, 1201}},        // no smaller multiple: kept whole
        {"相机胶卷/small.jpg", {640, 480}, {640, 480}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        auto asset = AssetLibrary().assetAtPath(c.file);
        ASSERT_TRUE(asset);
        const ImageRef full = asset->defaultRepresentation().fullResolutionImage();
        EXPECT_EQ(full->size(), c.full);
        EXPECT_EQ(asset->defaultRepresentation().fullScreenImage()->size(), c.screen);
        // A JPEG keeps its file's bytes, so an upload can decode it again small.
        std::ifstream in(asset->path(), std::ios::binary);
        const std::vector<std::uint8_t> file{std::istreambuf_iterator<char>(in), {}};
        if (asset->path().extension() == ".jpg") {
            ASSERT_TRUE(full->sourceJpeg());
            EXPECT_EQ(*full->sourceJpeg(), file);
        } else {
            EXPECT_FALSE(full->sourceJpeg());
        }
    }
}

// The picked picture holds what its uses need on each side and no more: the screen's side along,
// the upload's width across, and the upload's width on its shorter side only where its square is
// cut. A panorama not cut is as tall as its width makes it.
TEST_F(AssetLibraryTest, aPickedPictureIsAsLargeAsItsUsesNeed) {
    writePhoto("相机胶卷/panorama.jpg", grey({12000, 1000}));
    writePhoto("相机胶卷/strip.jpg", grey({1000, 12000}));
    const auto turned = test::withExifOrientation(grey({1000, 12000})->jpegData(0.95), 6);
    writeFile("相机胶卷/turned.jpg", std::string(turned.begin(), turned.end()));
    writePhoto("相机胶卷/wide.png", grey({1600, 400}));
    using Uses = AssetRepresentation::Uses;
    const struct {
        const char* file;
        Uses uses;
        Size picked;
    } cases[] = {
        {"相机胶卷/panorama.jpg", Uses::Whole, {1500, 125}},            // 1/8: the screen's side
        {"相机胶卷/panorama.jpg", Uses::WholeAndSquare, {10500, 875}},  // 7/8: its square 800 across
        {"相机胶卷/strip.jpg", Uses::Whole, {875, 10500}},              // 7/8: the upload 800 across
        {"相机胶卷/strip.jpg", Uses::WholeAndSquare, {875, 10500}},
        {"相机胶卷/turned.jpg", Uses::Whole, {1500, 125}},              // a panorama stored as a strip
        {"相机胶卷/wide.png", Uses::Whole, {1336, 334}},                // 334 x (4, 1)
        {"相机胶卷/wide.png", Uses::WholeAndSquare, {1600, 400}},       // its square needs all 400
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.file << (c.uses == Uses::Whole ? ", whole" : ", its square cut"));
        const auto asset = AssetLibrary().assetAtPath(c.file);
        ASSERT_TRUE(asset);
        const ImageRef picked = asset->defaultRepresentation().fullScreenImage(c.uses);
        ASSERT_TRUE(picked);
        EXPECT_EQ(picked->size(), c.picked);
    }
}

TEST_F(AssetLibraryTest, referenceURLsLeadBackToTheirAssetsAndNothingOutsideTheLibrary) {
    fillLibrary();
    writePhoto("旅行/with space & 100%.jpg", grey());
    writeFile("outside.jpg", "outside any group");
    std::ofstream(root.parent_path() / "secret.jpg") << "not the library's";
    fs::create_symlink(root.parent_path() / "secret.jpg", root / "旅行" / "link.jpg");

    for (const auto& group : AssetLibrary().groups()) {
        for (const auto& asset : group->assets()) {
            SCOPED_TRACE(asset->relativePath().string());
            EXPECT_TRUE(asset->referenceURL().starts_with("assets-library://asset/"));
            auto back = AssetLibrary().assetForURL(asset->referenceURL());
            ASSERT_TRUE(back);
            EXPECT_EQ(*back, *asset);
            EXPECT_EQ(back->type(), asset->type());
        }
    }
    EXPECT_EQ(AssetLibrary().assetAtPath("旅行/with space & 100%.jpg")->referenceURL(),
              "assets-library://asset/%E6%97%85%E8%A1%8C/with%20space%20%26%20100%25.jpg");

    const std::string refused[] = {
        "assets-library://asset/../secret.jpg",
        "assets-library://asset/%2E%2E/secret.jpg",
        "assets-library://asset/旅行/../../secret.jpg",
        "assets-library://asset//etc/passwd",
        "assets-library://asset/%2Fetc%2Fpasswd",
        "assets-library://asset/旅行/link.jpg",
        "assets-library://asset/outside.jpg",
        "assets-library://asset/相机胶卷/missing.jpg",
        "assets-library://asset/相机胶卷/notes.txt",
        "assets-library://asset/相机胶卷/.hidden.jpg",
        "assets-library://asset/相机胶卷/%ZZ.jpg",
        "assets-library://asset/相机胶卷/a%00.jpg",
        "assets-library://asset/",
        "file:///etc/passwd",
        "",
    };
    for (const auto& url : refused) {
        SCOPED_TRACE(url);
        EXPECT_EQ(AssetLibrary().assetForURL(url), nullptr);
    }
}

TEST_F(AssetLibraryTest, bytesAreReadByChunkToTheEnd) {
    std::string content(2 * 1024 * 1024 + 512 * 1024, '\0');
    for (std::size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i * 7 % 251);
    writeFile("相机胶卷/VID_0001.MOV", content);
    const auto representation = AssetLibrary().assetAtPath("相机胶卷/VID_0001.MOV")->defaultRepresentation();
    EXPECT_EQ(representation.size(), content.size());
    EXPECT_EQ(representation.filename(), "VID_0001.MOV");

    std::vector<std::uint8_t> buffer(1024 * 1024);
    std::vector<std::size_t> pieces;
    std::string copied;
    MediaError error;
    for (std::uint64_t offset = 0;;) {
        const std::size_t got = representation.getBytes(buffer.data(), offset, buffer.size(), &error);
        if (got == 0) break;
        pieces.push_back(got);
        copied.append(reinterpret_cast<const char*>(buffer.data()), got);
        offset += got;
    }
    EXPECT_EQ(pieces, (std::vector<std::size_t>{1024 * 1024, 1024 * 1024, 512 * 1024}));
    EXPECT_TRUE(copied == content);

    fs::remove(root / "相机胶卷/VID_0001.MOV");
    EXPECT_EQ(representation.getBytes(buffer.data(), 0, buffer.size(), &error), 0u);
    EXPECT_EQ(error.kind, MediaError::Kind::ReadFailed);
    EXPECT_EQ(representation.size(), 0u);
}

TEST_F(AssetLibraryTest, enumerationRunsOnTheLoopAndIsRefusedWithoutAccess) {
    fillLibrary();
    std::vector<std::string> names;
    std::vector<std::optional<MediaError>> ends;
    const auto enumerate = [&] {
        AssetLibrary().enumerateGroups(
            AssetGroupSavedPhotos | AssetGroupAlbum,
            [&](const AssetGroupRef& group) { names.push_back(group->name()); },
            [&](const std::optional<MediaError>& error) { ends.push_back(error); });
    };
    enumerate();
    EXPECT_TRUE(names.empty() && ends.empty()) << "nothing before the loop runs";
    loop().runUntilIdle();
    EXPECT_EQ(names, (std::vector<std::string>{"相机胶卷", "家人", "旅行", "空相册"}));
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_FALSE(ends[0]);

    for (auto status : {AuthorizationStatus::Denied, AuthorizationStatus::Restricted}) {
        names.clear();
        ends.clear();
        mediaScript().photoLibraryAuthorization = status;
        enumerate();
        loop().runUntilIdle();
        EXPECT_TRUE(names.empty());
        ASSERT_EQ(ends.size(), 1u);
        ASSERT_TRUE(ends[0]);
        EXPECT_EQ(ends[0]->kind, MediaError::Kind::AccessDenied);
    }
}

TEST_F(AssetLibraryTest, savingToTheAlbumWritesTheNextPhotoOrFailsWhenTold) {
    writePhoto("相机胶卷/IMG_0007.JPG", grey());
    struct Saved {
        std::optional<MediaError> error;
        std::string url;
        int calls = 0;
    };
    const auto save = [&](ImageRef image) {
        Saved saved;
        saveImageToSavedPhotosAlbum(std::move(image), [&saved](const std::optional<MediaError>& error, const std::string& url) {
            saved.error = error;
            saved.url = url;
            ++saved.calls;
        });
        EXPECT_EQ(saved.calls, 0) << "the album answers on a later turn";
        loop().runUntilIdle();
        EXPECT_EQ(saved.calls, 1);
        return saved;
    };

    const Saved first = save(test::threeBands({90, 60}));
    EXPECT_FALSE(first.error);
    EXPECT_TRUE(fs::exists(root / "相机胶卷" / "IMG_0008.JPG"));
    auto asset = AssetLibrary().assetForURL(first.url);
    ASSERT_TRUE(asset);
    EXPECT_EQ(asset->relativePath(), fs::path("相机胶卷/IMG_0008.JPG"));
    EXPECT_EQ(asset->defaultRepresentation().fullResolutionImage()->size(), (Size{90, 60}));

    const struct {
        const char* name;
        std::function<void()> arrange;
        ImageRef image;
        MediaError::Kind kind;
        std::string description;
    } failures[] = {
        {"told to fail", [] { mediaScript().albumSaveFailure = "存储空间不足"; }, grey(), MediaError::Kind::Scripted, "存储空间不足"},
        {"access denied", [] { mediaScript().photoLibraryAuthorization = AuthorizationStatus::Denied; }, grey(),
         MediaError::Kind::AccessDenied, "没有访问相册的权限"},
        {"no image", [] {}, nullptr, MediaError::Kind::NotFound, "没有可保存的图片"},
    };
    for (const auto& f : failures) {
        SCOPED_TRACE(f.name);
        resetMediaScript();
        f.arrange();
        const Saved failed = save(f.image);
        ASSERT_TRUE(failed.error);
        EXPECT_EQ(failed.error->kind, f.kind);
        EXPECT_EQ(failed.error->description, f.description);
        EXPECT_EQ(failed.url, "");
    }
    resetMediaScript();
    EXPECT_EQ(AssetLibrary().savedPhotosGroup()->numberOfAssets(), 2u) << "failed saves write nothing";

    // Saving into a library whose album folder cannot be made fails as a write failure.
    mediaScript().libraryFolder = home() / "a-file";
    std::ofstream(home() / "a-file") << "in the way";
    const Saved blocked = save(grey());
    ASSERT_TRUE(blocked.error);
    EXPECT_EQ(blocked.error->kind, MediaError::Kind::WriteFailed);
}

TEST(MediaScriptReading, aFullScriptIsReadAndABadOneLeavesTheScriptAsItWas) {
    MediaScript script;
    const auto full = Json::parse(R"({
        "cameraAvailable": false, "photoLibraryAvailable": true, "savedPhotosAlbumAvailable": false,
        "cameraAuthorization": "denied", "photoLibraryAuthorization": "notDetermined",
        "libraryFolder": "/tmp/photos", "cameraMovie": "/tmp/clip.mov", "albumSaveFailure": "满了",
        "answers": [{"pick": "相机胶卷/IMG_0001.JPG", "crop": [10, 20, 300, 300]}, {"takePhoto": true},
                    {"recordMovie": true}, {"cancel": true}]
    })");
    EXPECT_EQ(readMediaScript(full, script), std::nullopt);
    EXPECT_FALSE(script.cameraAvailable);
    EXPECT_FALSE(script.savedPhotosAlbumAvailable);
    EXPECT_EQ(script.cameraAuthorization, AuthorizationStatus::Denied);
    EXPECT_EQ(script.photoLibraryAuthorization, AuthorizationStatus::NotDetermined);
    EXPECT_EQ(script.libraryFolder, fs::path("/tmp/photos"));
    EXPECT_EQ(script.cameraMovie, fs::path("/tmp/clip.mov"));
    EXPECT_EQ(script.albumSaveFailure, "满了");
    ASSERT_EQ(script.answers.size(), 4u);
    EXPECT_EQ(script.answers[0].kind, PickerAnswer::Kind::PickAsset);
    EXPECT_EQ(script.answers[0].asset, "相机胶卷/IMG_0001.JPG");
    EXPECT_EQ(script.answers[0].crop, Rect(10, 20, 300, 300));
    EXPECT_EQ(script.answers[1].kind, PickerAnswer::Kind::TakePhoto);
    EXPECT_EQ(script.answers[2].kind, PickerAnswer::Kind::RecordMovie);
    EXPECT_EQ(script.answers[3].kind, PickerAnswer::Kind::Cancel);

    const struct {
        const char* json;
        const char* error;
    } bad[] = {
        {R"([])", "the media script must be an object"},
        {R"({"cameraAvailable": "yes"})", "\"cameraAvailable\" must be true or false"},
        {R"({"cameraAuthorization": "maybe"})",
         "\"cameraAuthorization\" must be one of \"notDetermined\", \"restricted\", \"denied\", \"authorized\""},
        {R"({"cameraPhoto": "/no/such/image.jpg"})", "\"cameraPhoto\": /no/such/image.jpg is not a readable image"},
        {R"({"answers": {}})", "\"answers\" must be a list"},
        {R"({"answers": [{"cancel": true}, {"wave": true}]})",
         "answer 2: an answer needs \"pick\", \"takePhoto\", \"recordMovie\" or \"cancel\""},
        {R"({"answers": [{"pick": ""}]})", "answer 1: \"pick\" must name an asset's path in the library"},
        {R"({"answers": [{"takePhoto": true, "crop": [1, 2, 3]}]})",
         "answer 1: \"crop\" must be a list of four numbers [x, y, width, height]"},
        {R"({"answers": [{"takePhoto": true, "crop": [0, 0, 0, 10]}]})",
         "answer 1: \"crop\" must have a positive width and height"},
        {R"({"camera": true})", "unknown key \"camera\""},
    };
    for (const auto& b : bad) {
        SCOPED_TRACE(b.json);
        MediaScript unchanged = script;
        EXPECT_EQ(readMediaScript(Json::parse(b.json), unchanged), b.error);
        EXPECT_EQ(unchanged.answers.size(), 4u);
        EXPECT_FALSE(unchanged.cameraAvailable);
    }
}

}  // namespace
