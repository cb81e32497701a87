// The "我的" tab end to end against the stand-in: a seeded user signs in, takes a new head image,
// and the header shows it from the service's thumbnail; the rent-out form takes it too. The user
// applies for real-name accreditation with three photos and the row reads "审核中", also after
// a restart, with no identity photo left on the device.

#include <httplib.h>

#include <set>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "PersonalCenterFixture.h"
#include "platform/core/Sandbox.h"
#include "platform/views/controls/TextField.h"
#include "profile/AccreditationViewController.h"
#include "rentout/RequirementMyRentViewController.h"
#include "standin/StandinService.h"

namespace muyou::test {
namespace {

using nlohmann::json;

constexpr const char* kHeadPhone = "13800000001";  // seeded as user 1
constexpr const char* kHeadPassword = "head123";

class CentreAgainstStandin : public PersonalCenterFixture {
protected:
    void SetUp() override {
        PersonalCenterFixture::SetUp();
        useStandin();
    }

    json post(const std::string& path, const httplib::Params& params) {
        httplib::Client client("127.0.0.1", standinService()->port());
        const auto reply = client.Post("/muyou/" + path, params);
        return reply ? json::parse(reply->body, nullptr, false) : json();
    }
    void setPassword() {
        post("user/getphonecode", {{"phone", kHeadPhone}});
        const auto code = standinService()->issuedCodes().at(kHeadPhone).code;
        ASSERT_EQ(post("user/findPwd", {{"phone", kHeadPhone}, {"phoneCode", code}, {"pwd", kHeadPassword}})["errorCode"], 0);
    }
    // The files in the home folder that hold a picture, but for the downloads' cache (pictures
    // fetched from the service).
    static std::set<std::filesystem::path> picturesOnDevice() {
        std::set<std::filesystem::path> found;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(platform::Sandbox::home())) {
            if (entry.path().parent_path().filename() == "ImageDownloader") continue;
            if (entry.is_regular_file() && platform::Image::fromFile(entry.path())) found.insert(entry.path());
        }
        return found;
    }
    void signIn() {
        ASSERT_TRUE(ui.tapTab("我的"));
        ASSERT_TRUE(ui.settle());
        ASSERT_TRUE(ui.typeInto(ui.find("请输入手机号码"), kHeadPhone));
        ASSERT_TRUE(ui.typeInto(ui.find("请输入6-12位密码"), kHeadPassword));
        ASSERT_TRUE(ui.tap("登录"));
        finishRequests();
        ASSERT_TRUE(UserPersonalInfo::instance()->token.has_value());
        if (ui.topController() != &centre()) {
            ASSERT_TRUE(ui.tapTab("我的"));
        }
        ASSERT_TRUE(ui.settle());
        ASSERT_EQ(ui.topController(), &centre());
    }
};

TEST_F(CentreAgainstStandin, aHeadImageUploadedFromTheCentreShowsFromTheServicesThumbnail) {
    setPassword();
    platform::mediaScript().cameraPhoto = platform::Image::solid(platform::Color::rgb(90, 160, 220), {1000, 800});
    launch();
    finishRequests();
    signIn();

    ASSERT_TRUE(ui.tap(*header().headerBtn));
    ASSERT_TRUE(ui.settle());
    ASSERT_TRUE(ui.tapAlertButton("拍照"));
    ASSERT_TRUE(ui.settle());
    ASSERT_TRUE(ui.takePhoto());
    finishRequests();

    const auto session = UserPersonalInfo::instance();
    ASSERT_TRUE(session->headPhotoUrl);
    const std::string url = *session->headPhotoUrl;
    EXPECT_NE(url.find("/standin/photos/user-1-"), std::string::npos) << url;
    EXPECT_EQ(session->personalimages, url);
    // The upload is 800 points wide and square: its "@!p160x" form is 160 x 160.
    ASSERT_TRUE(waitFor([&] {
        auto image = header().headerBtn->currentImage();
        return image && image->size().width == 160 && image->size().height == 160;
    }));

    // The rent-out form takes the new image as its first personal image.
    ASSERT_TRUE(ui.tapTab("我要出租"));
    ASSERT_TRUE(ui.settle());
    EXPECT_EQ(tabBar().publicVC->saveDic.value("personalimages", ""), url);

    // The service keeps it for the next sign-in.
    const auto login = post("user/login", {{"phone", kHeadPhone}, {"pwd", kHeadPassword}});
    EXPECT_EQ(login["data"]["headPhotoUrl"], url);
}

TEST_F(CentreAgainstStandin, anAccreditationAppliedForStaysUnderReviewAfterARestartWithNoPhotoLeft) {
    setPassword();
    launch();
    finishRequests();
    signIn();
    ASSERT_EQ(UserPersonalInfo::instance()->type, 0.0);
    const auto picturesBefore = picturesOnDevice();
    ASSERT_TRUE(ui.tapRow(table(), {0, 3}));
    ASSERT_TRUE(ui.settle());
    auto* form = ui.top<AccreditationViewController>();
    ASSERT_TRUE(form);
    const std::array colors{platform::Color::rgb(200, 40, 90), platform::Color::rgb(30, 90, 200), platform::Color::rgb(60, 180, 90)};
    for (std::size_t slot = 0; slot < 3; ++slot) {
        platform::mediaScript().cameraPhoto = platform::Image::solid(colors[slot], {900, 900});
        ASSERT_TRUE(ui.tap(*form->headView->buttons[slot]));
        ASSERT_TRUE(ui.settle());
        ASSERT_TRUE(ui.tapAlertButton("拍照"));
        ASSERT_TRUE(ui.settle());
        ASSERT_TRUE(ui.takePhoto());
        finishRequests();
        ASSERT_TRUE(ui.settle());
    }
    for (const auto& url : form->headView->btnList) EXPECT_NE(url.find("/standin/photos/realname-1-"), std::string::npos) << url;
    ASSERT_TRUE(ui.typeInto(ui.find("请正确填写姓名"), "张三"));
    ASSERT_TRUE(ui.typeInto(ui.find("请正确填写身份证号"), "11010519491231002X"));
    ASSERT_TRUE(ui.pressReturn());
    ASSERT_TRUE(ui.tap("认证"));
    finishRequests();
    ASSERT_TRUE(ui.settle());
    EXPECT_EQ(ui.topController(), &centre());
    EXPECT_EQ(row({0, 3}).detailLabel->text(), "审核中");
    EXPECT_EQ(picturesOnDevice(), picturesBefore) << "no identity photo was written on the device";

    relaunch();
    finishRequests();
    if (!UserPersonalInfo::instance()->token) signIn();
    ASSERT_TRUE(ui.tapTab("我的"));
    ASSERT_TRUE(ui.settle());
    EXPECT_EQ(UserPersonalInfo::instance()->type, 1.0) << "the sign-in reply says 1";
    EXPECT_EQ(row({0, 3}).detailLabel->text(), "审核中");
    ASSERT_TRUE(ui.tapRow(table(), {0, 3}));
    ASSERT_TRUE(ui.settle());
    EXPECT_EQ(ui.topController(), &centre()) << "the row is inert";
}

}  // namespace
}  // namespace muyou::test
