// In the desktop run, what WeChat answers is chosen by the person in the other apps' dialog; a
// headless script chooses by tapping its buttons. In process on the manual clock.

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "desktop/DesktopApp.h"
#include "platform/kits/KitJournal.h"
#include "platform/kits/OtherApps.h"
#include "platform/kits/SocialKits.h"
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
    bool openURL(Application&, const std::string& url, const std::string&) override {
        return WeChatKit::handleOpenURL(url, this);
    }
    void onResp(const wechat::Response& r) override {
        answer->setText("errCode " + std::to_string(r.errCode) + (r.code.empty() ? "" : " code " + r.code));
    }

    std::shared_ptr<Window> window;
    std::shared_ptr<Label> answer;
};

class OtherAppsDialogTest : public test::UIFixture {
protected:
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
        std::ofstream(file) << script;
        desktop::ProgramOptions options;
        options.home = home();
        options.headless = true;
        options.script = file;
        return desktop::runApplication(options, [this] { return app; });
    }
    std::shared_ptr<SignInApp> app = std::make_shared<SignInApp>();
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
        EXPECT_EQ(run(std::string("tap 微信登录\ntap ") + c.button + "\nwaitFor " + c.shown + "\n"), 0);
        EXPECT_TRUE(OtherApps::shared().pending().empty());
        EXPECT_FALSE(OtherApps::shared().hasResponder()) << "the dialog is gone with the run";
        resetAllKits();
    }
}

TEST_F(OtherAppsDialogTest, aScriptedAnswerIsNotAskedOfThePerson) {
    OtherApps::shared().script(OtherApp::WeChat, OtherAppAnswer::cancel());
    EXPECT_EQ(run("tap 微信登录\nwaitFor errCode -2\ntap 取消\n"), 1) << "no dialog to tap";
}

}  // namespace
