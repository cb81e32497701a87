// "分享我的信息" from the personal centre: the share sheet's height, place and cover, closing it,
// and what each target hands to the kits (their fakes record every call).

#include <gtest/gtest.h>

#include "PersonalCenterFixture.h"
#include "app/shareWechatMenuView.h"
#include "home/ServiceShare.h"
#include "platform/core/Settings.h"
#include "platform/core/UserDefaults.h"
#include "platform/kits/KitJournal.h"
#include "platform/kits/SocialKits.h"
#include "platform/views/core/Pasteboard.h"
#include "platform/views/core/Window.h"

namespace muyou::test {
namespace {

using platform::test::Reply;
namespace kits = platform::kits;

// The screen's height in points, from which the expected place of the sheet is worked out.
constexpr double kScreenH = 667;
constexpr const char* kTitle = "沐柚,时间交易平台!快来出租!";
constexpr const char* kDescription = "沐柚,出租你的时间,时间就是金钱!约饭逛街电影K歌聊天伴游想租就租...";

class ShareMyInformation : public PersonalCenterFixture {
protected:
    // The settings are in place before any test opens the centre, which already uses QQAppId at
    // that moment. The logo is 800 bytes long, and the kit fakes note a picture by its size, so
    // "800 bytes" in a recorded call shows that the fetched logo was handed over.
    void SetUp() override {
        PersonalCenterFixture::SetUp();
        home = api.baseUrl() + "home/";
        platform::Settings::set("ServiceHomePageURL", home);
        platform::Settings::set("ShareLogoURL", api.baseUrl() + "icon_logo.jpg?t1.4.1");
        platform::Settings::set("QQAppId", "1234567890");
        platform::Settings::set("WeiboRedirectURI", "https://share.example.com/weibo");
        api.route("icon_logo.jpg", Reply::text(std::string(800, 'L'), "image/jpeg"));
        kits::WeChatKit::registerApp("wx-test");
        kits::WeiboKit::registerApp("wb-test");
    }
    // Installed and supported are switched together, so an app is either fully usable or not
    // usable at all.
    void apps(bool wechat, bool qq) {
        kits::WeChatKit::setWXAppInstalled(wechat);
        kits::WeChatKit::setWXAppSupportApi(wechat);
        kits::QQKit::setQQInstalled(qq);
        kits::QQKit::setQQSupportApi(qq);
    }
    void openSheet() {
        ASSERT_TRUE(ui.tapRow(table(), {0, 4}));
        ASSERT_TRUE(ui.settle());
        ASSERT_TRUE(centre().wechatmenu());
    }
    // Opens the sheet, taps one of its buttons and lets the share go out.
    void share(std::shared_ptr<platform::Button> shareWechatMenuView::*button) {
        // A new sheet is opened for each share, and the member pointer is applied to that sheet,
        // so the button tapped belongs to the one now on screen. The 0.6 s give the logo request
        // and the send time to finish, and they count towards the toast times checked later.
        openSheet();
        ASSERT_TRUE(ui.tap(*(centre().wechatmenu()->*button)));
        finishRequests(0.6);
    }
    // The journal is shared and keeps growing until cleared, so the result holds all calls of that
    // name so far, oldest first.
    static std::vector<kits::KitCall> calls(const std::string& name) { return kits::KitJournal::shared().callsNamed(name); }

