#include "app/AppDelegate.h"

#include <cstdlib>
#include <string>

#include "app/BaseTabBarViewController.h"
#include "platform/core/Log.h"
#include "platform/core/RunLoop.h"
#include "platform/core/Settings.h"
#include "platform/core/UserDefaults.h"
#include "platform/views/core/Screen.h"
#include "platform/views/core/Window.h"
#include "platform/views/screens/NavigationBar.h"
#include "ui/GraphicUtil.h"
#include "ui/PostFeedbackViews.h"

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

}  // namespace

AppDelegate::AppDelegate() = default;
AppDelegate::~AppDelegate() = default;

std::shared_ptr<AppDelegate> AppDelegate::shared() {
    return std::dynamic_pointer_cast<AppDelegate>(Application::shared().delegate());
}

std::shared_ptr<BaseTabBarViewController> AppDelegate::installNewTabBar(std::optional<std::size_t> selectedIndex) {
    setBaseTabBarVC(std::make_shared<BaseTabBarViewController>());
    const auto tabBar = baseTabBarVC();
    if (selectedIndex) tabBar->setSelectedIndex(*selectedIndex);
    if (window_) window_->setRootViewController(tabBar);
    return tabBar;
}

bool AppDelegate::didFinishLaunching(Application& app, const Json& options) {
    (void)options;
    // 1. The window, white.
    window_ = View::make<Window>(Screen::main().bounds());
    window_->setBackgroundColor(Color::whiteColor());
    installWindowPostFeedback();
    // 2.
    app.setStatusBarStyle(StatusBarStyle::LightContent);
    // 3. The reference lists whose files are missing; nothing waits for them.
    creatPistAndLoadData();
    // 7. The launch image stays up.
    RunLoop::main().blockFor(Duration(launchHoldSeconds()));
    // 9. Badge, sound and alert.
    app.registerForRemoteNotifications(NotificationTypeBadge | NotificationTypeSound | NotificationTypeAlert);
    // 11.
    window_->makeKeyAndVisible();
    // 12.
    initAppearance();
    // 13.
    initRootController();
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
        // The guide pages would show here; until they exist the first launch shows the tab bar
        // too, having stored the key first.
        defaults.setBool(true, "firstLaunch");
    }
    setBaseTabBarVC(std::make_shared<BaseTabBarViewController>());
    window_->setRootViewController(baseTabBarVC_);
}

void AppDelegate::willResignActive(Application& app) {
    logf("APP进入到后台");
    app.setApplicationIconBadgeNumber(0);
}

void AppDelegate::didEnterBackground(Application& app) {
    (void)app;
}

void AppDelegate::willEnterForeground(Application& app) {
    (void)app;
    logf("APP从后台返回进入到前端");
}

void AppDelegate::willTerminate(Application& app) {
    (void)app;
}

bool AppDelegate::shouldAllowExtensionPointIdentifier(const std::string& identifier) const {
    (void)identifier;
    return false;
}

}  // namespace muyou
