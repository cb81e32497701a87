// The sign-up screen: the code button's checks and count-down, the form's checks, the answer
// "手机已注册", and the sign-in that ends a sign-up.

#include <gtest/gtest.h>

#include "account/RegisterViewController.h"
#include "account/StoredCredentials.h"
#include "net/UserPersonalInfo.h"
#include "platform/views/overlays/StatusHUD.h"
#include "settings/WebViewController.h"
#include "AccountAppFixture.h"

namespace muyou::test {
namespace {

// Runs the sign-up against scripted answers: a test routes the paths it needs, fills the form by
// touch and then looks at the requests, toasts, stacks and session.
class SignUpScreenTest : public AccountAppFixture {
protected:
    void SetUp() override {
        AccountAppFixture::SetUp();
        launch();
    }

    // The sign-up screen reached through "新用户注册" of a login screen that the gate opened for
    // tab `selectItem`.
    RegisterViewController& openSignUp(int selectItem = 3) {
        // The login screen is remembered because an already registered phone must lead back to
        // this very one.
        login = &openLoginFromGate(selectItem);
        ui.tap("新用户注册");
        ui.settle();
        auto* screen = ui.top<RegisterViewController>();
        if (!screen) throw std::logic_error("no sign-up screen");
        return *screen;
    }

    platform::TextField& field(RegisterViewController& s, AccountField which) { return *s.field(which); }

    // Replaces all four texts, so nothing from an earlier case stays in a field. Filling ends with
    // the repeat field, so a focus found elsewhere afterwards was moved by the check.
    void fill(RegisterViewController& s, const std::string& phone, const std::string& code,
              const std::string& password, const std::string& repeat) {
        ui.replaceText(field(s, AccountField::Phone), phone);
        ui.replaceText(field(s, AccountField::Code), code);
        ui.replaceText(field(s, AccountField::Password), password);
        ui.replaceText(field(s, AccountField::Repeat), repeat);
    }

