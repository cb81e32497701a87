// The about screen: the logo, the text picture and the version laid out by the screen's size,
// the two rows it builds but does not show, and the agreement page's address.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "net/CommonRequestService.h"
#include "platform/core/Settings.h"
#include "platform/testing/LoopbackServer.h"
#include "platform/testing/ui/UIFixture.h"
#include "platform/views/controls/ImageView.h"
#include "platform/views/controls/Label.h"
#include "platform/views/text/TextLayout.h"
#include "platform/views/web/WebView.h"
#include "settings/AboutViewController.h"
#include "settings/WebViewController.h"
#include "ui/base/BaseNavigationViewController.h"
#include "ui/base/BaseViewController.h"
#include "ui/overlays/JRToast.h"
#include "ui/forms/SectionView.h"

using namespace muyou;
using namespace platform;
namespace fs = std::filesystem;
using platform::test::Reply;

namespace {

class AboutScreen : public platform::test::UIFixture {
protected:
    // A bundle in the home folder whose Info.json holds `info`.
    Bundle bundleWith(const std::string& info) {
        // The folder is the same on each call, so a later call in one test replaces the Info.json
        // of the earlier one.
        const fs::path folder = home() / "bundle";
        fs::create_directories(folder);
        // The stream is a temporary: it is closed at the end of this statement, so the file is
        // complete before the bundle is opened on the folder.
        std::ofstream(folder / "Info.json") << info;
        return Bundle(folder);
    }

    // The about screen pushed on a stack, as the settings screen pushes it.
    AboutViewController& open(const std::string& info = R"({"version": "1.2.0"})") {
        // A plain controller sits at the bottom of the stack, which makes the about screen a
        // pushed one. Calling open again replaces this stack, so do not go on using a reference
        // from an earlier call.
        stack = show(std::make_shared<BaseNavigationViewController>(std::make_shared<BaseViewController>()));
        auto about = std::make_shared<AboutViewController>();
        // Handed over before the push, because callers read the version label as soon as the push
        // has settled.
        about->bundle = bundleWith(info);
        stack->pushViewController(about, true);
        ui.settle();
        return *about;
    }

