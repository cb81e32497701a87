// Answers from other apps, as they come back: the URL handed to the app, the kit it reaches, and
// what the WeChat and Weibo answers leave behind (alerts, stored values, notifications).

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "account/SocialCredentials.h"
#include "app/AppDelegate.h"
#include "app/testing/AppFixture.h"
#include "platform/core/Log.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/Settings.h"
#include "platform/core/UserDefaults.h"
#include "platform/kits/KitJournal.h"
#include "platform/kits/OtherApps.h"
#include "platform/kits/SocialKits.h"
#include "platform/views/core/Application.h"

using namespace muyou;
using namespace platform;
using namespace platform::kits;
using platform::kits::KitJournal;

namespace {

// Only these names are recorded, so an empty list of posts in a test says nothing about
// notifications with other names.
const char* const kWatched[] = {"WeChatLogin", "WeChatBindAccount", "WeChatWithdraw", "WXpayresult", "XLlogin",
                                "XLShouquan"};

class OtherAppCallbacks : public muyou::test::AppFixture {
protected:
    // The observers are added after the launch has settled, so anything posted while the app
    // starts is not counted as an answer's doing.
    void SetUp() override {
        AppFixture::SetUp();
        launch();
        ui.settle();
        for (const char* name : kWatched) {
            NotificationCenter::defaultCenter().addObserver(this, name, [this](const Notification& n) { posted.push_back(n); });
        }
    }

    // The answer comes back as WeChat or Weibo would send it: a URL opened in this app.
    bool answer(const std::string& url, const char* source) {
        // The result is kept while the screen settles, so that callers find the alerts and
        // notifications of this answer already in place when they check.
        const bool taken = Application::shared().handleOpenURL(url, source);
        ui.settle();
        return taken;
    }
    // The response is turned into a URL and read back by the app, so these tests cover the parsing
    // of the answer as well as its handling.
    bool answerWeChat(const wechat::Response& response) { return answer(weChatAnswerURL(response), "wechat"); }
    bool answerWeibo(const weibo::Response& response) { return answer(weiboAnswerURL(response), "weibo"); }

    std::vector<std::string> postedNames() const {
        std::vector<std::string> names;
        for (const auto& n : posted) names.push_back(n.name);
        return names;
    }
    static std::optional<std::string> stored(const char* key) { return UserDefaults::standard().stringForKey(key); }
    // Storing nullopt leaves the key absent, which the cases below use for a value that was never
    // set.
    static void store(const char* key, const std::optional<std::string>& value) { UserDefaults::standard().setString(value, key); }
    static std::string weChatURL(const std::string& rest) { return WeChatKit::appId() + "://" + rest; }

