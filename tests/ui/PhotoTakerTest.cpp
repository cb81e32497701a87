// The photo takers over a fixture album, worked as a person would: the action sheet, the
// camera and the platform's pickers, the multi-image album picker in its sliding stack, the
// no-camera message, the permission fallbacks, scaling, and what the result block receives.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/media/picker/ImagePickerController.h"
#include "platform/views/core/Application.h"
#include "platform/views/core/Bundle.h"
#include "platform/views/overlays/ActionSheet.h"
#include "platform/views/render/Render.h"
#include "PhotoAlbumFixture.h"
#include "ui/photos/ClipPhotoTaker.h"
#include "ui/photos/NormalPhotoTaker.h"
#include "ui/photos/PhotoTaker.h"

using namespace muyou;
using namespace platform;

namespace {

// Drives PhotoTaker's static entry points against a fixture album and a scripted camera, and
// checks what the taker shows and hands back. Every test starts with showWithActionType, which
// makes a new current taker, and then works the sheet, picker or album stack through ui.
// ui.settle() comes between steps so that presentations and slides finish before the next look.
// Answers arrive through the result block, which appends one Result for each delivery; way stays
// at -1 until a delivery fills it. The current taker and the presenting controller are static
// state shared by all tests, so TearDown clears both.
struct Result {
    std::vector<PhotoTakerItem> items;
    int way = -1;
};

class PhotoTakerTest : public muyou::test::PhotoAlbumFixture {
protected:
    // Leaves 11 photos in 相机胶卷 and 3 in 旅行. IMG_0011 is the only one that is not square, so a crop
    // shows in its size; the footer count in the album test depends on the total of 11.
    void SetUp() override {
        PhotoAlbumFixture::SetUp();
        host = show(ViewController::make());
        writeAlbum("相机胶卷", 10);
        writePhoto("相机胶卷/IMG_0011.png", photoColour(11), {60, 40});
        writeAlbum("旅行", 3, 20);
    }
    // Both statics outlive the fixture, and a taker can still hold a recorder() block that points
    // into it, so they are cleared before the base class takes the screen down.
    void TearDown() override {
        PhotoTaker::reset();
        BasePhotoTaker::setNavController({});
        PhotoAlbumFixture::TearDown();
    }

    // The block captures this and appends, so several deliveries in one test show up as several
    // entries. It must not be called after the fixture is gone.
    PhotoTakerBlock recorder() {
        return [this](const std::vector<PhotoTakerItem>& items, int way) { results.push_back({items, way}); };
    }
    // Gives null when the item holds a movie path or a reference URL, so callers assert on the
    // result before they read the image.
    static ImageRef imageOf(const PhotoTakerItem& item) {
        const auto* image = std::get_if<ImageRef>(&item);
        return image ? *image : nullptr;
    }
    // Reads only the front alert or sheet, and gives an empty list when nothing is up.
    std::vector<std::string> sheetButtons() {
        const auto shown = ui.alerts();
        return shown.empty() ? std::vector<std::string>{} : shown.front().buttons;
    }
    // The album picker's stack while it is in the window.
    PresentedNavigationController* albumStack() {
        // Null when the current taker is a clip taker, or when a normal taker has made no stack.
        // The taker owns the stack and keeps it after it has slid away, so the pointer lasts only
        // as long as that taker holds it.
        auto normal = std::dynamic_pointer_cast<NormalPhotoTaker>(PhotoTaker::currentTaker());
        return normal ? normal->navigationController.get() : nullptr;
    }
    // Null while the album list is still on top: an album has to be tapped and the push settled
    // first.
    PeloAssetCollectionViewController* grid() {
        auto* stack = albumStack();
        return stack ? dynamic_cast<PeloAssetCollectionViewController*>(stack->topViewController()) : nullptr;
    }

