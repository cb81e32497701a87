// The login screen, driven as a person would: refusals before any request, the server's texts
// rewritten, and the sign-in sequence's outcome for each way the screen is opened.

#include <algorithm>

#include <gtest/gtest.h>

#include "account/RegisterViewController.h"
#include "account/SignInSequence.h"
#include "account/StoredCredentials.h"
#include "net/UserPersonalInfo.h"
#include "platform/core/UserDefaults.h"
#include "platform/kits/IMKit.h"
#include "platform/kits/PushKit.h"
#include "platform/views/screens/BarButtonItem.h"
#include "AccountAppFixture.h"
#include "ui/overlays/JRToast.h"

namespace muyou::test {
namespace {

using platform::kits::IMClient;
using platform::kits::IMService;

// Runs the login screen inside the launched app against replies routed for user/login. A test
// opens the screen through the gate, or pushes or presents it itself, then signs in and lets
// finishRequests play out the answer. The checks look at what the sign-in left behind: the stored
// phone and password, the shared session, the push alias and tags, the recorded signals and the
// window's root. That state outlives a single screen, so tests that loop over cases pop, clear or
// reset what the case before left.
class LoginScreenTest : public AccountAppFixture {
protected:
    void SetUp() override {
        AccountAppFixture::SetUp();
        launch();
    }

