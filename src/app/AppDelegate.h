#pragma once
// The application's delegate: the one object the platform tells about launch and the life
// cycle. At launch it builds the single window, starts the reference-list fetches, registers
// the WeChat, Weibo, IM, map and push kits, asks for notification permission, applies the
// navigation bars' look and shows the guide pages on the very first launch, the main tab bar
// otherwise; then it holds the window and the current tab bar for the life of the process,
// forwards the life-cycle events to the IM kit and clears the icon badge whenever the
// application stops being active.
//
// The kits' app ids and keys are settings ("WeChatAppId", "WeiboAppKey", "IMAppKey",
// "IMApnsCertName", "MapKey") whose defaults are the app's own. The launch holds the main thread
// for "LaunchHoldSeconds" (default 2.0) of the run loop's clock, with the launch image on screen.
//
// It is the screens' application frame (frame/AppFrame.h): the screens reach the window, the tab
// bar, the callbacks' arming and the forced sign-out through that interface, never through here.
//
// The reference lists (cities, industries, horoscopes, skill tags) live as XML property lists in
// Documents (net/ReferenceLists.h); the launch fetches each list whose file is missing.
//
// Remote notifications: the device token goes to the push kit, then to the IM kit. Each
// notification is kept in receiveDic (the newest replaces the one before), a notice's text is
// stored for the notice list (app/PushRouting.h), and the screen the payload points to opens in a
// stack presented over the window's root: at once when the app is not in front, after the alert
// "收到推送消息" (tag 200, "取消" / "确定") when it is. "确定" opens the screen of whatever payload
// is newest by then. The completion of the delivery runs once, reporting new data.
//
// Other apps answer through URLs: openURL hands each to the Alipay kit by its host ("safepay",
// "platformapi"), then asks the WeChat, QQ and Weibo kits in that order; the older callback asks
// QQ, WeChat and Weibo. Both answer true. The WeChat answers are handled once per arming of the
// "Appdelegate" default ("0" or missing arms it): shares and payments show their outcome, a
// granted sign-in stores "WXCode" and tells the screen that asked by the "bindAccount" default.
// A Weibo grant is posted as "XLlogin" or "XLShouquan" by the "XLlogin" default.
//
// When the IM kit says the account signed in on another device, doBackAction signs the user
// out here (account/SignOut.h; the eleven social keys go, the phone and password stay), shows tab 0 at
// the root of its home stack, and then the alert tells the user (tag 100, "确定"). The phone and
// password sign the user in again at the next launch, not before: the automatic sign-in is held
// for the rest of the run unless the person signs in by hand (account/SignInSequence.h).

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "account/WeChatOAuth.h"
#include "frame/AppFrame.h"
#include "platform/core/Json.h"
#include "platform/kits/IMKit.h"
#include "platform/kits/MapKit.h"
#include "platform/kits/SocialKits.h"
#include "platform/views/core/Application.h"
#include "platform/views/overlays/AlertView.h"

namespace platform {
class NavigationController;
class TabBarController;
class Window;
}  // namespace platform

