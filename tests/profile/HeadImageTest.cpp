// A new head image from the "我的" header: the source sheet, a device without a camera, and the
// upload with what each answer leaves on the screen and in the session.

#include <filesystem>

#include <gtest/gtest.h>

#include "PersonalCenterFixture.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/Sandbox.h"
#include "platform/views/overlays/Toast.h"
#include "rentout/RequirementMyRentViewController.h"

namespace muyou::test {
namespace {

using platform::Rect;
using platform::test::Reply;

// The tests both route this path and count the requests to it, so an empty requestsTo(kUpload)
// means that no upload was sent.
constexpr const char* kUpload = "user/updatePersonHeardPhoto";

class HeadImage : public PersonalCenterFixture {
protected:
    void SetUp() override {
        PersonalCenterFixture::SetUp();
        // The scripted camera hands out this picture, so takePhoto needs no real device.
        platform::mediaScript().cameraPhoto = platform::Image::solid(platform::Color::rgb(200, 40, 90), {900, 600});
        // The widths tell the pictures apart in shownWidth: 300 is the earlier image, 640 the new
        // one in full and 160 its thumbnail.
        earlier = servePicture("old.jpg", {300, 300});
        fresh = servePicture("new.jpg", {640, 640});
        // The thumbnail's name is the full image's name with "@!p160x" added, and it is served as
        // a picture of its own.
        servePicture("new.jpg@!p160x", {160, 160}, platform::Color::rgb(90, 160, 220));
        // Counts the announcements and checks that each comes without an object or user info, so
        // listeners have to take the new image from the session.
        platform::NotificationCenter::defaultCenter().addObserver(
            this, kChangeRentHeaderImageNotification, [this](const platform::Notification& n) {
                ++announced;
                EXPECT_EQ(n.object, nullptr);
                EXPECT_TRUE(n.userInfo.is_null());
            });
    }

    // Both session fields start at the earlier image because an accepted upload changes both; a
    // refused one must leave both as set here.
    PersonalCenterViewController1& openWithImage() {
        auto session = defaultSession();
        session["headPhotoUrl"] = earlier;
        session["personalimages"] = earlier;
        return openCentre(session);
    }
    // Taps the header image and then the named button of the source sheet. Settling in between
    // lets the sheet come up before its button is looked for, and the second time lets the picker
    // or an alert appear.
    void pickFrom(const std::string& source) {
        ASSERT_TRUE(ui.tap(*header().headerBtn));
        ASSERT_TRUE(ui.settle());
        ASSERT_TRUE(ui.tapAlertButton(source));
        ASSERT_TRUE(ui.settle());
    }
    // Gives 0 while no image is set, so a waitFor on a width simply goes on waiting until the
    // picture has loaded.
    double shownWidth() const {
        auto image = header().headerBtn->currentImage();
        return image ? image->size().width : 0;
    }

    std::string earlier, fresh;
    int announced = 0;
};

TEST_F(HeadImage, theSheetOffersTheAlbumTheCameraAndCancel) {
    openWithImage();
    ASSERT_TRUE(ui.tap(*header().headerBtn));
    ASSERT_TRUE(ui.settle());
    const auto alerts = ui.alerts();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts.front().title, "请选择图片来源");
    EXPECT_EQ(alerts.front().message, "");
    EXPECT_EQ(alerts.front().buttons, (std::vector<std::string>{"从手机相册选择", "拍照", "取消"}));
    ASSERT_TRUE(ui.tapAlertButton("取消"));
    ASSERT_TRUE(ui.settle());
    EXPECT_EQ(ui.imagePicker(), nullptr);
    EXPECT_TRUE(ui.alerts().empty());
}

TEST_F(HeadImage, withoutACameraTheDeviceSaysSo) {
    // Set before the source is chosen, since "拍照" must then lead to an alert in place of the
    // picker.
    platform::mediaScript().cameraAvailable = false;
    openWithImage();
    pickFrom("拍照");
    EXPECT_EQ(ui.imagePicker(), nullptr);
    const auto alerts = ui.alerts();
    // The source sheet counts as an alert as well, so exactly one here means that it has closed
    // and the error alone is left.
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts.front().title, "错误信息!");
    EXPECT_EQ(alerts.front().message, "当前设备不支持拍摄功能");
    EXPECT_EQ(alerts.front().buttons, std::vector<std::string>{"确认"});
    EXPECT_TRUE(api.requestsTo(kUpload).empty());
}