    LoginViewController* login = nullptr;
};

TEST_F(SignUpScreenTest, theCodeButtonRefusesABadNumberWithoutCountingDown) {
    auto& signUp = openSignUp();
    struct Case {
        std::string phone, toast;
    };
    // An empty number has a toast of its own. The others share one: a wrong beginning, ten digits
    // and twelve digits, around the accepted form of eleven.
    const Case cases[] = {
        {"", "请输入手机号"},
        {"12800000000", "请输入正确手机号码"},
        {"1380000000", "请输入正确手机号码"},
        {"138000000001", "请输入正确手机号码"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.phone);
        ui.replaceText(field(signUp, AccountField::Phone), c.phone);
        ui.tap("获取验证码");
        ui.expectToast(c.toast);
        EXPECT_TRUE(field(signUp, AccountField::Phone).isFirstResponder());
        // A refused number must leave the button ready, or the user would wait out the count-down
        // without a code on its way.
        EXPECT_TRUE(signUp.getPhoneCodeButton->isCanGetPhoneCode());
        // Three cases in a row expect the same text, so the toast gets time to go before the next
        // check.
        advance(1.0);
    }
    EXPECT_EQ(api.requestsTo("user/getphonecode").size(), 0u);
}

TEST_F(SignUpScreenTest, aCodeRequestCountsDown60SecondsDuringWhichTapsDoNothing) {
    api.route("user/getphonecode", accepted("null", "验证码已发送"));
    auto& signUp = openSignUp();
    ui.typeInto(field(signUp, AccountField::Phone), "13800000000");
    ui.tap("获取验证码");
    // The count-down starts at the tap, and finishing requests may use up time as well, so later
    // moments are measured from here.
    const auto tapped = loop().clock().monotonic();
    // The label shows 60 before the request has been answered: the count-down does not wait for
    // the service.
    EXPECT_TRUE(ui.shows("60"));
    finishRequests();
    ASSERT_EQ(api.requestsTo("user/getphonecode").size(), 1u);
    EXPECT_EQ(api.last("user/getphonecode").field("phone"), "13800000000");
    // The key is expected exactly as it is spelled here.
    EXPECT_EQ(api.last("user/getphonecode").field("isSingn"), "1");
    ui.expectToast("验证码已发送");

    advance(1.0);
    ui.replaceText(field(signUp, AccountField::Phone), "");  // would be refused if checked
    // Tapped as a view, since its text is now a changing number and cannot be searched for.
    ui.tap(*signUp.getPhoneCodeButton);
    // With the phone empty, a checked tap would raise a toast, so silence shows that the tap ended
    // before any check.
    EXPECT_TRUE(ui.toasts().empty());
    finishRequests();
    EXPECT_EQ(api.requestsTo("user/getphonecode").size(), 1u);

    // 59 seconds after the tap the label reads 1, a second later the default text again.
    advance(59.0 - platform::Duration(loop().clock().monotonic() - tapped).count());
    EXPECT_EQ(signUp.getPhoneCodeButton->textLabel().text(), "1");
    advance(1.0);
    EXPECT_TRUE(ui.shows("获取验证码"));
    // The phone was emptied above and would now be refused, so a valid one is entered before the
    // second request.
    ui.replaceText(field(signUp, AccountField::Phone), "15800000000");
    ui.tap("获取验证码");
    finishRequests();
    EXPECT_EQ(api.requestsTo("user/getphonecode").size(), 2u);
}

TEST_F(SignUpScreenTest, aFailedCodeRequestShowsItsTextAndTheCountDownGoesOn) {
    api.route("user/getphonecode", refused("发送太频繁"));
    auto& signUp = openSignUp();
    ui.typeInto(field(signUp, AccountField::Phone), "13800000000");
    ui.tap("获取验证码");
    finishRequests();
    ui.expectToast("发送太频繁");
    // A failure does not give the button back early; the user can ask again only when the
    // count-down has ended.
    EXPECT_FALSE(signUp.getPhoneCodeButton->isCanGetPhoneCode());
    EXPECT_EQ(ui.top<RegisterViewController>(), &signUp);
}

TEST_F(SignUpScreenTest, anAlreadyRegisteredPhonePopsBackWithThePhoneFilledIn) {
    api.route("user/getphonecode", refused("手机已注册"));
    auto& signUp = openSignUp();
    ui.typeInto(field(signUp, AccountField::Phone), "13911112222");
    ui.tap("获取验证码");
    finishRequests();
    // The pop must reach the same login screen that opened this one, not a new one of the same
    // kind.
    EXPECT_EQ(ui.top<LoginViewController>(), login);
    EXPECT_EQ(login->phoneField().text(), "13911112222");
    EXPECT_TRUE(ui.shows("手机已注册"));
}

TEST_F(SignUpScreenTest, theFormIsCheckedInOrderWithTheFocusMovedAndNothingSent) {
    auto& signUp = openSignUp();
    struct Case {
        const char* name;
        std::string phone, code, password, repeat, toast;
        AccountField focus;
    };
    // The order shows where two faults meet. An empty password also differs from the repeat, and
    // so does an empty repeat, yet the toast names the missing field. "1" passes as phone and
    // code, so "确定" asks only that these are not empty.
    const Case cases[] = {
        {"no phone", "", "1", "abc", "abc", "请输入手机号", AccountField::Phone},
        {"no code", "1", "", "abc", "abc", "请输入手机验证码", AccountField::Code},
        {"no password", "1", "1", "", "abc", "请输入密码", AccountField::Password},
        {"no repeat", "1", "1", "abc", "", "请重复输入密码", AccountField::Repeat},
        {"repeat differs", "1", "1", "abc", "abd", "两次输入的密码不一致", AccountField::Repeat},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fill(signUp, c.phone, c.code, c.password, c.repeat);
        ui.tap("确定");
        ui.expectToast(c.toast);
        EXPECT_TRUE(field(signUp, c.focus).isFirstResponder());
        advance(1.0);
    }
    // The agreement unchecked: a one-second toast; a second tap on the box checks it again.
    fill(signUp, "1", "1", "abc", "abc");
    // The box starts checked, so this first tap clears it.
    ui.tap(*signUp.checkImageView);
    EXPECT_FALSE(signUp.isAgreementChecked());
    ui.tap("确定");
    ui.expectToast("请阅读并同意沐柚用户协议");
    // Together with the next step this brackets the second: still shown after 0.9, gone after 1.4.
    advance(0.9);
    ui.expectToast("请阅读并同意沐柚用户协议");
    advance(0.5);
    EXPECT_TRUE(ui.toasts().empty());
    ui.tap(*signUp.checkImageView);
    EXPECT_TRUE(signUp.isAgreementChecked());
    // Gives a request sent by mistake the chance to arrive before none are counted.
    finishRequests();
    EXPECT_EQ(api.requestsTo("user/signup").size(), 0u);
}

TEST_F(SignUpScreenTest, aSignUpFromTheFourthTabLandsOnTheSecondWithTheProfileEditorPushed) {
    // The sign-up's answer carries no user, so the record and its token can come only from the
    // sign-in that follows.
    api.route("user/signup", accepted("null", "注册成功"));
    api.route("user/login", accepted(userRecord()));
    auto& signUp = openSignUp(3);
    fill(signUp, "13800000000", "123456", "abc", "abc");  // a short password goes out
    ui.tap("确定");
    finishRequests();

    ASSERT_EQ(api.requestsTo("user/signup").size(), 1u);
    const auto sent = api.last("user/signup");
    EXPECT_EQ(sent.field("phone"), "13800000000");
    EXPECT_EQ(sent.field("pwd"), "abc");
    EXPECT_EQ(sent.field("phoneCode"), "123456");
    ASSERT_EQ(api.requestsTo("user/login").size(), 1u);
    // The sign-in repeats the password just typed on the form, without asking for it again.
    EXPECT_EQ(api.last("user/login").field("pwd"), "abc");

    EXPECT_EQ(tabBar().selectedIndex(), 1u);
    // The order matters as well as the count: the tab's colour is changed first, then the profile
    // editor is pushed.
    ASSERT_EQ(signals.size(), 2u);
    EXPECT_EQ(signals[0].name, "changeTabBarLastItemColor");
    EXPECT_EQ(signals[1].name, "registerSuccessPushMyInfo");
    EXPECT_EQ(signals[0].root, &tabBar());
    EXPECT_EQ(tabBar().publicNaVC->viewControllers().back()->className(), "PersonalInfoViewController");
    EXPECT_EQ(ui.topController()->className(), "PersonalInfoViewController");

    // One call with both tags, made after the sign-in has named the user.
    const std::vector<std::vector<std::string>> tags = {{"标签", "1234"}};
    EXPECT_EQ(setTagsCalls(), tags);
    EXPECT_EQ(StoredCredentials::password(), "abc");
    EXPECT_EQ(UserPersonalInfo::instance()->token, "tok-1234");
}

TEST_F(SignUpScreenTest, theTabIsCutToTheSecondOnlyFromTheSecondOn) {
    struct Case {
        int selectItem;
        std::size_t shown;
    };
    // The tab shown is the smaller of the chosen index and 1: 0 stays 0, 1 stays 1 and 2 becomes
    // 1.
    for (const auto& c : {Case{0, 0}, Case{1, 1}, Case{2, 1}}) {
        SCOPED_TRACE(c.selectItem);
        advance(1.5);  // the success HUD of the sign-up before goes
        app().installNewTabBar();  // signed out again, on the first tab
        ui.settle();
        finishRequests();  // the new home list's first load, whose wait covers the window
        // The round before ended signed in; without clearing the session the gate would not ask
        // for a login.
        UserPersonalInfo::instance()->clearData();
        api.route("user/signup", accepted("null"));
        api.route("user/login", accepted(userRecord()));
        auto& signUp = openSignUp(c.selectItem);
        fill(signUp, "13800000000", "1", "abc", "abc");
        ui.tap("确定");
        finishRequests();
        EXPECT_EQ(tabBar().selectedIndex(), c.shown);
        // The editor has to lie on the stack of the tab that is shown, so the stack is chosen by
        // the expected index.
        const auto& stack = c.shown == 0 ? tabBar().homeNaVC : tabBar().publicNaVC;
        EXPECT_EQ(stack->viewControllers().back()->className(), "PersonalInfoViewController");
    }
}

TEST_F(SignUpScreenTest, aFailedSignInAfterTheSignUpLeavesTheUserOnTheForm) {
    api.route("user/signup", accepted("null"));
    api.route("user/login", refused("账号或密码错误"));
    auto& signUp = openSignUp();
    // Noted before the tap, so the check below can tell that a failed sign-in did not replace the
    // window's root.
    auto* root = app().window()->rootViewController().get();
    fill(signUp, "13800000000", "1", "abcdef", "abcdef");
    ui.tap("确定");
    finishRequests();
    ui.expectToast("账号或密码错误");  // not rewritten here
    EXPECT_EQ(ui.top<RegisterViewController>(), &signUp);
    EXPECT_EQ(app().window()->rootViewController().get(), root);
    // The account exists by now, but its password is kept only after a successful sign-in.
    EXPECT_FALSE(StoredCredentials::password().has_value());
    EXPECT_TRUE(signals.empty());
}

TEST_F(SignUpScreenTest, aRefusedSignUpKeepsTheFields) {
    api.route("user/signup", refused("验证码错误"));
    auto& signUp = openSignUp();
    fill(signUp, "13800000000", "000000", "abcdef", "abcdef");
    ui.tap("确定");
    finishRequests();
    ui.expectToast("验证码错误");
    // The refused code stays in its field, so the user can correct it without filling in the form
    // again.
    EXPECT_EQ(field(signUp, AccountField::Code).text(), "000000");
    // A refused sign-up stops there; the sign-in is tried only after an accepted one.
    EXPECT_EQ(api.requestsTo("user/login").size(), 0u);
}

TEST_F(SignUpScreenTest, theAgreementOpensTheServicesPage) {
    openSignUp();
    ui.tap("沐柚用户协议");
    ui.settle();
    auto* page = ui.top<WebViewController>();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->title(), "用户使用协议");
    // The page name is joined straight to the service's base address, with no separator added
    // between them.
    EXPECT_EQ(page->urlString, api.baseUrl() + "porweb.html");
}

}  // namespace
}  // namespace muyou::test
