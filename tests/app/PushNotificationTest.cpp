// Remote notifications as the app receives them: the device token, the stored notices, the
// alert while in front and the screen each payload opens.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/AppDelegate.h"
#include "app/BaseTabBarViewController.h"
#include "app/MVUserGuideViewController.h"
#include "app/PushInterfaceViewController.h"
#include "app/PushServiceHelper.h"
#include "app/testing/AppFixture.h"
#include "chat/friendApplicationViewController.h"
#include "orders/AboutSingleViewController.h"
#include "orders/MyCovenantViewController.h"
#include "platform/core/DateSettings.h"
#include "platform/core/Log.h"
#include "platform/core/UnixTime.h"
#include "platform/core/UserDefaults.h"
#include "platform/kits/IMKit.h"
#include "platform/kits/KitJournal.h"
#include "platform/kits/PushKit.h"
#include "platform/views/core/Application.h"
#include "platform/views/core/Screen.h"
#include "platform/views/core/Window.h"
#include "ui/base/BaseNavigationViewController.h"
#include "ui/base/BaseViewController.h"

using namespace muyou;
using namespace platform;
using platform::kits::KitJournal;

namespace {

// Launches the app, then hands it payloads, device tokens and registration failures, mostly
// through the entry points the system uses, and checks the results on screen, in the stored
// defaults and in the journal of kit calls. A remote payload goes through deliver(), which keeps
// the completion's reports and lets the interface settle before a test looks at it. Out of front
// the payload's screen opens directly; in front an alert comes first, and confirming it opens a
// screen from the payload the app delegate holds at that moment. The screens sit on a navigation
// stack presented over the root controller, so a test closes one before the next delivery.
const char* name(ApplicationState state) {
    switch (state) {
        case ApplicationState::Active: return "active";
        case ApplicationState::Inactive: return "inactive";
        case ApplicationState::Background: return "background";
    }
    return "?";
}

// The zone is set before launch(), so the app runs with the Shanghai calendar from the start.
// TearDown resets it before the base class takes the app down, as the setting is static and would
// otherwise reach other tests.
class PushNotifications : public muyou::test::AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        DateSettings::setTimeZone("Asia/Shanghai");
        launch();
        ui.settle();
    }
    void TearDown() override {
        DateSettings::reset();
        AppFixture::TearDown();
    }

    // Delivers a payload the way the system does, in `state`; returns what its completion
    // reported, once per call.
    std::vector<BackgroundFetchResult> deliver(const Json& payload, ApplicationState state = ApplicationState::Active) {
        // A list rather than a flag, so that a completion that is not called (empty) and one
        // called twice (two entries) both differ from once(). The lambda refers to this local, so
        // the completion has to run before deliver() returns.
        std::vector<BackgroundFetchResult> reported;
        Application::shared().deliverRemoteNotification(payload, state, [&](BackgroundFetchResult r) { reported.push_back(r); });
        ui.settle();
        return reported;
    }
    static std::vector<BackgroundFetchResult> once() { return {BackgroundFetchResult::NewData}; }

    // The screen presented over the tab bar for a notification, or none.
    ViewController* presentedRoot() const {
        auto* stack = dynamic_cast<BaseNavigationViewController*>(tabBar().presentedViewController());
        if (!stack || stack->viewControllers().empty()) return nullptr;
        return stack->viewControllers().front().get();
    }

    // A missing key and an empty list both come back empty, and entries that are not strings are
    // skipped. Where the difference matters, a test asks for the key itself.
    static std::vector<std::string> storedNotices() {
        std::vector<std::string> texts;
        for (const auto& value : UserDefaults::standard().arrayForKey("PushInterfaceViewControllerData").value_or(PlistArray{})) {
            if (const auto* text = value.get<std::string>()) texts.push_back(*text);
        }
        return texts;
    }

    // 5 March 2016, 04:00 in Shanghai: still the 4th in UTC.
    void setNowToTheFifthOfMarch() { loop().clock().setManualWallTime(fromUnixSeconds(1457121600)); }
};