TEST_F(HeadImage, anAcceptedUploadBecomesTheSessionsImageAndIsAnnouncedOnce) {
    // "data" carries the address of the new image, which is what the session's two fields must
    // hold afterwards.
    api.route(kUpload, Reply::json(R"({"errorCode":0,"errormsg":"上传成功","data":")" + fresh + R"("})"));
    openWithImage();
    pickFrom("拍照");
    ASSERT_TRUE(ui.takePhoto());
    // Stops short of the toast's half second, so its text and place can still be checked below.
    finishRequests(0.3);

    ASSERT_EQ(api.requestsTo(kUpload).size(), 1u);
    const auto upload = api.last(kUpload);
    EXPECT_EQ(upload.field("token"), "tok-9");
    ASSERT_EQ(upload.files.size(), 1u);
    EXPECT_EQ(upload.files[0].name, "photos");
    EXPECT_EQ(upload.files[0].fileName, "0.png");

    // The reply's words for half a second, in the middle of the header (the picker may still be
    // on its way down over it).
    const auto toasts = ui.findAll<platform::Toast>(true);
    ASSERT_EQ(toasts.size(), 1u);
    EXPECT_EQ(toasts[0]->text(), "上传成功");
    EXPECT_EQ(toasts[0]->superview(), &header());
    EXPECT_NEAR(toasts[0]->center().y, 122, 1);
    advance(0.5);
    ASSERT_TRUE(ui.settle());
    EXPECT_TRUE(ui.findAll<platform::Toast>(true).empty());

    const auto session = UserPersonalInfo::instance();
    EXPECT_EQ(session->headPhotoUrl, fresh);
    EXPECT_EQ(session->personalimages, fresh);
    EXPECT_EQ(announced, 1);
    // The picture loads on its own time, so the width is waited for instead of read once.
    ASSERT_TRUE(waitFor([&] { return shownWidth() == 160; })) << "the thumbnail of the new image";

    // The next appearance shows the new image in full.
    ASSERT_TRUE(ui.tapRow(table(), {1, 0}));
    // Opening another screen and coming back makes this one appear again, which swaps the 160 wide
    // thumbnail for the 640 wide image.
    ASSERT_TRUE(ui.settle());
    ASSERT_TRUE(ui.tapBack());
    ASSERT_TRUE(ui.settle());
    ASSERT_TRUE(waitFor([&] { return shownWidth() == 640; }));
    // Appearing again must not announce the image a second time.
    EXPECT_EQ(announced, 1);
}

TEST_F(HeadImage, thePickedImagesCopyIsDeletedOnceTheUploadHasEnded) {
    // Counts the .jpg files in the sandbox's temporary directory. With the error code overload, a
    // directory that cannot be opened gives an empty range, and so a count of 0, instead of an
    // exception.
    const auto jpegs = [] {
        std::size_t count = 0;
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(platform::Sandbox::tmp(), ec)) {
            count += entry.path().extension() == ".jpg" ? 1 : 0;
        }
        return count;
    };
    // The three ways an upload can end here: accepted, refused with a message, and a server error
    // without JSON. The copy has to go in each case.
    const Reply answers[] = {Reply::json(R"({"errorCode":0,"errormsg":"上传成功","data":")" + fresh + R"("})"),
                             Reply::json(R"({"errorCode":3,"errormsg":"图片太大"})"),
                             Reply::text("busy", "text/plain", 500)};
    openWithImage();
    for (const Reply& answer : answers) {
        // Holding the answer keeps the upload open, so the copy can be seen on disk before it is
        // deleted. The wait for one request in flight makes sure the upload has really started.
        auto held = holdNext(kUpload, answer, answer);
        pickFrom("拍照");
        ASSERT_TRUE(ui.takePhoto());
        ASSERT_TRUE(waitFor([&] { return api.inFlight() == 1; }));
        // Exactly one also shows that the earlier rounds left no copy behind.
        EXPECT_EQ(jpegs(), 1u);
        held->release();
        finishRequests(1.1);
        EXPECT_EQ(jpegs(), 0u);
    }
}

TEST_F(HeadImage, aRefusedUploadShowsItsWordsAndTheEarlierImage) {
    api.route(kUpload, Reply::json(R"({"errorCode":1,"errormsg":"图片格式不对"})"));
    openWithImage();
    // Waits until the earlier image is really on the header, so the same width at the end means
    // that it is shown after the refusal.
    ASSERT_TRUE(waitFor([&] { return shownWidth() == 300; }));
    pickFrom("拍照");
    ASSERT_TRUE(ui.takePhoto());
    finishRequests(0.3);
    ASSERT_EQ(api.requestsTo(kUpload).size(), 1u);
    const auto toasts = ui.findAll<platform::Toast>(true);
    ASSERT_EQ(toasts.size(), 1u);
    EXPECT_EQ(toasts[0]->text(), "图片格式不对");
    const auto session = UserPersonalInfo::instance();
    EXPECT_EQ(session->headPhotoUrl, earlier);
    EXPECT_EQ(session->personalimages, earlier);
    EXPECT_EQ(announced, 0);
    ASSERT_TRUE(waitFor([&] { return shownWidth() == 300; }));
}

TEST_F(HeadImage, withoutAReplyOnlyThePostersToastShows) {
    // A plain text 502 has no "errormsg" to show, so the words on screen have to come from the app
    // itself.
    api.route(kUpload, Reply::text("down", "text/plain", 502));
    openWithImage();
    pickFrom("拍照");
    ASSERT_TRUE(ui.takePhoto());
    finishRequests(0.3);
    ASSERT_EQ(api.requestsTo(kUpload).size(), 1u);
    // The full list is compared, so a second toast from the screen would fail the test.
    EXPECT_EQ(ui.toasts(), std::vector<std::string>{"连接超时,请检查网络"});
    EXPECT_EQ(UserPersonalInfo::instance()->headPhotoUrl, earlier);
    EXPECT_EQ(announced, 0);
}

TEST_F(HeadImage, cancellingThePickerChangesNothing) {
    openWithImage();
    pickFrom("从手机相册选择");
    // The picker must have come up first, or its absence after the cancel would prove nothing.
    ASSERT_TRUE(ui.imagePicker());
    ASSERT_TRUE(ui.cancelPhotoPick());
    ASSERT_TRUE(ui.settle());
    EXPECT_EQ(ui.imagePicker(), nullptr);
    EXPECT_TRUE(api.requestsTo(kUpload).empty());
    EXPECT_EQ(UserPersonalInfo::instance()->headPhotoUrl, earlier);
    EXPECT_EQ(announced, 0);
}

}  // namespace
}  // namespace muyou::test
