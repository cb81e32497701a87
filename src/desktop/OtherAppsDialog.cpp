#include "desktop/OtherAppsDialog.h"

#include <memory>
#include <string>

#include "platform/core/Json.h"
#include "platform/core/Settings.h"
#include "platform/http/HttpClient.h"
#include "platform/kits/OtherApps.h"
#include "platform/views/core/Application.h"
#include "platform/views/core/Window.h"
#include "platform/views/overlays/AlertController.h"

namespace platform::desktop {

namespace {

const char* appTitle(kits::OtherApp app) {
    switch (app) {
    case kits::OtherApp::WeChat: return "微信";
    case kits::OtherApp::QQ: return "QQ";
    case kits::OtherApp::Weibo: return "微博";
    case kits::OtherApp::Alipay: return "支付宝";
    }
    return "";
}

// The code that stands for the person at this desktop on the QQ and Weibo open platforms: the
// same person on every run.
constexpr const char* kPersonsCode = "desktop-person";

// Where the open platform of `app` answers (the stand-in's), when a setting names it: a QQ or
// Weibo grant then carries a token issued there, which the service checks.
std::string openPlatformURL(kits::OtherApp app) {
    switch (app) {
    case kits::OtherApp::QQ: return Settings::string(OtherAppsDialog::kQQOAuthSetting);
    case kits::OtherApp::Weibo: return Settings::string(OtherAppsDialog::kWeiboOAuthSetting);
    case kits::OtherApp::WeChat: break;   // the app exchanges WeChat's code itself
    case kits::OtherApp::Alipay: break;   // payments carry no token
    }
    return {};
}

// Answers the waiting authorisation `id` with a token the open platform at `base` issues for the
// person; a refusal there is a failed grant, no answer a failed network.
void grantWithIssuedToken(int id, kits::OtherApp app, const std::string& base) {
    const bool qq = app == kits::OtherApp::QQ;
    auto request = qq ? http::Request::get(base + "oauth2.0/token") : http::Request::formPost(base + "oauth2/access_token");
    request->setField("grant_type", "authorization_code");
    request->setField("code", kPersonsCode);
    request->setCompletion([id, qq](const http::Response& response) {
        const auto body = JSONObject(response.bodyText()).value_or(Json::object());
        const auto text = [&](const char* key) {
            const auto it = body.find(key);
            return it != body.end() && it->is_string() ? it->get<std::string>() : std::string();
        };
        auto answer = kits::OtherAppAnswer::grant();
        answer.accessToken = text("access_token");
        answer.openId = text(qq ? "openid" : "uid");
        if (const auto expires = body.find("expires_in"); expires != body.end() && expires->is_number_integer()) {
            answer.expiresIn = expires->get<int>();
        }
        if (response.status != 200 || answer.accessToken.empty() || answer.openId.empty()) {
            answer = kits::OtherAppAnswer::fail();
        }
        kits::OtherApps::shared().answer(id, answer);
    });
    request->setFailure([id](const http::Failure&) { kits::OtherApps::shared().answer(id, kits::OtherAppAnswer::noNetwork()); });
    request->start();
}

// The screen on top: the root, or what it presents, and so on.
ViewController* topScreen() {
    Window* window = Application::shared().keyWindow();
    if (!window || !window->rootViewController()) return nullptr;
    ViewController* top = window->rootViewController().get();
    while (top->presentedViewController()) top = top->presentedViewController();
    return top;
}

void ask(const kits::OtherAppRequest& request) {
    ViewController* top = topScreen();
    if (!top) return;   // nothing to show it on: the request waits
    const bool auth = request.kind == "auth";
    auto alert = std::make_shared<AlertController>(appTitle(request.app), request.summary, AlertControllerStyle::Alert);
    auto answer = [id = request.id](kits::OtherAppAnswer a) {
        return [id, a](const AlertAction&) { kits::OtherApps::shared().answer(id, a); };
    };
    std::function<void(const AlertAction&)> grant = answer(kits::OtherAppAnswer::grant());
    if (const auto base = openPlatformURL(request.app); auth && !base.empty()) {
        grant = [id = request.id, app = request.app, base](const AlertAction&) { grantWithIssuedToken(id, app, base); };
    }
    const char* grantTitle = auth                    ? OtherAppsDialog::kGrantAuth
                             : request.kind == "pay" ? OtherAppsDialog::kGrantPay
                                                     : OtherAppsDialog::kGrantShare;
    alert->addAction({grantTitle, AlertActionStyle::Default, std::move(grant)});
    alert->addAction({OtherAppsDialog::kCancel, AlertActionStyle::Cancel, answer(kits::OtherAppAnswer::cancel())});
    alert->addAction({OtherAppsDialog::kFail, AlertActionStyle::Destructive, answer(kits::OtherAppAnswer::fail())});
    top->presentViewController(alert, true);
}

}  // namespace

void OtherAppsDialog::install() { kits::OtherApps::shared().setResponder(ask); }

void OtherAppsDialog::uninstall() { kits::OtherApps::shared().setResponder(nullptr); }

}  // namespace platform::desktop