// Thirteen payloads in three states make 39 deliveries to one running app. Type and status count
// the same as numbers or as texts, and a payload with just an "_id" opens the order detail as type
// 0 with status 0 does.
TEST_F(PushNotifications, eachPayloadOpensItsScreenAtOnceOutOfFrontAndAfterConfirmInFront) {
    struct Case {
        const char* payload;
        const char* screen;  // "" for nothing
        const char* title;
        // Compared only when the screen is an AboutSingleViewController. The number 42 in the
        // payload is expected as the text "42".
        const char* orderid;
    };
    const Case cases[] = {
        {R"({"type":2,"content":"x"})", "PushInterfaceViewController", "", ""},
        {R"({"type":2,"status":7})", "PushInterfaceViewController", "", ""},
        {R"({"type":1,"status":0})", "friendApplicationViewController", "租友自荐", ""},
        {R"({"type":"1","status":"0"})", "friendApplicationViewController", "租友自荐", ""},
        {R"({"type":0,"status":1})", "MyCovenantViewController", "我的约单", ""},
        {R"({"type":0,"status":0,"_id":42})", "AboutSingleViewController", "租单详情", "42"},
        {R"({"_id":"5a1b"})", "AboutSingleViewController", "租单详情", "5a1b"},
        {R"({"type":0,"status":0})", "", "", ""},
        {R"({"type":0,"status":0,"_id":null})", "", "", ""},
        {R"({"type":1,"status":2})", "", "", ""},
        {R"({"type":0,"status":3})", "", "", ""},
        {R"({"type":5,"status":0,"_id":1})", "", "", ""},
        {R"([1,2])", "", "", ""},
    };
    for (ApplicationState state : {ApplicationState::Inactive, ApplicationState::Background, ApplicationState::Active}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(name(state)) + " " + c.payload);
            Json payload = Json::parse(c.payload);
            // The array payload has no named members, so it goes out without "aps" and its alert
            // is expected with an empty message.
            if (payload.is_object()) payload["aps"] = {{"alert", "新消息"}};
            EXPECT_EQ(deliver(payload, state), once());
            // Kept as received in every state, also for the array and for payloads that open
            // nothing. In front this happens before the alert is answered, and the confirm depends
            // on it.
            EXPECT_EQ(app().receiveDic, payload);
            if (state == ApplicationState::Active) {
                // In front nothing may open until the user confirms, even for a payload with a
                // screen.
                EXPECT_EQ(presentedRoot(), nullptr);
                const auto alerts = ui.alerts();
                // Stops the test here if the count is off, because the next lines index the first
                // alert. A payload that leads nowhere still raises one.
                ASSERT_EQ(alerts.size(), 1u);
                EXPECT_EQ(alerts[0].title, "收到推送消息");
                EXPECT_EQ(alerts[0].message, payload.is_object() ? "新消息" : "");
                EXPECT_EQ(alerts[0].buttons, (std::vector<std::string>{"取消", "确定"}));
                ASSERT_TRUE(ui.tapAlertButton("确定"));
                ui.settle();
            }
            EXPECT_TRUE(ui.alerts().empty());
            ViewController* screen = presentedRoot();
            if (std::string(c.screen).empty()) {
                // Asks the tab bar directly, since presentedRoot() is also null when a controller
                // of another kind is presented. There is nothing to close, so the loop goes on.
                EXPECT_EQ(tabBar().presentedViewController(), nullptr);
                continue;
            }
            ASSERT_NE(screen, nullptr);
            EXPECT_EQ(screen->className(), c.screen);
            EXPECT_EQ(ui.topController(), screen);
            if (*c.title) {
                // The reference cast throws if the screen is not a BaseViewController, so a titled
                // case also checks that. Cases with an empty title skip the check.
                EXPECT_EQ(dynamic_cast<BaseViewController&>(*screen).titleLabelString(), c.title);
            }
            if (auto* detail = dynamic_cast<AboutSingleViewController*>(screen)) {
                EXPECT_EQ(detail->orderid, c.orderid);
                EXPECT_FALSE(detail->isJudge);
            }
            // Every one of them can be closed with its "fanhui" button.
            ASSERT_TRUE(ui.tap(*ui.findByAccessibilityLabel("fanhui")));
            ui.settle();
            // The next case relies on this: with a screen left open, its check that nothing is
            // presented yet would fail.
            EXPECT_EQ(tabBar().presentedViewController(), nullptr);
        }
    }
}

