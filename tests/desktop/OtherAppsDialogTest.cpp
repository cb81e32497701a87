// In the desktop run, what WeChat, QQ and Weibo answer is chosen by the person in the other apps'
// dialog; a headless script chooses by tapping its buttons. A QQ or Weibo grant gets its token
// from the open platform the settings name. In process on the manual clock.

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "desktop/DesktopApp.h"
#include "desktop/OtherAppsDialog.h"
#include "platform/kits/KitJournal.h"
#include "platform/kits/OtherApps.h"
#include "platform/kits/SocialKits.h"
#include "platform/testing/LoopbackServer.h"
#include "platform/testing/ui/UIFixture.h"
#include "platform/views/controls/Button.h"
#include "platform/views/controls/Label.h"
#include "platform/views/core/Application.h"
#include "platform/views/core/Window.h"

using namespace platform;
using namespace platform::kits;

namespace {

// A small app with a "微信登录" button; the label shows how WeChat answered.
class SignInApp : public ApplicationDelegate, public wechat::ResponseDelegate {
public:
    // Builds the whole screen in code. Tapping the button sends the request, and the answer
    // returns separately through openURL, which hands it to onResp to write on the label.
    bool didFinishLaunching(Application&, const Json&) override {
        WeChatKit::registerApp("wx7c0d3a91b5e26f48", "weixin");
        window = View::make<Window>();
        auto root = ViewController::make();
        auto start = View::make<Button>(Rect(20, 200, 335, 44), ButtonType::Custom);
        start->setTitle("微信登录");
        start->addTarget(ControlEventTouchUpInside,
                         [](Control&) { WeChatKit::sendReq(wechat::AuthRequest{"snsapi_userinfo", "5173"}); });
        answer = View::make<Label>(Rect(20, 300, 335, 20));
        root->view()->addSubview(start);
        root->view()->addSubview(answer);
        window->setRootViewController(root);
        window->makeKeyAndVisible();
        return true;
    }
    // Passing `this` makes this object the one told of the response, so the label changes only
    // after the URL has been through the kit.
    bool openURL(Application&, const std::string& url, const std::string&) override {
        return WeChatKit::handleOpenURL(url, this);
    }
    // The code is appended only when there is one: a grant reads "errCode 0 code ..." while a
    // cancel reads just "errCode -2". The scripts wait for these exact words.
    void onResp(const wechat::Response& r) override {
        answer->setText("errCode " + std::to_string(r.errCode) + (r.code.empty() ? "" : " code " + r.code));
    }

    std::shared_ptr<Window> window;
    std::shared_ptr<Label> answer;
};

// A small app with "QQ登录" and "微博登录" buttons; the label shows what QQ or Weibo answered.
class QQAndWeiboApp : public ApplicationDelegate, public qq::SessionDelegate, public weibo::ResponseDelegate {
public:
    // Only Weibo is registered here. QQ's app id and delegate come with `qqAuth`, which must be
    // set before its button is tapped.
    bool didFinishLaunching(Application&, const Json&) override {
        WeiboKit::registerApp("2045436852");
        window = View::make<Window>();
        auto root = ViewController::make();
        auto button = [&](const char* title, double y, std::function<void()> action) {
            auto made = View::make<Button>(Rect(20, y, 335, 44), ButtonType::Custom);
            made->setTitle(title);
            // `action` is captured by value because the tap comes long after this function and its
            // locals are gone.
            made->addTarget(ControlEventTouchUpInside, [action](Control&) { action(); });
            root->view()->addSubview(made);
        };
        button("QQ登录", 200, [this] { qqAuth->authorize({qq::kGetUserInfo}); });
        button("微博登录", 260, [] { WeiboKit::sendRequest(weibo::AuthorizeRequest{}); });
        answer = View::make<Label>(Rect(20, 340, 335, 20));
        root->view()->addSubview(answer);
        window->setRootViewController(root);
        window->makeKeyAndVisible();
        return true;
    }
    bool openURL(Application&, const std::string& url, const std::string&) override {
        // QQ is offered the URL first, and Weibo sees it only if QQ returns false. QQ needs no
        // delegate here, since its `QQAuth` was created with one.
        return QQKit::handleOpenURL(url) || WeiboKit::handleOpenURL(url, this);
    }
    void tencentDidLogin() override { answer->setText("QQ " + qqAuth->accessToken() + " " + qqAuth->openId()); }
    // A cancel and a refusal arrive by the same callback and differ only in the flag. A network
    // failure has its own callback, so the label can tell all three apart.
    void tencentDidNotLogin(bool cancelled) override { answer->setText(cancelled ? "QQ cancelled" : "QQ failed"); }
    void tencentDidNotNetWork() override { answer->setText("QQ no network"); }
    void didReceiveWeiboResponse(const weibo::Response& r) override {
        // A number last would read as the script's wait time.
        answer->setText("Weibo " + std::to_string(r.statusCode) + " uid " + r.userID + " token " + r.accessToken);
    }

