// The whole road against the stand-in service: a new phone number signs up with the code the
// service issued, a second app on a fresh home folder signs in with it and changes the
// password, and the old password is then refused. No password ever reaches a defaults file.

#include <gtest/gtest.h>

#include "account/NewChangePasswordViewController1.h"
#include "account/RegisterViewController.h"
#include "account/StoredCredentials.h"
#include "net/UserPersonalInfo.h"
#include "platform/core/UserDefaults.h"
#include "standin/StandinService.h"
#include "AccountAppFixture.h"

namespace muyou::test {
namespace {

class StandinRoadTest : public AccountAppFixture {
protected:
    void expectNoPasswordInTheDefaults() {
        ASSERT_TRUE(platform::UserDefaults::standard().synchronize());
        const auto file = platform::readWholeFile(platform::UserDefaults::standardFile());
        ASSERT_TRUE(file.has_value());
        for (const char* password : {"first1", "second2"}) {
            EXPECT_EQ(file->find(password), std::string::npos) << password;
        }
    }

    void signInOnTheLoginScreen(const std::string& phone, const std::string& password) {
        auto& login = openLoginFromGate(0);
        login.phoneField().setText("");
        ui.typeInto(login.phoneField(), phone);
        ui.typeInto(login.passwordField(), password);
        ui.tap(*login.loginButton);
        finishRequests();
    }
};

TEST_F(StandinRoadTest, signUpThenSignInElsewhereChangeThePasswordAndTheOldOneIsRefused) {
    const std::string phone = "13712345678";
    auto& standin = useStandin();
    launch();

    // First device: sign up from the "我的" tab's login screen.
    auto& login = openLoginFromGate(3);
    ui.tap("新用户注册");
    ui.settle();
    auto* signUp = ui.top<RegisterViewController>();
    ASSERT_NE(signUp, nullptr);
    ui.typeInto(*signUp->field(AccountField::Phone), phone);
    ui.tap("获取验证码");
    finishRequests();
    const auto codes = standin.issuedCodes();
    ASSERT_TRUE(codes.contains(phone));
    ui.typeInto(*signUp->field(AccountField::Code), codes.at(phone).code);
    ui.typeInto(*signUp->field(AccountField::Password), "first1");
    ui.typeInto(*signUp->field(AccountField::Repeat), "first1");
    ui.tap("确定");
    finishRequests();
    (void)login;
    ASSERT_TRUE(standin.account(phone).has_value());
    EXPECT_TRUE(UserPersonalInfo::instance()->token.has_value());
    EXPECT_EQ(tabBar().selectedIndex(), 1u);
    EXPECT_EQ(ui.topController()->className(), "PersonalInfoViewController");
    expectNoPasswordInTheDefaults();

    // Second device: a fresh home folder signs in with the new account.
    relaunch(true);
    EXPECT_FALSE(UserPersonalInfo::instance()->token.has_value());
    signInOnTheLoginScreen(phone, "first1");
    ASSERT_TRUE(UserPersonalInfo::instance()->token.has_value());
    EXPECT_EQ(StoredCredentials::password(), "first1");

    // ... and changes the password.
    auto change = std::make_shared<NewChangePasswordViewController1>();
    tabBar().homeNaVC->pushViewController(change, true);
    ui.settle();
    ui.replaceText(*change->field(0), "first1");
    ui.replaceText(*change->field(1), "second2");
    ui.replaceText(*change->field(2), "second2");
    ui.tap("保存");
    finishRequests();
    EXPECT_EQ(ui.top<NewChangePasswordViewController1>(), nullptr);
    EXPECT_EQ(StoredCredentials::password(), "second2");
    EXPECT_EQ(StoredCredentials::phone(), phone);
    expectNoPasswordInTheDefaults();

    // The old password no longer signs in.
    advance(3.0);
    signInOnTheLoginScreen(phone, "first1");
    EXPECT_TRUE(ui.shows("账号或密码错误，请重新输入，也可点击忘记密码找回"));
    EXPECT_NE(ui.top<LoginViewController>(), nullptr);
    EXPECT_EQ(StoredCredentials::password(), "second2");
}

}  // namespace
}  // namespace muyou::test
