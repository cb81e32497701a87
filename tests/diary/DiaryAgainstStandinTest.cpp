// The own mood diary end to end against the stand-in: a seeded user signs in, opens "心情日记"
// from "我的", writes a post of text and two photos, likes it, and deletes it.

#include <httplib.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "../profile/PersonalCenterFixture.h"
#include "diary/MoodDiaryCell1.h"
#include "diary/MoodDiaryPubilshViewController.h"
#include "diary/MoodDiaryViewController1.h"
#include "platform/views/controls/PlaceholderTextView.h"
#include "standin/StandinService.h"

namespace muyou::test {
namespace {

using nlohmann::json;

// Drives the app by taps and typing while a local service answers its requests, then checks the
// controllers' data and the row's labels. The fixture sets the account's password over HTTP and
// signs in through the form; the test then carries one post from the compose screen to its
// deletion. The stages build on each other, so a failure early on leaves the later ones nothing to
// work with. Steps that reach the network are followed by finishRequests(), because the assertions
// read state that the replies fill in.
constexpr const char* kDiaryPhone = "13800000001";  // seeded as user 1
constexpr const char* kDiaryPassword = "diary123";

class DiaryAgainstStandin : public PersonalCenterFixture {
protected:
    void SetUp() override {
        PersonalCenterFixture::SetUp();
        useStandin();
    }

    json post(const std::string& path, const httplib::Params& params) {
        httplib::Client client("127.0.0.1", standinService()->port());
        const auto reply = client.Post("/muyou/" + path, params);
        // With no reply the result is a null json, and a body that does not parse gives a
        // discarded value instead of throwing here. In signIn() a null result yields a null
        // "errorCode", which is not 0, so the assertion fails.
        return reply ? json::parse(reply->body, nullptr, false) : json();
    }
    void signIn() {
        post("user/getphonecode", {{"phone", kDiaryPhone}});
        // The code is issued by the request above, so it can be looked up only after that call;
        // findPwd then takes it to set a known password.
        const auto code = standinService()->issuedCodes().at(kDiaryPhone).code;
        ASSERT_EQ(post("user/findPwd", {{"phone", kDiaryPhone}, {"phoneCode", code}, {"pwd", kDiaryPassword}})["errorCode"], 0);
        launch();
        finishRequests();
        ASSERT_TRUE(ui.tapTab("我的"));
        ASSERT_TRUE(ui.settle());
        ASSERT_TRUE(ui.typeInto(ui.find("请输入手机号码"), kDiaryPhone));
        ASSERT_TRUE(ui.typeInto(ui.find("请输入6-12位密码"), kDiaryPassword));
        ASSERT_TRUE(ui.tap("登录"));
        finishRequests();
        if (ui.topController() != &centre()) {
            ASSERT_TRUE(ui.tapTab("我的"));
        }
        ASSERT_TRUE(ui.settle());
    }
    void takePhoto(platform::Button& button, platform::Color color) {
        // The picture must be in place before the camera is used. The caller passes a different
        // colour for each photo.
        platform::mediaScript().cameraPhoto = platform::Image::solid(color, {600, 600});
        ASSERT_TRUE(ui.tap(button));
        ASSERT_TRUE(ui.settle());
        ASSERT_TRUE(ui.tapAlertButton("拍照"));
        ASSERT_TRUE(ui.settle());
        ASSERT_TRUE(ui.takePhoto());
        ASSERT_TRUE(ui.settle());
    }
};

TEST_F(DiaryAgainstStandin, aPostOfTextAndTwoPhotosIsListedLikedAndDeleted) {
    signIn();
    ASSERT_TRUE(ui.tap("心情日记"));
    finishRequests();
    auto* diary = ui.top<MoodDiaryViewController1>();
    ASSERT_NE(diary, nullptr);
    EXPECT_TRUE(diary->dataSource().empty());

    ASSERT_TRUE(ui.tap("添加"));
    ASSERT_TRUE(ui.settle());
    auto* compose = ui.top<MoodDiaryPubilshViewController>();
    ASSERT_NE(compose, nullptr);
    takePhoto(compose->publishView().addButton(), platform::Color::rgb(230, 120, 60));
    takePhoto(compose->publishView().addButton(), platform::Color::rgb(60, 140, 230));
    ASSERT_TRUE(ui.typeInto(compose->publishView().textView(), "两张照片"));
    ASSERT_TRUE(ui.tap("发布"));
    finishRequests();
    ASSERT_TRUE(ui.settle());
    finishRequests();
    ASSERT_EQ(ui.topController(), diary);
    ASSERT_EQ(diary->dataSource().size(), 1u);
    // This reference points into the diary's current list, so it is used only before the next
    // refresh.
    const auto& saved = *diary->dataSource()[0];
    EXPECT_EQ(saved.dyname, "两张照片");
    EXPECT_EQ(diaryImageUrls(saved.images).size(), 2u);

    auto* cell = dynamic_cast<MoodDiaryCell1*>(ui.scrollToRow(diary->mainTableView(), {0, 0}));
    ASSERT_NE(cell, nullptr);
    ASSERT_TRUE(ui.tap(cell->supportBtn()));
    finishRequests();
    EXPECT_EQ(cell->supportLabel().text(), "1");
    ASSERT_TRUE(ui.pullToRefresh(diary->mainTableView()));
    finishRequests();
    // readCount carries the number the like label shows, so one like makes it 1 when read back
    // from the service.
    EXPECT_EQ(diary->dataSource().at(0)->readCount, 1);
    EXPECT_EQ(diary->dataSource().at(0)->isPraise, 1);

    // The refresh may have put another cell at row 0, so the row is looked up again before its
    // delete button is tapped.
    cell = dynamic_cast<MoodDiaryCell1*>(ui.scrollToRow(diary->mainTableView(), {0, 0}));
    ASSERT_TRUE(ui.tap(cell->delButton()));
    ASSERT_TRUE(ui.settle());
    ASSERT_TRUE(ui.tapAlertButton("确定"));
    ASSERT_TRUE(ui.settle());
    finishRequests();
    EXPECT_TRUE(diary->dataSource().empty());
    // The list is already empty here; the pull shows that the service dropped the post too.
    ASSERT_TRUE(ui.pullToRefresh(diary->mainTableView()));
    finishRequests();
    EXPECT_TRUE(diary->dataSource().empty());
}

}  // namespace
}  // namespace muyou::test