    ViewControllerRef host;
    std::vector<Result> results;
};

TEST_F(PhotoTakerTest, theClipTakerAsksThenReturnsTheCroppedAlbumPhotoWithWayOne) {
    PhotoTaker::showWithActionType(1, recorder());
    ui.settle();
    EXPECT_EQ(sheetButtons(), (std::vector<std::string>{"拍摄", "从相册中选择", "取消"}));
    ASSERT_TRUE(ui.tap("从相册中选择"));
    ui.settle();
    ImagePickerController* picker = ui.imagePicker();
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->sourceType(), ImagePickerSourceType::SavedPhotosAlbum);
    EXPECT_TRUE(picker->allowsEditing());
    EXPECT_EQ(Application::shared().statusBarStyle(), StatusBarStyle::LightContent);
    // The 60 x 40 photo is picked because a square one would come out of the crop at its old size
    // and prove nothing.
    ASSERT_TRUE(ui.pickPhoto("相机胶卷/IMG_0011.png"));
    ui.settle();
    EXPECT_EQ(ui.imagePicker(), nullptr);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].way, 1);
    ASSERT_EQ(results[0].items.size(), 1u);
    const ImageRef image = imageOf(results[0].items[0]);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->size(), Size(40, 40));  // the middle square of the 60 x 40 photo
    // The centre pixel shows that the right photo came back: photoColour(11) is (184, 222, 57).
    EXPECT_EQ(pixelAt(*image, {20, 20}).rgba8(), photoColour(11).rgba8());
}

TEST_F(PhotoTakerTest, startedOnTheCameraTheClipTakerSkipsTheCropAndReturnsWayZero) {
    mediaScript().cameraPhoto = Image::solid(Color::rgb(10, 200, 30), {64, 48});
    std::vector<std::string> order;
    // The longest overload: action, media kind, take way (2 goes straight to the camera), maximum
    // count, adjust flag, adjust size and quality, then the result, before and cancel blocks. The
    // cancel block is left empty here.
    PhotoTaker::showWithActionType(
        2, 1, 2, 1, false, 320.0, 0.6,
        [&](const std::vector<PhotoTakerItem>& items, int way) {
            order.push_back("result");
            results.push_back({items, way});
        },
        [&] { order.push_back(ui.imagePicker() ? "before, picker up" : "before"); }, {});
    ui.settle();
    ImagePickerController* picker = ui.imagePicker();
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->sourceType(), ImagePickerSourceType::Camera);
    EXPECT_FALSE(picker->allowsEditing());
    ASSERT_TRUE(ui.takePhoto());
    // The crop step's confirm button must not appear, since this action takes the photo as it is.
    EXPECT_FALSE(ui.shows("选取"));
    ui.settle();
    // Plain "before" means the block ran while no picker was up, and two entries mean that each
    // block ran once.
    EXPECT_EQ(order, (std::vector<std::string>{"before", "result"}));
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].way, 0);
    ASSERT_NE(imageOf(results[0].items.at(0)), nullptr);
    EXPECT_EQ(imageOf(results[0].items[0])->size(), Size(64, 48));
    EXPECT_EQ(ui.imagePicker(), nullptr);
}

TEST_F(PhotoTakerTest, withoutACameraTheSheetsCameraShowsTheMessageAndNothingElse) {
    mediaScript().cameraAvailable = false;
    // 0 makes the normal taker and 1 the clip taker; both must answer a missing camera in the same
    // way.
    for (int action : {0, 1}) {
        SCOPED_TRACE(action);
        PhotoTaker::showWithActionType(action, recorder());
        ui.settle();
        ASSERT_TRUE(ui.tap("拍摄"));
        ui.settle(2);
        ui.expectToast("你的摄像头不能使用哦～");
        EXPECT_EQ(ui.imagePicker(), nullptr);
        EXPECT_TRUE(ui.alerts().empty());
        // Time passes between the rounds so that the second one does not meet the first one's
        // message.
        advance(5);
        ui.settle();
    }
    EXPECT_TRUE(results.empty());
}

TEST_F(PhotoTakerTest, aClipTakerForVideosRecordsButHandsNothingBack) {
    // The second argument, 2, asks for video, which the movie media type below confirms.
    PhotoTaker::showWithActionType(2, 2, 2, 1, recorder());
    ui.settle();
    ImagePickerController* picker = ui.imagePicker();
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->mediaTypes(), (std::vector<std::string>{mediaTypeMovie}));
    EXPECT_EQ(picker->videoQuality(), VideoQuality::Medium);
    EXPECT_FALSE(ui.shows("拍照"));
    ASSERT_TRUE(ui.recordMovie());
    ui.settle();
    // The recording closes the picker but gives no result, unlike the normal taker, which hands
    // back the movie's path.
    EXPECT_TRUE(results.empty());
    EXPECT_EQ(ui.imagePicker(), nullptr);
}

