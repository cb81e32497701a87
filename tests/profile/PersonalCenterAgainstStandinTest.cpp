// The "我的" header end to end against the stand-in: a seeded user signs in, takes a new head
// image, and the header shows it from the service's thumbnail; the rent-out form takes it too.

#include <httplib.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "PersonalCenterFixture.h"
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

}  // namespace
}  // namespace muyou::test
