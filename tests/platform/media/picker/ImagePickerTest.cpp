// The image picker presented over a screen: scripted answers and the driver's picks and cancels
// reaching the delegate, the camera, the square crop, and sources the device lacks or refuses.

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <cairo.h>
#include <fmt/format.h>
#include <gtest/gtest.h>

#include "platform/core/Sandbox.h"
#include "platform/core/Settings.h"
#include "platform/media/AssetLibrary.h"
#include "platform/media/ScaledImage.h"
#include "platform/testing/TestImages.h"
#include "platform/media/picker/ImagePickerController.h"
#include "platform/testing/ui/UIFixture.h"
#include "platform/views/render/Render.h"

using namespace platform;
namespace fs = std::filesystem;

namespace {

// Hears the picker, then lets it go the default way (dismissed).
class LoggingDelegate : public ImagePickerControllerDelegate {
public:
    // Picks in the order they came, kept as copies, so a test can read them after the picker has
    // gone.
    std::vector<PickedMedia> picked;
    int cancels = 0;
    // The pick is recorded before the base class gets the call. Without that call the picker would
    // stay up, and the tests that expect it dismissed would fail.
    void didFinishPickingMedia(ImagePickerController& picker, const PickedMedia& media) override {
        picked.push_back(media);
        ImagePickerControllerDelegate::didFinishPickingMedia(picker, media);
    }
    void didCancel(ImagePickerController& picker) override {
        ++cancels;
        ImagePickerControllerDelegate::didCancel(picker);
    }
};

// Puts pickers over one plain host screen, with a photo library of real files in two albums: two
// photos and a movie in the first, forty photos in the second. A test adds what else it needs
// before it presents a picker.
class ImagePickerTest : public platform::test::UIFixture {
protected:
    void SetUp() override {
        UIFixture::SetUp();
        host = show(ViewController::make());
        writePhoto("相机胶卷/IMG_0001.png", Image::solid(Color::rgb(200, 0, 0), {60, 40}));
        // Three bands of 100 pixels each, so the colours in a cut-out tell which part of the photo
        // it came from.
        writePhoto("相机胶卷/IMG_0002.png", test::threeBands({300, 120}));
        writeFile("相机胶卷/VID_0003.MOV", "movie bytes");
        // Enough photos in one album that its first ones start off screen.
        for (int i = 1; i <= 40; ++i) writePhoto(fmt::format("旅行/{:02d}.png", i), Image::solid(Color::rgb(0, 0, 6 * i), {20, 20}));
    }

    // A photo as a camera stores it (a JPEG); returns its path.
    fs::path writeJpeg(const fs::path& relative, const ImageRef& image) {
        const fs::path path = photoLibraryFolder() / relative;
        // The folder may be new: one test writes into an album that SetUp does not make.
        fs::create_directories(path.parent_path());
        const auto bytes = image->jpegData(0.9);
        // The stream is a temporary that closes at the end of the statement, so the whole file is
        // on disk before a picker reads it.
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        return path;
    }
    void writePhoto(const fs::path& relative, const ImageRef& image) {
        const fs::path path = photoLibraryFolder() / relative;
        fs::create_directories(path.parent_path());
        const auto bytes = image->pngData();
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    }
    void writeFile(const fs::path& relative, const std::string& content) {
        const fs::path path = photoLibraryFolder() / relative;
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << content;
    }

    // Sets the picker up completely before showing it, because a scripted answer is taken as part
    // of the presentation. When this returns, a pick or cancel from the script has already reached
    // the delegate; with no usable answer the picker is up and waiting.
    std::shared_ptr<ImagePickerController> present(ImagePickerSourceType source, std::vector<std::string> types = {mediaTypeImage},
                                                   bool editing = false) {
        auto picker = std::make_shared<ImagePickerController>();
        picker->setSourceType(source);
        picker->setMediaTypes(std::move(types));
        picker->setAllowsEditing(editing);
        picker->setDelegate(delegate);
        presentAgain(picker);
        return picker;
    }
    void presentAgain(const std::shared_ptr<ImagePickerController>& picker) {
        host->presentViewController(picker, true);
        // Runs the clock past the animation, so a test finds the picker settled on its first
        // screen.
        ui.advance(ViewController::transitionDuration);
    }
    // The picker has gone away again.
    bool dismissed() {
        // The picker leaves with an animation too, so the clock has to run before the host is
        // asked. This also leaves the host free for the next presentation, which is why the loops
        // below call it at the end of a case.
        ui.advance(ViewController::transitionDuration);
        return host->presentedViewController() == nullptr;
    }