// SetUp has already launched the app, so the flag takes effect through a relaunch. The root is
// then the guide instead of the tab bar, which is why the test looks at the guide's own presented
// controller and not at presentedRoot().
TEST_F(PushNotifications, onTheFirstLaunchTheScreenOpensOverTheGuide) {
    guideSeen = false;
    relaunch(true);
    ui.settle();
    auto* guide = dynamic_cast<MVUserGuideViewController*>(app().window()->rootViewController().get());
    ASSERT_NE(guide, nullptr);
    // Inactive, so that the screen opens without an alert to confirm.
    deliver({{"type", 0}, {"status", 1}}, ApplicationState::Inactive);
    auto* stack = dynamic_cast<BaseNavigationViewController*>(guide->presentedViewController());
    ASSERT_NE(stack, nullptr);
    EXPECT_EQ(stack->viewControllers().front()->className(), "MyCovenantViewController");
}

// The alerts carry no payload of their own: confirming opens what receiveDic holds, and the second
// delivery has replaced the first there. The older alert's payload, type 1 with status 0, would
// open friendApplicationViewController, so the screen that appears tells the two apart.
TEST_F(PushNotifications, twoAlertsInFrontAndEitherConfirmOpensTheNewestPayload) {
    deliver({{"type", 1}, {"status", 0}, {"aps", {{"alert", "好友申请"}}}});
    deliver({{"type", 0}, {"status", 1}, {"aps", {{"alert", "新约单"}}}});
    auto alerts = ui.alerts();
    ASSERT_EQ(alerts.size(), 2u);
    // The newest alert is listed first, and the button taps below act on that one.
    EXPECT_EQ(alerts[0].message, "新约单");
    EXPECT_EQ(alerts[1].message, "好友申请");

    // "取消" on the newer one opens nothing; "确定" on the older one opens the newer payload.
    ASSERT_TRUE(ui.tapAlertButton("取消"));
    ui.settle();
    EXPECT_EQ(tabBar().presentedViewController(), nullptr);
    alerts = ui.alerts();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].message, "好友申请");
    ASSERT_TRUE(ui.tapAlertButton("确定"));
    ui.settle();
    ASSERT_NE(presentedRoot(), nullptr);
    EXPECT_EQ(presentedRoot()->className(), "MyCovenantViewController");
}

// An entry is one string, the text followed directly by the day, so "abc" becomes "abc2016-03-05".
// The list screen splits it again into text and day.
TEST_F(PushNotifications, aNoticeIsStoredInFrontWithTheDayOfReceiptAndListed) {
    setNowToTheFifthOfMarch();
    // An older entry is seeded so that the order shows: the new notice has to go before it, not
    // after.
    UserDefaults::standard().setObject(PlistArray{PlistValue("older2016-03-01")}, "PushInterfaceViewControllerData");
    deliver({{"type", 2}, {"content", "abc"}}, ApplicationState::Inactive);
    EXPECT_EQ(storedNotices(), (std::vector<std::string>{"abc2016-03-05", "older2016-03-01"}));

    // The list opened for it shows the text under its day, the older one below.
    auto* list = dynamic_cast<PushInterfaceViewController*>(presentedRoot());
    ASSERT_NE(list, nullptr);
    // Guards the index below. It asks for at least two rows, so further rows in the list would not
    // fail the test.
    ASSERT_GE(list->dataArray.size(), 2u);
    EXPECT_EQ(list->dataArray[0], (PushInterfaceModel{"abc", "2016-03-05"}));
    EXPECT_TRUE(ui.shows("abc"));
    EXPECT_TRUE(ui.shows("2016-03-05"));
}