    std::shared_ptr<BaseNavigationViewController> stack;
};

class AboutOnA4InchPhone : public AboutScreen {
protected:
    // Pins the screen to 320 by 568 points, the size the literal frames in the test below are
    // worked out for.
    Screen device() const override { return Screen{{320, 568}, 2, std::nullopt, "iPhone6,1", "9.3"}; }
};

TEST_F(AboutOnA4InchPhone, theLogoTextAndVersionFollowTheScreensSize) {
    auto& about = open();
    EXPECT_EQ(about.titleLabelString(), "关于我们");
    EXPECT_EQ(about.view()->backgroundColor(), std::optional(Color::rgb(244, 244, 244)));

    ImageView& logo = *about.logoView();
    EXPECT_NEAR(logo.frame().width(), 133.44, 1e-9);
    EXPECT_NEAR(logo.frame().height(), 133.44, 1e-9);
    EXPECT_NEAR(logo.frame().y(), 96.56, 1e-9);
    // 160 is half of the 320 width, so the logo is centred.
    EXPECT_NEAR(logo.frame().midX(), 160, 1e-9);
    EXPECT_EQ(logo.image()->name(), "about_icon");
    EXPECT_FALSE(logo.image()->isPlaceholder()) << "the app ships its own logo";
    EXPECT_EQ(logo.cornerRadius(), 16);
    EXPECT_TRUE(logo.clipsToBounds());
    EXPECT_EQ(logo.borderWidth(), 0);

    ImageView& text = *about.textView();
    EXPECT_EQ(text.image()->name(), "about_text");
    EXPECT_FALSE(text.image()->isPlaceholder());
    EXPECT_NEAR(text.frame().width(), 133.44, 1e-9);
    // Only the width follows the screen; the height is compared with the picture's own.
    EXPECT_EQ(text.frame().height(), text.image()->size().height) << "the picture keeps its own height";
    // The logo ends at 96.56 + 133.44 = 230 and the gap is 0.029985 * 568, about 17.03, so the
    // text picture starts near 247.03.
    EXPECT_NEAR(text.frame().y(), 96.56 + 133.44 + 0.029985 * 568, 1e-9);
    EXPECT_NEAR(text.frame().midX(), 160, 1e-9);
    // contentY marks the bottom of the text picture. The version label here and the two rows in a
    // later test are placed from it.
    EXPECT_EQ(about.contentY, text.frame().maxY());

    Label& version = *about.versionLabel();
    EXPECT_EQ(version.text(), "版本号: 1.2.0");
    EXPECT_TRUE(ui.shows("版本号: 1.2.0"));
    EXPECT_EQ(version.frame().width(), 320);
    EXPECT_NEAR(version.center().y, about.contentY + 20, 1e-9);
    EXPECT_EQ(version.font(), Font::boldSystem(16));
    EXPECT_EQ(version.textAlignment(), TextAlignment::Center);
    EXPECT_EQ(version.textColor(), Color::rgb(100, 100, 100));
    // Lays the same text out again in the label's font and width, which checks the fit without
    // relying on the label's own drawing.
    const TextLayout line(version.text(), TextStyle{.font = version.font()}, {version.frame().width(), 0});
    EXPECT_EQ(line.lineCount(), 1) << "the version fits one line";
}

// Only a string counts as a version. The number 3 and null both leave the prefix with its trailing
// space and nothing after it, and a string is shown whole, suffix included.
TEST_F(AboutScreen, theVersionIsTheBundlesShortVersionAndEmptyWithoutOne) {
    const struct {
        std::string info, shown;
    } cases[] = {
        {R"({"version": "1.2.0"})", "版本号: 1.2.0"},
        {R"({"version": "10.0.1 beta"})", "版本号: 10.0.1 beta"},
        {R"({"version": 3})", "版本号: "},
        {R"({"version": null})", "版本号: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.info);
        // Each case opens a new screen over a rewritten Info.json.
        auto& about = open(c.info);
        EXPECT_EQ(about.versionLabel()->text(), c.shown);
    }
}

TEST_F(AboutScreen, theRowsUnderTheVersionAreNotShown) {
    auto& about = open();
    // Null, not merely hidden: opening the screen does not build the row.
    EXPECT_EQ(about.updateRow(), nullptr);
    EXPECT_FALSE(ui.shows("更新版本"));
    EXPECT_FALSE(ui.shows("用户使用协议"));
}

TEST_F(AboutScreen, builtTheRowsShowAToastAndOpenTheAgreement) {
    platform::test::LoopbackServer server;
    server.route("porweb.html", Reply::text("<html><head><title>用户使用协议</title></head></html>", "text/html"));
    // Set before the screen is opened, so the agreement's address is formed from the local
    // server's base when the row is tapped.
    Settings::set("APIBaseURL", server.baseUrl());
    auto& about = open();
    // Called by hand, since opening the screen leaves the rows unbuilt.
    about.initSections();
    ui.settle();

    const double height = Screen::main().bounds().height();
    ASSERT_NE(about.updateRow(), nullptr);
    // The first row starts a twentieth of the screen's height below contentY, for example 28.4 on
    // a 568-point screen, and the second starts where the first ends.
    EXPECT_EQ(about.updateRow()->frame(), Rect(0, about.contentY + height / 20, about.view()->bounds().width(), 45));
    EXPECT_EQ(about.agreementRow()->frame(), Rect(0, about.updateRow()->frame().maxY(), about.view()->bounds().width(), 45));
    EXPECT_EQ(about.updateRow()->contentTextField->text(), "当前版本 1.2.0");
    EXPECT_TRUE(about.updateRow()->isShowArrow());
    EXPECT_TRUE(about.agreementRow()->isShowArrow());

    ASSERT_TRUE(ui.tap("更新版本"));
    EXPECT_TRUE(ui.shows("调用API"));
    // Covers the half second the toast stays plus one fade in and one fade out.
    advance(0.5 + 2 * JRToast::fadeDuration);
    EXPECT_FALSE(ui.shows("调用API")) << "the toast stays half a second";

    ASSERT_TRUE(ui.tap("用户使用协议"));
    ui.settle();
    auto* page = ui.top<WebViewController>();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->title(), "用户使用协议");
    EXPECT_EQ(page->urlString, server.baseUrl() + "porweb.html");
    // The page comes from a server, so the test waits for the loaded state before it reads the web
    // view's title.
    ASSERT_TRUE(runUntil([&] { return page->webView()->loadState() == WebView::LoadState::Loaded; }));
    // This title comes from the served HTML, while the one checked above belongs to the
    // controller.
    EXPECT_EQ(page->webView()->title(), "用户使用协议");
    // One tap must lead to one request, not a second load of the same page.
    EXPECT_EQ(server.requestsTo("porweb.html").size(), 1u);
    ASSERT_TRUE(ui.tapBack());
    ui.settle();
    // Going back must reach the very same controller, so addresses are compared.
    EXPECT_EQ(ui.topController(), &about);
}

TEST_F(AboutScreen, theAgreementAddressIsASettingTakenOnlyAsAWebAddress) {
    // Taken once before the loop, which changes only the agreement setting and leaves the base
    // address alone.
    const std::string fallback = APIBaseURL() + "porweb.html";
    const struct {
        std::optional<std::string> setting;
        std::string address;
    } cases[] = {
        {std::nullopt, fallback},
        {"https://agreements.example/muyou.html", "https://agreements.example/muyou.html"},
        {"http://127.0.0.1:9/porweb.html", "http://127.0.0.1:9/porweb.html"},
        {"", fallback},
        {"file:///etc/passwd", fallback},
        {"/etc/passwd", fallback},
        {"../../Library/Keychain/secrets", fallback},
        {"javascript:alert(1)", fallback},
        {"http://", fallback},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.setting.value_or("(unset)"));
        // An empty optional stands for the setting being unset. agreementURL is static, so no
        // screen has to be opened.
        Settings::set(AboutViewController::kAgreementURLSetting, c.setting);
        EXPECT_EQ(AboutViewController::agreementURL(), c.address);
    }
}

}  // namespace