    std::shared_ptr<ViewController> host;
    // One delegate hears all the pickers a test presents, so picks and cancels add up over the
    // test: a second pick is picked[1], also when it comes from another picker.
    std::shared_ptr<LoggingDelegate> delegate = std::make_shared<LoggingDelegate>();
};

TEST_F(ImagePickerTest, aScriptedPickAndAScriptedCancelReachTheDelegate) {
    // Each presentation takes one answer from the front: the first picker picks, the second
    // cancels, and the third finds none.
    mediaScript().answers = {PickerAnswer::pick("相机胶卷/IMG_0002.png"), PickerAnswer::cancel()};

    auto picker = present(ImagePickerSourceType::PhotoLibrary);
    ASSERT_EQ(delegate->picked.size(), 1u);
    const PickedMedia& media = delegate->picked.front();
    EXPECT_EQ(media.mediaType, mediaTypeImage);
    ASSERT_TRUE(media.originalImage);
    EXPECT_EQ(media.originalImage->size(), (Size{300, 120}));
    // No edited picture is made, because this picker was presented without editing.
    EXPECT_EQ(media.editedImage, nullptr);
    // The expected URL comes from a library object made here, so it has to depend on the asset and
    // not on the object that listed it.
    EXPECT_EQ(media.referenceURL, AssetLibrary().assetAtPath("相机胶卷/IMG_0002.png")->referenceURL());
    EXPECT_EQ(picker->outcome(), ImagePickerController::Outcome::Picked);
    EXPECT_TRUE(dismissed());

    auto second = present(ImagePickerSourceType::SavedPhotosAlbum);
    EXPECT_EQ(delegate->cancels, 1);
    EXPECT_EQ(second->outcome(), ImagePickerController::Outcome::Cancelled);
    EXPECT_TRUE(dismissed());
    EXPECT_TRUE(mediaScript().answers.empty());

    // With no answer left the picker waits for the user.
    auto third = present(ImagePickerSourceType::SavedPhotosAlbum);
    // A second more than the transition, to show that no late result arrives without an answer.
    ui.advance(1);
    EXPECT_EQ(third->outcome(), ImagePickerController::Outcome::None);
    EXPECT_EQ(ui.imagePicker(), third.get());
}

// Screens that keep one picker present it again and again: each time it starts at its source's
// first screen and takes a new pick, cancel or scripted answer.
TEST_F(ImagePickerTest, aPickerPresentedAgainStartsAfresh) {
    auto picker = present(ImagePickerSourceType::PhotoLibrary);
    // The pick takes the picker from the albums into a grid. That is the state the next
    // presentation must drop.
    ASSERT_TRUE(ui.pickPhoto("旅行/01.png"));
    EXPECT_TRUE(dismissed());

    presentAgain(picker);
    EXPECT_EQ(picker->outcome(), ImagePickerController::Outcome::None);
    EXPECT_EQ(picker->topViewController()->className(), "ImagePickerAlbums") << "not the grid it was left at";
    ASSERT_TRUE(ui.pickPhoto("相机胶卷/IMG_0002.png"));
    EXPECT_TRUE(dismissed());
    ASSERT_EQ(delegate->picked.size(), 2u);
    EXPECT_EQ(delegate->picked[1].referenceURL, AssetLibrary().assetAtPath("相机胶卷/IMG_0002.png")->referenceURL());

    presentAgain(picker);
    ASSERT_TRUE(ui.cancelPhotoPick());
    EXPECT_TRUE(dismissed());
    EXPECT_EQ(delegate->cancels, 1);

    // The answer is set long after the picker was made, so the script has to be read at each
    // presentation and not once per picker.
    mediaScript().answers = {PickerAnswer::pick("相机胶卷/IMG_0001.png")};
    presentAgain(picker);
    EXPECT_TRUE(dismissed());
    ASSERT_EQ(delegate->picked.size(), 3u);
    EXPECT_EQ(delegate->picked[2].referenceURL, AssetLibrary().assetAtPath("相机胶卷/IMG_0001.png")->referenceURL());
}

// A camera's photo comes out of the picker as the photo list picker gives it: decoded once,
// small, and all that the app shows, crops and uploads of it.
TEST_F(ImagePickerTest, aLargePhotoIsPickedDecodedSmall) {
    // 3/8 of this photo would be 1125 x 750, short of both 1334 along and 800 across, so 4/8 is
    // the first size that serves.
    writeJpeg("相机胶卷/IMG_0009.jpg", test::threeBands({3000, 2000}));
    mediaScript().answers = {PickerAnswer::pick("相机胶卷/IMG_0009.jpg")};
    present(ImagePickerSourceType::PhotoLibrary, {mediaTypeImage}, true);
    ASSERT_EQ(delegate->picked.size(), 1u);
    const PickedMedia& media = delegate->picked.front();
    ASSERT_TRUE(media.originalImage);
    EXPECT_EQ(media.originalImage->size(), (Size{1500, 1000})) << "at 4/8, the fewest that hold 1334 along and 800 across";
    // (1500 - 1000) / 2 = 250 is cut from each side. The rectangle is in pixels of the picked
    // picture, not of the 3000 x 2000 file.
    EXPECT_EQ(media.cropRect, Rect(250, 0, 1000, 1000)) << "the middle square of that picture";
    // A band is 500 pixels wide here, so x = 100 lies well inside the red one. JPEG does not keep
    // colours exactly, hence limits and not equality.
    const Color red = pixelAt(*media.originalImage, {100, 400});
    EXPECT_GT(red.r, 0.95);
    EXPECT_LT(red.g + red.b, 0.05);
    // 8 of 8 eighths means that the picked picture is used whole as the source of the drawing.
    const auto upload = ScaledImage::make(media.originalImage, 800);
    ASSERT_TRUE(upload);
    EXPECT_EQ(upload->decodedEighths(), 8) << "the upload is drawn from that picture, not decoded again";
    EXPECT_TRUE(dismissed());
}

// Whatever a photo's shape, the picked picture and its square hold the 800 pixels an upload is
// drawn across, so neither upload is enlarged, and the whole photo's upload is as tall as the
// photo's proportions make it at 800 across (4:3: 800 x 600), also where the decoder's eighths
// leave part of a pixel at an edge.
TEST_F(ImagePickerTest, photosOfEveryShapeGiveUploadsThatAreNeverEnlarged) {
    const struct {
        Size photo, picked;
        // Upload heights round up from the photo's own proportions, not from the picked size: 4000
        // * 800 / 2250 = 1422.2 gives 1423, where 844 x 1500 would give 1421.8 and so 1422. In the
        // same way 4032 x 2268 gives exactly 450, though 851 * 800 / 1512 is 450.3. The square is
        // the shorter side of the picked picture.
        int uploadHeight, square;
    } cases[] = {
        {{1600, 1200}, {1400, 1050}, 600, 1050},   // 4:3 at 7/8
        {{2250, 4000}, {844, 1500}, 1423, 844},    // 9:16 at 3/8: 843.75 across (to the screen's side: 750)
        {{1846, 4000}, {923, 2000}, 1734, 923},    // 9:19.5 at 4/8 (616 across at the screen's side)
        {{1440, 3120}, {900, 1950}, 1734, 900},    // 9:19.5 at 5/8
        {{1920, 1080}, {1440, 810}, 450, 810},     // 16:9 at 6/8: its square 810 (750 at the screen's side)
        {{4032, 2268}, {1512, 851}, 450, 851},     // 16:9 at 3/8: 850.5 high, still 800 x 450 across
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(fmt::format("{}x{}", c.photo.width, c.photo.height));
        // Each case writes over the same file, so the sizes expected below can only come from
        // reading the new bytes.
        writeJpeg("相机胶卷/IMG_0010.jpg", test::threeBands(c.photo));
        mediaScript().answers = {PickerAnswer::pick("相机胶卷/IMG_0010.jpg")};
        present(ImagePickerSourceType::PhotoLibrary, {mediaTypeImage}, true);
        ASSERT_FALSE(delegate->picked.empty());
        const PickedMedia media = delegate->picked.back();
        ASSERT_TRUE(media.originalImage && media.editedImage);
        EXPECT_EQ(media.originalImage->size(), c.picked);
        EXPECT_EQ(media.editedImage->size(), (Size{double(c.square), double(c.square)}));
        // Both uploads are made as an app would make them, from the pictures in the delegate's
        // hands. With sources at least 800 across, 800 wide is never an enlargement: 844 shrinks
        // to 800.
        const auto whole = ScaledImage::make(media.originalImage, 800);
        const auto square = ScaledImage::make(media.editedImage, 800);
        ASSERT_TRUE(whole && square);
        EXPECT_EQ(whole->width(), 800);
        EXPECT_EQ(whole->height(), c.uploadHeight);
        EXPECT_EQ(square->height(), 800);
        // The upload shows what one drawn from the file shows: the three bands where they are.
        const auto fromFile = ScaledImage::fromFile(photoLibraryFolder() / "相机胶卷/IMG_0010.jpg", 800);
        ASSERT_TRUE(fromFile);
        EXPECT_EQ(fromFile->height(), c.uploadHeight);
        const ImageRef sent = whole->image(), drawn = fromFile->image();
        ASSERT_TRUE(sent && drawn);
        // At 800 across the bands meet near 267 and 533, so these three points lie one in each
        // band, clear of the blurred edges.
        for (const double x : {40.0, 400.0, 760.0}) {
            SCOPED_TRACE(x);
            const auto a = pixelAt(*sent, {x, c.uploadHeight / 2.0}).rgba8(), b = pixelAt(*drawn, {x, c.uploadHeight / 2.0}).rgba8();
            // Starting at bit 8 compares the three colour bytes and leaves out the lowest one,
            // alpha. Eight levels of difference are allowed, as the two pictures were scaled in
            // different ways.
            for (int shift = 8; shift < 32; shift += 8) EXPECT_NEAR(int(a >> shift & 0xFF), int(b >> shift & 0xFF), 8);
        }
        EXPECT_TRUE(dismissed());
    }
}

// A picker that does not crop keeps of a 12000 x 1000 panorama what the screen and the upload of
// the whole need, 1500 x 125 (uploaded 800 x 67), not the 10500 x 875 that hold its square 800
// across, as a picker that crops keeps it.
TEST_F(ImagePickerTest, aPanoramaIsPickedAsLargeAsThePickersUsesNeed) {
    writeJpeg("相机胶卷/IMG_0011.jpg", test::threeBands({12000, 1000}));
    // Without a crop 1/8 is enough, as it is already 1500 along. With a crop the short side has to
    // hold 800: 6/8 gives 750, so it takes 7/8, which gives 875.
    const struct {
        bool editing;
        Size picked;
        double square;  // 0: none cut
    } cases[] = {{false, {1500, 125}, 0}, {true, {10500, 875}, 875}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.editing ? "cropping" : "not cropping");
        mediaScript().answers = {PickerAnswer::pick("相机胶卷/IMG_0011.jpg")};
        present(ImagePickerSourceType::PhotoLibrary, {mediaTypeImage}, c.editing);
        ASSERT_FALSE(delegate->picked.empty());
        const PickedMedia media = delegate->picked.back();
        ASSERT_TRUE(media.originalImage);
        EXPECT_EQ(media.originalImage->size(), c.picked);
        // A missing edited picture counts as width 0, so one comparison covers both cases.
        EXPECT_EQ(media.editedImage ? media.editedImage->size().width : 0, c.square);
        const auto upload = ScaledImage::make(media.originalImage, 800);
        ASSERT_TRUE(upload);
        // 1000 * 800 / 12000 = 66.7, rounded up. Both picked sizes must lead to the same upload.
        EXPECT_EQ(upload->height(), 67);
        // 5/6 of the width is the middle of the last band: x = 1250 of 1500, where blue runs from
        // 1000 on.
        EXPECT_GT(pixelAt(*media.originalImage, {c.picked.width * 5 / 6, c.picked.height / 2}).b, 0.95) << "the blue band";
        EXPECT_TRUE(dismissed());
    }
}