TEST_F(PushNotifications, onlyANoticeWithContentAddsAnEntry) {
    setNowToTheFifthOfMarch();
    struct Case {
        Json payload;
        // Tells an empty stored list from no list at all, which storedNotices() cannot. A notice
        // without content still creates the list; a payload of another type leaves the key unset.
        bool listExists;
        std::vector<std::string> stored;
    };
    const Case cases[] = {
        {{{"type", 2}}, true, {}},                                     // no content: an empty list
        {{{"type", 2}, {"content", 7}}, true, {"72016-03-05"}},        // a number as its text
        {{{"type", 2}, {"content", ""}}, true, {"2016-03-05"}},        // what the list dates 2016-01-01
        {{{"type", 1}, {"status", 0}, {"content", "abc"}}, false, {}}, // not a notice
        {{{"type", 0}, {"status", 1}, {"content", "abc"}}, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.payload.dump());
        // Each case starts without a list, otherwise the entries of earlier cases would be counted
        // in its result.
        UserDefaults::standard().removeObjectForKey("PushInterfaceViewControllerData");
        deliver(c.payload);
        EXPECT_EQ(UserDefaults::standard().objectForKey("PushInterfaceViewControllerData").has_value(), c.listExists);
        EXPECT_EQ(storedNotices(), c.stored);
        // The payloads arrive in front and leave an alert behind, which is cancelled so that the
        // next case starts clear. The limit of two keeps a tap that closes nothing from looping
        // forever.
        for (int i = 0; i < 2 && !ui.alerts().empty(); ++i) ui.tapAlertButton("取消");
        ui.settle();
    }
}

// The two callbacks share no work. The one with a completion stores and opens the payload and
// leaves the push kit out; the older one passes its payload to the kit and changes neither
// receiveDic nor the screen.
TEST_F(PushNotifications, theHandlerKeepsThePayloadFromThePushKitWhichTheOlderCallbackGetsAlone) {
    const Json payload = {{"type", 0}, {"status", 1}};
    deliver(payload, ApplicationState::Background);
    EXPECT_TRUE(kits::PushKit::shared().handledNotifications().empty());

    const Json older = {{"type", 1}, {"status", 0}};
    // Called on the delegate directly, because deliver() goes through the callback with a
    // completion. If this payload were routed too, friendApplicationViewController would be
    // expected instead of the screen checked below.
    app().didReceiveRemoteNotification(Application::shared(), older);
    ui.settle();
    EXPECT_EQ(kits::PushKit::shared().handledNotifications(), (std::vector<Json>{older}));
    EXPECT_EQ(app().receiveDic, payload);
    EXPECT_EQ(presentedRoot()->className(), "MyCovenantViewController");
}

