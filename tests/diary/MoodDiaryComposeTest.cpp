// Writing a diary post: text only, photos from the camera (added, replaced, deleted), the
// upload and the save, and what a refusal or a success leaves.

#include <gtest/gtest.h>

#include "DiaryFixture.h"
#include "diary/MoodDiaryPubilshViewController.h"
#include "platform/views/controls/Button.h"
#include "platform/views/controls/PlaceholderTextView.h"
#include "platform/testing/TestImages.h"

namespace muyou::test {
namespace {

using platform::Color;

// Drives the compose screen through its visible controls, on a stack whose bottom screen the tests
// call root. The tests share compose and the successes counter. editor() and the photo helpers
// dereference compose, so openCompose() has to run first in each test.
class MoodDiaryCompose : public DiaryFixture {
protected:
    // The returned reference stays valid because the compose member also owns the controller, even
    // after a successful publish has popped it from the stack. The check on settling is an EXPECT
    // because ASSERT macros need a function that returns void.
    MoodDiaryPubilshViewController& openCompose() {
        compose = std::make_shared<MoodDiaryPubilshViewController>();
        // The callback captures the fixture and only counts, so a test can tell one success from
        // none or from a repeated one.
        compose->successblock = [this] { ++successes; };
        stack->pushViewController(compose, true);
        EXPECT_TRUE(ui.settle());
        return *compose;
    }
    MoodDiaryPublishView& editor() { return compose->publishView(); }

    // Takes a photo of one colour through the sheet of `button` (the add button: a new photo).
    void takePhotoWith(platform::Button& button, Color color) {
        // The scripted camera has to hold its picture before the shutter is pressed further down.
        // One flat colour makes each photo recognisable later from a single pixel.
        platform::mediaScript().cameraPhoto = platform::Image::solid(color, {400, 300});
        ASSERT_TRUE(ui.tap(button));
        ASSERT_TRUE(ui.settle());
        ASSERT_TRUE(ui.tapAlertButton("拍照"));
        ASSERT_TRUE(ui.settle());
        ASSERT_TRUE(ui.takePhoto());
        ASSERT_TRUE(ui.settle());
    }
    void addPhoto(Color color) { takePhotoWith(editor().addButton(), color); }

    // The red channel of the middle of an uploaded part.
    static int redOf(const platform::test::RecordedPart& part) {
        // The recorded part holds its bytes as characters, while the decoder takes unsigned bytes.
        // The span only views them, so part must outlive the call, which the reference parameter
        // ensures.
        const auto image = platform::Image::decode(
            std::span(reinterpret_cast<const std::uint8_t*>(part.content.data()), part.content.size()));
        if (!image) return -1;
        // Red sits in bits 16 to 23 of the pixel: 0xff0a0000 shifted right by 16 is 0xff0a, and
        // the mask leaves 0x0a, which is 10.
        return static_cast<int>(
            (platform::test::pixel(image->surface(), image->pixelWidth() / 2, image->pixelHeight() / 2) >> 16) & 0xFF);
    }