// A portrait stored as a phone stores it, landscape pixels turned a quarter by their EXIF
// orientation, comes out of the picker upright, picked through the albums, the grid and the
// square crop or taken by the camera: the picture stands as the photo does, and the square is the
// middle of the upright photo (the top of the bands, under the dark bar at the left).
TEST_F(ImagePickerTest, aTurnedPhotoIsPickedCroppedAndTakenUpright) {
    const Size upright{1800, 2400};
    // The pixels are stored lying down, and EXIF orientation 6 says to turn them a quarter
    // clockwise for showing. A picker that passed over the tag would give a landscape picture, and
    // the sizes below would fail.
    const auto jpeg = test::withExifOrientation(test::lopsided(upright, ImageOrientation::Right)->jpegData(0.9), 6);
    const fs::path file = photoLibraryFolder() / "相机胶卷/IMG_0012.jpg";
    // The folder is there already, because SetUp wrote photos into this album.
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(jpeg.data()), std::streamsize(jpeg.size()));
    // The same picture made upright at an eighth of the size, 225 x 300, for comparison with what
    // the picker gives.
    const ImageRef expected = test::lopsided({upright.width / 8, upright.height / 8});
    // Works in fractions of the side, so one check serves both the 1125 pixel square of the
    // library and the 1800 pixel square of the camera.
    const auto showsTheMiddleSquare = [](const Image& square) {
        // The dark point near the top has red to its left and red below it. Together with blue at
        // the right this fails for a square that is turned, mirrored or upside down, not only for
        // one with wrong colours.
        const struct {
            double x, y;  // fractions of the side
            Color colour;
        } points[] = {
            {0.18, 0.08, Color::rgb(26, 26, 26)}, {0.05, 0.08, Color::rgb(255, 0, 0)}, {0.85, 0.08, Color::rgb(0, 0, 255)},
            {0.18, 0.5, Color::rgb(255, 0, 0)},   {0.5, 0.5, Color::rgb(0, 255, 0)},   {0.85, 0.5, Color::rgb(0, 0, 255)},
            {0.5, 0.95, Color::rgb(0, 255, 0)},
        };
        const double side = square.size().width;
        for (const auto& p : points) {
            SCOPED_TRACE(testing::Message() << "at (" << p.x << ", " << p.y << ") of the square");
            // Rounded down to a whole pixel: 0.18 of 1125 is 202.5, read at 202.
            const std::uint32_t shown = test::uprightPixel(square, std::floor(p.x * side), std::floor(p.y * side));
            // Drops alpha, so both values hold three colour bytes and the loop can start at bit 0.
            const std::uint32_t wanted = p.colour.rgba8() >> 8;
            for (int shift = 0; shift < 24; shift += 8) EXPECT_NEAR(int(shown >> shift & 0xFF), int(wanted >> shift & 0xFF), 24);
        }
    };

    present(ImagePickerSourceType::PhotoLibrary, {mediaTypeImage}, true);
    ASSERT_TRUE(ui.pickPhoto("相机胶卷/IMG_0012.jpg"));
    ASSERT_EQ(delegate->picked.size(), 1u);
    const PickedMedia picked = delegate->picked.back();
    ASSERT_TRUE(picked.originalImage && picked.editedImage);
    // 4/8 would be 1200 along, short of 1334; 5/8 of 1800 x 2400 is 1125 x 1500.
    EXPECT_EQ(picked.originalImage->size(), (Size{1125, 1500})) << "at 5/8";
    EXPECT_TRUE(test::showsUpright(*picked.originalImage, *expected, 24));
    // (1500 - 1125) / 2 = 187.5, rounded down so that the square starts on a whole pixel.
    EXPECT_EQ(picked.cropRect, Rect(0, 187, 1125, 1125));
    EXPECT_EQ(picked.editedImage->size(), (Size{1125, 1125}));
    showsTheMiddleSquare(*picked.editedImage);
    EXPECT_TRUE(dismissed());

    // The same file now plays the camera's picture, so the turn is tested on a second way in.
    Settings::set(kStandinCameraPhotoSetting, file.string());
    present(ImagePickerSourceType::Camera, {mediaTypeImage}, true);
    ASSERT_TRUE(ui.takePhoto());
    ASSERT_EQ(delegate->picked.size(), 2u);
    const PickedMedia taken = delegate->picked.back();
    ASSERT_TRUE(taken.originalImage && taken.editedImage);
    // A photo from the camera keeps its full size, unlike the library pick above, which was
    // decoded at 5/8.
    EXPECT_EQ(taken.originalImage->size(), upright);
    EXPECT_TRUE(test::showsUpright(*taken.originalImage, *expected, 24));
    EXPECT_EQ(taken.editedImage->size(), (Size{1800, 1800}));
    // The square is now 1800 pixels wide, but it has to show the same middle of the photo.
    showsTheMiddleSquare(*taken.editedImage);
    EXPECT_TRUE(dismissed());
    Settings::set(kStandinCameraPhotoSetting, std::nullopt);
}