TEST_F(PhotoTakerTest, withTheCameraRefusedTheAlertNamesTheAppAndThePickerStillComes) {
    mediaScript().cameraAuthorization = AuthorizationStatus::Denied;
    PhotoTaker::showWithActionType(2, 0, 2, 1, recorder());
    ui.settle();
    const auto shown = ui.alerts();
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.front().title, "提示");
    // With an empty name the message check below would still match, without showing that the app
    // is named.
    ASSERT_FALSE(Bundle::main().displayName().empty());
    EXPECT_EQ(shown.front().message,
              "请在iPhone的“设置-隐私-相机”选项中，允许" + Bundle::main().displayName() + "访问你的相机");
    // The picker is already presented while the alert is still up; the refusal does not hold it
    // back.
    ImagePickerController* picker = ui.imagePicker();
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->sourceType(), ImagePickerSourceType::Camera);
    // Once the alert is answered, the picker shows the platform's notice and can be cancelled.
    ASSERT_TRUE(ui.tapAlertButton("确认"));
    ui.settle();
    EXPECT_TRUE(ui.shows("请在设置中允许访问相机"));
    ASSERT_TRUE(ui.cancelPhotoPick());
    ui.settle();
    EXPECT_TRUE(results.empty());
}

TEST_F(PhotoTakerTest, theNormalTakerReturnsUpToItsMaximumOfReferenceURLsInSelectionOrder) {
    PhotoTaker::showWithActionType(0, 0, 1, 3, recorder());
    // Read before any settling: the stack is made within the call, so its state during the slide
    // can be checked.
    auto* stack = albumStack();
    ASSERT_NE(stack, nullptr);
    // The stack's view is put straight into the window instead of being presented from a
    // controller.
    EXPECT_EQ(stack->view()->superview(), &window());
    // Touches are ignored while the stack slides in and accepted again once it has settled.
    EXPECT_TRUE(Application::shared().isIgnoringInteractionEvents());
    ui.settle();
    EXPECT_TRUE(stack->isPresent);
    EXPECT_FALSE(Application::shared().isIgnoringInteractionEvents());
    EXPECT_TRUE(ui.shows("照片"));

    ASSERT_TRUE(ui.tap("相机胶卷"));
    ui.settle();
    auto* g = grid();
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->maximumNumberOfSelection, 3u);
    EXPECT_EQ(g->minimumNumberOfSelection, 1u);
    EXPECT_TRUE(g->tableView().tableFooterView() != nullptr);
    auto* footer = dynamic_cast<AssetCountFooterView*>(g->tableView().tableFooterView().get());
    ASSERT_NE(footer, nullptr);
    EXPECT_EQ(footer->titleLabel().text(), "11张照片 0段视频");
    EXPECT_EQ(g->tableView().numberOfRows(0), 0);  // no select-all row

    // Tapped out of album order on purpose, so the expected 8, 1, 5 can come only from the order
    // of selection.
    for (int n : {8, 1, 5}) ASSERT_TRUE(tapAsset(*g, camera(n)));
    auto* fourth = thumbnail(*g, camera(3));
    ASSERT_NE(fourth, nullptr);
    // The tap itself lands, but three are already chosen and the maximum is 3, so the fourth
    // thumbnail stays unselected.
    ASSERT_TRUE(ui.tap(*fourth));
    EXPECT_FALSE(fourth->isSelected());
    ASSERT_TRUE(ui.tap("完成(3/3)"));
    // Runs what is already due without letting time pass, so the result is seen before the stack
    // has slid out.
    advance(0);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].way, 1);
    AssetLibrary library;
    std::vector<PhotoTakerItem> expected;
    // The URLs come from a separate AssetLibrary, so they have to match by value and not by asset
    // object.
    for (int n : {8, 1, 5}) expected.emplace_back(AssetReferenceURL{library.assetAtPath(camera(n))->referenceURL()});
    EXPECT_EQ(results[0].items, expected);

    // The stack slides away.
    ui.settle();
    EXPECT_EQ(stack->view()->superview(), nullptr);
    EXPECT_FALSE(stack->isPresent);
}

