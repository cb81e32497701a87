#pragma once
// The phone-and-password sign-in screen, the gate to everything that needs a session. The tab
// bar pushes it for a signed-out user's tab tap (isHome and isPresent off, selectItem the tapped
// tab); the home list pushes it for a tap on a person (isHome on, mySuccessBlock opening that
// person's page).
//
// "登录" checks that both fields hold text, stores the phone number at once (so it is remembered
// even when the sign-in fails) and sends the sign-in; the reply runs the sign-in sequence with
// this screen's row (account/SignInSequence.h). While a sign-in this screen started is running,
// further taps on "登录" are ignored. A refusal is shown rewritten (loginFailureMessage below);
// "手机号未注册或绑定" also opens the sign-up screen. The phone row is prefilled with the phone
// number of the last sign-in.
//
// The same screen signs in with QQ (button), WeChat (weixinLogin) and Weibo (weiboLogin); no
// control of the screen starts them: a script's `open LoginViewController qq|weixin|weibo`
// does (app/UnlinkedScreens.h). Each asks its platform's kit for an authorisation,
// sends the platform's user information to the service (the grant), then signs in with the
// platform's access token and open id, and finishes: the session filled from the reply's
// "data"."user", "gender" stored ("0" when the record has one, else "1"), and a new tab bar,
// presented over this screen for QQ and Weibo, made the key window's root for WeChat. The WeChat
// and Weibo answers come through the app delegate as "WeChatLogin" and "XLlogin", observed from
// view load until the screen goes away; WeChat reuses stored tokens (account/WeChatSignInSteps.h)
// and each of its authorisation requests carries a fresh random state, which the app delegate
// checks (an answer with another state is dropped). Any refusal or missing answer ends a flow
// silently. These sign-ins set no push alias, store no phone or password and start no IM login;
// the platform tokens are kept in the keychain (account/SocialCredentials.h) and the QQ
// nickname, token and open id not at all.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "account/WeChatSignInSteps.h"
#include "platform/kits/SocialKits.h"
#include "platform/views/controls/Button.h"
#include "platform/views/controls/TextField.h"
#include "ui/base/BaseViewController.h"
#include "ui/forms/SectionView.h"

namespace muyou {

// What the login screen shows for a refused sign-in, and whether it opens the sign-up screen.
struct LoginFailureMessage {
    std::string text;             // shown with JRToast for one second
    bool opensSignUp = false;     // push a new sign-up screen
};
// "账号或密码错误" and "手机号未注册或绑定" are rewritten; any other text is shown as it is.
LoginFailureMessage loginFailureMessage(const std::string& errDesc);

// The login screen's input check: which text to toast and which field takes the focus.
struct LoginInputProblem {
    enum class Field { Phone, Password };
    std::string text;
    Field focus;
};
// None when both fields hold text (taken as they are: no trimming, no format check).
std::optional<LoginInputProblem> checkLoginInput(const std::string& phone, const std::string& password);

class LoginViewController : public BaseViewController,
                            public platform::kits::qq::SessionDelegate,
                            public WeChatOAuthValues {
public:
    // Registers the app with the WeChat kit ("weixin").
    LoginViewController();
    ~LoginViewController() override;
    std::string className() const override { return "LoginViewController"; }

    bool isHome = false;     // pushed from the home list: pop, then mySuccessBlock
    bool isPresent = false;  // presented: mySuccessBlock, then dismiss
    int selectItem = 0;      // the tab the new tab bar selects; handed on to the sign-up screen
    std::function<void()> mySuccessBlock;
    bool ishiddenback = false;  // at view load: an inert left item hides the back button

    std::shared_ptr<SectionView> userNameSection;  // the phone row
    std::shared_ptr<SectionView> passwordSection;
    std::shared_ptr<platform::Button> loginButton;

    // The two fields of the rows (after the view loaded).
    platform::TextField& phoneField() const;
    platform::TextField& passwordField() const;
    // Whether a sign-in this screen started is waiting for its reply.
    bool isSigningIn() const { return signingIn_; }

    // The size of `text` in the system font of `fontSize`, wrapped by words within `maxSize`,
    // each dimension rounded up.
    static platform::Size labelAutoCalculateRectWith(const std::string& text, double fontSize, platform::Size maxSize);

    void loginAction();           // "登录"
    void forgetPasswordAction();  // "找回密码"
    void registerAction();        // "新用户注册"

    // --- Social sign-ins ---
    std::shared_ptr<platform::kits::QQAuth> qqOAuth;  // made when the view loads
    std::vector<std::string> permissions;             // "get_info", "get_user_info", "get_simple_userinfo"
    std::optional<std::string> userName, token, openId;  // of the last QQ user information

    void button();       // QQ
    void weixinLogin();
    void weiboLogin();
    // The answers the app delegate passes on: "WeChatLogin" (the code stored as "WXCode"; taken
    // only by the screen whose request is pending) and "XLlogin" (the Weibo user information).
    void WeChatLogin();
    void XLdologin(const platform::Json& userInfo);

    // The QQ kit's reports.
    void tencentDidLogin() override;
    void tencentDidNotLogin(bool cancelled) override;
    void tencentDidNotNetWork() override;
    void getUserInfoResponse(const platform::kits::qq::UserInfoResponse& response) override;

protected:
    void viewDidLoad() override;

private:
    void initButtonAndSetting();
    void initInputField();
    void observeSocialAnswers();
    WeChatSignInSteps wechatSteps();
    void sendAuthRequest();
    // The social sign-in's reply: session, "gender", the new tab bar (`asRoot`: the key window's
    // root, else presented over this screen).
    void finishSocialSignIn(const std::optional<platform::Json>& reply, bool asRoot);

    bool signingIn_ = false;
    std::string wechatState_;  // the state of the pending WeChat authorisation
};

}  // namespace muyou