    // Grows over a whole test; tests that go through several cases clear it before each answer.
    std::vector<Notification> posted;
};

// Leaves the response's state at its default; the test about requests in flight sets it
// afterwards.
wechat::Response weChat(wechat::Response::Kind kind, int errCode, std::string code = {}, std::string errStr = {}) {
    wechat::Response response;
    response.kind = kind;
    response.errCode = errCode;
    response.code = std::move(code);
    response.errStr = std::move(errStr);
    return response;
}

// The Alipay step looks at the host and the social kits at the scheme, so one URL can reach both.
// The return value is true even for the last case, which reaches no kit.
TEST_F(OtherAppCallbacks, aURLGoesToAlipayByItsHostThenToItsSocialKitAndIsAlwaysTaken) {
    struct Case {
        std::string url;
        std::vector<std::string> reached;
    };
    const Case cases[] = {
        {"muyou://safepay?resultStatus=9000&memo=", {"alipay.processOrderWithPaymentResult"}},
        {"muyou://platformapi?resultStatus=6001", {"alipay.processAuthResult"}},
        // An Alipay host does not keep the social kits from being asked.
        {weChatURL("safepay?resultStatus=9000"), {"alipay.processOrderWithPaymentResult", "wechat.handleOpenURL"}},
        {weChatURL("sendmsg?errCode=0&errStr="), {"wechat.handleOpenURL"}},
        {"tencent1105371829://share?result=0", {"qq.handleOpenURL"}},
        {"wb" + WeiboKit::appKey() + "://response?kind=message&statusCode=0", {"weibo.handleOpenURL"}},
        {"https://example.com/page", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        store("Appdelegate", "1");  // no alert from a share answer
        // Drops the names recorded by the launch and by earlier cases, so the comparison covers
        // this URL alone.
        KitJournal::shared().clear();
        LogCapture log;
        EXPECT_TRUE(answer(c.url, "other"));
        EXPECT_EQ(KitJournal::shared().names(), c.reached);
        // The first name is enough to tell, because Alipay comes before the social kit in the case
        // that reaches both. The result line is expected in the log for Alipay's URLs and for no
        // others.
        const bool alipay = !c.reached.empty() && c.reached.front().starts_with("alipay");
        EXPECT_EQ(log.contains("result = {"), alipay);
    }
}

TEST_F(OtherAppCallbacks, theKitsAreAskedInTheirOrderAndTheFirstThatTakesTheURLEndsIt) {
    // Two kits claim the same scheme when the WeChat app id is one of the others' schemes: the
    // one asked first takes the URL.
    struct Case {
        const char* weChatAppId;
        bool olderCallback;
        std::vector<std::string> reached;
    };
    // The pair with "tencent42" shows the order: the same URL ends at WeChat in the current
    // callback and at QQ in the older one. In the last case QQ's scheme does not match, so it
    // leaves no name in the journal and WeChat still takes the URL.
    const Case cases[] = {
        {"tencent42", false, {"wechat.handleOpenURL"}},        // WeChat before QQ
        {"tencent42", true, {"qq.handleOpenURL"}},             // the older one: QQ before WeChat
        {"wb3162870594", false, {"wechat.handleOpenURL"}},     // WeChat before Weibo
        {"wb3162870594", true, {"wechat.handleOpenURL"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.weChatAppId) + (c.olderCallback ? " older" : ""));
        // The id is changed before the relaunch so that the app starts with it, and the journal is
        // cleared only after that start.
        Settings::set("WeChatAppId", c.weChatAppId);
        relaunch();
        ui.settle();
        store("Appdelegate", "1");
        KitJournal::shared().clear();
        const std::string url = std::string(c.weChatAppId) + "://sendmsg?errCode=0";
        // The older callback has no source argument and is called on the delegate directly, while
        // the other one goes through the application.
        EXPECT_TRUE(c.olderCallback ? app().handleOpenURL(Application::shared(), url) : answer(url, "other"));
        EXPECT_EQ(KitJournal::shared().names(), c.reached);
    }
}

// The same host reaches Alipay through the current callback. Here the URL is still reported as
// taken, though no kit sees it.
TEST_F(OtherAppCallbacks, theOlderCallbackLeavesAlipayOut) {
    KitJournal::shared().clear();
    EXPECT_TRUE(app().handleOpenURL(Application::shared(), "muyou://safepay?resultStatus=9000"));
    EXPECT_TRUE(KitJournal::shared().names().empty());
}

// The stored "Appdelegate" value works as a latch: "0" or no value lets the next answer through,
// and handling it writes "1", which silences later ones until something sets it back. A cancelled
// or denied sign-in does not use it up.
TEST_F(OtherAppCallbacks, aWeChatAnswerIsHandledOncePerArmingWithItsAlertsAndNotifications) {
    using Kind = wechat::Response::Kind;
    struct Case {
        const char* name;
        std::optional<std::string> armed;        // "Appdelegate" before
        // Chooses the notification for a granted sign-in: none or "0" gives WeChatLogin, "1"
        // WeChatBindAccount, "2" WeChatWithdraw. With "3" nothing is posted, but the code is
        // stored all the same.
        std::optional<std::string> bindAccount;
        wechat::Response response;
        std::vector<std::string> alert;          // title, message, button; empty: none
        std::vector<std::string> posted;
        std::optional<std::string> code;         // "WXCode" after
        std::optional<std::string> armedAfter;
    };
    // The binding case, traced: armed with "0" and purpose "1", the code "c3" is stored under
    // "WXCode", WeChatBindAccount is posted without an alert, and the latch ends at "1".
    const Case cases[] = {
        {"disarmed: nothing at all", "1", "0", weChat(Kind::SendMessage, 0), {}, {}, std::nullopt, "1"},
        {"disarmed auth", "1", "0", weChat(Kind::Auth, 0, "c1"), {}, {}, std::nullopt, "1"},
        {"fresh install counts as armed", std::nullopt, std::nullopt, weChat(Kind::SendMessage, 0),
         {"操作结果", "分享成功", "确定"}, {}, std::nullopt, "1"},
        {"share cancelled", "0", std::nullopt, weChat(Kind::SendMessage, -2), {"操作结果", "用户取消", "确定"}, {},
         std::nullopt, "1"},
        {"share failed", "0", std::nullopt, weChat(Kind::SendMessage, 5), {"操作结果", "分享失败", "确定"}, {},
         std::nullopt, "1"},
        {"sign-in, no purpose", "0", std::nullopt, weChat(Kind::Auth, 0, "c1"), {}, {"WeChatLogin"}, "c1", "1"},
        {"sign-in", "0", "0", weChat(Kind::Auth, 0, "c2"), {}, {"WeChatLogin"}, "c2", "1"},
        {"binding", "0", "1", weChat(Kind::Auth, 0, "c3"), {}, {"WeChatBindAccount"}, "c3", "1"},
        {"withdrawal", "0", "2", weChat(Kind::Auth, 0, "c4"), {}, {"WeChatWithdraw"}, "c4", "1"},
        {"unknown purpose", "0", "3", weChat(Kind::Auth, 0, "c5"), {}, {}, "c5", "1"},
        {"sign-in cancelled stays armed", "0", "0", weChat(Kind::Auth, -2), {}, {}, std::nullopt, "0"},
        {"sign-in denied stays armed", std::nullopt, "0", weChat(Kind::Auth, -4), {}, {}, std::nullopt, std::nullopt},
        {"paid", "0", std::nullopt, weChat(Kind::Pay, 0), {"支付结果", "支付结果：成功！", "OK"}, {"WXpayresult"},
         std::nullopt, "1"},
        {"payment failed", "0", std::nullopt, weChat(Kind::Pay, -1, {}, "签名错误"),
         {"支付结果", "支付结果：失败！retcode = -1, retstr = 签名错误", "OK"}, {}, std::nullopt, "1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All the state is set anew for each case. Without this the "1" left by a handled answer
        // would make the app ignore the next one, and an old code could pass for a new one.
        store("Appdelegate", c.armed);
        store("bindAccount", c.bindAccount);
        social::remove("WXCode");
        posted.clear();
        // The URL counts as taken even when the app is disarmed and does nothing with it.
        EXPECT_TRUE(answerWeChat(c.response));
        const auto alerts = ui.alerts();
        if (c.alert.empty()) {
            EXPECT_TRUE(alerts.empty());
        } else {
            // Exactly one alert must be up before its first entry is read.
            ASSERT_EQ(alerts.size(), 1u);
            EXPECT_EQ((std::vector<std::string>{alerts[0].title, alerts[0].message}),
                      (std::vector<std::string>{c.alert[0], c.alert[1]}));
            EXPECT_EQ(alerts[0].buttons, (std::vector<std::string>{c.alert[2]}));
            // Closes the alert, so that the next case counts only its own.
            ASSERT_TRUE(ui.tapAlertButton(c.alert[2]));
            ui.settle();
        }
        EXPECT_EQ(postedNames(), c.posted);
        EXPECT_EQ(social::value("WXCode"), c.code);
        EXPECT_EQ(stored("Appdelegate"), c.armedAfter);
        if (!posted.empty() && posted[0].name == "WXpayresult") {
            ASSERT_NE(posted[0].object, nullptr);
            // The object is an untyped pointer to a C string, so the text is compared and not the
            // address.
            EXPECT_STREQ(static_cast<const char*>(posted[0].object), "1");
        }
    }
}

// Nothing arms the app again between the two answers. If the cancelled one wrote "1", the grant
// after it would be ignored and neither the notification nor the code would appear.
TEST_F(OtherAppCallbacks, aCancelledSignInLeavesTheNextAnswerHandled) {
    store("Appdelegate", "0");
    answerWeChat(weChat(wechat::Response::Kind::Auth, -2));
    answerWeChat(weChat(wechat::Response::Kind::Auth, 0, "second"));
    EXPECT_EQ(postedNames(), (std::vector<std::string>{"WeChatLogin"}));
    EXPECT_EQ(social::value("WXCode"), "second");
}

TEST_F(OtherAppCallbacks, aGrantForAnotherRequestThanTheOneInFlightIsDropped) {
    store("Appdelegate", "0");
    // Set by hand, as if a sign-in request with this state were waiting for its answer.
    app().weChatAuthState = "expected-state";
    auto stale = weChat(wechat::Response::Kind::Auth, 0, "stale");
    stale.state = "other-state";
    answerWeChat(stale);
    EXPECT_TRUE(posted.empty());
    EXPECT_EQ(social::value("WXCode"), std::nullopt);
    // The dropped grant must not use up the arming, or the right one that follows would be
    // ignored.
    EXPECT_EQ(stored("Appdelegate"), "0");

    auto fresh = weChat(wechat::Response::Kind::Auth, 0, "fresh");
    fresh.state = "expected-state";
    answerWeChat(fresh);
    EXPECT_EQ(postedNames(), (std::vector<std::string>{"WeChatLogin"}));
    EXPECT_EQ(social::value("WXCode"), "fresh");
    // The expected state is cleared once its grant has been accepted, so it does not hold for a
    // later request.
    EXPECT_FALSE(app().weChatAuthState.has_value());
}

// Goes the whole way round: the request leaves through the kit, and the scripted answer returns as
// a URL to the delegate. The test leaves the delegate's expected state unset, so the grant for
// "s1" is not held against another request.
TEST_F(OtherAppCallbacks, aSignInSentToWeChatComesBackThroughTheAppDelegate) {
    store("Appdelegate", "0");
    store("bindAccount", "1");
    // The answer must be scripted before the request is sent, since nobody is there to give one.
    OtherApps::shared().script(OtherApp::WeChat, OtherAppAnswer::grant());
    ASSERT_TRUE(WeChatKit::sendReq(wechat::AuthRequest{"snsapi_userinfo", "s1"}));
    EXPECT_TRUE(posted.empty());  // the answer comes on a later turn
    ui.settle();
    EXPECT_EQ(postedNames(), (std::vector<std::string>{"WeChatBindAccount"}));
    EXPECT_EQ(social::value("WXCode"), kStandinWeChatCode);
}

// "XLlogin" is both a stored key and a notification name. Only the stored value "1" gives the
// sign-in notification; "0", "2" and no value all give XLShouquan. Four grants in a row are
// handled without arming in between, so WeChat's once-only rule does not apply here.
TEST_F(OtherAppCallbacks, aWeiboGrantIsPostedForTheSignInOrForTheBindingWithItsUserInformation) {
    weibo::Response grant;
    grant.kind = weibo::Response::Kind::Authorize;
    grant.userInfo = {{"access_token", "wb-token"}, {"uid", "12345"}, {"expires_in", "7776000"}};
    struct Case {
        std::optional<std::string> xlLogin;
        const char* posted;
    };
    const Case cases[] = {{"1", "XLlogin"}, {"0", "XLShouquan"}, {std::nullopt, "XLShouquan"}, {"2", "XLShouquan"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xlLogin.value_or("(none)"));
        store("XLlogin", c.xlLogin);
        posted.clear();
        EXPECT_TRUE(answerWeibo(grant));
        // Stops on a wrong count, since the lines below read the first post.
        ASSERT_EQ(postedNames(), (std::vector<std::string>{c.posted}));
        EXPECT_EQ(posted[0].userInfo.value("access_token", ""), "wb-token");
        EXPECT_EQ(posted[0].userInfo.value("uid", ""), "12345");
        // The grant's values travel in the user information and the object stays null, unlike the
        // payment result, which is carried by the object.
        EXPECT_EQ(posted[0].object, nullptr);
    }

    // A share answer from Weibo is taken silently, whereas WeChat's brings up an alert.
    weibo::Response shared;
    shared.kind = weibo::Response::Kind::SendMessage;
    posted.clear();
    EXPECT_TRUE(answerWeibo(shared));
    EXPECT_TRUE(posted.empty());
    EXPECT_TRUE(ui.alerts().empty());
}

}  // namespace
