// The whole app against the stand-in service, worked only through what a person sees: a new
// phone number signs up with the code the stand-in sent, a second device signs in with it and
// changes the password, and a third device finds the old password refused. Along the road the
// IM identity the stand-in gave the new account is the one the app logs in to the IM service
// with, and no password reaches a defaults file.

#include <algorithm>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include <httplib.h>

#include "account/ForgetPasswordViewController.h"
#include "account/NewChangePasswordViewController1.h"
#include "account/StoredCredentials.h"
#include "app/BaseTabBarViewController.h"
#include "app/testing/AppFixture.h"
#include "net/UserPersonalInfo.h"
#include "platform/core/UserDefaults.h"
#include "platform/http/HttpClient.h"
#include "platform/kits/IMKit.h"
#include "platform/kits/KitJournal.h"
#include "platform/views/screens/NavigationController.h"
#include "standin/StandinService.h"

namespace muyou {
namespace {

namespace fs = std::filesystem;
using platform::kits::IMClient;
using platform::kits::IMService;

constexpr const char* kPhone = "15912345678";
// Digits only: the change-password rows type on a numbers-and-punctuation keyboard.
constexpr const char* kOldPassword = "135790";
constexpr const char* kNewPassword = "24680246";

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

class AppAgainstStandinTest : public test::AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        platform::kits::resetAllKits();
        auto& standin = useStandin();
        // The stand-in's new accounts become accounts of the in-process IM service, as the
        // real server registers them with its IM provider.
        standin.setAccountCreatedHook([this](const standin::AccountCreated& account) {
            platform::RunLoop::main().post([this, account] {
                created.push_back(account);
                IMService::shared()->registerAccount(account.imId, account.imPassword);
            });
        });
    }

    void TearDown() override {
        standinService()->setAccountCreatedHook({});
        platform::http::Client::shared().cancelAll();
        platform::kits::resetAllKits();
        AppFixture::TearDown();
    }

    // Lets every request and what its reply starts run to the end (a success HUD's stay before
    // the sign-in that follows, a push), moving the clock a frame at a time while nothing is
    // on the wire, for at most `seconds` of the clock.
    void finishRequests(double seconds = 3) {
        for (double passed = 0; passed < seconds; passed += 1.0 / 60) {
            ASSERT_TRUE(waitForRequests());
            advance(1.0 / 60);
        }
        ASSERT_TRUE(waitForRequests());
        ASSERT_TRUE(ui.settle());
    }

    static bool signedIn() { return UserPersonalInfo::instance()->token.has_value(); }

    // Signed out on the tab bar: "我的" leads to the login screen.
    void openLoginScreenFromMyTab() {
        ASSERT_TRUE(ui.tapTab("我的"));
        ASSERT_TRUE(ui.settle());
        ASSERT_EQ(ui.topController()->className(), "LoginViewController");
    }

    // `seconds` of the clock pass after the tap: a refusal's one-second message is still up
    // after less than a second.
    void signInOnLoginScreen(const std::string& password, double seconds = 3) {
        ASSERT_TRUE(ui.typeInto(ui.find("请输入手机号码"), kPhone));
        ASSERT_TRUE(ui.typeInto(ui.find("请输入6-12位密码"), password));
        ASSERT_TRUE(ui.tap("登录"));
        finishRequests(seconds);
    }

    // The defaults file of the running app's home, as it is on the disk now.
    static std::string defaultsOnDisk() {
        platform::UserDefaults::synchronizeStandard();
        return readFile(platform::UserDefaults::standardFile());
    }

    static void expectNoPassword(const std::string& defaults) {
        EXPECT_NE(defaults.find(kPhone), std::string::npos) << "the phone number is remembered there";
        for (const char* password : {kOldPassword, kNewPassword}) {
            EXPECT_EQ(defaults.find(password), std::string::npos) << password;
        }
    }

    std::vector<standin::AccountCreated> created;
};

