#include "app/testing/AppFixture.h"

#include <atomic>
#include <random>

#include "account/SignInSequence.h"
#include "app/AppDelegate.h"
#include "app/BaseTabBarViewController.h"
#include "chat/MessageReadManager.h"
#include "chat/voice/EMCDDeviceManager.h"
#include "home/SelectCityViewController.h"
#include "platform/testing/ui/UIFixture.h"
#include "net/UserPersonalInfo.h"
#include "platform/http/HttpClient.h"
#include "platform/views/web/ImageDownloader.h"
#include "platform/kits/IMKit.h"
#include "platform/kits/KitJournal.h"
#include "platform/kits/PushKit.h"
#include "platform/kits/SocialKits.h"
#include "platform/core/Sandbox.h"
#include "platform/core/Settings.h"
#include "platform/core/UserDefaults.h"
#include "platform/media/Image.h"
#include "platform/views/core/Application.h"
#include "platform/views/core/Screen.h"
#include "ui/base/BaseNavigationViewController.h"
#include "platform/views/core/Window.h"
#include "platform/views/overlays/StatusHUD.h"

namespace muyou::test {

using namespace platform;

namespace {

// The shared state of the view layer and of the app, back to what a fresh process has.
void resetProcessState() {
    platform::test::resetViews();
    UserPersonalInfo::instance()->clearData();
    EMCDDeviceManager::resetSharedInstance();
    MessageReadManager::resetDefaultManager();
    SelectCityViewController::resetSharedLists();  // each test's first picker fetches its own list
    resetAutomaticSignInHold();
}

}  // namespace

AppFixture::AppFixture() = default;
AppFixture::~AppFixture() = default;

void AppFixture::SetUp() {
    Fixture::SetUp();
    Screen::resetMain();
    Image::setScreenScale(Screen::main().scale);
    resetAppState();
    pointAPI();
    routeReferenceLists();
}

void AppFixture::TearDown() {
    app_.reset();
    resetAppState();
    standin_.reset();  // stops it
    Fixture::TearDown();
    if (!extraHome_.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(extraHome_, ec);
    }
}

void AppFixture::resetAppState() {
    resetProcessState();
    kits::resetAllKits();
}

void AppFixture::pointAPI() {
    Settings::set("APIBaseURL", standin_ ? standinURL_ : api.baseUrl());
}

void AppFixture::routeReferenceLists() {
    using platform::test::Reply;
    api.route("city/findcitylist",
              Reply::json(R"({"errorCode":0,"data":[{"_id":110100,"areaName":"北京市"},{"_id":310100,"areaName":"上海市"}]})"));
    api.route("cacheData/getIndustryList",
              Reply::json(R"({"errorCode":0,"data":{"信息技术":[{"_id":1,"industrylist":"互联网"},{"_id":2,"industrylist":"通信"}]}})"));
    api.route("cacheData/getHoroscopeList",
              Reply::json(R"({"errorCode":0,"data":{"1":"白羊座","2":"金牛座"}})"));
    api.route("cacheData/getSkillTagList",
              Reply::json(R"({"errorCode":0,"data":{"运动":{"_id":1,"tagList":[{"_id":11,"tag":"跑步"},{"_id":12,"tag":"游泳"}]}}})"));
}

AppDelegate& AppFixture::launch(const Json& options) {
    if (guideSeen && !UserDefaults::standard().objectForKey("firstLaunch")) {
        UserDefaults::standard().setBool(true, "firstLaunch");
    }
    app_ = std::make_shared<AppDelegate>();
    Application::shared().setDelegate(app_);
    Application::shared().launch(options);
    // What fell due during the launch hold runs now, and the first screen is laid out.
    loop().runUntilIdle();
    if (app_->window()) app_->window()->layoutIfNeeded();
    // The home list's first load covers the window with its wait until its reply: a person
    // waits for it before the first tap.
    runUntil([] {
        const StatusHUD* hud = StatusHUD::visible();
        return hud == nullptr || hud->kind() != StatusHUD::Kind::Wait;
    });
    return *app_;
}

AppDelegate& AppFixture::relaunch(bool freshHome) {
    Application::shared().terminate();
    app_.reset();
    resetProcessState();
    // A new process (on this device or another): its kits start afresh, while the IM service
    // (its accounts and their conversations) is the same for both.
    kits::IMClient::shared().reset();
    kits::PushKit::shared().reset();
    kits::WeChatKit::reset();
    kits::WeiboKit::reset();
    kits::KitJournal::shared().clear();
    if (freshHome) {
        if (!extraHome_.empty()) {
            std::error_code ec;
            std::filesystem::remove_all(extraHome_, ec);
        }
        std::random_device rd;
        extraHome_ = home().string() + "-second-" + std::to_string(rd());
        Sandbox::setHome(extraHome_);
    }
    pointAPI();
    return launch();
}

std::unique_ptr<HeldReply> AppFixture::holdNext(const std::string& path, platform::test::Reply held,
                                                            platform::test::Reply after) {
    auto hold = std::make_unique<HeldReply>();
    auto first = std::make_shared<std::atomic<bool>>(true);
    api.routeHandler(path, [released = hold->future(), holding = hold->holdingFlag(), held, after,
                            first](const platform::test::RecordedRequest&) {
        if (!first->exchange(false)) return after;
        *holding = true;
        platform::RunLoop::main().postFromAnyThread([] {});  // a wait for holding() looks again
        released.wait();
        return held;
    });
    return hold;
}

void AppFixture::finishRequests(double seconds) {
    auto& client = http::Client::shared();
    for (int round = 0; round < 10; ++round) {
        ASSERT_TRUE(waitForRequests());
        // A downloaded image is decoded off the main thread and lands later: wait for it too (a
        // load held by the test's server has already stopped the wait above).
        runUntil([] { return platform::ImageDownloader::shared().pendingCount() == 0; });
        if (client.runningCount() == 0 && client.queuedCount() == 0) break;
    }
    for (double passed = 0; passed < seconds; passed += 1.0 / 60) {
        advance(1.0 / 60);
        loop().runUntilIdle();
    }
}

std::string AppFixture::servePicture(const std::string& name, platform::Size size, platform::Color color) {
    const auto png = platform::Image::solid(color, size)->pngData();
    api.route("pics/" + name, platform::test::Reply::text(std::string(png.begin(), png.end()), "image/png"));
    return api.baseUrl() + "pics/" + name;
}

void AppFixture::pushOnPersonalTab(const std::shared_ptr<platform::ViewController>& screen, bool animated) {
    auto& navigation = *tabBar().personCenterNaVC;
    navigation.pushViewController(screen, animated);
    navigation.setNavigationBarHidden(false, animated);
}

AppDelegate& AppFixture::app() const {
    if (!app_) throw std::logic_error("AppFixture: the app has not been launched");
    return *app_;
}

BaseTabBarViewController& AppFixture::tabBar() const {
    const auto& tabBar = app().baseTabBarVC();
    if (!tabBar) throw std::logic_error("AppFixture: no tab bar");
    return *tabBar;
}

}  // namespace muyou::test
