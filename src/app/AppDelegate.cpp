#include "app/AppDelegate.h"

#include <cstdlib>
#include <random>
#include <string>

#include <fmt/format.h>

#include "app/BaseTabBarViewController.h"
#include "app/MVUserGuideViewController.h"
#include "net/ReferenceLists.h"
#include "platform/core/DeviceName.h"
#include "platform/core/Log.h"
#include "platform/core/RunLoop.h"
#include "platform/core/Sandbox.h"
#include "platform/core/Settings.h"
#include "platform/core/UserDefaults.h"
#include "platform/kits/PushKit.h"
#include "platform/kits/SocialKits.h"
#include "platform/views/core/Screen.h"
#include "platform/views/core/Window.h"
#include "platform/views/screens/NavigationBar.h"
#include "ui/photos/GraphicUtil.h"
#include "ui/overlays/PostFeedbackViews.h"

namespace muyou {

using namespace platform;

namespace {

// The launch hold in seconds: a number at the start of the setting, never negative.
double launchHoldSeconds() {
    const std::string text = Settings::string(AppDelegate::kLaunchHoldSetting, "2.0");
    char* end = nullptr;
    const double seconds = std::strtod(text.c_str(), &end);
    if (end == text.c_str() || !(seconds > 0)) return 0;
    return seconds;
}

// The id of this installation of the app: made at its first launch and kept in its settings from
// then on (written within the launch's first turns, before any login can carry it). Not a
// secret, and not the push token.
std::string installationId() {
    constexpr const char* kKey = "installationId";
    auto& defaults = UserDefaults::standard();
    if (auto kept = defaults.stringForKey(kKey); kept && !kept->empty()) return *kept;
    std::random_device random;
    std::string id;
    while (id.size() < 32) id += fmt::format("{:08x}", random());
    defaults.setString(id, kKey);
    return id;
}

}  // namespace

AppDelegate::AppDelegate() = default;
AppDelegate::~AppDelegate() = default;

std::shared_ptr<AppDelegate> AppDelegate::shared() {
    return std::dynamic_pointer_cast<AppDelegate>(Application::shared().delegate());
}

std::shared_ptr<TabBarController> AppDelegate::installNewTabBar(std::optional<std::size_t> selectedIndex) {
    setBaseTabBarVC(std::make_shared<BaseTabBarViewController>());
    const auto tabBar = baseTabBarVC();
    if (selectedIndex) tabBar->setSelectedIndex(*selectedIndex);
    if (window_) window_->setRootViewController(tabBar);
    return tabBar;
}

std::shared_ptr<TabBarController> AppDelegate::mainTabBar() const { return baseTabBarVC_; }

std::shared_ptr<TabBarController> AppDelegate::makeMainTabBar() const {
    return std::make_shared<BaseTabBarViewController>();
}

bool AppDelegate::didFinishLaunching(Application& app, const Json& options) {
    // The one window, white; the posters show their feedback on it.
    window_ = View::make<Window>(Screen::main().bounds());
    window_->setBackgroundColor(Color::whiteColor());
    installWindowPostFeedback();
    app.setStatusBarStyle(StatusBarStyle::LightContent);
    // The reference lists whose files are missing; nothing waits for them.
    ReferenceLists::creatPistAndLoadData();
    // The social kits, then the IM kit, which also hears of the launch.
    kits::WeChatKit::registerApp(Settings::string(kWeChatAppIdSetting, kDefaultWeChatAppId));
    kits::WeiboKit::enableDebugMode(true);
    kits::WeiboKit::registerApp(Settings::string(kWeiboAppKeySetting, kDefaultWeiboAppKey));
    auto& im = kits::IMClient::shared();
    // The device the IM client names with each login: this installation where it runs, so that a
    // later login of this same phone (a relaunch, or its own login that came late) never signs
    // it out, while a copy of the home folder opened elsewhere is another device.
    im.setDeviceId(deviceName(installationId(), machineId(), Sandbox::home()));
    im.registerSDK(Settings::string(kIMAppKeySetting, kDefaultIMAppKey),
                   Settings::string(kIMApnsCertNameSetting, kDefaultIMApnsCertName));
    im.didFinishLaunching(options);
    // The launch image stays up; nothing is handled meanwhile.
    RunLoop::main().blockFor(Duration(launchHoldSeconds()));
    // IM callbacks on the main loop.
    im.addDelegate(std::weak_ptr<kits::IMClientDelegate>(shared_from_this()), nullptr);
    // Badge, sound and alert.
    const unsigned types = NotificationTypeBadge | NotificationTypeSound | NotificationTypeAlert;
    app.registerForRemoteNotifications(types);
    // The map kit, kept for the life of the process; its outcome only goes to the log.
    _mapManager = std::make_shared<kits::MapManager>();
    if (_mapManager->start(Settings::string(kMapKeySetting, kDefaultMapKey))) {
        logf("百度地图初始化成功~~~");
    } else {
        logf("百度地图初始化失败!!!");
    }
    window_->makeKeyAndVisible();
    initAppearance();
    initRootController();
    // The push kit's own registration needs system 8.0 or later; the set-up happens always.
    auto& push = kits::PushKit::shared();
    if (Screen::main().systemVersionNumber() >= 8.0) push.registerForRemoteNotificationTypes(types);
    push.setupWithOption(options);
    push.setDebugMode(true);
    return true;
}

void AppDelegate::initAppearance() {
    Application::shared().setStatusBarStyle(StatusBarStyle::LightContent);
    auto& bar = NavigationBar::appearance();
    bar.backgroundImage = GraphicUtil::createImageFromColor(Color::rgb(126, 206, 244));
    bar.titleTextAttributes.color = Color::whiteColor();
    // The items of every bar (bar buttons, back buttons) in white.
    bar.tintColor = Color::whiteColor();
}

void AppDelegate::initRootController() {
    auto& defaults = UserDefaults::standard();
    if (!defaults.objectForKey("firstLaunch")) {
        // The first launch shows the guide, whose button installs the tab bar. The key is stored
        // at once, so a guide left unfinished is not shown again.
        defaults.setBool(true, "firstLaunch");
        window_->setRootViewController(std::make_shared<MVUserGuideViewController>());
        return;
    }
    setBaseTabBarVC(std::make_shared<BaseTabBarViewController>());
    window_->setRootViewController(baseTabBarVC_);
}

void AppDelegate::willResignActive(Application& app) {
    kits::IMClient::shared().willResignActive();
    logf("APP进入到后台");
    app.setApplicationIconBadgeNumber(0);
}

void AppDelegate::didEnterBackground(Application& app) {
    (void)app;
    kits::IMClient::shared().didEnterBackground();
}

void AppDelegate::willEnterForeground(Application& app) {
    (void)app;
    kits::IMClient::shared().willEnterForeground();
    logf("APP从后台返回进入到前端");
}

void AppDelegate::willTerminate(Application& app) {
    (void)app;
    kits::IMClient::shared().willTerminate();
}

bool AppDelegate::shouldAllowExtensionPointIdentifier(const std::string& identifier) const {
    (void)identifier;
    return false;
}

}  // namespace muyou