    // Types into the two fields and taps "登录".
    void signIn(LoginViewController& login, const std::string& phone, const std::string& password) {
        // An empty argument leaves the field as it stands instead of clearing it, so a test that
        // needs an empty phone must empty a prefilled field first.
        if (!phone.empty()) ui.typeInto(login.phoneField(), phone);
        if (!password.empty()) ui.typeInto(login.passwordField(), password);
        ui.tap(*login.loginButton);
    }
};

TEST_F(LoginScreenTest, opensWithTheLastPhoneNumberAndAnEmptyPassword) {
    StoredCredentials::setPhone("13912345678");
    StoredCredentials::setPassword("secret");
    // The argument is the index of the tab tapped to reach the login; after a sign-in from the
    // gate the new tab bar opens on that same index.
    auto& login = openLoginFromGate(3);
    EXPECT_EQ(login.phoneField().text(), "13912345678");
    // A password is stored at this point, so the empty field shows that the screen fills in the
    // phone alone.
    EXPECT_EQ(login.passwordField().text(), "");
    EXPECT_TRUE(login.passwordField().isSecureTextEntry());
    EXPECT_TRUE(ui.shows("找回密码"));
    EXPECT_TRUE(ui.shows("新用户注册"));
}

TEST_F(LoginScreenTest, itsOnlyControlsAreTheFormsButtonAndTwoLinks) {
    auto& login = openLoginFromGate(3);
    std::vector<std::string> titles;
    for (auto* button : ui.within(*login.view()).findAll<platform::Button>()) {
        if (!button->currentTitle().empty()) titles.push_back(button->currentTitle());  // not the rows' own
    }
    // The order in which the views are found is no part of the check. std::string compares bytes,
    // which puts 找 before 新 before 登, and the expected list is written in that order.
    std::sort(titles.begin(), titles.end());
    EXPECT_EQ(titles, (std::vector<std::string>{"找回密码", "新用户注册", "登录"}));
    for (const char* social : {"QQ登录", "微信登录", "微博登录"}) EXPECT_FALSE(ui.shows(social)) << social;
}

TEST_F(LoginScreenTest, withTheBackHiddenAnInertItemTakesTheBackButtonsPlace) {
    auto login = std::make_shared<LoginViewController>();
    login->ishiddenback = true;
    tabBar().homeNaVC->pushViewController(login, true);
    ui.settle();
    const auto item = login->navigationItem().leftBarButtonItem();
    ASSERT_TRUE(item && item->customView());
    EXPECT_EQ(item->customView()->frame().size, (platform::Size{30, 30}));
    // The view fills the back button's place but takes no touches, so a tap there cannot leave the
    // screen.
    EXPECT_FALSE(item->customView()->isUserInteractionEnabled());
    EXPECT_FALSE(ui.shows("返回"));
}

TEST_F(LoginScreenTest, anEmptyFieldIsRefusedWithTheFocusOnItAndNothingIsSent) {
    struct Case {
        const char* name;
        std::string phone, password, toast;
        bool phoneFocused;
    };
    // With both fields empty the phone is named, so it is checked before the password. The last
    // case has a phone of three digits and still gets as far as the password: the length is not
    // checked here.
    const Case cases[] = {
        {"both empty", "", "", "请输入手机号", true},
        {"no phone", "", "secret", "请输入手机号", true},
        {"no password", "138", "", "请输入密码", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        tabBar().homeNaVC->popToRootViewController(false);
        auto& login = openLoginFromGate(1);
        login.phoneField().setText("");
        signIn(login, c.phone, c.password);
        ui.expectToast(c.toast);
        EXPECT_EQ(login.phoneField().isFirstResponder(), c.phoneFocused);
        EXPECT_EQ(login.passwordField().isFirstResponder(), !c.phoneFocused);
        // Moves time on between the cases: the first two expect the same text, and a toast left
        // from one could pass for the other's.
        advance(1.0);
    }
    EXPECT_EQ(api.requestsTo("user/login").size(), 0u);
    // A refusal on the screen itself does not remember the phone, unlike a refusal by the server,
    // which comes after the phone was sent.
    EXPECT_FALSE(StoredCredentials::phone().has_value());
}

TEST_F(LoginScreenTest, aRefusalIsShownRewrittenAndRemembersThePhoneButNotThePassword) {
    struct Case {
        std::string errDesc, shown;
        bool opensSignUp;
    };
    // The first two texts from the server are reworded and the third is shown as it came. Of the
    // three, the unregistered phone is the one that also leads on to the sign-up.
    const Case cases[] = {
        {"账号或密码错误", "账号或密码错误，请重新输入，也可点击忘记密码找回", false},
        {"手机号未注册或绑定", "该手机号未注册,请先注册", true},
        {"服务器维护中", "服务器维护中", false},
    };
    // A known earlier value, so that the check below can tell "left alone" from "overwritten with
    // the wrong password".
    StoredCredentials::setPassword("earlier");
    int sent = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.errDesc);
        tabBar().homeNaVC->popToRootViewController(false);
        ui.settle();
        api.route("user/login", refused(c.errDesc));
        auto& login = openLoginFromGate(0);
        // The case before stored "1", and the screen fills the stored phone in when it opens.
        // Without this line the typed "1" would meet that text and the request could carry "11".
        login.phoneField().setText("");
        signIn(login, "1", "wrong");  // any phone goes out as typed
        finishRequests();
        // The list of requests runs on through the loop, so the expected total is 1, 2 and then 3.
        // A tap that sent nothing, or sent twice, fails here.
        ASSERT_EQ(api.requestsTo("user/login").size(), static_cast<std::size_t>(++sent));
        EXPECT_EQ(api.last("user/login").field("phone"), "1");
        EXPECT_EQ(api.last("user/login").field("pwd"), "wrong");
        EXPECT_TRUE(ui.shows(c.shown));
        EXPECT_EQ(ui.top<RegisterViewController>() != nullptr, c.opensSignUp);
        if (c.opensSignUp) {
            EXPECT_EQ(ui.top<RegisterViewController>()->selectItem, 0);
            // Opened by the refusal, the sign-up gets no block, so it has no way to hand a phone
            // back to the login screen; opened by the link it does get one.
            EXPECT_FALSE(ui.top<RegisterViewController>()->hasRegisterBlock);
        } else {
            EXPECT_EQ(ui.top<LoginViewController>(), &login);
            EXPECT_EQ(login.passwordField().text(), "wrong");
        }
        // The phone is stored although the sign-in failed, while the password waits for a success.
        EXPECT_EQ(StoredCredentials::phone(), "1");
        EXPECT_EQ(StoredCredentials::password(), "earlier");
        EXPECT_FALSE(UserPersonalInfo::instance()->token.has_value());
        EXPECT_TRUE(setTagsCalls().empty());
        advance(2.0);
    }
}

TEST_F(LoginScreenTest, anAcceptedReplyWithoutAUserRecordIsShownAsAFailedSignIn) {
    StoredCredentials::setPassword("earlier");
    // An array, a text and a number are valid JSON but not objects, so the reply counts as
    // accepted and yet has no record to read a user from.
    for (const char* data : {"[1,2]", "\"text\"", "7"}) {
        SCOPED_TRACE(data);
        tabBar().homeNaVC->popToRootViewController(false);
        ui.settle();
        api.route("user/login", accepted(data));
        auto& login = openLoginFromGate(3);
        signIn(login, "13800000000", "pass123");
        finishRequests();
        // The icon must exist before it is dereferenced on the next line. It is there once a
        // sign-in has run, and this way of failing has to take it off the screen as well.
        ASSERT_NE(login.waitingIcon(), nullptr);
        EXPECT_FALSE(ui.isOnScreen(*login.waitingIcon()));
        EXPECT_TRUE(ui.shows(kNoUserRecordText));
        EXPECT_EQ(ui.top<LoginViewController>(), &login);
        EXPECT_FALSE(UserPersonalInfo::instance()->token.has_value());
        EXPECT_EQ(StoredCredentials::password(), "earlier");
        EXPECT_TRUE(setTagsCalls().empty());
        EXPECT_TRUE(signals.empty());
        advance(2.0);
    }
}

TEST_F(LoginScreenTest, aFailureWithoutTextShowsNoToastBox) {
    // A gateway's HTML page carries no message: the failure has no text to show.
    api.route("user/login", platform::test::Reply::text("<html><body>502 Bad Gateway</body></html>", "text/html", 502));
    auto& login = openLoginFromGate(0);
    signIn(login, "13800000000", "pass123");
    finishRequests(0.3);  // a toast would have faded in by now, and stays a second
    // Without this check, the missing toast below would also be found if the tap had sent no
    // request.
    ASSERT_EQ(api.requestsTo("user/login").size(), 1u);
    // The toast's box is the only view drawn in its dark grey.
    const auto boxes = ui.findAll([](const platform::View& v) {
        return v.backgroundColor() == platform::Color::rgb(51, 51, 51, 0.75);
    });
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(ui.top<LoginViewController>(), &login);
    EXPECT_FALSE(UserPersonalInfo::instance()->token.has_value());
}

TEST_F(LoginScreenTest, successFromTheGateMakesANewTabBarOnTheTappedTabSignedIn) {
    // The account must be known to the IM service before the sign-in, because the IM login that
    // follows uses the id and password from the user record.
    IMService::shared()->registerAccount("im1234", "impw");
    api.route("user/login", accepted(userRecord()));
    // Kept for comparing addresses. The sign-in replaces the window's root, so the old tab bar may
    // be gone afterwards and must not be used through this pointer.
    auto* oldTabBar = &tabBar();
    auto& login = openLoginFromGate(2);
    signIn(login, "13800000000", "pass123");
    finishRequests();

    auto* root = app().window()->rootViewController().get();
    ASSERT_NE(root, oldTabBar);
    EXPECT_EQ(root, app().baseTabBarVC().get());
    EXPECT_EQ(tabBar().selectedIndex(), 2u);
    EXPECT_EQ(ui.top<LoginViewController>(), nullptr);

    const auto session = UserPersonalInfo::instance();
    EXPECT_EQ(session->token, "tok-1234");
    EXPECT_EQ(session->_id, 1234);
    EXPECT_EQ(session->nickname, "小柚");

    // Each inner list is one call, the tags and then the alias. The first comes from the screen's
    // sign-in; the second, from the automatic sign-in of the new home list, passes no tags. Both
    // use the user id 1234 as the alias.
    const std::vector<std::vector<std::string>> tags = {{"xiaoxi", "1234"}, {platform::kits::kAbsent, "1234"}};
    EXPECT_EQ(setTagsCalls(), tags);
    EXPECT_EQ(platform::kits::PushKit::shared().alias(), "1234");

    EXPECT_EQ(StoredCredentials::phone(), "13800000000");
    EXPECT_EQ(StoredCredentials::password(), "pass123");
    // Writes the defaults out first, so that the search below reads what is really in the file.
    // The password can be read back through StoredCredentials but must not stand there as plain
    // text.
    ASSERT_TRUE(platform::UserDefaults::standard().synchronize());
    const auto defaults = platform::readWholeFile(platform::UserDefaults::standardFile());
    ASSERT_TRUE(defaults.has_value());
    EXPECT_EQ(defaults->find("pass123"), std::string::npos);

    ASSERT_EQ(signals.size(), 1u);
    EXPECT_EQ(signals[0].name, "changeTabBarLastItemColor");
    // The signal's recorded root is the new tab bar, so the signal has to be sent after the
    // window's root was replaced; sent earlier, it would reach the old one.
    EXPECT_EQ(signals[0].root, root);
    const auto& mine = tabBar().personCenterNaVC->tabBarItem();
    ASSERT_TRUE(mine.image());
    EXPECT_EQ(mine.image()->name(), "xaunzhong1");

    // The IM login goes on by itself and turns the automatic login on.
    EXPECT_TRUE(waitFor([] { return IMClient::shared().isLoggedIn(); }));
    // Lets work still queued on the loop finish before the automatic login is checked.
    loop().runUntilIdle();
    EXPECT_EQ(IMClient::shared().loginUser(), "im1234");
    EXPECT_TRUE(IMClient::shared().isAutoLoginEnabled());
}

TEST_F(LoginScreenTest, theIMLoginStartsOnlyWithBothIMValuesAndItsFailureChangesNothing) {
    IMService::shared()->registerAccount("im1234", "impw");
    struct Case {
        const char* name;
        // JSON members without braces, handed to userRecord to become part of the record.
        std::string extra;
        bool loginStarts;
        bool autoLogin;
        std::string alias;
    };
    // The IM login depends on both keys being there, not on their content: a wrong password and
    // empty texts start a login that then fails. Such a failure leaves the automatic login off,
    // while the token, the alias and the chosen tab are the same as in the first case.
    const Case cases[] = {
        {"both", R"("personChatId":"im1234","chatpwd":"impw")", true, true, "1234"},
        {"no IM password", R"("personChatId":"im1234")", false, false, "1234"},
        {"no IM id", R"("chatpwd":"impw")", false, false, "1234"},
        {"a wrong IM password", R"("personChatId":"im1234","chatpwd":"nope")", true, false, "1234"},
        {"empty texts count as present", R"("personChatId":"","chatpwd":"")", true, false, "1234"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // An IM login, alias or token left from the case before could pass for this one's. The
        // account is registered again after the reset, since registering it earlier would not be
        // sure to last.
        platform::kits::resetAllKits();
        IMService::shared()->registerAccount("im1234", "impw");
        UserPersonalInfo::instance()->clearData();
        api.route("user/login", accepted(userRecord(c.extra)));
        auto& login = openLoginFromGate(0);
        signIn(login, "13800000000", "pass123");
        finishRequests();
        advance(0.1);
        loop().runUntilIdle();
        // Read once the loop is idle, so that the entries of both sign-ins are in the list before
        // it is counted.
        const auto im = journal("im");
        // The screen's own sign-in, then the automatic one of the new tab bar's home list, with
        // the same stored values and the same reply.
        EXPECT_EQ(std::count(im.begin(), im.end(), "im.asyncLogin"), c.loginStarts ? 2 : 0);
        EXPECT_EQ(IMClient::shared().isAutoLoginEnabled(), c.autoLogin);
        EXPECT_EQ(UserPersonalInfo::instance()->token, "tok-1234");
        EXPECT_EQ(platform::kits::PushKit::shared().alias(), c.alias);
        EXPECT_EQ(tabBar().selectedIndex(), 0u);
    }
}

TEST_F(LoginScreenTest, aRecordWithoutAUserIdGivesTheAliasZero) {
    // The record has a token but no _id and neither IM value. The sign-in still succeeds: the
    // missing id is taken as 0, which gives the alias "0", and no IM login starts.
    api.route("user/login", accepted(R"({"token":"t"})"));
    auto& login = openLoginFromGate(1);
    signIn(login, "13800000000", "pass123");
    finishRequests();
    EXPECT_EQ(platform::kits::PushKit::shared().alias(), "0");
    const auto im = journal("im");
    EXPECT_EQ(std::count(im.begin(), im.end(), "im.asyncLogin"), 0);
    EXPECT_EQ(tabBar().selectedIndex(), 1u);
}

TEST_F(LoginScreenTest, fromTheHomeListItPopsItselfBeforeTheBlockAndReplacesNothing) {
    api.route("user/login", accepted(userRecord()));
    auto* oldTabBar = &tabBar();
    auto login = std::make_shared<LoginViewController>();
    login->isHome = true;
    login->setHidesBottomBarWhenPushed(true);
    std::vector<std::string> seen;
    auto& stack = *tabBar().homeNaVC;
    // The block runs during finishRequests and works on locals by reference, which is sound
    // because seen and stack live until the end of the test.
    login->mySuccessBlock = [&] {
        // Notes the top screen at the moment the block runs. Seeing the home list there proves
        // that the login was popped first.
        seen.push_back(stack.viewControllers().back()->className());
        // Pushing from inside the block makes the order matter: a pop that came after it would
        // take away this new screen instead of the login.
        stack.pushViewController(std::make_shared<BaseViewController>(), true);
    };
    stack.pushViewController(login, true);
    ui.settle();
    signIn(*login, "13800000000", "pass123");
    finishRequests();

    EXPECT_EQ(seen, std::vector<std::string>{"HomeViewController1"});
    EXPECT_EQ(app().window()->rootViewController().get(), oldTabBar);
    // The stack goes from the home list and the login to the home list alone, and then to two
    // again with the screen pushed by the block.
    EXPECT_EQ(stack.viewControllers().size(), 2u);
    EXPECT_EQ(stack.viewControllers().back()->className(), "BaseViewController");
    EXPECT_TRUE(signals.empty());
    EXPECT_EQ(UserPersonalInfo::instance()->token, "tok-1234");
}

TEST_F(LoginScreenTest, presentedItRunsTheBlockThenDismissesItself) {
    api.route("user/login", accepted(userRecord()));
    auto* oldTabBar = &tabBar();
    auto login = std::make_shared<LoginViewController>();
    login->isPresent = true;
    auto navigation = std::make_shared<BaseNavigationViewController>(login);
    bool stillPresentedInBlock = false;
    // Notes whether the screen is still presented while the block runs, which it would not be if
    // the dismissal came first. This is the reverse of the home list's order, where the pop comes
    // before the block.
    login->mySuccessBlock = [&] { stillPresentedInBlock = tabBar().presentedViewController() != nullptr; };
    tabBar().presentViewController(navigation, false);
    ui.settle();
    signIn(*login, "13800000000", "pass123");
    finishRequests();
    EXPECT_TRUE(stillPresentedInBlock);
    EXPECT_EQ(tabBar().presentedViewController(), nullptr);
    EXPECT_EQ(app().window()->rootViewController().get(), oldTabBar);
    EXPECT_TRUE(signals.empty());
}

TEST_F(LoginScreenTest, tapsOnLoginAreIgnoredWhileASignInRuns) {
    auto answer = hold("user/login", refused("账号或密码错误"));
    auto& login = openLoginFromGate(3);
    signIn(login, "13800000000", "pass123");
    // Waits until the request has reached the server, so that the two extra taps surely fall while
    // the answer is held back.
    ASSERT_TRUE(waitFor([&] { return api.requestsTo("user/login").size() == 1; }));
    EXPECT_TRUE(login.isSigningIn());
    ui.tap(*login.loginButton);
    ui.tap(*login.loginButton);
    answer->release();
    finishRequests();
    EXPECT_EQ(api.requestsTo("user/login").size(), 1u);
    EXPECT_FALSE(login.isSigningIn());
    EXPECT_TRUE(ui.shows("账号或密码错误，请重新输入，也可点击忘记密码找回"));

    // Once the answer is in, the next tap signs in again.
    advance(2.0);
    // The refusal left the phone and the password in their fields, so the tap alone is enough to
    // send a second request.
    ui.tap(*login.loginButton);
    finishRequests();
    EXPECT_EQ(api.requestsTo("user/login").size(), 2u);
}

TEST_F(LoginScreenTest, theLinksOpenSignUpWithTheTabAndThePasswordResetWithThePhone) {
    auto& login = openLoginFromGate(3);
    ui.typeInto(login.phoneField(), "13800000000");
    ui.tap("新用户注册");
    ui.settle();
    auto* signUp = ui.top<RegisterViewController>();
    ASSERT_NE(signUp, nullptr);
    // The index of the tab that led to the login is passed on to the sign-up.
    EXPECT_EQ(signUp->selectItem, 3);
    // Stops the test if no block was set, since the next line calls it.
    ASSERT_TRUE(signUp->hasRegisterBlock);
    // Plays the part of a sign-up handing back its phone. The number replaces the one typed before
    // and is not added to it.
    signUp->hasRegisterBlock("15900000000");
    EXPECT_EQ(login.phoneField().text(), "15900000000");
    ui.tap("已有账号，直接登录");
    ui.settle();
    EXPECT_EQ(ui.top<LoginViewController>(), &login);

    ui.tap("找回密码");
    ui.settle();
    EXPECT_EQ(ui.topController()->className(), "ForgetPasswordViewController");
    // The reset screen takes the phone from the login field as it is at the tap, so it shows the
    // number handed back and not the one typed first.
    EXPECT_TRUE(ui.shows("15900000000"));
}

}  // namespace
}  // namespace muyou::test