TEST_F(PhotoTakerTest, cancellingTheAlbumPickerCallsTheCancelBlockAndSlidesItAway) {
    int cancels = 0;
    PhotoTaker::showWithActionType(0, 1, 1, 3, false, 320, 0.6, recorder(), {}, [&] { ++cancels; });
    ui.settle();
    ASSERT_TRUE(ui.tap("取消"));
    // Checked before settling: the cancel block runs with the tap, not at the end of the slide.
    EXPECT_EQ(cancels, 1);
    ui.settle();
    ASSERT_NE(albumStack(), nullptr);
    EXPECT_EQ(albumStack()->view()->superview(), nullptr);
    EXPECT_TRUE(results.empty());
}

TEST_F(PhotoTakerTest, theAlbumPickerForVideosIsTitledVideo) {
    // The folder now holds 11 photos and one movie, so a count of 1 shows that the list counts
    // only videos.
    writeMovie("相机胶卷/VID_0012.mov");
    PhotoTaker::showWithActionType(0, 2, 1, 3, recorder());
    ui.settle();
    EXPECT_TRUE(ui.shows("视频"));
    EXPECT_TRUE(ui.shows("(1)"));
}

TEST_F(PhotoTakerTest, aRefusedLibraryFallsBackToThePlatformsLibraryPicker) {
    mediaScript().photoLibraryAuthorization = AuthorizationStatus::Denied;
    int cancels = 0;
    PhotoTaker::showWithActionType(0, 0, 0, 3, false, 320, 0.6, recorder(), {}, [&] { ++cancels; });
    ui.settle();
    ASSERT_TRUE(ui.tap("从相册中选择"));
    ui.settle();
    // No album stack is made at all for a refused library; the platform's picker takes its place.
    EXPECT_EQ(albumStack(), nullptr);
    ImagePickerController* picker = ui.imagePicker();
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->sourceType(), ImagePickerSourceType::PhotoLibrary);
    EXPECT_EQ(picker->mediaTypes(), (std::vector<std::string>{mediaTypeImage}));
    // The platform's picker tells the user the library is locked; its cancel reaches the taker.
    EXPECT_TRUE(ui.shows("请在设置中允许访问照片"));
    ASSERT_TRUE(ui.cancelPhotoPick());
    ui.settle();
    EXPECT_EQ(cancels, 1);
    EXPECT_EQ(ui.imagePicker(), nullptr);
    EXPECT_TRUE(results.empty());
}

TEST_F(PhotoTakerTest, theNormalTakersCameraReturnsOnePhotoOrAMovieWithWayTwo) {
    mediaScript().cameraPhoto = Image::solid(Color::rgb(200, 20, 20), {30, 20});
    PhotoTaker::showWithActionType(0, recorder());
    ui.settle();
    ASSERT_TRUE(ui.tap("拍摄"));
    ui.settle();
    ASSERT_NE(ui.imagePicker(), nullptr);
    EXPECT_FALSE(ui.imagePicker()->allowsEditing());
    ASSERT_TRUE(ui.takePhoto());
    ui.settle();
    EXPECT_EQ(ui.imagePicker(), nullptr);

    // This call replaces the taker that took the photo. Both deliveries land in results because
    // each recorder() block appends to the same list.
    PhotoTaker::showWithActionType(0, 2, 2, 1, recorder());
    ui.settle();
    ASSERT_TRUE(ui.recordMovie());
    ui.settle();

    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[0].way, 2);
    ASSERT_NE(imageOf(results[0].items.at(0)), nullptr);
    EXPECT_EQ(imageOf(results[0].items[0])->size(), Size(30, 20));
    EXPECT_EQ(results[1].way, 2);
    const auto* movie = std::get_if<std::filesystem::path>(&results[1].items.at(0));
    ASSERT_NE(movie, nullptr);
    // The file must still be there after the picker has closed, because the receiver gets only its
    // path.
    EXPECT_TRUE(std::filesystem::exists(*movie));
}