TEST_F(AppAgainstStandinTest, aNewPhoneSignsUpASecondDeviceChangesThePasswordAndTheOldOneIsRefused) {
    auto& standin = *standinService();
    launch();

    // First device: sign up from the login screen the "我的" tab led to.
    openLoginScreenFromMyTab();
    ASSERT_TRUE(ui.tap("新用户注册"));
    ASSERT_TRUE(ui.settle());
    ASSERT_TRUE(ui.typeInto(ui.find("请输入手机号码"), kPhone));
    ASSERT_TRUE(ui.tap("获取验证码"));
    finishRequests(0.2);
    ASSERT_TRUE(standin.issuedCodes().contains(kPhone));
    ASSERT_TRUE(ui.typeInto(ui.find("请输入验证码"), standin.issuedCodes().at(kPhone).code));
    // The two password rows show one placeholder; the upper one is the password.
    auto rows = ui.findByText("请输入6-12位密码");
    ASSERT_EQ(rows.size(), 2u);
    std::sort(rows.begin(), rows.end(), [&](auto* a, auto* b) { return ui.visibleRect(*a).origin.y < ui.visibleRect(*b).origin.y; });
    ASSERT_TRUE(ui.typeInto(*rows[0], kOldPassword));
    ASSERT_TRUE(ui.typeInto(*rows[1], kOldPassword));
    ASSERT_TRUE(ui.tap("确定"));
    finishRequests();

    const auto account = standin.account(kPhone);
    ASSERT_TRUE(account.has_value());
    ASSERT_TRUE(signedIn());
    EXPECT_EQ(UserPersonalInfo::instance()->_id, account->id);
    EXPECT_EQ(tabBar().selectedIndex(), 1u);
    ASSERT_EQ(created.size(), 1u);
    EXPECT_EQ(created[0].imId, account->personChatId);
    EXPECT_EQ(IMClient::shared().loginUser(), account->personChatId) << "the IM login used the stand-in's IM identity";
    expectNoPassword(defaultsOnDisk());

    // Second device: a fresh home folder and an IM client that is not logged in.
    IMClient::shared().logoff(true);
    relaunch(/*freshHome=*/true);
    ASSERT_FALSE(signedIn());
    openLoginScreenFromMyTab();
    signInOnLoginScreen(kOldPassword);
    ASSERT_TRUE(signedIn());
    EXPECT_EQ(IMClient::shared().loginUser(), account->personChatId);

    // The settings screen of "我的" that will open it pushes the change-password screen on its
    // stack, the one on screen.
    auto* stack = dynamic_cast<platform::NavigationController*>(tabBar().selectedViewController());
    ASSERT_NE(stack, nullptr);
    stack->pushViewController(std::make_shared<NewChangePasswordViewController1>(), true);
    ASSERT_TRUE(ui.settle());
    ASSERT_TRUE(ui.typeInto(ui.find("请输入原密码"), kOldPassword));
    ASSERT_TRUE(ui.typeInto(ui.find("请输入6-12位密码"), kNewPassword));
    ASSERT_TRUE(ui.typeInto(ui.find("请确定6-12位密码"), kNewPassword));
    ASSERT_TRUE(ui.tap("保存"));
    finishRequests();
    ASSERT_TRUE(signedIn()) << "signed in again with the new password";
    EXPECT_EQ(StoredCredentials::password(), kNewPassword);
    EXPECT_EQ(tabBar().selectedIndex(), 0u);
    expectNoPassword(defaultsOnDisk());

    // Third device: the old password is refused.
    relaunch(/*freshHome=*/true);
    openLoginScreenFromMyTab();
    signInOnLoginScreen(kOldPassword, 0.3);
    EXPECT_FALSE(signedIn());
    EXPECT_TRUE(ui.shows("账号或密码错误，请重新输入，也可点击忘记密码找回"));
    EXPECT_EQ(ui.topController()->className(), "LoginViewController");
}

// Someone else locks a seeded person's phone with wrong passwords: the owner's sign-in shows the
// lock-out and the way out, and "找回密码" with the SMS code the stand-in sent signs the owner in
// at once.
TEST_F(AppAgainstStandinTest, aLockedOutOwnerResetsThePasswordBySmsAndIsSignedIn) {
    constexpr const char* kSeeded = "13900000033";
    auto& standin = *standinService();
    httplib::Client client("127.0.0.1", standin.port());
    for (int i = 0; i < 10; ++i) {
        ASSERT_TRUE(client.Post("/muyou/user/login", httplib::Params{{"phone", kSeeded}, {"pwd", "wrong1"}}));
    }

    launch();
    openLoginScreenFromMyTab();
    ASSERT_TRUE(ui.typeInto(ui.find("请输入手机号码"), kSeeded));
    ASSERT_TRUE(ui.typeInto(ui.find("请输入6-12位密码"), kOldPassword));
    ASSERT_TRUE(ui.tap("登录"));
    finishRequests(0.3);
    EXPECT_FALSE(signedIn());
    EXPECT_TRUE(ui.shows("密码错误次数过多，请稍后再试，或通过找回密码用短信验证码重设密码"));
    advance(2);

    ASSERT_TRUE(ui.tap("找回密码"));
    ASSERT_TRUE(ui.settle());
    auto* reset = ui.top<ForgetPasswordViewController>();
    ASSERT_NE(reset, nullptr);
    EXPECT_EQ(reset->field(AccountField::Phone)->text(), kSeeded);
    ASSERT_TRUE(ui.tap("获取验证码"));
    finishRequests(0.2);
    ASSERT_TRUE(standin.issuedCodes().contains(kSeeded));
    ASSERT_TRUE(ui.typeInto(*reset->field(AccountField::Code), standin.issuedCodes().at(kSeeded).code));
    ASSERT_TRUE(ui.typeInto(*reset->field(AccountField::Password), kNewPassword));
    ASSERT_TRUE(ui.typeInto(*reset->field(AccountField::Repeat), kNewPassword));
    ASSERT_TRUE(ui.tap("确定"));
    finishRequests();
    EXPECT_TRUE(signedIn()) << "the reset lifted the lock-out";
    EXPECT_EQ(UserPersonalInfo::instance()->_id, standin.account(kSeeded)->id);
}

}  // namespace
}  // namespace muyou
