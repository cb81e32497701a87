// The template settings screen, driven as a person would: its rows and where they lead, the
// Wi-Fi switch kept across visits, the cache clean-up and the log-out that removes only its own
// two entries.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>

#include "account/StoredCredentials.h"
#include "net/UserPersonalInfo.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/RunLoop.h"
#include "platform/core/Sandbox.h"
#include "platform/core/Settings.h"
#include "platform/testing/ui/UIFixture.h"
#include "platform/views/controls/Button.h"
#include "platform/views/controls/Switch.h"
#include "platform/views/core/Application.h"
#include "platform/views/web/ImageDownloader.h"
#include "settings/AboutViewController.h"
#include "settings/FeedbackViewController.h"
#include "settings/SettingViewController.h"
#include "ui/base/BaseNavigationViewController.h"
#include "ui/base/CommonUtil.h"
#include "ui/forms/SectionView.h"

using namespace muyou;
using namespace platform;
namespace fs = std::filesystem;

namespace {

// Drives the settings screen by taps and checks the rows, the stored values, the opened addresses
// and the files left on disk. `open()` pushes a new SettingViewController on a navigation stack
// that is made once per test, and `leave()` taps back, so calling them in turn closes and reopens
// the screen while stored values live on. The log-out tests extend the same fixture: they seed
// storage and listen for the notification before the screen opens, then compare what is left after
// the alert is answered.
class TemplateSettings : public platform::test::UIFixture {
protected:
    // Opens the settings screen on a navigation stack, as a linked row would.
    SettingViewController& open() {
        // Only the first call shows a navigation controller. Later calls push on the same one,
        // whose plain root gives `leave()` something to return to.
        if (!stack) stack = show(std::make_shared<BaseNavigationViewController>(std::make_shared<BaseViewController>()));
        // A reopened screen is a new object, so it can know the switch position only from storage.
        // This assignment may free the previous screen: a reference from an earlier `open()` must
        // not be used afterwards.
        screen = std::make_shared<SettingViewController>();
        stack->pushViewController(screen, false);
        ui.settle();
        return *screen;
    }

    void leave() {
        EXPECT_TRUE(ui.tapBack());
        ui.settle();
    }

    std::shared_ptr<BaseNavigationViewController> stack;
    // Keeps a popped screen alive, so the reference `open()` returned holds until the next
    // `open()`.
    std::shared_ptr<SettingViewController> screen;
};

TEST_F(TemplateSettings, showsItsRowsInTwoGroupsAndTheLogOutButtonBelowThem) {
    auto& settings = open();
    EXPECT_EQ(settings.navigationItem().title(), "设置");
    struct Row {
        const char* title;
        double top;
        bool arrow, topLine;
        double separatorPadding;
    };
    // Rows are 45 high and stacked from 25. The first ends at 70, a gap of 25 starts the second
    // group at 95, and from there each row begins where the last one ends: 140, 185, 230.
    const Row expected[] = {
        {"仅在wifi下上传\\下载", 25, false, true, 0},
        {"用户反馈", 95, true, true, 15},
        {"评分", 140, true, false, 15},
        {"清理缓存", 185, true, false, 15},
        {"关于", 230, true, false, 0},
    };
    // Fatal on a mismatch, because the loop below indexes `rows()` by the expected count.
    ASSERT_EQ(settings.rows().size(), std::size(expected));
    const double width = settings.view()->bounds().size.width;
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(expected[i].title);
        const auto& row = *settings.rows()[i];
        EXPECT_TRUE(ui.shows(expected[i].title));
        EXPECT_EQ(row.titleLabel->text(), expected[i].title);
        EXPECT_EQ(row.frame(), (Rect{0, expected[i].top, width, 45}));
        EXPECT_EQ(row.isShowArrow(), expected[i].arrow);
        EXPECT_EQ(row.isShowTopSeparatorLine(), expected[i].topLine);
        EXPECT_EQ(row.separatorLeftPadding(), expected[i].separatorPadding);
    }
    // The last row's 230 plus its height of 45; the log-out button then starts 40 lower, at 315.
    EXPECT_EQ(settings.contentY, 275);
    EXPECT_TRUE(settings.rows()[0]->isClosePressed());

    auto* logout = settings.logoutButton();
    ASSERT_NE(logout, nullptr);
    EXPECT_EQ(logout->frame(), (Rect{15, 315, width - 30, 44}));
    // Looking up the title must give the button itself, since the log-out tests tap it by that
    // text.
    EXPECT_EQ(&ui.find("退出登录"), static_cast<View*>(logout));

