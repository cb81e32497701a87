// The profile editor end to end against the stand-in service: a new phone signs up, lands in the
// editor and saves a whole profile; a second device signed in as that user finds the saved values
// in its editor and the sex locked. A personal image taken in the editor shows in its row once
// the service has it, and again, from the service, in the next editor.

#include <algorithm>

#include <gtest/gtest.h>

#include "PersonalInfoFixture.h"
#include "home/SelectCityViewController.h"
#include "platform/media/MediaScript.h"
#include "platform/views/controls/ImageView.h"
#include "platform/views/pickers/PickerView.h"
#include "platform/views/render/Render.h"
#include "platform/views/web/WebImage.h"
#include "standin/StandinService.h"
#include "ui/pickers/MVCustomPickerFooterView.h"

namespace muyou::test {
namespace {

constexpr const char* kNewPhone = "15900001111";
constexpr const char* kNewPassword = "135790";

class PersonalInfoAgainstStandin : public PersonalInfoFixture {
protected:
    void SetUp() override {
        PersonalInfoFixture::SetUp();
        useStandin();
    }

    // Every request and what its reply starts, frame by frame, for `seconds` of the clock.
    void runReplies(double seconds = 3) {
        for (double passed = 0; passed < seconds; passed += 1.0 / 60) {
            ASSERT_TRUE(waitForRequests());
            advance(1.0 / 60);
        }
        ASSERT_TRUE(waitForRequests());
        ASSERT_TRUE(ui.settle());
    }

    void signUp() {
        ASSERT_TRUE(ui.tapTab("我的"));
        ASSERT_TRUE(ui.settle());
        ASSERT_TRUE(ui.tap("新用户注册"));
        ASSERT_TRUE(ui.settle());
        ASSERT_TRUE(ui.typeInto(ui.find("请输入手机号码"), kNewPhone));
        ASSERT_TRUE(ui.tap("获取验证码"));
        runReplies(0.2);
        ASSERT_TRUE(standinService()->issuedCodes().contains(kNewPhone));
        ASSERT_TRUE(ui.typeInto(ui.find("请输入验证码"), standinService()->issuedCodes().at(kNewPhone).code));
        auto rows = ui.findByText("请输入6-12位密码");
        ASSERT_EQ(rows.size(), 2u);
        for (auto* row : rows) ASSERT_TRUE(ui.typeInto(*row, kNewPassword));
        ASSERT_TRUE(ui.tap("确定"));
        runReplies();
    }

    void signIn() {
        ASSERT_TRUE(ui.tapTab("我的"));
        ASSERT_TRUE(ui.settle());
        ASSERT_TRUE(ui.typeInto(ui.find("请输入手机号码"), kNewPhone));
        ASSERT_TRUE(ui.typeInto(ui.find("请输入6-12位密码"), kNewPassword));
        ASSERT_TRUE(ui.tap("登录"));
        runReplies();
        ASSERT_TRUE(UserPersonalInfo::instance()->token.has_value());
    }

