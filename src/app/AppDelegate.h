#pragma once
// The application's delegate: the one object the platform tells about launch and the life
// cycle. At launch it builds the single window, starts the reference-list fetches, registers
// the WeChat, Weibo, IM, map and push kits, asks for notification permission, applies the
// navigation bars' look and shows the main tab bar; then it holds the window and the current
// tab bar for the life of the process, forwards the life-cycle events to the IM kit and clears
// the icon badge whenever the application stops being active.
//
// The kits' app ids and keys are settings ("WeChatAppId", "WeiboAppKey", "IMAppKey",
// "IMApnsCertName", "MapKey") whose defaults are the app's own. The launch holds the main thread
// for "LaunchHoldSeconds" (default 2.0) of the run loop's clock, with the launch image on screen.
//
// The reference lists (cities, industries, horoscopes, skill tags) live as XML property lists in
// Documents; the launch fetches each list whose file is missing and writes it atomically. Other
// screens read the files through the paths below.

#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>

#include "platform/core/Json.h"
#include "platform/kits/IMKit.h"
#include "platform/kits/MapKit.h"
#include "platform/views/core/Application.h"

namespace platform {
class NavigationController;
class Window;
}  // namespace platform

namespace muyou {

class BaseTabBarViewController;

class AppDelegate : public platform::ApplicationDelegate,
                    public platform::kits::IMClientDelegate,
                    public std::enable_shared_from_this<AppDelegate> {
public:
    AppDelegate();
    ~AppDelegate() override;

    // The application's delegate, when it is an AppDelegate; none otherwise.
    static std::shared_ptr<AppDelegate> shared();

    // --- Setting names and their defaults ---
    static constexpr const char* kLaunchHoldSetting = "LaunchHoldSeconds";
    static constexpr const char* kWeChatAppIdSetting = "WeChatAppId";
    static constexpr const char* kWeiboAppKeySetting = "WeiboAppKey";
    static constexpr const char* kIMAppKeySetting = "IMAppKey";
    static constexpr const char* kIMApnsCertNameSetting = "IMApnsCertName";
    static constexpr const char* kMapKeySetting = "MapKey";
    static constexpr const char* kDefaultWeChatAppId = "wx7c0d3a91b5e26f48";
    static constexpr const char* kDefaultWeiboAppKey = "3162870594";
    static constexpr const char* kDefaultIMAppKey = "xwsqhhinp17#esyvrwin";
    static constexpr const char* kDefaultIMApnsCertName = "muyou_apns_production";
    static constexpr const char* kDefaultMapKey = "Rk4tWm7QbV2xHc9LpE3sJf6D";

    // --- State ---
    // The one window; made at launch.
    const std::shared_ptr<platform::Window>& window() const { return window_; }
    // The current main tab bar. Plain accessors: setting it changes nothing on screen.
    const std::shared_ptr<BaseTabBarViewController>& baseTabBarVC() const { return baseTabBarVC_; }
    void setBaseTabBarVC(std::shared_ptr<BaseTabBarViewController> tabBar) { baseTabBarVC_ = std::move(tabBar); }
    // What the sign-ins do to replace the root screen: a new tab bar stored in baseTabBarVC,
    // read back, given `selectedIndex` when there is one, and made the window's root (every
    // screen of the old root goes away). Returns it.
    std::shared_ptr<BaseTabBarViewController> installNewTabBar(std::optional<std::size_t> selectedIndex = std::nullopt);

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

    // --- Steps of the launch ---
    void initAppearance();
    void initRootController();

    // --- Reference lists (ReferenceLists.cpp) ---
    // Starts, in this order, the city, industry, horoscope and skill-tag loads whose files are
    // missing; returns at once.
    void creatPistAndLoadData();
    // The full paths of the five files in Documents.
    static std::filesystem::path cityFilePath();
    static std::filesystem::path vocationFilePath();
    static std::filesystem::path vocationWholeFilePath();
    static std::filesystem::path horoscopeFilePath();
    static std::filesystem::path rentalrangeFilePath();
    void loadCityDataOrNot();
    void loadVocationDataOrNot();  // when either industry file is missing
    void loadHoroscopeDataOrNot();
    void loadrentalrangeDataOrNot();
    void loadCityData();
    void loadVocationData();
    void loadHoroscopeData();
    void loadRentalrangeData();

private:
    std::shared_ptr<platform::Window> window_;
    std::shared_ptr<BaseTabBarViewController> baseTabBarVC_;
};

}  // namespace muyou