    auto* wifi = settings.wifiSwitch();
    ASSERT_NE(wifi, nullptr);
    const Rect inRow = wifi->frame();
    // The frame is relative to the row: 15 from its right edge, and centred at half of the height
    // of 45.
    EXPECT_EQ(inRow.maxX(), width - 15);
    EXPECT_EQ(inRow.midY(), 22.5);
}

TEST_F(TemplateSettings, theWifiSwitchStartsOffAndIsReadBackOnReopening) {
    auto& first = open();
    ASSERT_NE(first.wifiSwitch(), nullptr);
    EXPECT_FALSE(first.wifiSwitch()->isOn());
    // Absent, not false: merely opening the screen must not write the setting.
    EXPECT_EQ(CommonUtil::getDataWithKey("SavingKeyWifiTransferOnly"), std::nullopt);

    EXPECT_TRUE(ui.tap(*first.wifiSwitch()));
    // Stored by the tap itself, before the screen is left.
    EXPECT_EQ(CommonUtil::getDataWithKey("SavingKeyWifiTransferOnly"), std::optional(PlistValue(true)));
    leave();

    auto& second = open();
    EXPECT_TRUE(second.wifiSwitch()->isOn());
    EXPECT_TRUE(ui.tap(*second.wifiSwitch()));
    // Switching off stores false and keeps the key, so absent and false are distinct in storage
    // though both show as off.
    EXPECT_EQ(CommonUtil::getDataWithKey("SavingKeyWifiTransferOnly"), std::optional(PlistValue(false)));
    leave();
    EXPECT_FALSE(open().wifiSwitch()->isOn());
}

TEST_F(TemplateSettings, aTapOnTheSwitchRowOutsideTheSwitchDoesNothing) {
    auto& settings = open();
    EXPECT_TRUE(ui.tap("仅在wifi下上传\\下载"));
    ui.settle();
    EXPECT_EQ(ui.top<SettingViewController>(), &settings);
    EXPECT_FALSE(settings.wifiSwitch()->isOn());
    // Still absent, so the tap did not even store an unchanged value.
    EXPECT_EQ(CommonUtil::getDataWithKey("SavingKeyWifiTransferOnly"), std::nullopt);
}

TEST_F(TemplateSettings, feedbackAndAboutArePushedAndRatingOpensTheStorePage) {
    open();
    EXPECT_TRUE(ui.tap("用户反馈"));
    ui.settle();
    EXPECT_NE(ui.top<FeedbackViewController>(), nullptr);
    leave();

    EXPECT_TRUE(ui.tap("关于"));
    ui.settle();
    EXPECT_NE(ui.top<AboutViewController>(), nullptr);
    leave();

    EXPECT_TRUE(ui.tap("评分"));
    // Comparing the whole list also proves that the feedback and about rows opened no address. The
    // id here is the one used while this test has set none.
    EXPECT_EQ(Application::shared().openedURLs(), (std::vector<std::string>{"https://apps.apple.com/app/id12345678"}));
    // Changed while the screen is already open, so the second tap passes only if the id is read at
    // the tap and not when the screen is built.
    platform::Settings::set("AppStoreAppId", "987654321");
    EXPECT_TRUE(ui.tap("评分"));
    EXPECT_EQ(Application::shared().openedURLs().back(), "https://apps.apple.com/app/id987654321");
    EXPECT_NE(ui.top<SettingViewController>(), nullptr);
}

TEST_F(TemplateSettings, cleaningEmptiesTheTemporaryFolderAndDropsOnlyExpiredImages) {
    const fs::path tmp = Sandbox::tmp();
    // A nested folder here and a loose file below make the clean-up remove whole trees as well as
    // single files.
    fs::create_directories(tmp / "upload" / "parts");
    std::ofstream(tmp / "upload" / "parts" / "1.bin") << "x";
    std::ofstream(tmp / "note.txt") << "y";

    auto& downloader = ImageDownloader::shared();
    const fs::path cache = downloader.diskCachePath();
    fs::create_directories(cache);
    const auto now = RunLoop::main().clock().now();
    // The stamp comes after the write, which would otherwise reset it. The temporary stream closes
    // at the end of its statement, so nothing is flushed later.
    auto write = [&](const char* name, WallTime written) {
        std::ofstream(cache / name) << "image";
        fs::last_write_time(cache / name, std::chrono::file_clock::from_sys(written));
    };
    write("fresh", now);
    // One hour past the limit: if images were kept 48 hours, this one would be stamped 49 hours
    // ago. The cast brings the limit to the clock's own duration type.
    write("expired", now - std::chrono::duration_cast<WallTime::duration>(downloader.maxCacheAge()) - std::chrono::hours(1));

    open();
    EXPECT_TRUE(ui.tap("清理缓存"));
    ui.expectToast("清理成功");
    // The folder itself must survive, and `is_empty` would throw on a missing path.
    EXPECT_TRUE(fs::exists(tmp));
    EXPECT_TRUE(fs::is_empty(tmp));
    EXPECT_TRUE(fs::exists(cache / "fresh"));
    EXPECT_FALSE(fs::exists(cache / "expired"));

    // After 0.8 seconds of the clock the toast has to be gone without a tap.
    advance(0.5 + 0.3);
    EXPECT_TRUE(ui.toasts().empty());
}