namespace muyou {

class BaseTabBarViewController;

class AppDelegate : public platform::ApplicationDelegate,
                    public AppFrame,
                    public platform::kits::IMClientDelegate,
                    public platform::AlertViewDelegate,
                    public platform::kits::wechat::ResponseDelegate,
                    public platform::kits::weibo::ResponseDelegate,
                    public std::enable_shared_from_this<AppDelegate> {
public:
    AppDelegate();
    ~AppDelegate() override;

    // The application's delegate, when it is an AppDelegate; none otherwise.
    static std::shared_ptr<AppDelegate> shared();

    // --- Setting names and their defaults ---
    static constexpr const char* kLaunchHoldSetting = "LaunchHoldSeconds";
    static constexpr const char* kWeChatAppIdSetting = WeChatOAuth::kAppIdSetting;
    static constexpr const char* kWeiboAppKeySetting = "WeiboAppKey";
    static constexpr const char* kIMAppKeySetting = "IMAppKey";
    static constexpr const char* kIMApnsCertNameSetting = "IMApnsCertName";
    static constexpr const char* kMapKeySetting = "MapKey";
    static constexpr const char* kDefaultWeChatAppId = WeChatOAuth::kDefaultAppId;
    static constexpr const char* kDefaultWeiboAppKey = "3162870594";
    static constexpr const char* kDefaultIMAppKey = "xwsqhhinp17#esyvrwin";
    static constexpr const char* kDefaultIMApnsCertName = "muyou_apns_production";
    static constexpr const char* kDefaultMapKey = "Rk4tWm7QbV2xHc9LpE3sJf6D";

    // --- State ---
    // The one window; made at launch.
    const std::shared_ptr<platform::Window>& window() const override { return window_; }
    // The current main tab bar. Plain accessors: setting it changes nothing on screen.
    const std::shared_ptr<BaseTabBarViewController>& baseTabBarVC() const { return baseTabBarVC_; }
    void setBaseTabBarVC(std::shared_ptr<BaseTabBarViewController> tabBar) { baseTabBarVC_ = std::move(tabBar); }
    // What the sign-ins do to replace the root screen: a new tab bar stored in baseTabBarVC,
    // read back, given `selectedIndex` when there is one, and made the window's root (every
    // screen of the old root goes away). Returns it.
    std::shared_ptr<platform::TabBarController> installNewTabBar(
        std::optional<std::size_t> selectedIndex = std::nullopt) override;
    // The frame's other calls: baseTabBarVC, a new BaseTabBarViewController, navController.
    std::shared_ptr<platform::TabBarController> mainTabBar() const override;
    std::shared_ptr<platform::TabBarController> makeMainTabBar() const override;
    std::shared_ptr<platform::NavigationController> frameNavigationController() const override { return navController; }

    platform::Json receiveDic;                                  // the last remote-notification payload
    std::shared_ptr<platform::NavigationController> navController;  // declared; nothing assigns it
    std::shared_ptr<platform::kits::MapManager> _mapManager;        // started at launch, kept

    // --- The platform's calls ---
    bool didFinishLaunching(platform::Application& app, const platform::Json& options) override;
    void willResignActive(platform::Application& app) override;
    void didEnterBackground(platform::Application& app) override;
    void willEnterForeground(platform::Application& app) override;
    void willTerminate(platform::Application& app) override;
    // The app refuses every extension point of the platform (custom keyboards among them).
    bool shouldAllowExtensionPointIdentifier(const std::string& identifier) const;

    // --- Remote and local notifications ---
    static constexpr int kPushAlertTag = 200;
    static constexpr int kOfflineAlertTag = 100;
    void didRegisterForRemoteNotifications(platform::Application& app, const std::string& deviceToken) override;
    // Two lines to the log; nothing else.
    void didFailToRegisterForRemoteNotifications(platform::Application& app, const std::string& error) override;
    // Every remote notification, with the app's state read from `app`; `completion` (when given)
    // runs once, at the end, reporting new data. The push kit does not see the payload here.
    void didReceiveRemoteNotification(platform::Application& app, const platform::Json& payload,
                                      platform::FetchCompletionHandler completion) override;
    // The older delivery without a completion: the push kit handles the payload, nothing else.
    void didReceiveRemoteNotification(platform::Application& app, const platform::Json& payload) override;
    // A local notification: the push kit shows it while the app is in front, whatever it carries.
    void didReceiveLocalNotification(platform::Application& app,
                                     const platform::LocalNotification& notification) override;
    // The IM kit's own notification callback: a log line only.
    void didReceiveIMRemoteNotification(const platform::Json& payload);
    // Opens the screen receiveDic points to (app/PushRouting.h), presented in a new navigation
    // stack over the window's root; nothing when it points nowhere.
    void handleReveiveMessage();
    // The push alert (tag 200): "确定" (index 1) routes receiveDic. Other alerts: nothing.
    void clickedButtonAtIndex(platform::AlertView& alert, int index) override;

    // --- Other apps' answers ---
    // The defaults keys of the WeChat and Weibo exchanges, and the object "WXpayresult" carries
    // (compare by identity, read as a C string).
    static constexpr const char* kWeChatArmedKey = AppFrame::kCallbackArmedKey;
    static constexpr const char* kBindAccountKey = "bindAccount";
    static constexpr const char* kWeChatCodeKey = "WXCode";
    static constexpr const char* kWeiboLoginKey = "XLlogin";
    static constexpr const char* kPayResultSucceeded = "1";
    // Alipay by the URL's host first ("safepay", "platformapi"), then WeChat, QQ and Weibo, each
    // once, until one takes the URL. Always true.
    bool openURL(platform::Application& app, const std::string& url, const std::string& sourceApplication) override;
    // The older callback: QQ, WeChat, then Weibo. Always true.
    bool handleOpenURL(platform::Application& app, const std::string& url);
    // The WeChat kit's answer, handled only while "Appdelegate" reads 0 (missing counts as 0):
    // a share's alert "操作结果"; a granted sign-in stores "WXCode" and posts by "bindAccount"
    // (0 "WeChatLogin", 1 "WeChatBindAccount", 2 "WeChatWithdraw", others nothing) while a failed
    // one returns at once, leaving the arming; a payment posts "WXpayresult" when it succeeded
    // and shows "支付结果". Then "Appdelegate" becomes "1".
    void onResp(const platform::kits::wechat::Response& response) override;
    // The "state" of the WeChat authorisation in flight, set by the screen that sends it: a
    // granted answer carrying another state is dropped as a failed one is. None: not checked.
    // A handled grant clears it.
    std::optional<std::string> weChatAuthState;
    void expectWeChatAuthState(std::optional<std::string> state) override { weChatAuthState = std::move(state); }
    // The Weibo kit's answer: a sign-in posts "XLlogin" while the "XLlogin" default reads 1,
    // "XLShouquan" otherwise, with the answer's user information. Others: nothing.
    void didReceiveWeiboResponse(const platform::kits::weibo::Response& response) override;

    // --- Forced offline ---
    // The IM kit: this account signed in on another device. doBackAction, then the alert.
    void didLoginFromOtherDevice() override;
    // Signs out on this device: IM log-off unbinding the token, the session, the eleven social
    // keys (social::kSignOutKeys, in order), the push alias, the automatic sign-in held; tab 0
    // selected with the home stack popped to its root (animated); then "registerMyAccount".
    void doBackAction() override;

    // --- Steps of the launch ---
    void initAppearance();
    void initRootController();

private:
    std::shared_ptr<platform::Window> window_;
    std::shared_ptr<BaseTabBarViewController> baseTabBarVC_;
};

}  // namespace muyou