// The kit's journal records calls by name in order, so the test can check both which calls the
// helper makes and their sequence.
TEST_F(PushNotifications, theHelperHandsEachStepToThePushKit) {
    struct Case {
        const char* system;
        bool registersTypes;
    };
    for (const Case c : {Case{"9.3", true}, Case{"8.0", true}, Case{"7.1", false}}) {
        SCOPED_TRACE(c.system);
        Screen device;
        device.systemVersion = c.system;
        // The system version is read from the main screen, so the device has to be in place before
        // the setup call. The kit and the journal are cleared as well, or the registration from an
        // earlier round would still show for 7.1.
        Screen::setMain(device);
        kits::PushKit::shared().reset();
        KitJournal::shared().clear();
        PushServiceHelper::setupWithOptions(Json{{"from", "test"}});
        std::vector<std::string> expected = {"push.setupWithOption"};
        // Registration comes before setup, so its name goes to the front of the expected list.
        if (c.registersTypes) expected.insert(expected.begin(), "push.registerForRemoteNotificationTypes");
        EXPECT_EQ(KitJournal::shared().names(), expected);
        EXPECT_EQ(kits::PushKit::shared().registeredTypes(), c.registersTypes ? 7u : 0u);
        EXPECT_TRUE(kits::PushKit::shared().isSetUp());
    }
    // Puts the real main screen back, since the replacement is shared state that outlives the
    // loop.
    Screen::resetMain();

    KitJournal::shared().clear();
    PushServiceHelper::registerDeviceToken("t-1");
    std::vector<BackgroundFetchResult> reported;
    const Json payload = {{"type", 2}};
    PushServiceHelper::handleRemoteNotification(payload, [&](BackgroundFetchResult r) { reported.push_back(r); });
    // A null completion is allowed: the kit still gets the call, so the journal shows two, while
    // the reports hold just the one from the call before. Nothing settles in between, so that
    // report has to arrive without waiting.
    PushServiceHelper::handleRemoteNotification(payload, nullptr);
    PushServiceHelper::showLocalNotificationAtFront(LocalNotification{"hi", "", "", 0, nullptr});
    EXPECT_EQ(KitJournal::shared().names(),
              (std::vector<std::string>{"push.registerDeviceToken", "push.handleRemoteNotification",
                                        "push.handleRemoteNotification", "push.showLocalNotificationAtFront"}));
    EXPECT_EQ(reported, once());
    EXPECT_EQ(kits::PushKit::shared().shownLocalNotifications().size(), 1u);
}

// The notification has to reach the kit unchanged, with its title, body and extra data, as the
// comparison covers the whole value.
TEST_F(PushNotifications, aLocalNotificationIsShownInFrontWhateverItCarries) {
    const LocalNotification notification{"明天下午三点见", "约单提醒", "", 0, Json{{"orderId", "7"}}};
    Application::shared().receiveLocalNotification(notification);
    EXPECT_EQ(kits::PushKit::shared().shownLocalNotifications(), (std::vector<LocalNotification>{notification}));
}

TEST_F(PushNotifications, theDeviceTokenGoesToThePushKitThenToTheIMKit) {
    // Drops what the launch recorded. Both kits write to the same journal, which is what lets one
    // list prove the order between them.
    KitJournal::shared().clear();
    Application::shared().receiveDeviceToken("d0e1f2");
    EXPECT_EQ(KitJournal::shared().names(), (std::vector<std::string>{"push.registerDeviceToken", "im.bindDeviceToken"}));
    EXPECT_EQ(kits::PushKit::shared().deviceToken(), "d0e1f2");
    EXPECT_EQ(kits::IMClient::shared().deviceToken(), "d0e1f2");
}

TEST_F(PushNotifications, aFailedRegistrationIsOnlyLogged) {
    KitJournal::shared().clear();
    // Only what the step itself logs, while it runs: the launch's own requests (the reference
    // lists nothing waits for, an IM login still trying) may end while the screen settles and log
    // their outcome, on a loaded machine a failure.
    std::vector<std::string> lines;
    {
        LogCapture log;
        Application::shared().failToRegisterForRemoteNotifications("no entitlement");
        // Copied out while the capture still exists, and before the settling below could add lines
        // from other work.
        lines = log.lines();
    }
    // Settles before the last checks, so that an alert or a kit call started by the failure would
    // have time to appear.
    ui.settle();
    EXPECT_EQ(lines, (std::vector<std::string>{"Error in registration. Error: no entitlement",
                                               "Remote notifications are off for this device"}));
    EXPECT_TRUE(KitJournal::shared().names().empty());
    EXPECT_TRUE(ui.alerts().empty());
}

}  // namespace
