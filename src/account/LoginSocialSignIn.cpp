// The login screen's QQ, WeChat and Weibo sign-ins (account/LoginViewController.h).

#include <fmt/format.h>

#include "account/LoginViewController.h"
#include "account/SocialCredentials.h"
#include "account/WeChatOAuth.h"
#include "frame/AppFrame.h"
#include "net/NamedRequests.h"
#include "net/UserPersonalInfo.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/UserDefaults.h"
#include "platform/views/core/Application.h"
#include "platform/views/core/Window.h"
#include "platform/views/screens/TabBarController.h"

namespace muyou {

namespace kits = platform::kits;
using platform::Json;

LoginViewController::LoginViewController()
    : permissions{kits::qq::kGetInfo, kits::qq::kGetUserInfo, kits::qq::kGetSimpleUserInfo} {
    kits::WeChatKit::registerApp(WeChatOAuth::appId(), "weixin");
}

// Both observers were added with this screen as their key, so one call drops them together.
LoginViewController::~LoginViewController() { platform::NotificationCenter::defaultCenter().removeObserver(this); }

// Called from viewDidLoad, not the constructor, because shared_from_this needs a shared_ptr that
// already owns the screen. The handlers hold the screen weakly; an owning capture would let the
// notification centre keep it alive, and the destructor that removes the observers would not run.
void LoginViewController::observeSocialAnswers() {
    std::weak_ptr<LoginViewController> weak = std::static_pointer_cast<LoginViewController>(shared_from_this());
    auto& center = platform::NotificationCenter::defaultCenter();
    center.addObserver(this, "WeChatLogin", [weak](const platform::Notification&) {
        if (auto self = weak.lock()) self->WeChatLogin();
    });
    center.addObserver(this, "XLlogin", [weak](const platform::Notification& n) {
        if (auto self = weak.lock()) self->XLdologin(n.userInfo);
    });
    qqOAuth = kits::QQAuth::create(WeChatOAuth::qqAppId(), weak);
}

// The common end of the three sign-ins. The reply is dereferenced right after the check, so this
// relies on socialReplyAccepted turning down an empty one.
void LoginViewController::finishSocialSignIn(const std::optional<Json>& reply, bool asRoot) {
    if (!socialReplyAccepted(reply)) return;
    const Json* user = nullptr;
    if (const auto data = reply->find("data"); data != reply->end() && data->is_object()) {
        if (const auto found = data->find("user"); found != data->end() && found->is_object()) user = &*found;
    }
    // A reply without an object at "data"."user" stops here, before the session or the stored
    // gender is touched.
    if (user == nullptr) return;
    UserPersonalInfo::instance()->setValuesForKeysWithDictionary(*user);
    social::setValue("gender", std::string(user->contains("gender") ? "0" : "1"));
    const auto frame = AppFrame::shared();
    // The session and the gender are already written at this point; only the change of screen is
    // skipped.
    if (!frame) return;  // no application frame (a screen shown on its own)
    auto tabBar = frame->makeMainTabBar();
    if (asRoot) {
        if (auto* window = platform::Application::shared().keyWindow()) window->setRootViewController(tabBar);
    } else {
        presentViewController(tabBar, true);
    }
}

// --- QQ ---

void LoginViewController::button() {
    if (qqOAuth) qqOAuth->authorize(permissions, false);
}

void LoginViewController::tencentDidLogin() {
    if (!qqOAuth || qqOAuth->accessToken().empty()) return;
    // The grant is stored before the user information is asked for, so it stays stored even when
    // that request fails. The answer arrives in getUserInfoResponse.
    social::storeQQGrant(qqOAuth->accessToken(), qqOAuth->openId(), qqOAuth->expirationDate());
    qqOAuth->getUserInfo();
}

void LoginViewController::tencentDidNotLogin(bool) {}
void LoginViewController::tencentDidNotNetWork() {}

void LoginViewController::getUserInfoResponse(const kits::qq::UserInfoResponse& response) {
    if (!qqOAuth || response.retCode != 0 || !response.jsonResponse.is_object()) return;
    userName = jsonText(response.jsonResponse, "nickname");
    token = qqOAuth->accessToken();
    openId = qqOAuth->openId();
    // The response is const, so a copy takes the token and open id beside the profile the kit
    // returned.
    Json info = response.jsonResponse;
    info["access_token"] = *token;
    info["openid"] = *openId;
    auto self = std::static_pointer_cast<LoginViewController>(shared_from_this());
    NamedRequests requests;
    // The local NamedRequests is gone when the reply comes, so the callback keeps its service and
    // builds the second request on it. Sign-in follows only an accepted update, and the captured
    // self keeps the screen alive through both replies.
    requests.updateUserInfo(dictionaryToJson(info), [self, service = requests.service()](const std::optional<Json>& reply) {
        if (!socialReplyAccepted(reply)) return;
        NamedRequests(service).getQQLoginWithToken(self->token, self->openId, [self](const std::optional<Json>& signIn) {
            self->finishSocialSignIn(signIn, false);
        });
    });
}

// --- WeChat ---

WeChatSignInSteps LoginViewController::wechatSteps() {
    // The steps point at this screen for their stored values without owning it; keepAlive holds it
    // for as long as the steps exist.
    auto self = std::static_pointer_cast<LoginViewController>(shared_from_this());
    WeChatSignInSteps steps;
    steps.values = this;
    steps.keepAlive = self;
    steps.sendAuthRequest = [self] { self->sendAuthRequest(); };
    // Sends the profile first, then signs in with the token and open id read from the screen when
    // the grant's reply arrives, not from the profile.
    steps.grant = [self](Json profile) {
        NamedRequests requests;
        requests.wechatGrantService(dictionaryToJson(profile), [self, service = requests.service()](
                                                                   const std::optional<Json>& reply) {
            if (!socialReplyAccepted(reply)) return;
            NamedRequests(service).wechatLoginServiceWithAccessToken(
                self->WXaccessToken, self->WXopenId,
                [self](const std::optional<Json>& signIn) { self->finishSocialSignIn(signIn, true); });
        });
    };
    return steps;
}

void LoginViewController::weixinLogin() {
    auto& defaults = platform::UserDefaults::standard();
    // The callback is armed and the "bindAccount" value written before begin(), which has the step
    // that sends the authorisation request.
    AppFrame::armCallback();
    defaults.setString("0", "bindAccount");
    wechatSteps().begin();
}

void LoginViewController::sendAuthRequest() { wechatState_ = sendWeChatAuthRequest(); }

void LoginViewController::WeChatLogin() {
    // These steps are a new object, not the one weixinLogin began with. What must last between
    // request and answer, the state and the tokens, lives on the screen.
    if (const auto code = takeWeChatAnswerCode(wechatState_)) wechatSteps().exchangeCode(*code);
}

// --- Weibo ---

void LoginViewController::weiboLogin() {
    kits::WeiboKit::sendRequest(kits::weibo::AuthorizeRequest{.redirectURI = kits::weibo::kDefaultRedirectURI,
                                                              .scope = "all",
                                                              .userInfo = weiboRequestUserInfo("LoginViewController")});
    platform::UserDefaults::standard().setString("1", "XLlogin");
}

void LoginViewController::XLdologin(const Json& userInfo) {
    const auto accessToken = jsonText(userInfo, "access_token");
    const auto uid = jsonText(userInfo, "uid");
    social::setValue("xinLangToken", accessToken);
    social::setValue("xinLangUid", uid);
    // Anything but an object is replaced by an empty one, so the next line has an object to write
    // into. The token is sent under "token" as well as any "access_token" already there, and as an
    // empty string when missing.
    Json info = userInfo.is_object() ? userInfo : Json::object();
    info["token"] = accessToken.value_or("");
    auto self = std::static_pointer_cast<LoginViewController>(shared_from_this());
    NamedRequests requests;
    // Uid and token are captured by value because they are locals here; the QQ flow reads its pair
    // from members instead.
    requests.sinaGrantService(dictionaryToJson(info), [self, service = requests.service(), uid,
                                                       accessToken](const std::optional<Json>& reply) {
        if (!socialReplyAccepted(reply)) return;  // the Weibo grant hands refusals too
        NamedRequests(service).sinaLoginServiceWithOpenid(uid, accessToken, [self](const std::optional<Json>& signIn) {
            self->finishSocialSignIn(signIn, false);
        });
    });
}

}  // namespace muyou