TEST_F(ImagePickerTest, theUserPicksThroughTheAlbumsTheGridAndTheSquareCrop) {
    auto picker = present(ImagePickerSourceType::PhotoLibrary, {mediaTypeImage}, true);
    EXPECT_TRUE(ui.shows("照片"));
    EXPECT_TRUE(ui.shows("相机胶卷  (2)")) << "the movie is not counted where only photos are allowed";
    EXPECT_TRUE(ui.shows("旅行  (40)"));
    // One call goes through the album, its grid and, as editing is on, the crop screen. The pick
    // has reached the delegate when it returns.
    ASSERT_TRUE(ui.pickPhoto("相机胶卷/IMG_0002.png"));

    ASSERT_EQ(delegate->picked.size(), 1u);
    // This refers into the delegate's vector, and a further pick may move the elements. It is used
    // only up to the second presentation; after that the test reads back().
    const PickedMedia& media = delegate->picked.front();
    // (300 - 120) / 2 = 90, so the square covers x from 90 to 210 of the photo.
    EXPECT_EQ(media.cropRect, Rect(90, 0, 120, 120)) << "the middle square";
    ASSERT_TRUE(media.editedImage);
    EXPECT_EQ(media.editedImage->size(), (Size{120, 120}));
    // Of the red, green and blue bands (100 pixels each) the square keeps green, with 10
    // pixels of red and of blue at its sides.
    EXPECT_EQ(pixelAt(*media.editedImage, {5, 60}).rgba8(), Color::rgb(255, 0, 0).rgba8());
    EXPECT_EQ(pixelAt(*media.editedImage, {60, 60}).rgba8(), Color::rgb(0, 255, 0).rgba8());
    EXPECT_EQ(pixelAt(*media.editedImage, {115, 60}).rgba8(), Color::rgb(0, 0, 255).rgba8());
    EXPECT_EQ(media.originalImage->size(), (Size{300, 120}));
    EXPECT_TRUE(dismissed());

    // An album's first photos lie above the grid, which opens at its end.
    present(ImagePickerSourceType::PhotoLibrary);
    ASSERT_TRUE(ui.pickPhoto("旅行/01.png"));
    EXPECT_EQ(delegate->picked.back().referenceURL, AssetLibrary().assetAtPath("旅行/01.png")->referenceURL());
    // No editing this time, so no crop rectangle is reported at all, not even one of the whole
    // photo.
    EXPECT_EQ(delegate->picked.back().cropRect, std::nullopt);
}