TEST_F(TemplateSettings, cleaningAnAlreadyEmptyFolderStillConfirms) {
    // Removes the folder too, not just its contents, so the confirmation may not depend on there
    // having been something to delete.
    fs::remove_all(Sandbox::tmp());
    open();
    EXPECT_TRUE(ui.tap("清理缓存"));
    ui.expectToast("清理成功");
}

// The state the log-out must leave alone, and what it may remove.
class TemplateLogout : public TemplateSettings {
protected:
    // The cached password differs from the live one, so a check can tell which of the two stores
    // the log-out touched.
    void SetUp() override {
        TemplateSettings::SetUp();
        CommonUtil::saveDataWithKey("kSavingKeyP", "cached-secret");
        CommonUtil::saveDataWithKey("SavingKeyUserInfor", "cached-user");
        CommonUtil::saveDataWithKey("SavingKeyWifiTransferOnly", true);
        StoredCredentials::setPhone("13800000000");
        StoredCredentials::setPassword("live-secret");
        UserPersonalInfo::instance()->token = "session-token";
        // The callback holds a bare `this`, so `TearDown()` must remove the observer before the
        // fixture goes away.
        NotificationCenter::defaultCenter().addObserver(this, "NotificationLogoutSuccess",
                                                        [this](const Notification& n) { posted.push_back(n); });
    }
    void TearDown() override {
        NotificationCenter::defaultCenter().removeObserver(this);
        TemplateSettings::TearDown();
    }

    // Shared by both answers to the alert: cancelling and confirming must leave these four values
    // the same.
    void expectUntouched() {
        EXPECT_EQ(CommonUtil::getDataWithKey("SavingKeyWifiTransferOnly"), std::optional(PlistValue(true)));
        EXPECT_EQ(StoredCredentials::phone(), std::optional<std::string>("13800000000"));
        EXPECT_EQ(StoredCredentials::password(), std::optional<std::string>("live-secret"));
        EXPECT_EQ(UserPersonalInfo::instance()->token, std::optional<std::string>("session-token"));
    }

    std::vector<Notification> posted;
};

TEST_F(TemplateLogout, cancellingTheQuestionRemovesAndPostsNothing) {
    open();
    EXPECT_TRUE(ui.tap("退出登录"));
    ui.settle();
    const auto alerts = ui.alerts();
    // Stops the test here if there is no alert, as the lines below read `alerts[0]`.
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].title, "提示");
    EXPECT_EQ(alerts[0].message, "确定要退出登录吗?");
    EXPECT_EQ(alerts[0].buttons, (std::vector<std::string>{"取消", "退出"}));

    EXPECT_TRUE(ui.tapAlertButton("取消"));
    ui.settle();
    EXPECT_TRUE(ui.alerts().empty());
    EXPECT_TRUE(posted.empty());
    EXPECT_EQ(CommonUtil::getDataWithKey("kSavingKeyP"), std::optional(PlistValue("cached-secret")));
    EXPECT_EQ(CommonUtil::getDataWithKey("SavingKeyUserInfor"), std::optional(PlistValue("cached-user")));
    expectUntouched();
}

TEST_F(TemplateLogout, leavingRemovesItsTwoEntriesAndAnnouncesItWithoutTouchingTheSession) {
    auto& settings = open();
    EXPECT_TRUE(ui.tap("退出登录"));
    ui.settle();
    EXPECT_TRUE(ui.tapAlertButton("退出"));
    ui.settle();

    // The key must be gone, not left with a blank value.
    EXPECT_EQ(CommonUtil::getDataWithKey("kSavingKeyP"), std::nullopt);
    EXPECT_EQ(CommonUtil::getDataWithKey("SavingKeyUserInfor"), std::nullopt);
    // Exactly one: a repeated announcement fails too, and the check guards `posted[0]`.
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].object, nullptr);
    expectUntouched();
    EXPECT_EQ(ui.top<SettingViewController>(), &settings);  // the screen stays
}

}  // namespace
