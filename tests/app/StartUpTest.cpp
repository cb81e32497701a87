// The launch: the kits in their order, the hold on the clock, the window, the bars' look, the
// first root, the life cycle forwarded to the IM kit and the icon badge cleared on leaving.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/AppDelegate.h"
#include "app/BaseTabBarViewController.h"
#include "app/MVUserGuideViewController.h"
#include "app/testing/AppFixture.h"
#include "platform/core/Settings.h"
#include "platform/core/UserDefaults.h"
#include "platform/kits/IMKit.h"
#include "platform/kits/KitJournal.h"
#include "platform/kits/PushKit.h"
#include "platform/testing/TestImages.h"
#include "platform/views/core/Application.h"
#include "platform/views/core/Screen.h"
#include "platform/views/core/Window.h"
#include "platform/views/screens/NavigationBar.h"

using namespace muyou;
using namespace platform;
using platform::kits::KitJournal;

namespace {

// Launches the application under different settings, stored values and system versions, then
// checks what it left behind. The kits write each call to a shared journal, which gives the tests
// both the order of the calls and their arguments. Time comes from the loop's clock, so the hold
// can be measured exactly. Whatever a launch reads, such as settings, defaults or the screen, has
// to be set before launch() or relaunch(), while a test of later events launches first and then
// acts on the application.
class StartUp : public muyou::test::AppFixture {
protected:
    static std::vector<std::string> journal() { return KitJournal::shared().names(); }
};

TEST_F(StartUp, kitsAreCalledInLaunchOrderAndNothingRunsDuringTheHold) {
    // Due in the middle of the hold: it must run only once the launch has returned.
    loop().postAfter(Duration(1.0), [] { KitJournal::shared().record("test", "timerFired"); });
    // Taken before the launch, so that the difference further down covers the whole hold.
    const MonoTime before = loop().clock().monotonic();
    launch(Json{{"source", "test"}});

    // The whole list is compared, so an added, missing or moved call fails the test. The timer was
    // due after one second of a hold of two, yet it comes last: the hold moves the clock on
    // without running the loop's tasks.
    EXPECT_EQ(journal(), (std::vector<std::string>{
                             "wechat.registerApp",
                             "weibo.enableDebugMode",
                             "weibo.registerApp",
                             "im.registerSDK",
                             "im.didFinishLaunching",
                             "im.addDelegate",       // the application delegate
                             "map.start",
                             "map.startUserLocationService",  // the home list's location check
                             "map.startUpdatingLocation",
                             "im.removeDelegate",    // the tab bar, as the root loads
                             "im.addDelegate",
                             "push.registerForRemoteNotificationTypes",
                             "push.setupWithOption",
                             "push.setDebugMode",
                             "test.timerFired",
                         }));
    // A lower bound only, because the loop may move the clock further once the launch has
    // returned.
    EXPECT_GE(loop().clock().monotonic() - before, std::chrono::duration_cast<MonoTime::duration>(Duration(2.0)));

    const auto& calls = KitJournal::shared();
    EXPECT_EQ(calls.last("wechat.registerApp")->args, (std::vector<std::string>{"wx7c0d3a91b5e26f48"}));
    EXPECT_EQ(calls.last("weibo.enableDebugMode")->args, (std::vector<std::string>{"true"}));
    EXPECT_EQ(calls.last("weibo.registerApp")->args, (std::vector<std::string>{"3162870594"}));
    EXPECT_EQ(calls.last("im.registerSDK")->args.at(0), "xwsqhhinp17#esyvrwin");
    // Only checks that a certificate name is present; the exact value is compared in the test that
    // sets its own.
    EXPECT_FALSE(calls.last("im.registerSDK")->args.at(1).empty());
    // The launch options reach the IM kit and the push kit unchanged, as the same JSON text.
    EXPECT_EQ(calls.last("im.didFinishLaunching")->args, (std::vector<std::string>{R"({"source":"test"})"}));
    EXPECT_EQ(calls.last("map.start")->args, (std::vector<std::string>{"Rk4tWm7QbV2xHc9LpE3sJf6D"}));
    EXPECT_EQ(calls.last("push.registerForRemoteNotificationTypes")->args.at(0), "7");
    EXPECT_EQ(calls.last("push.setupWithOption")->args, (std::vector<std::string>{R"({"source":"test"})"}));
    EXPECT_EQ(calls.last("push.setDebugMode")->args, (std::vector<std::string>{"true"}));
    EXPECT_TRUE(app()._mapManager && app()._mapManager->isStarted());
}

TEST_F(StartUp, kitKeysComeFromTheSettings) {
    // These values differ from the defaults checked above, so a key fixed in the code instead of
    // read from the settings would show.
    Settings::set("WeChatAppId", "wx-other");
    Settings::set("WeiboAppKey", "42");
    Settings::set("IMAppKey", "org#app");
    Settings::set("IMApnsCertName", "cert");
    Settings::set("MapKey", "map-key");
    launch();
    const auto& calls = KitJournal::shared();
    EXPECT_EQ(calls.last("wechat.registerApp")->args, (std::vector<std::string>{"wx-other"}));
    EXPECT_EQ(calls.last("weibo.registerApp")->args, (std::vector<std::string>{"42"}));
    EXPECT_EQ(calls.last("im.registerSDK")->args, (std::vector<std::string>{"org#app", "cert"}));
    EXPECT_EQ(calls.last("map.start")->args, (std::vector<std::string>{"map-key"}));
}

TEST_F(StartUp, theHoldLastsTheSettingsSecondsOnTheClock) {
    struct Case {
        const char* setting;
        double seconds;
    };
    // Bad values mean no hold instead of an error: "-3" is raised to 0 and a text that isn't a
    // number counts as 0, while "0.5" holds for half a second.
    const Case cases[] = {{"0", 0}, {"0.5", 0.5}, {"-3", 0}, {"not a number", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting);
        Settings::set("LaunchHoldSeconds", c.setting);
        const MonoTime before = loop().clock().monotonic();
        relaunch();
        const Duration held = loop().clock().monotonic() - before;
        // The tolerance works in both directions, so nothing else in a relaunch may move the clock
        // either.
        EXPECT_NEAR(held.count(), c.seconds, 1e-6);
    }
}

TEST_F(StartUp, aFailedMapStartDoesNotStopTheLaunch) {
    Settings::set("MapKey", "");
    launch();
    // The manager object is kept even though its start failed, which is why it can be asked here
    // without a null check.
    EXPECT_FALSE(app()._mapManager->isStarted());
    EXPECT_NE(app().baseTabBarVC(), nullptr);
    EXPECT_TRUE(ui.shows("发现"));
}

TEST_F(StartUp, theWindowIsKeyWithTheTabBarAndTheBarsLook) {
    Application& application = Application::shared();
    // Before the launch the application has no delegate, so what is found below was set up by
    // launch() and not by the fixture.
    EXPECT_TRUE(application.delegate() == nullptr);
    launch();
    ASSERT_TRUE(app().window());
    EXPECT_EQ(application.keyWindow(), app().window().get());
    EXPECT_TRUE(app().window()->isVisible());
    EXPECT_EQ(app().window()->frame(), Screen::main().bounds());
    EXPECT_EQ(app().window()->backgroundColor(), std::optional(Color::whiteColor()));
    EXPECT_EQ(AppDelegate::shared().get(), &app());
    EXPECT_EQ(app().window()->rootViewController(), app().baseTabBarVC());

    EXPECT_EQ(application.statusBarStyle(), StatusBarStyle::LightContent);
    EXPECT_EQ(application.registeredNotificationTypes(), 7u);
    const auto& bar = NavigationBar::appearance();
    ASSERT_TRUE(bar.backgroundImage);
    // The bar gets its colour from a background image, so the test reads a pixel of it instead of
    // a colour property.
    EXPECT_EQ(platform::test::pixel(bar.backgroundImage->surface(), 0, 0), 0xFF7ECEF4u);
    EXPECT_EQ(bar.titleTextAttributes.color, std::optional(Color::whiteColor()));
    EXPECT_EQ(bar.tintColor, std::optional(Color::whiteColor()));
    // This is the iOS extension point for custom keyboards; the answer false keeps them out of the
    // app.
    EXPECT_FALSE(app().shouldAllowExtensionPointIdentifier("com.apple.keyboard-service"));
    EXPECT_FALSE(app().navController);
}

TEST_F(StartUp, firstLaunchStoresTheKeyAndShowsTheGuideAnyStoredValueShowsTheTabBar) {
    struct Case {
        const char* name;
        std::optional<PlistValue> stored;
        bool guide;
    };
    // Only the presence of the key counts, not its value: a stored NO leads to the tab bar just as
    // YES does.
    const Case cases[] = {
        {"absent", std::nullopt, true},
        {"stored YES", PlistValue(true), false},
        {"stored NO still counts as present", PlistValue(false), false},
        {"a text", PlistValue("whatever"), false},
    };
    // Clears the fixture's flag, so that the value stored in each case decides which root appears.
    guideSeen = false;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The empty optional of the first case leaves the key absent.
        UserDefaults::standard().setObject(c.stored, "firstLaunch");
        relaunch();
        const auto after = UserDefaults::standard().objectForKey("firstLaunch");
        ASSERT_TRUE(after.has_value());
        // An absent key becomes YES during the launch, while an existing value stays as it was: NO
        // remains NO and the text remains the text.
        EXPECT_EQ(*after, c.stored.value_or(PlistValue(true)));
        if (c.guide) {
            // While the guide is the root no tab bar exists yet, so callers of baseTabBarVC() have
            // to expect null.
            EXPECT_EQ(app().baseTabBarVC(), nullptr);
            EXPECT_NE(dynamic_cast<MVUserGuideViewController*>(app().window()->rootViewController().get()), nullptr);
            EXPECT_FALSE(ui.shows("我的"));
        } else {
            ASSERT_NE(app().baseTabBarVC(), nullptr);
            EXPECT_EQ(app().window()->rootViewController(), app().baseTabBarVC());
            EXPECT_TRUE(ui.shows("我的"));
        }
    }
}