// A JPEG larger than the screen is decoded once, no larger than its uses need, and the upload is
// drawn from that picture: 800 x 600 from a 1600 x 1200 photo, the same picture, to a few
// levels, as one decoded small from the file.
TEST_F(ImagePickerTest, aPickedJpegIsPreparedForAnUploadFromThePictureItGives) {
    // SetUp makes no such album: writing the file creates the folder, and the picker has to list
    // it as a new album.
    const fs::path file = writeJpeg("下载/IMG_0100.jpg", test::threeBands({1600, 1200}));

    present(ImagePickerSourceType::PhotoLibrary);
    ASSERT_TRUE(ui.pickPhoto("下载/IMG_0100.jpg"));
    ASSERT_EQ(delegate->picked.size(), 1u);
    const ImageRef picked = delegate->picked.front().originalImage;
    ASSERT_TRUE(picked);
    // 7/8 of the photo; 6/8 would be 1200 along, short of 1334.
    EXPECT_EQ(picked->size(), (Size{1400, 1050}));
    EXPECT_FALSE(picked->sourceJpeg()) << "nothing is left to decode again";

    const auto scaled = ScaledImage::make(picked, 800);
    ASSERT_TRUE(scaled);
    // The 1400 wide picture is taken whole and drawn down to 800 in one step.
    EXPECT_EQ(scaled->decodedEighths(), 8);
    EXPECT_EQ(scaled->width(), 800);
    EXPECT_EQ(scaled->height(), 600);
    const auto fromFile = ScaledImage::fromFile(file, 800);
    ASSERT_TRUE(fromFile);
    // The upload is encoded and decoded again, so the comparison is with what a receiver would
    // see. The loss from that JPEG step is part of the difference allowed below.
    const ImageRef sent = Image::decode(scaled->jpegData(0.9).value()), small = fromFile->image();
    ASSERT_TRUE(sent && small);
    // Two points in the red band, one in the green and two in the blue; the bands meet near 267
    // and 533.
    for (const double x : {40.0, 132.0, 400.0, 660.0, 760.0}) {
        SCOPED_TRACE(x);
        const auto a = pixelAt(*sent, {x, 300}).rgba8(), b = pixelAt(*small, {x, 300}).rgba8();
        for (int shift = 8; shift < 32; shift += 8) EXPECT_NEAR(int(a >> shift & 0xFF), int(b >> shift & 0xFF), 8);
    }
    EXPECT_TRUE(dismissed());
}

