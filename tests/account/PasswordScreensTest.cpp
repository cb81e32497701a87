// The forgotten-password and change-password screens: their checks and focus, what they store,
// and the sign-in that lands on the first tab.

#include <gtest/gtest.h>

#include "account/ForgetPasswordViewController.h"
#include "account/NewChangePasswordViewController1.h"
#include "account/RegisterViewController.h"
#include "account/StoredCredentials.h"
#include "net/UserPersonalInfo.h"
#include "platform/core/UserDefaults.h"
#include "ui/base/CommonUtil.h"
#include "AccountAppFixture.h"

namespace muyou::test {
namespace {

// Drives two screens that work in two steps: a request that changes the password, user/findPwd or
// user/updatePassword, and then user/login with the new one. Each step has its own store.
// CommonUtil's kSavingKeyP is written once the first request is accepted, and the password in
// StoredCredentials once the sign-in succeeds, so refusing one request or the other shows how far
// the sequence came. After a full success there is a new tab bar on the first tab, whose home list
// signs in again by itself; this is why signals and push calls come in pairs.
class ForgetPasswordTest : public AccountAppFixture {
protected:
    void SetUp() override {
        AccountAppFixture::SetUp();
        launch();
    }

    ForgetPasswordViewController& openFromLogin(const std::string& typedPhone) {
        // Tab 2 is tapped here, so ending on index 0 after a reset shows that the first tab was
        // chosen and not the tapped one.
        auto& login = openLoginFromGate(2);
        // Set and not typed, so that the field holds just this text, even when it is empty and a
        // stored phone had been filled in.
        login.phoneField().setText(typedPhone);
        ui.tap("找回密码");
        ui.settle();
        auto* screen = ui.top<ForgetPasswordViewController>();
        // GoogleTest's ASSERT macros need a function that returns void, so a missing screen is
        // reported by throwing, which GoogleTest counts as a failure of the test.
        if (!screen) throw std::logic_error("no forgotten-password screen");
        return *screen;
    }