TEST_F(StartUp, olderSystemsSkipThePushKitsOwnRegistrationButStillSetItUp) {
    Screen device;
    device.systemVersion = "7.1";
    // Must come before launch(), which picks the way of registering by the system version.
    Screen::setMain(device);
    launch();
    const auto names = journal();
    EXPECT_EQ(std::count(names.begin(), names.end(), "push.registerForRemoteNotificationTypes"), 0);
    EXPECT_EQ(std::count(names.begin(), names.end(), "push.setupWithOption"), 1);
    // The notification types are registered with the application all the same; only the push kit's
    // own call is left out.
    EXPECT_EQ(Application::shared().registeredNotificationTypes(), 7u);
}

TEST_F(StartUp, lifeCycleGoesToTheIMKitAndLeavingClearsTheIconBadge) {
    launch();
    // Drops the calls made by the launch, so the list at the end holds the life cycle alone.
    KitJournal::shared().clear();
    Application& application = Application::shared();
    application.setApplicationIconBadgeNumber(5);

    application.resignActive();
    EXPECT_EQ(application.applicationIconBadgeNumber(), 0);
    // Sets the number again, since resigning has just cleared it and the next check needs
    // something that could be lost.
    application.setApplicationIconBadgeNumber(5);
    application.enterBackground();
    EXPECT_EQ(application.applicationIconBadgeNumber(), 5);  // only resigning clears it
    application.enterForeground();
    application.becomeActive();
    application.terminate();
    // Five transitions give four calls: becoming active isn't passed on to the IM kit.
    EXPECT_EQ(journal(), (std::vector<std::string>{"im.willResignActive", "im.didEnterBackground",
                                                   "im.willEnterForeground", "im.willTerminate"}));
}