TEST_F(ImagePickerTest, theUserCancelsFromTheCropAndFromTheGrid) {
    auto picker = present(ImagePickerSourceType::SavedPhotosAlbum, {mediaTypeImage}, true);
    // This source opens on its grid, so the thumbnail can be tapped at once. The test taps it
    // directly because pickPhoto would go on and finish the pick, and the crop screen is where it
    // has to stop.
    ASSERT_TRUE(ui.tap(*ui.findByAccessibilityLabel("相机胶卷/IMG_0001.png")));
    ui.advance(ViewController::transitionDuration);
    EXPECT_TRUE(ui.shows("选取"));
    // Cancelling on the crop screen ends the whole picker with one cancel; it does not just go
    // back to the grid.
    ASSERT_TRUE(ui.cancelPhotoPick());
    EXPECT_EQ(delegate->cancels, 1);
    EXPECT_TRUE(delegate->picked.empty());
    EXPECT_TRUE(dismissed());
    // The test still holds the picker after its dismissal, so it can be called. It must answer
    // false and leave the delegate's list as it was.
    EXPECT_FALSE(picker->pickAsset(AssetLibrary().assetAtPath("相机胶卷/IMG_0001.png"), std::nullopt, false))
        << "a finished picker takes nothing more";
    EXPECT_TRUE(delegate->picked.empty());
}

TEST_F(ImagePickerTest, anUnavailableCameraIsReportedAsSuch) {
    // Only the camera is switched off: the photo library has to stay available, with both of its
    // media types.
    mediaScript().cameraAvailable = false;
    EXPECT_FALSE(ImagePickerController::isSourceTypeAvailable(ImagePickerSourceType::Camera));
    EXPECT_TRUE(ImagePickerController::availableMediaTypes(ImagePickerSourceType::Camera).empty());
    EXPECT_TRUE(ImagePickerController::isSourceTypeAvailable(ImagePickerSourceType::PhotoLibrary));
    EXPECT_EQ(ImagePickerController::availableMediaTypes(ImagePickerSourceType::PhotoLibrary),
              (std::vector<std::string>{mediaTypeImage, mediaTypeMovie}));

    // An answer that the source cannot carry out gives no result. The picker stays up with its
    // notice, and the user can still cancel it.
    mediaScript().answers = {PickerAnswer::takePhoto()};
    auto picker = present(ImagePickerSourceType::Camera);
    EXPECT_TRUE(ui.shows("此设备没有可用的相机"));
    EXPECT_FALSE(ui.shows("拍照"));
    EXPECT_EQ(picker->outcome(), ImagePickerController::Outcome::None) << "the scripted photo cannot be taken";
    EXPECT_TRUE(delegate->picked.empty());
    ASSERT_TRUE(ui.cancelPhotoPick());
    EXPECT_EQ(delegate->cancels, 1);
}