    void fill(ForgetPasswordViewController& s, const std::string& phone, const std::string& code,
              const std::string& password, const std::string& repeat) {
        // Replaces the texts, so that nothing from an earlier case is left in a field, and an
        // empty argument really empties it.
        ui.replaceText(*s.field(AccountField::Phone), phone);
        ui.replaceText(*s.field(AccountField::Code), code);
        ui.replaceText(*s.field(AccountField::Password), password);
        ui.replaceText(*s.field(AccountField::Repeat), repeat);
    }
};

TEST_F(ForgetPasswordTest, showsThePhoneTypedOnTheLoginScreenOrThePlaceholder) {
    auto& filled = openFromLogin("13800000000");
    EXPECT_EQ(filled.field(AccountField::Phone)->text(), "13800000000");
    EXPECT_TRUE(filled.field(AccountField::Password)->isSecureTextEntry());
    EXPECT_TRUE(filled.field(AccountField::Repeat)->isSecureTextEntry());
    // Takes the first screen off the stack; the reference filled must not be used from here on.
    tabBar().homeNaVC->popToRootViewController(false);
    ui.settle();
    openFromLogin("");
    EXPECT_TRUE(ui.shows("请输入手机号码"));
}

TEST_F(ForgetPasswordTest, theFormIsCheckedInOrderWithTheFocusMoved) {
    auto& screen = openFromLogin("");
    struct Case {
        const char* name;
        std::string phone, code, password, repeat, toast;
        AccountField focus;
    };
    // Each row passes the checks that come before its own, so the rows also fix their order. The
    // code "1" is enough, as it just has to be present. A repeat of five characters is refused for
    // its length before it is compared, with the focus on the password; "654321" has the right
    // length and so reaches the comparison.
    const Case cases[] = {
        {"no phone", "", "1", "123456", "123456", "请输入手机号", AccountField::Phone},
        {"ten digits", "1380000000", "1", "123456", "123456", "手机号位数不正确", AccountField::Phone},
        {"no code", "13800000000", "", "123456", "123456", "请输入手机验证码", AccountField::Code},
        {"short password", "13800000000", "1", "12345", "12345", "密码位数不正确", AccountField::Password},
        {"no repeat", "13800000000", "1", "123456", "", "请重复输入密码", AccountField::Repeat},
        {"short repeat goes to the password", "13800000000", "1", "123456", "12345", "密码位数不正确",
         AccountField::Password},
        {"repeat differs", "13800000000", "1", "123456", "654321", "两次输入的密码不一致", AccountField::Repeat},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fill(screen, c.phone, c.code, c.password, c.repeat);
        ui.tap("确定");
        ui.expectToast(c.toast);
        EXPECT_TRUE(screen.field(c.focus)->isFirstResponder());
        advance(1.0);
    }
    // Gives a request sent by mistake the time to arrive before the count is taken.
    finishRequests();
    EXPECT_EQ(api.requestsTo("user/findPwd").size(), 0u);
}

TEST_F(ForgetPasswordTest, aCodeForAnUnknownPhoneOpensTheSignUpWhileTheCountDownRuns) {
    api.route("user/getphonecode", refused("手机号未注册或绑定"));
    auto& screen = openFromLogin("13800000000");
    ui.tap("获取验证码");
    finishRequests();
    ASSERT_EQ(api.requestsTo("user/getphonecode").size(), 1u);
    EXPECT_FALSE(api.last("user/getphonecode").hasField("isSingn"));
    auto* signUp = ui.top<RegisterViewController>();
    ASSERT_NE(signUp, nullptr);
    EXPECT_EQ(signUp->selectItem, 0);
    EXPECT_TRUE(ui.shows("该手机号未注册,请先注册"));
    // The refusal does not stop the count-down. The reset screen is still on the stack under the
    // sign-up, so the reference can be used, and its button stays locked.
    EXPECT_FALSE(screen.getPhoneCodeButton->isCanGetPhoneCode());
}

TEST_F(ForgetPasswordTest, aMalformedPhoneIsWordedForThisForm) {
    // The number has the full eleven digits, so it is refused for its form and not for its length,
    // and before a request is sent.
    openFromLogin("12345678901");
    ui.tap("获取验证码");
    ui.expectToast("手机号输入不正确");
    EXPECT_EQ(api.requestsTo("user/getphonecode").size(), 0u);
}

TEST_F(ForgetPasswordTest, aResetStoresTheNewPasswordAndSignsInOnTheFirstTab) {
    // The reset needs no data in its reply; the user record comes with the sign-in that follows.
    api.route("user/findPwd", accepted("null"));
    api.route("user/login", accepted(userRecord()));
    // An old value that the successful sign-in has to overwrite.
    StoredCredentials::setPassword("forgotten");
    auto& screen = openFromLogin("13800000000");
    fill(screen, "13800000000", "654321", "newpass1", "newpass1");
    ui.tap("确定");
    finishRequests();

    ASSERT_EQ(api.requestsTo("user/findPwd").size(), 1u);
    const auto reset = api.last("user/findPwd");
    EXPECT_EQ(reset.field("phone"), "13800000000");
    EXPECT_EQ(reset.field("phoneCode"), "654321");
    EXPECT_EQ(reset.field("pwd"), "newpass1");
    EXPECT_EQ(api.last("user/login").field("pwd"), "newpass1");

    EXPECT_EQ(tabBar().selectedIndex(), 0u);
    EXPECT_EQ(ui.top<ForgetPasswordViewController>(), nullptr);
    EXPECT_EQ(StoredCredentials::password(), "newpass1");
    EXPECT_EQ(CommonUtil::getDataWithKey("kSavingKeyA"), platform::PlistValue("13800000000"));
    EXPECT_EQ(CommonUtil::getDataWithKey("kSavingKeyP"), platform::PlistValue("newpass1"));
    // Writes the defaults out so that the file can be searched: the new password comes back
    // through CommonUtil but must not stand in the file as plain text.
    ASSERT_TRUE(platform::UserDefaults::standard().synchronize());
    const auto defaults = platform::readWholeFile(platform::UserDefaults::standardFile());
    ASSERT_TRUE(defaults.has_value());
    EXPECT_EQ(defaults->find("newpass1"), std::string::npos);
    // The screen's signal, then that of the new home list's automatic sign-in.
    ASSERT_EQ(signals.size(), 2u);
    EXPECT_EQ(signals[0].name, "changeTabBarLastItemColor");
    EXPECT_EQ(signals[1].name, "changeTabBarLastItemColor");
    // The screen's push call, then the automatic sign-in's, which leaves the tags alone.
    const std::vector<std::vector<std::string>> tags = {{"标签", "1234"}, {"(none)", "1234"}};
    EXPECT_EQ(setTagsCalls(), tags);
}

TEST_F(ForgetPasswordTest, aFailedSignInAfterTheResetKeepsTheNewPasswordInTheStore) {
    api.route("user/findPwd", accepted("null"));
    api.route("user/login", refused("服务器错误"));
    auto& screen = openFromLogin("13800000000");
    fill(screen, "13800000000", "654321", "newpass1", "newpass1");
    ui.tap("确定");
    finishRequests();
    ui.expectToast("服务器错误");
    EXPECT_EQ(ui.top<ForgetPasswordViewController>(), &screen);
    EXPECT_EQ(CommonUtil::getDataWithKey("kSavingKeyP"), platform::PlistValue("newpass1"));
    // Nothing was stored here before, so an empty result shows that the failed sign-in added
    // nothing, although CommonUtil already has the new password.
    EXPECT_FALSE(StoredCredentials::password().has_value());
}

TEST_F(ForgetPasswordTest, aRefusedResetStoresNothing) {
    api.route("user/findPwd", refused("验证码错误"));
    auto& screen = openFromLogin("13800000000");
    fill(screen, "13800000000", "000000", "newpass1", "newpass1");
    ui.tap("确定");
    finishRequests();
    ui.expectToast("验证码错误");
    EXPECT_FALSE(CommonUtil::getDataWithKey("kSavingKeyP").has_value());
    // The sign-in waits for the reset to be accepted, so a refusal ends the sequence after one
    // request.
    EXPECT_EQ(api.requestsTo("user/login").size(), 0u);
}

class ChangePasswordTest : public AccountAppFixture {
protected:
    void SetUp() override {
        AccountAppFixture::SetUp();
        launch();
        // Signed in earlier with the phone 13800000000 and the password "old123".
        UserPersonalInfo::instance()->setValuesForKeysWithDictionary(
            platform::Json::parse(R"({"token":"tok-0","_id":1234,"phone":13800000000})"));
        // Differs from the session's phone, so that the requests show which of the two the screen
        // signs in with.
        StoredCredentials::setPhone("13999999999");
        StoredCredentials::setPassword("old123");
        // The personal tab is selected before the push. As its index is 3, ending on index 0 also
        // proves that the tab was changed.
        tabBar().setSelectedIndex(3);
        auto pushed = std::make_shared<NewChangePasswordViewController1>();
        pushed->setHidesBottomBarWhenPushed(true);
        pushOnPersonalTab(pushed, true);
        ui.settle();
        screen = pushed.get();
    }

