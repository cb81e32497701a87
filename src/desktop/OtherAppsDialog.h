#pragma once
// The desktop's stand-in for the other apps' own screens: while installed, a request to WeChat,
// QQ, Weibo or Alipay that no script answers is put to the person in an alert over the key
// window's top screen, titled with the app's name and the request, with the buttons "授权" (an
// authorisation), "支付" (the payer confirming a payment, which the kit then makes with the
// payment platform) or "分享" (a share), "取消" and "失败". The choice is the other app's answer: a grant with the
// stand-in values, a cancel or a refusal, handed back to the app as the other app's URL. With no
// key window the request waits. A headless script answers through `tap` on the same buttons.
//
// When the settings below name the stand-in service's QQ or Weibo open platform, a QQ or Weibo
// authorisation granted here carries an access token and open id that platform issued (the
// service takes no other), for the one person this desktop stands for; the grant is answered
// once the platform replies: a refusal there is a failed grant, no reply a failed network.

namespace platform::desktop {

class OtherAppsDialog {
public:
    static constexpr const char* kGrantAuth = "授权";
    static constexpr const char* kGrantShare = "分享";
    static constexpr const char* kGrantPay = "支付";
    static constexpr const char* kCancel = "取消";
    static constexpr const char* kFail = "失败";
    // Base URLs of the open platforms, e.g. "http://127.0.0.1:PORT/qq/".
    static constexpr const char* kQQOAuthSetting = "QQOAuthBaseURL";
    static constexpr const char* kWeiboOAuthSetting = "WeiboOAuthBaseURL";

    // Makes the dialog the other apps' responder; uninstall() takes it away again.
    static void install();
    static void uninstall();
};

}  // namespace platform::desktop
