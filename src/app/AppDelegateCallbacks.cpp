// The application delegate's answers from other apps: URLs handed back by WeChat, QQ, Weibo and
// Alipay, and the WeChat and Weibo responses they carry.

#include <string>
#include <vector>

#include <fmt/format.h>

#include "account/SocialCredentials.h"
#include "app/AppDelegate.h"
#include "platform/core/Log.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/UserDefaults.h"
#include "platform/kits/AlipayKit.h"

namespace muyou {

using namespace platform;
using kits::wechat::Response;

namespace {

// An alert with one button and nobody listening.
void showNotice(const std::string& title, const std::string& message, const std::string& button) {
    View::make<AlertView>(title, message, std::weak_ptr<AlertViewDelegate>(), button)->show();
}

std::string shareOutcome(int errCode) {
    if (errCode == kits::wechat::kSuccess) return "分享成功";
    if (errCode == kits::wechat::kErrUserCancel) return "用户取消";
    return "分享失败";
}

// The notification a granted WeChat sign-in posts, by what the authorisation was for.
const char* authNotification(std::int64_t bindAccount) {
    switch (bindAccount) {
        case 0: return "WeChatLogin";
        case 1: return "WeChatBindAccount";
        case 2: return "WeChatWithdraw";
        default: return nullptr;
    }
}

}  // namespace

bool AppDelegate::openURL(Application& app, const std::string& url, const std::string& sourceApplication) {
    (void)app; (void)sourceApplication;
    const auto logResult = [](const Json& resultDic) { logf("result = {}", resultDic.dump()); };
    const std::string host = kits::AlipayKit::hostOf(url);
    if (host == kits::AlipayKit::kPaymentHost) kits::AlipayKit::processOrderWithPaymentResult(url, logResult);
    if (host == kits::AlipayKit::kAuthHost) kits::AlipayKit::processAuthResult(url, logResult);
    if (kits::WeChatKit::handleOpenURL(url, this)) return true;
    if (kits::QQKit::handleOpenURL(url)) return true;
    if (kits::WeiboKit::handleOpenURL(url, this)) return true;
    return true;
}

bool AppDelegate::handleOpenURL(Application& app, const std::string& url) {
    (void)app;
    if (kits::QQKit::handleOpenURL(url)) return true;
    if (kits::WeChatKit::handleOpenURL(url, this)) return true;
    if (kits::WeiboKit::handleOpenURL(url, this)) return true;
    return true;
}

void AppDelegate::onResp(const Response& response) {
    auto& defaults = UserDefaults::standard();
    if (defaults.integerForKey(kWeChatArmedKey) != 0) return;
    switch (response.kind) {
        case Response::Kind::SendMessage:
            showNotice("操作结果", shareOutcome(response.errCode), "确定");
            break;
        case Response::Kind::Auth: {
            if (response.errCode != kits::wechat::kSuccess) return;
            // An answer to another request than the one in flight is dropped the same way.
            if (weChatAuthState && response.state != *weChatAuthState) return;
            weChatAuthState.reset();
            social::setValue(kWeChatCodeKey, response.code);
            if (const char* name = authNotification(defaults.integerForKey(kBindAccountKey))) {
                NotificationCenter::defaultCenter().post(name);
            }
            break;
        }
        case Response::Kind::Pay:
            if (response.errCode == kits::wechat::kSuccess) {
                NotificationCenter::defaultCenter().post("WXpayresult", kPayResultSucceeded);
                showNotice("支付结果", "支付结果：成功！", "OK");
            } else {
                showNotice("支付结果",
                           fmt::format("支付结果：失败！retcode = {}, retstr = {}", response.errCode, response.errStr),
                           "OK");
            }
            break;
    }
    defaults.setString(std::string("1"), kWeChatArmedKey);
}

void AppDelegate::didReceiveWeiboResponse(const kits::weibo::Response& response) {
    if (response.kind != kits::weibo::Response::Kind::Authorize) return;
    const bool signIn = UserDefaults::standard().integerForKey(kWeiboLoginKey) == 1;
    NotificationCenter::defaultCenter().post(signIn ? "XLlogin" : "XLShouquan", nullptr, response.userInfo);
}

}  // namespace muyou