    // The colour drawn at the middle of the image row's picture square: 36 points ending 41
    // points short of the right edge, centred on the 48-point row.
    platform::Color personalImageShown() {
        auto& cell = labelRow(1, 1);
        const auto drawn = platform::renderToImage(cell);
        if (!drawn) throw platform::test::DriverFailure("the row draws nothing");
        return platform::pixelAt(*drawn, {cell.bounds().width() - 41 - 18, 24});
    }
};

bool near(const platform::Color& a, const platform::Color& b) {
    return std::abs(a.r - b.r) < 0.05 && std::abs(a.g - b.g) < 0.05 && std::abs(a.b - b.b) < 0.05;
}

TEST_F(PersonalInfoAgainstStandin, aNewUserSavesAWholeProfileThatASecondDeviceFindsWithTheSexLocked) {
    setNow(2016, 6, 14, 10);
    launch();
    signUp();
    auto* landed = ui.top<PersonalInfoViewController>();
    ASSERT_TRUE(landed) << "the sign-up lands on the editor";
    editorRef = std::static_pointer_cast<PersonalInfoViewController>(landed->shared_from_this());
    EXPECT_EQ(shown(1, 4), "性别选定后不可更改");

    typeIn(1, 0, "新柚子");
    typeIn(0, 1, "wx-new");
    pickBirthday(20, 0, 19);  // 1990-01-20
    EXPECT_EQ(shown(1, 3), "水瓶座");
    chooseSex("男");
    typeIn(2, 0, "178");
    typeIn(3, 1, "周末有空");
    tapRow(2, 1);
    auto& industries = *editor().vocationView();
    ASSERT_TRUE(industries.hasList());
    ASSERT_TRUE(ui.spinPicker(*industries.mainPickerView(), 1, 2));  // 通信
    ASSERT_TRUE(ui.tap(industries.footerView()->confirmButton()));
    ASSERT_TRUE(ui.settle());
    tapRow(2, 2);
    ASSERT_TRUE(ui.top<SelectCityViewController>());
    runReplies(0.3);
    auto hot = ui.findByText("上海市");
    ASSERT_FALSE(hot.empty());
    ASSERT_TRUE(ui.tap(*hot.front()));
    ASSERT_TRUE(ui.settle());
    EXPECT_EQ(shown(2, 2), "上海市");
    save();
    runReplies(0.5);
    EXPECT_EQ(ui.top<PersonalInfoViewController>(), nullptr);
    EXPECT_EQ(UserPersonalInfo::instance()->gender, 2);

    // A second device signs in as the same user.
    relaunch(/*freshHome=*/true);
    signIn();
    const auto session = UserPersonalInfo::instance();
    EXPECT_EQ(session->nickname, "新柚子");
    EXPECT_EQ(session->age, 26);
    EXPECT_EQ(session->horoscope, "11");
    EXPECT_EQ(session->gender, 2);
    EXPECT_EQ(session->height, 178.0);
    EXPECT_EQ(session->vocation, 3.0);
    EXPECT_EQ(session->area, 310100.0);
    EXPECT_EQ(session->introduction, "周末有空");
    EXPECT_EQ(session->wechartAccount, "wx-new");
    EXPECT_TRUE(session->mivuid.has_value());
    EXPECT_EQ(session->type, 0.0);

    pushEditor();
    EXPECT_EQ(field(1, 0).text(), "新柚子");
    EXPECT_EQ(shown(1, 2), "26");
    EXPECT_EQ(shown(1, 3), "水瓶座");
    EXPECT_EQ(shown(1, 4), "男");
    EXPECT_EQ(shown(2, 1), "通信");
    EXPECT_EQ(shown(2, 2), "上海市");
    tapRow(1, 4);
    ui.expectToast("已保存过性别,不可修改");
    EXPECT_FALSE(editor().sexView());
}

TEST_F(PersonalInfoAgainstStandin, aTakenPersonalImageShowsInItsRowAndComesBackFromTheService) {
    const platform::Color pink = platform::Color::rgb(220, 60, 120);
    platform::mediaScript().cameraPhoto = platform::Image::solid(pink, {900, 600});
    launch();
    signUp();
    auto* landed = ui.top<PersonalInfoViewController>();
    ASSERT_TRUE(landed) << "the sign-up lands on the editor";
    editorRef = std::static_pointer_cast<PersonalInfoViewController>(landed->shared_from_this());
    EXPECT_FALSE(near(personalImageShown(), pink)) << "a new user has no personal image";

    tapRow(1, 1);
    ASSERT_TRUE(ui.tapAlertButton("拍照"));
    ASSERT_TRUE(ui.settle());
    ASSERT_TRUE(ui.takePhoto());
    runReplies(0.6);
    const auto url = UserPersonalInfo::instance()->personalimages;
    ASSERT_TRUE(url && !url->empty()) << "the service took the picture";
    EXPECT_TRUE(near(personalImageShown(), pink)) << "the row shows the picture it sent";

    // The next editor finds the picture at the service's URL.
    ASSERT_TRUE(ui.tapBack());
    ASSERT_TRUE(ui.settle());
    // (The row loads the picture at the size of its square, which nothing has asked for yet: it
    // comes from the disk or the service, a turn or more later.)
    pushEditor();
    ASSERT_TRUE(waitFor([this] { return labelRow(1, 1).pictureView->image() != nullptr; }));
    EXPECT_TRUE(near(personalImageShown(), pink)) << "the row shows the service's picture";
}

}  // namespace
}  // namespace muyou::test