    std::shared_ptr<MoodDiaryPubilshViewController> compose;
    int successes = 0;
};

// Neighbouring reds lie 30 apart, more than twice the tolerance of 12 used on uploaded photos. A
// part near 10 reaches 22 at most and one near 40 starts at 28, so no part can pass for its
// neighbour.
const Color kComposeColors[] = {Color::rgb(10, 0, 0),  Color::rgb(40, 0, 0),  Color::rgb(70, 0, 0),
                              Color::rgb(100, 0, 0), Color::rgb(130, 0, 0), Color::rgb(160, 0, 0),
                              Color::rgb(190, 0, 0), Color::rgb(220, 0, 0), Color::rgb(250, 0, 0)};

TEST_F(MoodDiaryCompose, aTextOnlyPostIsSavedWithoutAnUploadAndABlankOneIsRefused) {
    api.route("photo/photosave", ok("null"));
    openCompose();
    // Spaces and a line break make a text that is not empty but holds nothing to read, so a check
    // for an empty string alone would let it through.
    ASSERT_TRUE(ui.typeInto(editor().textView(), " \n "));
    ASSERT_TRUE(ui.tap("发布"));
    ui.expectToast("不能发送空消息");
    // Any request already queued gets its chance to go out before the count is read, otherwise
    // zero would prove nothing.
    loop().runUntilIdle();
    EXPECT_EQ(api.requestCount(), 0u);

    // Replacing rather than typing on removes the blank characters, so the saved text can be
    // compared exactly.
    ASSERT_TRUE(ui.replaceText(editor().textView(), "今天很好"));
    ASSERT_TRUE(ui.tap("发布"));
    finishRequests();
    ASSERT_EQ(api.requestsTo("photo/photosave").size(), 1u);
    const auto saved = api.last("photo/photosave");
    // The full list of names is compared, which also proves that a post without photos carries no
    // "images" field at all, not even an empty one.
    EXPECT_EQ(saved.fieldNames(), (std::vector<std::string>{"dyname", "token"}));
    EXPECT_EQ(saved.field("dyname"), "今天很好");
    EXPECT_EQ(saved.field("token"), "token-1");
    EXPECT_TRUE(api.requestsTo("photo/updateWasPhoto").empty());
    EXPECT_EQ(successes, 1);
    EXPECT_EQ(ui.huds(), (std::vector<std::string>{"发布成功"}));
    EXPECT_EQ(ui.topController(), root.get());
}

// Follows the photos from the grid into the upload and the returned addresses into the save. The
// colours added are reds 10, 100 and 190, and the second is then replaced by 250, so the parts
// must read 10, 250, 190.
TEST_F(MoodDiaryCompose, photosAreUploadedInGridOrderThenSavedWithTheTextAsTyped) {
    api.route("photo/updateWasPhoto", ok(R"(["http://x/1.jpg","http://x/2.jpg","http://x/3.jpg"])"));
    api.route("photo/photosave", ok("null"));
    openCompose();
    addPhoto(kComposeColors[0]);
    addPhoto(kComposeColors[3]);
    addPhoto(kComposeColors[6]);
    // Replacing the second through its own sheet keeps three photos, the new one second.
    takePhotoWith(*editor().btnArray()[1], kComposeColors[8]);
    ASSERT_EQ(editor().imagesArray().size(), 3u);
    // Spaces alone are refused for a post without photos. With photos they are accepted, and the
    // save below must carry them untrimmed.
    ASSERT_TRUE(ui.typeInto(editor().textView(), "   "));
    ASSERT_TRUE(ui.tap("发布"));
    finishRequests();

    const auto upload = api.last("photo/updateWasPhoto");
    EXPECT_EQ(upload.field("token"), "token-1");
    ASSERT_EQ(upload.files.size(), 3u);
    // Every part uses the same field name, so only the order of the parts and their colours show
    // which photo went where.
    std::vector<int> reds;
    for (const auto& part : upload.files) {
        EXPECT_EQ(part.name, "photos");
        reds.push_back(redOf(part));
    }
    ASSERT_EQ(reds.size(), 3u);
    EXPECT_NEAR(reds[0], 10, 12);
    EXPECT_NEAR(reds[1], 250, 12);
    EXPECT_NEAR(reds[2], 190, 12);
    const auto saved = api.last("photo/photosave");
    EXPECT_EQ(saved.field("dyname"), "   ");
    // The save joins the addresses with commas in the order the upload reply gave them, with no
    // comma at the end.
    EXPECT_EQ(saved.field("images"), "http://x/1.jpg,http://x/2.jpg,http://x/3.jpg");
    EXPECT_EQ(successes, 1);
}

TEST_F(MoodDiaryCompose, aPhotoAddedWhileTypingLowersTheKeyboardForTheSheetAndKeepsTheText) {
    api.route("photo/updateWasPhoto", ok(R"(["http://x/1.jpg"])"));
    api.route("photo/photosave", ok("null"));
    openCompose();
    // Typing first leaves the keyboard up when the add button is tapped, which is the situation
    // this test is about.
    ASSERT_TRUE(ui.typeInto(editor().textView(), "去海边"));
    addPhoto(kComposeColors[2]);  // the sheet's buttons are not under the keyboard
    ASSERT_EQ(editor().imagesArray().size(), 1u);
    ASSERT_TRUE(ui.tap("发布"));
    finishRequests();
    EXPECT_EQ(api.last("photo/photosave").field("dyname"), "去海边");
    EXPECT_EQ(api.last("photo/photosave").field("images"), "http://x/1.jpg");
    EXPECT_EQ(successes, 1);
}

TEST_F(MoodDiaryCompose, ninePhotosHideTheAddButtonAndDeletingTheFifthMovesTheRestBack) {
    openCompose();
    // Each round goes through the add button, so it must still be reachable with eight photos in
    // the grid and disappear only with the ninth.
    for (const auto& color : kComposeColors) addPhoto(color);
    ASSERT_EQ(editor().imagesArray().size(), 9u);
    EXPECT_FALSE(ui.isOnScreen(editor().addButton()));

    ASSERT_TRUE(ui.tap(*editor().btnArray()[4]));
    ASSERT_TRUE(ui.settle());
    const auto alerts = ui.alerts();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].title, "请选择图片来源");
    EXPECT_EQ(alerts[0].buttons, (std::vector<std::string>{"从相册中选取", "拍照", "删除", "取消"}));
    // The sixth button is held before the deletion because its index changes. Afterwards the same
    // object must be found at index 4, which shows that buttons are moved along and not rebuilt.
    const auto sixth = editor().btnArray()[5];
    ASSERT_TRUE(ui.tapAlertButton("删除"));
    ASSERT_TRUE(ui.settle());
    ASSERT_EQ(editor().imagesArray().size(), 8u);
    EXPECT_EQ(editor().btnArray()[4], sixth);
    EXPECT_EQ(sixth->frame(), editor().slotFrame(4));
    // Eight photos fill slots 0 to 7, so the add button comes back in slot 8, the last of the
    // nine.
    EXPECT_EQ(editor().addButton().frame(), editor().slotFrame(8));
    EXPECT_TRUE(ui.isOnScreen(editor().addButton()));
    // Images and buttons are kept in two parallel arrays. Both must lose the same entry, or the
    // grid would show one photo and upload another.
    EXPECT_EQ(editor().imagesArray()[4], sixth->currentBackgroundImage());

    // The add button's own sheet has no "删除".
    ASSERT_TRUE(ui.tap(editor().addButton()));
    ASSERT_TRUE(ui.settle());
    EXPECT_EQ(ui.alerts().at(0).buttons, (std::vector<std::string>{"从相册中选取", "拍照", "取消"}));
}

TEST_F(MoodDiaryCompose, aRefusedUploadOrSaveShowsItsReasonAndKeepsTheScreen) {
    // The replies are used up in order: the first publish meets the refusal and the second gets an
    // address, which lets it reach the refused save.
    api.routeSequence("photo/updateWasPhoto", {refused("图片太大"), ok(R"(["http://x/1.jpg"])")});
    api.route("photo/photosave", refused("内容违规"));
    auto& screen = openCompose();
    addPhoto(kComposeColors[2]);
    ASSERT_TRUE(ui.tap("发布"));
    finishRequests();
    ui.expectToast("图片太大");
    // The save needs the addresses from the upload, so a refused upload must end the publish
    // before any save is sent.
    EXPECT_TRUE(api.requestsTo("photo/photosave").empty());

    // Nothing is entered again before this second attempt, so it relies on the photo having
    // survived the first failure.
    ASSERT_TRUE(ui.tap("发布"));
    finishRequests();
    ui.expectToast("内容违规");
    EXPECT_EQ(api.last("photo/photosave").field("images"), "http://x/1.jpg");
    EXPECT_EQ(successes, 0);
    EXPECT_EQ(ui.topController(), &screen);
    EXPECT_EQ(editor().imagesArray().size(), 1u);
}

TEST_F(MoodDiaryCompose, anUploadAcceptedWithoutAUsableAddressForEachPhotoFailsThePublish) {
    struct Case {
        const char* name;
        const char* reply;
    };
    // All six replies report errorCode 0, so the code alone cannot decide. With two photos in the
    // grid, the last two replies even have the right number of entries, and only a look at each
    // entry finds the blank or the number.
    const Case cases[] = {
        {"no data", R"({"errorCode":0,"errormsg":"成功"})"},
        {"null data", R"({"errorCode":0,"errormsg":"成功","data":null})"},
        {"a text", R"({"errorCode":0,"errormsg":"成功","data":"http://x/1.jpg"})"},
        {"one address for two photos", R"({"errorCode":0,"errormsg":"成功","data":["http://x/1.jpg"]})"},
        {"a blank address", R"({"errorCode":0,"errormsg":"成功","data":["http://x/1.jpg"," "]})"},
        {"a number", R"({"errorCode":0,"errormsg":"成功","data":["http://x/1.jpg",7]})"},
    };
    api.route("photo/photosave", ok("null"));
    auto& screen = openCompose();
    ASSERT_TRUE(ui.typeInto(editor().textView(), "海边"));
    addPhoto(kComposeColors[0]);
    addPhoto(kComposeColors[1]);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The route is set anew in each round, while the screen, its text and its two photos carry
        // over from the round before.
        api.route("photo/updateWasPhoto", platform::test::Reply::json(c.reply));
        ASSERT_TRUE(ui.tap("发布"));
        finishRequests();
        ui.expectToast("上传失败");
        // Each round expects the same toast, so time moves on and the screen settles before the
        // next publish.
        advance(1);
        ASSERT_TRUE(ui.settle());
        EXPECT_TRUE(api.requestsTo("photo/photosave").empty()) << "the post is not saved without its photos";
        EXPECT_EQ(successes, 0);
        EXPECT_TRUE(ui.huds().empty());
        EXPECT_EQ(ui.topController(), &screen);
        EXPECT_EQ(editor().textView().text(), "海边");
        EXPECT_EQ(editor().imagesArray().size(), 2u);
    }
    // After six failures the untouched text and photos go through once the reply has one address
    // for each photo, so the failures left nothing that blocks a later publish.
    api.route("photo/updateWasPhoto", ok(R"(["http://x/1.jpg","http://x/2.jpg"])"));
    ASSERT_TRUE(ui.tap("发布"));
    finishRequests();
    EXPECT_EQ(api.last("photo/photosave").field("images"), "http://x/1.jpg,http://x/2.jpg");
    EXPECT_EQ(successes, 1);
}

TEST_F(MoodDiaryCompose, withoutACameraTheSheetSaysSo) {
    // Set before the sheet is used, so that choosing the camera finds none.
    platform::mediaScript().cameraAvailable = false;
    openCompose();
    ASSERT_TRUE(ui.tap(editor().addButton()));
    ASSERT_TRUE(ui.settle());
    ASSERT_TRUE(ui.tapAlertButton("拍照"));
    ASSERT_TRUE(ui.settle());
    const auto alerts = ui.alerts();
    // Exactly one alert means the source sheet has gone and the error stands alone, not stacked on
    // top of it.
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].title, "错误信息");
    EXPECT_EQ(alerts[0].message, "当前设备不支持拍摄功能");
    EXPECT_EQ(alerts[0].buttons, (std::vector<std::string>{"确认"}));
    EXPECT_EQ(ui.imagePicker(), nullptr);
}

}  // namespace
}  // namespace muyou::test