TEST_F(PhotoTakerTest, withTheAdjustFlagTheShorterSideBecomesTheAdjustSize) {
    struct Case {
        int action;
        Size photo, expected;
    };
    // For 3000 x 2000 the shorter side, 2000, becomes 320, a factor of 0.16, and 3000 becomes 480.
    // The second case is upright and uses the normal taker, so both the orientation and the taker
    // change.
    for (const Case& c : {Case{2, {3000, 2000}, {480, 320}}, Case{0, {2000, 3000}, {320, 480}}}) {
        SCOPED_TRACE(c.action);
        // Each round expects exactly one result, so the previous round's has to go.
        results.clear();
        mediaScript().cameraPhoto = Image::solid(Color::rgb(0, 0, 200), c.photo);
        PhotoTaker::showWithActionType(c.action, 1, 2, 1, true, 320.0, 0.6, recorder(), {}, {});
        ui.settle();
        ASSERT_TRUE(ui.takePhoto());
        ui.settle();
        ASSERT_EQ(results.size(), 1u);
        ASSERT_NE(imageOf(results[0].items.at(0)), nullptr);
        EXPECT_EQ(imageOf(results[0].items[0])->size(), c.expected);
    }
}

TEST_F(PhotoTakerTest, cancellingThePlatformPickerCallsTheCancelBlock) {
    int cancels = 0;
    // Take way 1 skips the sheet, and for a clip taker it opens the platform's picker, not the
    // album stack.
    PhotoTaker::showWithActionType(1, 0, 1, 1, false, 320, 0.6, recorder(), {}, [&] { ++cancels; });
    ui.settle();
    ASSERT_TRUE(ui.cancelPhotoPick());
    ui.settle();
    EXPECT_EQ(cancels, 1);
    EXPECT_EQ(ui.imagePicker(), nullptr);
    EXPECT_TRUE(results.empty());
}

TEST_F(PhotoTakerTest, theCurrentTakerIsTheOneMadeLastAndKeepsItAlive) {
    PhotoTaker::showWithActionType(1, 0, 7, 1, recorder());  // an unknown take way: nothing shows
    // Held weakly so that the test itself does not keep the taker alive.
    std::weak_ptr<BasePhotoTaker> first = PhotoTaker::currentTaker();
    ASSERT_FALSE(first.expired());
    EXPECT_NE(std::dynamic_pointer_cast<ClipPhotoTaker>(first.lock()), nullptr);
    EXPECT_FALSE(first.lock()->forbidEdited);
    EXPECT_TRUE(ui.alerts().empty());
    EXPECT_EQ(ui.imagePicker(), nullptr);

    PhotoTaker::showWithActionType(0, 0, 7, 1, recorder());
    // The static reference was the first taker's last owner, so making another taker destroys it.
    EXPECT_TRUE(first.expired());
    auto normal = std::dynamic_pointer_cast<NormalPhotoTaker>(PhotoTaker::currentTaker());
    ASSERT_NE(normal, nullptr);
    EXPECT_TRUE(normal->forbidEdited);
    // The short overload takes no adjust values; 320 and 0.6 are what it fills in.
    EXPECT_EQ(normal->fAdjustPhotoSize, 320.0);
    EXPECT_EQ(normal->fAdjustPhotoQuality, 0.6);
    EXPECT_EQ(normal->takeWayType, 7);
}

TEST_F(PhotoTakerTest, thePickersArePresentedOnTheControllerSetForThem) {
    auto nav = show(std::make_shared<NavigationController>(ViewController::make()));
    auto pushed = ViewController::make();
    // Pushed without animation, so the controller is in the stack before the picker is asked for.
    nav->pushViewController(pushed, false);
    BasePhotoTaker::setNavController(pushed);
    PhotoTaker::showWithActionType(2, 0, 1, 1, recorder());
    ui.settle();
    ASSERT_NE(ui.imagePicker(), nullptr);
    EXPECT_EQ(ui.imagePicker()->presentingViewController(), nav.get());  // presented from the outermost
    // Presenting from the outer controller leaves the stored one unchanged.
    EXPECT_EQ(BasePhotoTaker::navController(), pushed);
}

}  // namespace