    // Set by runSocial before the launch; the QQ button and tencentDidLogin dereference it without
    // a check.
    std::shared_ptr<QQAuth> qqAuth;
    std::shared_ptr<Window> window;
    std::shared_ptr<Label> answer;
};

// Each test writes a script into the fixture's home, runs an app on it headless and judges by the
// exit code: 0 when every command succeeded, 1 when one failed. Since a `waitFor` fails the run if
// its text does not show, the code also checks what the label said.
class OtherAppsDialogTest : public test::UIFixture {
protected:
    // The kits' state is shared by the whole process, so it is cleared before each test as well as
    // after.
    void SetUp() override {
        UIFixture::SetUp();
        resetAllKits();
    }
    void TearDown() override {
        resetAllKits();
        UIFixture::TearDown();
    }
    int run(const std::string& script) {
        const auto file = home() / "script.txt";
        // The stream is a temporary, closed at the end of this statement, so the script is fully
        // on disk before the run reads it.
        std::ofstream(file) << script;
        desktop::ProgramOptions options;
        options.home = home();
        options.headless = true;
        options.script = file;
        // The factory reads the member when it is called, so a test may put a new app in `app`
        // before running.
        return desktop::runApplication(options, [this] { return app; });
    }
    // Runs the QQ and Weibo app instead.
    int runSocial(const std::string& script) {
        // A fresh app for every run, so no label text from an earlier one can satisfy a `waitFor`.
        social = std::make_shared<QQAndWeiboApp>();
        social->qqAuth = QQAuth::create("1105000000", social);
        const auto file = home() / "script.txt";
        std::ofstream(file) << script;
        desktop::ProgramOptions options;
        options.home = home();
        options.headless = true;
        options.script = file;
        return desktop::runApplication(options, [this] { return social; });
    }
    // Names the open platforms in the home's config.json.
    void configure(const std::string& qqURL, const std::string& weiboURL) {
        // Must come before runSocial, which uses the same home. The addresses end in a slash
        // because the endpoint's path is joined on: "qq/" becomes "qq/oauth2.0/token".
        std::ofstream(home() / "config.json") << Json{{desktop::OtherAppsDialog::kQQOAuthSetting, qqURL},
                                                      {desktop::OtherAppsDialog::kWeiboOAuthSetting, weiboURL}}
                                                     .dump();
    }
    std::shared_ptr<SignInApp> app = std::make_shared<SignInApp>();
    std::shared_ptr<QQAndWeiboApp> social;
};

TEST_F(OtherAppsDialogTest, thePersonsChoiceIsWeChatsAnswer) {
    struct Case {
        const char* button;
        std::string shown;
    };
    const Case cases[] = {
        {"授权", std::string("errCode 0 code ") + kStandinWeChatCode},
        {"取消", "errCode -2"},
        {"失败", "errCode -4"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        app = std::make_shared<SignInApp>();
        // For the cancel case the script is "tap 微信登录", "tap 取消", "waitFor errCode -2".
        EXPECT_EQ(run(std::string("tap 微信登录\ntap ") + c.button + "\nwaitFor " + c.shown + "\n"), 0);
        EXPECT_TRUE(OtherApps::shared().pending().empty());
        EXPECT_FALSE(OtherApps::shared().hasResponder()) << "the dialog is gone with the run";
        // SetUp runs once for the whole loop, so each case clears the kits for the next.
        resetAllKits();
    }
}

TEST_F(OtherAppsDialogTest, aScriptedAnswerIsNotAskedOfThePerson) {
    OtherApps::shared().script(OtherApp::WeChat, OtherAppAnswer::cancel());
    // The cancel shows without a dialog, so the first two commands pass; the last finds no button
    // to tap, and the run ends with 1.
    EXPECT_EQ(run("tap 微信登录\nwaitFor errCode -2\ntap 取消\n"), 1) << "no dialog to tap";
}

TEST_F(OtherAppsDialogTest, aQQOrWeiboGrantCarriesTheTokenAndOpenIdTheOpenPlatformIssued) {
    // One server serves all the runs below, so its request counts add up across them.
    test::LoopbackServer platforms;
    platforms.route("qq/oauth2.0/token",
                    test::Reply::json(R"({"access_token":"qq-issued","expires_in":7776000,"openid":"QQOPEN1"})"));
    platforms.route("weibo/oauth2/access_token",
                    test::Reply::json(R"({"access_token":"wb-issued","expires_in":2592000,"uid":"5000000001"})"));
    configure(platforms.baseUrl() + "qq/", platforms.baseUrl() + "weibo/");
    struct Case {
        const char* button;
        const char* shown;
        const char* path;
        const char* method;
    };
    const Case cases[] = {
        {"QQ登录", "QQ qq-issued QQOPEN1", "qq/oauth2.0/token", "GET"},
        {"微博登录", "Weibo 0 uid 5000000001 token wb-issued", "weibo/oauth2/access_token", "POST"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        EXPECT_EQ(runSocial(std::string("tap ") + c.button + "\ntap 授权\nwaitFor " + c.shown + "\n"), 0);
        // Each case has its own path, so one request is expected on each. It is an ASSERT because
        // the next line reads the last request.
        ASSERT_EQ(platforms.requestsTo(c.path).size(), 1u);
        const auto asked = platforms.last(c.path);
        EXPECT_EQ(asked.method, c.method);
        EXPECT_EQ(asked.field("grant_type"), "authorization_code");
        EXPECT_TRUE(asked.field("code").value_or("").size() > 0) << "the person's code";
        resetAllKits();
    }
    EXPECT_EQ(runSocial("tap QQ登录\ntap 取消\nwaitFor QQ cancelled\n"), 0);
    // Still the one request from the grant above, not zero.
    EXPECT_EQ(platforms.requestsTo("qq/oauth2.0/token").size(), 1u) << "a cancel asks the platform nothing";
}

TEST_F(OtherAppsDialogTest, aRefusalFromTheOpenPlatformFailsTheGrant) {
    test::LoopbackServer platforms;
    // The platform does answer, but with an error and no token, so the label reads "QQ failed"
    // rather than "QQ no network".
    platforms.route("qq/oauth2.0/token", test::Reply::json(R"({"error":100019,"error_description":"refused"})"));
    configure(platforms.baseUrl() + "qq/", platforms.baseUrl() + "weibo/");
    EXPECT_EQ(runSocial("tap QQ登录\ntap 授权\nwaitFor QQ failed\n"), 0);
}

TEST_F(OtherAppsDialogTest, noAnswerFromTheOpenPlatformIsNoNetwork) {
    test::LoopbackServer platforms;
    const test::ClosedPort nothingListens;
    // Only QQ's address is dead; Weibo's still names a listening server.
    configure(nothingListens.baseUrl() + "qq/", platforms.baseUrl() + "weibo/");
    EXPECT_EQ(runSocial("tap QQ登录\ntap 授权\nwaitFor QQ no network\n"), 0);
}

}  // namespace