    std::string home;
};

// Each case expects the sheet's centre at 667 - height / 2 + 15. With both apps that is 667 -
// 151.3 + 15 = 530.7, which puts the bottom edge at 682, 15 points below the screen. With one app
// missing the sheet is 80 points lower in height.
TEST_F(ShareMyInformation, theSheetsHeightAndPlaceDependOnTheAppsAndTheCoverClosesIt) {
    struct Case {
        bool wechat, qq;
        double height;
    };
    openCentre();
    EXPECT_EQ(calls("qq.createAuth").back().args, std::vector<std::string>{"1234567890"});
    for (const auto& c : {Case{true, true, 302.6}, Case{true, false, 222.6}, Case{false, true, 222.6}}) {
        SCOPED_TRACE(std::to_string(c.wechat) + std::to_string(c.qq));
        apps(c.wechat, c.qq);
        openSheet();
        centre().showMenu();  // a second opening at once
        ASSERT_TRUE(ui.settle());
        EXPECT_EQ(ui.findAll<shareWechatMenuView>(true).size(), 1u) << "one sheet after two openings";
        // Subviews are listed from back to front, so these indexes also check that the cover lies
        // over the screens and the sheet over the cover.
        const auto& onWindow = ui.window().subviews();
        ASSERT_EQ(onWindow.size(), 3u) << "the screens, one cover and one sheet";
        EXPECT_EQ(onWindow[1].get(), centre().menuCover());
        EXPECT_EQ(onWindow[2].get(), centre().wechatmenu());
        auto* sheet = centre().wechatmenu();
        EXPECT_NEAR(sheet->frame().height(), c.height, 1e-9);
        EXPECT_NEAR(sheet->frame().midY(), kScreenH - c.height / 2 + 15, 1e-9);
        EXPECT_DOUBLE_EQ(centre().menuCover()->alpha(), 0.7);
        // Holding a share of the sheet keeps it alive after it closes, so its superview can still
        // be asked for.
        const auto kept = std::static_pointer_cast<shareWechatMenuView>(sheet->shared_from_this());

        // Opening the centre has already recorded a QQ call. Clearing the journal makes any name
        // found afterwards the work of the tap on the cover.
        kits::KitJournal::shared().clear();
        ASSERT_TRUE(ui.tap(*centre().menuCover(), 1));
        ASSERT_TRUE(ui.settle());
        EXPECT_FALSE(kept->superview()) << "a tap on the cover closes the sheet";
        EXPECT_TRUE(kits::KitJournal::shared().names().empty()) << "and shares nothing";
        EXPECT_EQ(ui.topController(), &centre());
    }
}

TEST_F(ShareMyInformation, eachTargetGetsTheServicesInvitation) {
    apps(true, true);
    openCentre();
    // Set to "1" beforehand, so that the "0" read after the WeChat share must have been written by
    // it.
    platform::UserDefaults::standard().setString("1", "Appdelegate");
    share(&shareWechatMenuView::wechatBtn);
    EXPECT_EQ(platform::UserDefaults::standard().stringForKey("Appdelegate"), "0");
    share(&shareWechatMenuView::friendBtn);
    const auto wechat = calls("wechat.sendReq");
    ASSERT_EQ(wechat.size(), 2u);
    EXPECT_EQ(wechat[0].args, (std::vector<std::string>{"webpage", "session", kTitle, home, kDescription, "800 bytes"}));
    EXPECT_EQ(wechat[1].args, (std::vector<std::string>{"webpage", "timeline", kTitle, home, kDescription, "800 bytes"}))
        << "the moments get the same title, without a line break";
    // WeChat's preview is fetched under the logo's address with "@!p8080" added. The query has no
    // equals sign, so the whole text stands as the name of its first entry.
    EXPECT_EQ(api.last("icon_logo.jpg").query.at(0).first, "t1.4.1@!p8080");

    // QQ is handed the preview's address instead of its bytes, so the number of logo requests must
    // stay the same across both QQ shares.
    const auto logoRequests = api.requestsTo("icon_logo.jpg").size();
    share(&shareWechatMenuView::QQBtn);
    share(&shareWechatMenuView::QQZoneBtn);
    const std::vector<std::string> news{kTitle, home, kDescription, api.baseUrl() + "icon_logo.jpg?t1.4.1@!p8080"};
    ASSERT_EQ(calls("qq.sendNews").size(), 1u);
    EXPECT_EQ(calls("qq.sendNews")[0].args, news);
    ASSERT_EQ(calls("qq.sendNewsToQZone").size(), 1u);
    EXPECT_EQ(calls("qq.sendNewsToQZone")[0].args, news);
    EXPECT_EQ(api.requestsTo("icon_logo.jpg").size(), logoRequests) << "QQ loads the preview itself";

    share(&shareWechatMenuView::XweiboBtn);
    const auto weibo = calls("weibo.sendRequest");
    ASSERT_EQ(weibo.size(), 1u);
    // Weibo has no separate link here: the address follows the description in the text, after a
    // space. The picture and the authorisation values come next, and the last argument is compared
    // as exact JSON text, key order included.
    EXPECT_EQ(weibo[0].args,
              (std::vector<std::string>{"message", std::string(kDescription) + " " + home, "800 bytes", "auth",
                                        "https://share.example.com/weibo", "all",
                                        R"({"ShareMessageFrom":"PersonalCenterViewController","Other_Info_1":123,)"
                                        R"("Other_Info_2":["obj1","obj2"],"Other_Info_3":{"key1":"obj1","key2":"obj2"}})"}));
    EXPECT_EQ(api.last("icon_logo.jpg").query.at(0).first, "t1.4.1") << "the full logo";

    share(&shareWechatMenuView::urlBtn);
    EXPECT_EQ(platform::Pasteboard::general().string(), home);
    ui.expectToast("已复制");
    advance(2.0);  // 2.6 s after the tap
    ui.expectToast("已复制");
    // Now 0.6 + 2.0 + 0.6 = 3.2 s after the tap, so the toast must go between 2.6 s and 3.2 s.
    advance(0.6);
    ASSERT_TRUE(ui.settle());
    EXPECT_TRUE(ui.toasts().empty());
    EXPECT_EQ(stack().viewControllers().size(), 1u);
}

// A 404 for the logo doesn't hold the share back: each kit still gets one call, with an empty
// picture. The size is the last argument for WeChat but the third for Weibo, where the
// authorisation values follow it.
TEST_F(ShareMyInformation, aLogoThatCannotBeFetchedStillSendsWithoutAPicture) {
    apps(true, true);
    api.route("icon_logo.jpg", Reply::text("", "text/plain", 404));
    openCentre();
    share(&shareWechatMenuView::friendBtn);
    share(&shareWechatMenuView::XweiboBtn);
    ASSERT_EQ(calls("wechat.sendReq").size(), 1u);
    EXPECT_EQ(calls("wechat.sendReq")[0].args.back(), "0 bytes");
    ASSERT_EQ(calls("weibo.sendRequest").size(), 1u);
    EXPECT_EQ(calls("weibo.sendRequest")[0].args.at(2), "0 bytes");
    EXPECT_TRUE(ui.toasts().empty()) << "no message about it";
}

}  // namespace
}  // namespace muyou::test