TEST_F(StartUp, leavingClearsTheIconBadgeEvenWithUnreadChatsAndTheNextRecountSetsItAgain) {
    auto& service = *kits::IMService::shared();
    // The service needs to know the account before the client can log in to it.
    service.registerAccount("im-a", "pw");
    launch();
    bool loggedIn = false;
    kits::IMClient::shared().asyncLogin("im-a", "pw", [&](const auto&, const auto& error) { loggedIn = !error; });
    // The login answers through the loop, so loggedIn can't change until the loop runs.
    loop().runUntilIdle();
    ASSERT_TRUE(loggedIn);
    service.deliverUnread("im-a", "im-b", 3);
    loop().runUntilIdle();
    EXPECT_EQ(Application::shared().applicationIconBadgeNumber(), 3);

    Application::shared().resignActive();
    EXPECT_EQ(Application::shared().applicationIconBadgeNumber(), 0);
    // Resigning cleared only the number on the icon, not the unread messages. The next delivery
    // therefore counts 3 + 1 = 4 and not 1.
    service.deliverUnread("im-a", "im-b", 1);
    loop().runUntilIdle();
    EXPECT_EQ(Application::shared().applicationIconBadgeNumber(), 4);
}

TEST_F(StartUp, installNewTabBarReplacesTheRootAndSelectsTheTab) {
    launch();
    // Holding the old tab bar also keeps its address in use, so the new one can't be given the
    // same address and make the comparison below meaningless.
    const auto old = app().baseTabBarVC();
    const auto fresh = app().installNewTabBar(2);
    EXPECT_NE(fresh, old);
    EXPECT_EQ(app().baseTabBarVC(), fresh);
    EXPECT_EQ(app().window()->rootViewController(), fresh);
    EXPECT_EQ(fresh->selectedIndex(), 2u);
    // Without an argument the first tab is selected; the choice of tab 2 made just before isn't
    // carried over.
    EXPECT_EQ(app().installNewTabBar()->selectedIndex(), 0u);
}

}  // namespace