TEST_F(ImagePickerTest, refusedAccessShowsANoticeInsteadOfTheSource) {
    // Each case changes one thing in the script, so the notice that shows belongs to that one
    // cause. Denied and restricted access ask for a change in the settings, while a missing
    // library is reported as missing.
    const struct {
        ImagePickerSourceType source;
        std::function<void()> refuse;
        const char* notice;
    } cases[] = {
        {ImagePickerSourceType::Camera, [] { mediaScript().cameraAuthorization = AuthorizationStatus::Denied; },
         "请在设置中允许访问相机"},
        {ImagePickerSourceType::PhotoLibrary, [] { mediaScript().photoLibraryAuthorization = AuthorizationStatus::Restricted; },
         "请在设置中允许访问照片"},
        {ImagePickerSourceType::SavedPhotosAlbum, [] { mediaScript().savedPhotosAlbumAvailable = false; },
         "此设备没有可用的照片图库"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.notice);
        // Takes back the refusal of the case before, which would otherwise still hold for this
        // one.
        resetMediaScript();
        c.refuse();
        auto picker = present(c.source);
        EXPECT_TRUE(ui.shows(c.notice));
        // The notice is not the only barrier: direct calls are turned down as well and return
        // false, so the delegate hears of no photo.
        EXPECT_FALSE(picker->isSourceUsable());
        EXPECT_FALSE(picker->takePhoto(std::nullopt, false));
        EXPECT_FALSE(picker->pickAsset(AssetLibrary().assetAtPath("相机胶卷/IMG_0001.png"), std::nullopt, false));
        ASSERT_TRUE(ui.cancelPhotoPick());
        EXPECT_TRUE(dismissed());
    }
    // One cancel for each of the three cases, as the delegate is shared by all of them.
    EXPECT_EQ(delegate->cancels, 3);
    EXPECT_TRUE(delegate->picked.empty());
}

// Without a scripted photo the camera takes the picture the setting names (a desktop run points
// it at a real picture); a setting that names no readable picture, or none, gives the grey one.
TEST_F(ImagePickerTest, withoutAScriptedPhotoTheCameraTakesThePictureTheSettingNames) {
    // Lies outside the photo library, so the camera can reach it only through the setting.
    const fs::path picture = home() / "portrait.jpg";
    {
        const auto jpeg = test::threeBands({200, 160})->jpegData(0.9);
        std::ofstream(picture, std::ios::binary).write(reinterpret_cast<const char*>(jpeg.data()), std::streamsize(jpeg.size()));
    }
    const fs::path notAPicture = home() / "notes.jpg";
    std::ofstream(notAPicture) << "no picture";
    // Three different failures have to end in the same 1280 x 960 grey picture, and none of them
    // may stop the camera from taking a photo.
    const struct {
        const char* name;
        std::optional<std::string> setting;
        Size size;
        bool grey;
    } cases[] = {
        {"a picture file", picture.string(), {200, 160}, false},
        {"a file that is no picture", notAPicture.string(), {1280, 960}, true},
        {"a file that is not there", (home() / "gone.jpg").string(), {1280, 960}, true},
        {"no setting", std::nullopt, {1280, 960}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Settings::set(kStandinCameraPhotoSetting, c.setting);
        present(ImagePickerSourceType::Camera);
        ASSERT_TRUE(ui.takePhoto());
        ASSERT_FALSE(delegate->picked.empty());
        const ImageRef taken = delegate->picked.back().originalImage;
        ASSERT_TRUE(taken);
        EXPECT_EQ(taken->size(), c.size);
        // The middle of the banded picture is green, so one pixel is enough to tell it from the
        // grey one.
        const Color middle = pixelAt(*taken, {taken->size().width / 2, taken->size().height / 2});
        // 0.02 is about five of 255 levels around 128, checked for each colour by itself.
        const bool grey = std::abs(middle.r - 128 / 255.0) < 0.02 && std::abs(middle.g - 128 / 255.0) < 0.02 &&
                          std::abs(middle.b - 128 / 255.0) < 0.02;
        EXPECT_EQ(grey, c.grey);
        EXPECT_TRUE(dismissed());
    }
    Settings::set(kStandinCameraPhotoSetting, std::nullopt);
}

TEST_F(ImagePickerTest, theCameraTakesTheScriptedPhotoAndRecordsMoviesIntoTheTemporaryFolder) {
    mediaScript().cameraPhoto = test::threeBands({300, 150});
    present(ImagePickerSourceType::Camera, {mediaTypeImage, mediaTypeMovie}, true);
    EXPECT_TRUE(ui.shows("拍照"));
    EXPECT_TRUE(ui.shows("录像"));
    ASSERT_TRUE(ui.takePhoto());
    ASSERT_EQ(delegate->picked.size(), 1u);
    EXPECT_EQ(delegate->picked[0].originalImage, mediaScript().cameraPhoto);
    // (300 - 150) / 2 = 75; the square is as high as the photo.
    EXPECT_EQ(delegate->picked[0].cropRect, Rect(75, 0, 150, 150));
    EXPECT_EQ(delegate->picked[0].referenceURL, "");
    EXPECT_TRUE(dismissed());

    const fs::path clip = home() / "clip.mp4";
    std::ofstream(clip, std::ios::binary) << "a recorded clip";
    // The script names a file as the recording. The picker has to hand out a copy with the same
    // bytes and the same extension, in the temporary folder.
    mediaScript().cameraMovie = clip;
    present(ImagePickerSourceType::Camera, {mediaTypeMovie});
    EXPECT_FALSE(ui.shows("拍照")) << "a movie-only camera takes no photos";
    // The pick is in the list when this returns, so back() below is the movie and not the photo
    // taken before.
    ASSERT_TRUE(ui.recordMovie());
    const PickedMedia& movie = delegate->picked.back();
    EXPECT_EQ(movie.mediaType, mediaTypeMovie);
    EXPECT_EQ(movie.mediaURL.parent_path(), Sandbox::tmp());
    EXPECT_EQ(movie.mediaURL.extension(), ".mp4");
    std::ifstream recorded(movie.mediaURL);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(recorded), {}), "a recorded clip");
    EXPECT_TRUE(fs::exists(clip)) << "the camera's own file stays";
}