    void fill(const std::string& oldPassword, const std::string& newPassword, const std::string& confirmation) {
        ui.replaceText(*screen->field(0), oldPassword);
        ui.replaceText(*screen->field(1), newPassword);
        ui.replaceText(*screen->field(2), confirmation);
    }

    // Not owned: after SetUp the navigation stack keeps the screen alive. A successful change
    // replaces the tab bar, so the pointer must not be used after one.
    NewChangePasswordViewController1* screen = nullptr;
};

TEST_F(ChangePasswordTest, theFieldsAreSecureAndTitledInOrder) {
    for (int row = 0; row < 3; ++row) {
        SCOPED_TRACE(row);
        // Stops the test on a missing row, because the next line dereferences the field.
        ASSERT_NE(screen->field(row), nullptr);
        EXPECT_TRUE(screen->field(row)->isSecureTextEntry());
    }
    for (const char* text : {"原密码", "新密码", "确认密码", "请输入原密码", "请输入6-12位密码", "请确定6-12位密码", "保存"}) {
        EXPECT_TRUE(ui.shows(text)) << text;
    }
}

TEST_F(ChangePasswordTest, aWrongOldPasswordOrBadNewOneIsRefusedForPointEightSeconds) {
    struct Case {
        std::string oldPassword, newPassword, confirmation, toast;
    };
    // The checks run in this order: an old password is given, it equals the stored "old123", the
    // new one is long enough, and the two new ones match. Five characters fall below the minimum
    // of six, and "123457" differs from "123456" in the last digit alone.
    const Case cases[] = {
        {"", "123456", "123456", "请输入原密码"},
        {"old124", "123456", "123456", "原密码输入不正确"},
        {"old123", "12345", "12345", "密码长度不符合规范"},
        {"old123", "123456", "123457", "两次输入密码不一致"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.toast);
        fill(c.oldPassword, c.newPassword, c.confirmation);
        ui.tap("保存");
        ui.expectToast(c.toast);
        // At 0.7 seconds the toast must still be there; after 0.5 more, at 1.2 seconds, it must be
        // gone, which leaves room for it to fade after its 0.8.
        advance(0.7);
        ui.expectToast(c.toast);
        advance(0.5);
        EXPECT_TRUE(ui.toasts().empty());
    }
    finishRequests();
    EXPECT_EQ(api.requestsTo("user/updatePassword").size(), 0u);
}

TEST_F(ChangePasswordTest, withNoStoredPasswordEveryAttemptIsRefused) {
    // "old123" would be right if the store still had it. With nothing to compare against, the
    // screen refuses the attempt and does not let it through unchecked.
    StoredCredentials::removePassword();
    fill("old123", "123456", "123456");
    ui.tap("保存");
    ui.expectToast("原密码输入不正确");
}

TEST_F(ChangePasswordTest, aChangeSignsInAgainWithTheSessionsPhoneOnTheFirstTab) {
    // The answer is held back so that the waiting text can be seen while the request is still
    // open.
    auto change = hold("user/updatePassword", accepted("null"));
    api.route("user/login", accepted(userRecord()));
    fill("old123", "new456", "new456");
    ui.tap("保存");
    EXPECT_EQ(ui.huds(), std::vector<std::string>{"操作中,请稍候"});
    change->release();
    finishRequests();

    ASSERT_EQ(api.requestsTo("user/updatePassword").size(), 1u);
    EXPECT_EQ(api.last("user/updatePassword").field("oldPwd"), "old123");
    EXPECT_EQ(api.last("user/updatePassword").field("pwd"), "new456");
    // The screen's sign-in, then the new home list's automatic one with the values it stored.
    const auto logins = api.requestsTo("user/login");
    ASSERT_EQ(logins.size(), 2u);
    for (const auto& login : logins) {
        EXPECT_EQ(login.field("phone"), "13800000000");
        EXPECT_EQ(login.field("pwd"), "new456");
    }

    EXPECT_EQ(tabBar().selectedIndex(), 0u);
    // The stored phone was 13999999999 before, so the sign-in has replaced it with the session's.
    EXPECT_EQ(StoredCredentials::phone(), "13800000000");
    EXPECT_EQ(StoredCredentials::password(), "new456");
    EXPECT_EQ(CommonUtil::getDataWithKey("kSavingKeyP"), platform::PlistValue("new456"));
    // The screen's signal, then that of the new home list's automatic sign-in: both on the new
    // tab bar.
    ASSERT_EQ(signals.size(), 2u);
    EXPECT_EQ(signals[0].root, &tabBar());
    EXPECT_EQ(signals[1].root, &tabBar());
}

TEST_F(ChangePasswordTest, aFailedSignInAfterTheChangeKeepsTheOldStoredPassword) {
    api.route("user/updatePassword", accepted("null"));
    api.route("user/login", refused("服务器错误"));
    fill("old123", "new456", "new456");
    ui.tap("保存");
    finishRequests();
    ui.expectToast("服务器错误");
    // The screen stays open after the failed sign-in, so the pointer is still good and can be
    // compared.
    EXPECT_EQ(ui.top<NewChangePasswordViewController1>(), screen);
    EXPECT_EQ(StoredCredentials::password(), "old123");
    EXPECT_EQ(CommonUtil::getDataWithKey("kSavingKeyP"), platform::PlistValue("new456"));
}

TEST_F(ChangePasswordTest, aRefusedChangeStoresNothingAndHidesTheWait) {
    api.route("user/updatePassword", refused("原密码错误"));
    fill("old123", "new456", "new456");
    ui.tap("保存");
    finishRequests();
    ui.expectToast("原密码错误");
    // The wait has to end on a refusal too, or it would stay over the form.
    EXPECT_TRUE(ui.huds().empty());
    EXPECT_EQ(StoredCredentials::password(), "old123");
    // Written after the server has accepted the change, so a refusal leaves the key without a
    // value.
    EXPECT_FALSE(CommonUtil::getDataWithKey("kSavingKeyP").has_value());
    EXPECT_EQ(api.requestsTo("user/login").size(), 0u);
}

}  // namespace
}  // namespace muyou::test