TEST_F(ImagePickerTest, movieAssetsAreCopiedOutAndOnlyWhereMoviesAreAllowed) {
    // The script names a movie while the picker allows only photos. The answer is refused, and the
    // picker stays up until the cancel below.
    mediaScript().answers = {PickerAnswer::pick("相机胶卷/VID_0003.MOV")};
    auto photosOnly = present(ImagePickerSourceType::SavedPhotosAlbum);
    EXPECT_EQ(photosOnly->outcome(), ImagePickerController::Outcome::None) << "a movie where only photos are allowed";
    EXPECT_EQ(ui.findByAccessibilityLabel("相机胶卷/VID_0003.MOV"), nullptr) << "and the grid does not show it";
    ASSERT_TRUE(ui.cancelPhotoPick());
    EXPECT_TRUE(dismissed());

    present(ImagePickerSourceType::SavedPhotosAlbum, {mediaTypeImage, mediaTypeMovie});
    // The refused answer is used up, so this time the movie is picked by hand from the grid.
    ASSERT_TRUE(ui.pickPhoto("相机胶卷/VID_0003.MOV"));
    const PickedMedia& movie = delegate->picked.back();
    EXPECT_EQ(movie.mediaType, mediaTypeMovie);
    // A movie comes with a file and a reference URL but without a picture, so a delegate has to
    // look at the media type first.
    EXPECT_EQ(movie.originalImage, nullptr);
    EXPECT_EQ(movie.referenceURL, AssetLibrary().assetAtPath("相机胶卷/VID_0003.MOV")->referenceURL());
    EXPECT_EQ(movie.mediaURL.parent_path(), Sandbox::tmp());
    // Reading the file back shows that the bytes were copied, not just that a path was given.
    std::ifstream copied(movie.mediaURL);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(copied), {}), "movie bytes");
    EXPECT_TRUE(dismissed());

    // The saved-photos picker takes nothing from other albums, even scripted.
    mediaScript().answers = {PickerAnswer::pick("旅行/01.png")};
    auto saved = present(ImagePickerSourceType::SavedPhotosAlbum);
    EXPECT_EQ(ui.imagePicker(), saved.get());
    EXPECT_EQ(saved->outcome(), ImagePickerController::Outcome::None);
    EXPECT_TRUE(mediaScript().answers.empty()) << "the answer was taken, and refused";
}

// Needs no screen or library, since both functions are static and work on a picture alone.
TEST(SquareCrop, keepsTheMiddleSquareOrTheGivenPartInsideThePhoto) {
    const auto wide = Image::solid(Color::black(), {300, 120});
    const auto tall = Image::solid(Color::black(), {101, 250});
    // 100 x 50 at scale 2 is 200 x 100 pixels, and the crop is counted in those: (200 - 100) / 2 =
    // 50 from the left.
    const auto retina = Image::solid(Color::black(), {100, 50}, 2);
    // The odd case rounds down: (250 - 101) / 2 = 74.5 gives 74. A given part is clipped to the
    // photo and need not stay square: from (250, 50) only 50 x 70 of the 100 x 100 lies inside 300
    // x 120. A part wholly outside leaves nothing, so the middle square is kept instead.
    const struct {
        const char* name;
        ImageRef image;
        std::optional<Rect> crop;
        Rect kept;
    } cases[] = {
        {"wide", wide, std::nullopt, Rect(90, 0, 120, 120)},
        {"tall, odd", tall, std::nullopt, Rect(0, 74, 101, 101)},
        {"in pixels at scale 2", retina, std::nullopt, Rect(50, 0, 100, 100)},
        {"given", wide, Rect(10, 10, 100, 100), Rect(10, 10, 100, 100)},
        {"given, clipped", wide, Rect(250, 50, 100, 100), Rect(250, 50, 50, 70)},
        {"given, outside", wide, Rect(400, 0, 50, 50), Rect(90, 0, 120, 120)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Rect kept = ImagePickerController::squareCrop(*c.image, c.crop);
        EXPECT_EQ(kept, c.kept);
        // The picture cut out has the size of the rectangle in pixels, also at scale 2, where it
        // is 100 x 100.
        EXPECT_EQ(ImagePickerController::cropped(*c.image, kept)->size(), kept.size);
    }
}

}  // namespace
