// The account settings screen on the "我的" tab of the running app: its rows and the screens
// they open, the image cache it measures and clears, and the user's own sign-out.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "CacheFiles.h"
#include "account/LoginViewController.h"
#include "account/SocialCredentials.h"
#include "account/StoredCredentials.h"
#include "app/BaseTabBarViewController.h"
#include "app/testing/AppFixture.h"
#include "net/UserPersonalInfo.h"
#include "platform/core/Keychain.h"
#include "platform/core/Log.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/UserDefaults.h"
#include "platform/kits/KitJournal.h"
#include "platform/kits/PushKit.h"
#include "platform/testing/TestImages.h"
#include "platform/views/core/Screen.h"
#include "platform/views/screens/BarButtonItem.h"
#include "platform/views/web/ImageDownloader.h"
#include "profile/PersonalCenterViewController1.h"
#include "settings/AboutViewController.h"
#include "settings/SettingViewController1.h"
#include "standin/StandinService.h"
#include "ui/base/BaseNavigationViewController.h"
#include "ui/base/CommonUtil.h"

using namespace muyou;
using namespace platform;
namespace fs = std::filesystem;
using platform::kits::KitJournal;

namespace {

// Drives the running app as a signed-in user: startSignedIn() launches it and plants a token, a
// phone, a password and social values, open() pushes the settings screen on the personal tab, and
// leave() pops it again. The tests tap rows and alert buttons as a user would, then compare what
// is drawn with the state behind it: the cache folder, the keychain, the defaults and the kit
// journal. A sign-out test has to call watchAnnounce() before signOut(), because expectSignedOut()
// requires exactly one recorded announcement.
constexpr std::uint64_t kMegabyte = 1048576;

// Eleven keys, in the order the sign-out must remove them: one test compares this list, with the
// password's key appended as the twelfth, to the screen's own. Adding or moving a key here means
// changing kSignOutKeys in the same way.
const std::vector<std::string> kForgotten = {
    "WXAccessToken", "WXOpenId",     "WXRefreshToken", "AccessToken", "OpenId", "ExpirationDate",
    "WXCode",        "xinLangToken", "xinLangUid",     "bindAccount", "gender",
};

using muyou::test::entrySize;
using muyou::test::writeBytes;

class AccountSettings : public muyou::test::AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        // The kits are shared objects, so tags, an alias or journal entries from one test would
        // show up in the next. They are reset on both sides of each test.
        kits::resetAllKits();
    }
    void TearDown() override {
        // The observer added by watchAnnounce() captures this fixture; left registered, a later
        // post would call into a destroyed object.
        NotificationCenter::defaultCenter().removeObserver(this);
        kits::resetAllKits();
        AppFixture::TearDown();
    }

    // Launches the app with a signed-in user whose phone, password and social values are kept.
    void startSignedIn() {
        launch();
        ui.settle();
        // The token is set directly on the shared user, after the launch has settled, so this step
        // needs no login reply.
        UserPersonalInfo::instance()->token = "session-1";
        StoredCredentials::setPhone("13800000000");
        ASSERT_TRUE(StoredCredentials::setPassword("secret1"));
        // Each key gets a value of its own, such as "v-gender", so a test that expects nothing to
        // change also notices a value stored under the wrong key.
        for (const auto& key : kForgotten) social::setValue(key, "v-" + key);
        // Sign-out has to tell these two apart: the alias "u1" must be emptied, while the tag
        // "city_1" must stay.
        kits::PushKit::shared().setTags(std::set<std::string>{"city_1"}, std::string("u1"));
        ASSERT_TRUE(ui.tapTab(3));
        ui.settle();
    }

    // The screen pushed as the personal centre pushes it.
    SettingViewController1& open() {
        auto screen = std::make_shared<SettingViewController1>();
        screen->setHidesBottomBarWhenPushed(true);
        pushOnPersonalTab(screen, true);
        ui.settle();
        // The local pointer ends here, so the reference lives only as long as the navigation stack
        // holds the screen. Don't use it after the screen has been popped.
        return *screen;
    }
    void leave() {
        ASSERT_TRUE(ui.tapBack());
        ui.settle();
    }

    // The size on the "清理缓存" row of the screen on top, as drawn.
    std::string sizeShown() const {
        // Layout runs first because the on-screen check below depends on the label's current
        // place.
        ui.window().layoutIfNeeded();
        auto* screen = ui.top<SettingViewController1>();
        if (!screen) return "(top: " + (ui.topController() ? ui.topController()->className() : std::string("none")) + ")";
        if (!screen->memoryLabel || !ui.isOnScreen(*screen->memoryLabel)) return "(no size shown)";
        return screen->memoryLabel->text();
    }
    static fs::path cacheFolder() { return ImageDownloader::shared().diskCachePath(); }

    // Records, when "registerMyAccount" goes out, the selected tab and the "我的" stack's depth.
    void watchAnnounce() {
        NotificationCenter::defaultCenter().addObserver(this, "registerMyAccount", [this](const Notification& n) {
            announced.push_back({tabBar().selectedIndex(), tabBar().personCenterNaVC->viewControllers().size(),
                                 StoredCredentials::password().has_value()});
            EXPECT_EQ(n.object, nullptr);
            EXPECT_TRUE(n.userInfo.is_null());
        });
    }
    struct Announce {
        std::size_t tab, depth;
        bool passwordKept;
    };
    std::vector<Announce> announced;

    void signOut() {
        ASSERT_TRUE(ui.tap("退出账号"));
        // The count is asserted before the first alert is indexed; with no alert, the lines below
        // would read past the end of the list.
        ASSERT_EQ(ui.alerts().size(), 1u);
        EXPECT_EQ(ui.alerts()[0].title, "是否退出?");
        EXPECT_EQ(ui.alerts()[0].buttons, (std::vector<std::string>{"取消", "确定"}));
        ASSERT_TRUE(ui.tapAlertButton("确定"));
        ui.settle();
    }

    // Holds for a session set up by startSignedIn() and watched by watchAnnounce(); the phone it
    // expects is the one planted there.
    void expectSignedOut() {
        auto& defaults = UserDefaults::standard();
        for (const auto& key : kForgotten) {
            SCOPED_TRACE(key);
            // Both stores are searched for each key, so a value that merely moved from one to the
            // other still fails.
            EXPECT_FALSE(defaults.objectForKey(key).has_value());
            EXPECT_FALSE(Keychain::get(key).has_value());
        }
        EXPECT_FALSE(StoredCredentials::password().has_value());
        // The password is searched for under its plain key and under the one prefixed with
        // DATA_CACHE_, in the keychain and in the defaults, as well as through both helpers. A
        // copy left in one of these places is enough to fail.
        EXPECT_FALSE(Keychain::get("kSavingKeyP").has_value());
        EXPECT_FALSE(defaults.objectForKey("kSavingKeyP").has_value());
        EXPECT_FALSE(CommonUtil::getDataWithKey("kSavingKeyP").has_value());
        EXPECT_FALSE(Keychain::get("DATA_CACHE_kSavingKeyP").has_value());
        EXPECT_FALSE(defaults.objectForKey("DATA_CACHE_kSavingKeyP").has_value());
        EXPECT_EQ(StoredCredentials::phone(), "13800000000");
        EXPECT_FALSE(UserPersonalInfo::instance()->token.has_value());
        EXPECT_EQ(kits::PushKit::shared().alias(), "");
        EXPECT_EQ(tabBar().selectedIndex(), 0u);
        ASSERT_EQ(tabBar().personCenterNaVC->viewControllers().size(), 1u);
        EXPECT_EQ(tabBar().personCenterNaVC->topViewController(), tabBar().personCenterVC.get());
        // Exactly one announcement: a second post would fail here, and none at all stops before
        // the first element is read.
        ASSERT_EQ(announced.size(), 1u);
        EXPECT_EQ(announced[0].tab, 0u) << "the home tab is selected before the announcement";
        EXPECT_EQ(announced[0].depth, 1u) << "the screen is popped before the announcement";
        EXPECT_FALSE(announced[0].passwordKept);
        EXPECT_EQ(tabBar().personCenterNaVC->tabBarItem().image()->name(), "我的--未选中");
        EXPECT_TRUE(ui.alerts().empty());
        EXPECT_TRUE(ui.toasts().empty());
    }
};

TEST_F(AccountSettings, showsItsRowsInThreeGroupsUnderItsTitle) {
    startSignedIn();
    auto& screen = open();
    EXPECT_EQ(screen.titleLabelString(), "账号设置");
    EXPECT_FALSE(tabBar().personCenterNaVC->navigationBar().isTranslucent());
    ASSERT_NE(screen.mainTableView, nullptr);
    TableView& table = *screen.mainTableView;
    EXPECT_EQ(table.numberOfSections(), 3);

    const double width = Screen::main().bounds().width();
    const struct {
        IndexPath row;
        std::string title;
        bool arrow;
        // Chooses the separator: full width under the last row of a group, inset by 10 points on
        // both sides under the others.
        bool fullLine;  // the last row of a group
    } rows[] = {
        {{0, 0}, "修改密码", true, true},  {{1, 0}, "意见反馈", true, false}, {{1, 1}, "关于我们", true, false},
        {{1, 2}, "清理缓存", true, true}, {{2, 0}, "退出账号", false, true},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.title);
        auto* cell = dynamic_cast<SettingViewCell1*>(table.cellForRow(r.row));
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(cell->typeLabel->text(), r.title);
        EXPECT_TRUE(ui.isOnScreen(*cell->typeLabel));
        EXPECT_EQ(cell->frame().height(), 48);
        EXPECT_EQ(cell->accessoryType(), r.arrow ? TableViewCellAccessory::DisclosureIndicator : TableViewCellAccessory::None);
        // The line is half a point high and sits on the row's lower edge, 48 - 0.5 = 47.5. At a
        // width of 320 an inset line starts at 10 and is 300 wide.
        EXPECT_EQ(cell->line->frame(), r.fullLine ? Rect(0, 47.5, width, 0.5) : Rect(10, 47.5, width - 20, 0.5));
    }
    // The groups are 10 points apart: the second group's first row starts 10 below the first's end.
    EXPECT_EQ(table.rectForRow({1, 0}).y() - table.rectForRow({0, 0}).maxY(), 10);
    EXPECT_EQ(sizeShown(), "0.00M");
}

TEST_F(AccountSettings, looksAsItsReferencePicture) {
    startSignedIn();
    // 3,407,872 bytes, which reads as 3.25M. The file must be there before open(), since the size
    // is measured when the screen loads.
    writeBytes(cacheFolder() / "a", 3 * kMegabyte + kMegabyte / 4);
    open();
    // Stops the test when the size is wrong, as the picture below contains that text and could not
    // match.
    ASSERT_EQ(sizeShown(), "3.25M");
    EXPECT_TRUE(ui.settle());
    EXPECT_TRUE(ui.matchesReference("settings"));
}

TEST_F(AccountSettings, itsAboutScreenLooksAsItsReferencePicture) {
    startSignedIn();
    open();
    ASSERT_TRUE(ui.tap("关于我们"));
    EXPECT_TRUE(ui.settle());
    ASSERT_NE(ui.top<AboutViewController>(), nullptr);
    EXPECT_TRUE(ui.matchesReference("about"));
}

TEST_F(AccountSettings, eachRowOpensItsScreenWhoseBackButtonReturnsHere) {
    startSignedIn();
    auto& settings = open();
    const struct {
        std::string row, screen;
    } cases[] = {
        {"修改密码", "NewChangePasswordViewController1"},
        {"意见反馈", "SuggestViewController"},
        {"关于我们", "AboutViewController"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        ASSERT_TRUE(ui.tap(c.row));
        ui.settle();
        ASSERT_NE(ui.topController(), nullptr);
        EXPECT_EQ(ui.topController()->className(), c.screen);
        // Three deep: the personal centre, the settings screen and the screen just opened.
        EXPECT_EQ(tabBar().personCenterNaVC->viewControllers().size(), 3u);
        ASSERT_NE(settings.navigationItem().backBarButtonItem(), nullptr);
        // The back button's title is read from the settings screen's item, not the opened
        // screen's, because a navigation bar takes it from the screen underneath.
        EXPECT_EQ(settings.navigationItem().backBarButtonItem()->title(), "返回");
        leave();
        // Compares addresses: going back must uncover the same settings screen, not a new one.
        EXPECT_EQ(ui.topController(), &settings);
    }
    EXPECT_TRUE(ui.alerts().empty());
}

TEST_F(AccountSettings, theSizeIsWhatTheDownloadersFolderHoldsMeasuredWhenTheScreenLoads) {
    startSignedIn();
    const struct {
        std::string name;
        std::function<void(const fs::path& folder)> fill;
        std::string shown;
    } cases[] = {
        {"no folder yet", [](const fs::path&) {}, "0.00M"},
        {"1,048,576 bytes, a sub-folder's own entry among them",
         [](const fs::path& folder) {
             fs::create_directories(folder / "sub");
             writeBytes(folder / "sub" / "b", 524288);
             // Fills up what the sub-folder's own entry leaves of the second half megabyte. With
             // an entry of 4,096 bytes the file gets 520,192, and 524,288 + 4,096 + 520,192 =
             // 1,048,576. It comes after "b" is written, because adding a file can change the size
             // of the folder's entry.
             writeBytes(folder / "a", 524288 - entrySize(folder / "sub"));
         },
         "1.00M"},
        {"three and a half megabytes", [](const fs::path& folder) { writeBytes(folder / "a", 3 * kMegabyte + kMegabyte / 2); },
         "3.50M"},
        {"one byte", [](const fs::path& folder) { writeBytes(folder / "a", 1); }, "0.00M"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one launch and one folder, so the bytes of the case before have to go
        // first.
        fs::remove_all(cacheFolder());
        c.fill(cacheFolder());
        open();
        EXPECT_EQ(sizeShown(), c.shown);
        leave();
    }
}

TEST_F(AccountSettings, theSizeIsNotMeasuredAgainWhenTheScreenReappears) {
    startSignedIn();
    open();
    EXPECT_EQ(sizeShown(), "0.00M");
    // Written while the screen is already loaded, so the size it shows is now out of date on
    // purpose.
    writeBytes(cacheFolder() / "a", kMegabyte);
    ASSERT_TRUE(ui.tap("关于我们"));
    ui.settle();
    // Returns to the same settings screen, which appears again without loading again and so keeps
    // its first figure.
    leave();
    EXPECT_EQ(sizeShown(), "0.00M");
    leave();
    // A new screen object loads here and measures the folder afresh, file included.
    open();
    EXPECT_EQ(sizeShown(), "1.00M");
}

TEST_F(AccountSettings, clearingEmptiesTheMemoryCacheAndRemovesTheFolder) {
    api.route("pic.png", platform::test::Reply::text(
                             [] {
                                 const auto png = platform::test::threeBands({6, 6})->pngData();
                                 return std::string(png.begin(), png.end());
                             }(),
                             "image/png"));
    startSignedIn();
    bool loaded = false;
    auto handle = ImageDownloader::shared().load(api.baseUrl() + "pic.png", [&](const ImageLoad& l) { loaded = l.loaded(); });
    // Waits for the image so that the memory cache holds one entry; without it, the zero count
    // after clearing would prove nothing. It also keeps the flag captured by reference alive until
    // the handler has run.
    ASSERT_TRUE(waitFor([&] { return loaded; }));
    // Puts the big file in a sub-folder, so clearing has to remove a tree. Small extras round away
    // in the size shown: a folder entry of 4,096 bytes adds about 0.004M, and the text still reads
    // 1.00M.
    writeBytes(cacheFolder() / "sub" / "big", kMegabyte);
    ASSERT_EQ(ImageDownloader::shared().memoryCount(), 1u);

    auto& screen = open();
    EXPECT_EQ(sizeShown(), "1.00M");
    ASSERT_TRUE(ui.tap("清理缓存"));
    ASSERT_EQ(ui.alerts().size(), 1u);
    EXPECT_EQ(ui.alerts()[0].title, "是否需要清除缓存");
    EXPECT_EQ(ui.alerts()[0].message, "");
    EXPECT_EQ(ui.alerts()[0].buttons, (std::vector<std::string>{"取消", "确定"}));
    ASSERT_TRUE(ui.tapAlertButton("确定"));
    ui.settle();

    EXPECT_EQ(sizeShown(), "0.00M");
    EXPECT_EQ(screen.cashCount, 0.0f);
    // The folder itself must be gone, not just emptied.
    EXPECT_FALSE(fs::exists(cacheFolder()));
    EXPECT_EQ(ImageDownloader::shared().memoryCount(), 0u);
    EXPECT_EQ(ui.topController(), &screen);
    // Clearing the cache must leave the session alone.
    EXPECT_EQ(UserPersonalInfo::instance()->token, "session-1");

    // Leaving and coming back shows the size measured at the new load.
    leave();
    open();
    EXPECT_EQ(sizeShown(), "0.00M");
}

TEST_F(AccountSettings, cancelOnEitherAlertChangesNothing) {
    startSignedIn();
    writeBytes(cacheFolder() / "a", kMegabyte);
    watchAnnounce();
    auto& screen = open();
    // The journal is emptied after the set-up, whose setTags call would otherwise count as
    // something the cancelled alerts did.
    KitJournal::shared().clear();

    // Both rows are tried on the same screen without a new set-up, so the second round also shows
    // that the first left everything in place.
    for (const std::string row : {"清理缓存", "退出账号"}) {
        SCOPED_TRACE(row);
        ASSERT_TRUE(ui.tap(row));
        ASSERT_EQ(ui.alerts().size(), 1u);
        ASSERT_TRUE(ui.tapAlertButton("取消"));
        ui.settle();
        EXPECT_TRUE(ui.alerts().empty());
        EXPECT_EQ(sizeShown(), "1.00M");
        EXPECT_EQ(fs::file_size(cacheFolder() / "a"), kMegabyte);
        EXPECT_EQ(UserPersonalInfo::instance()->token, "session-1");
        EXPECT_EQ(StoredCredentials::password(), "secret1");
        for (const auto& key : kForgotten) EXPECT_EQ(social::value(key), "v-" + key) << key;
        EXPECT_EQ(ui.topController(), &screen);
        EXPECT_EQ(tabBar().selectedIndex(), 3u);
    }
    EXPECT_TRUE(announced.empty());
    EXPECT_TRUE(KitJournal::shared().names().empty());
}

TEST_F(AccountSettings, signingOutForgetsTheTwelveKeysKeepsThePhoneAndShowsTheHomeTab) {
    startSignedIn();
    // An older build may have left a copy of the password in the defaults.
    UserDefaults::standard().setString("old-copy", "kSavingKeyP");
    // The password screens keep a copy of the new password in their store.
    ASSERT_TRUE(CommonUtil::saveDataWithKey("kSavingKeyP", PlistValue(std::string("screen-copy"))));
    // A key outside the sign-out list, which must survive: the sign-out removes chosen keys and
    // doesn't wipe the defaults.
    UserDefaults::standard().setString("1", "firstLaunch");
    watchAnnounce();
    open();
    // Cleared after startSignedIn(), whose own setTags call would otherwise stand at the head of
    // the list compared below.
    KitJournal::shared().clear();
    LogCapture log;

    signOut();

    expectSignedOut();
    EXPECT_TRUE(log.contains("logout"));
    EXPECT_FALSE(log.contains("secret1"));
    // The whole list is compared, so the order counts and an extra kit call fails too.
    EXPECT_EQ(KitJournal::shared().names(), (std::vector<std::string>{"im.logoff", "push.setTags"}));
    EXPECT_EQ(KitJournal::shared().last("im.logoff")->args, (std::vector<std::string>{"true"}));
    EXPECT_EQ(kits::PushKit::shared().tags(), (std::set<std::string>{"city_1"}));
    EXPECT_EQ(UserDefaults::standard().stringForKey("firstLaunch"), "1");

    // Every tab now leads to the login screen, which still offers the phone number.
    ASSERT_TRUE(ui.tapTab(3));
    ui.settle();
    auto* login = ui.top<LoginViewController>();
    ASSERT_NE(login, nullptr);
    EXPECT_EQ(login->phoneField().text(), "13800000000");
}

TEST_F(AccountSettings, theSignOutRemovesItsKeysInOrderThePasswordLast) {
    // Starts from the list the other tests check, so the screen's keys and the ones looked for
    // after a sign-out can't drift apart unnoticed.
    std::vector<std::string> expected = kForgotten;
    expected.push_back("kSavingKeyP");
    EXPECT_EQ(std::vector<std::string>(SettingViewController1::kSignOutKeys.begin(),
                                       SettingViewController1::kSignOutKeys.end()),
              expected);
}

TEST_F(AccountSettings, afterSigningOutTheNextLaunchDoesNotSignInAgain) {
    startSignedIn();
    watchAnnounce();
    open();
    signOut();
    // Forgets the requests made so far, so the count below covers the new launch alone.
    api.clearRecord();
    relaunch();
    ui.settle();
    // The launch's requests must have finished first; a login still on its way would make the zero
    // below meaningless.
    EXPECT_TRUE(waitForRequests());
    EXPECT_EQ(api.requestsTo("user/login").size(), 0u);
    EXPECT_FALSE(UserPersonalInfo::instance()->token.has_value());
    EXPECT_EQ(StoredCredentials::phone(), "13800000000");
}

TEST_F(AccountSettings, signingOutWithTheServiceDownCompletesEveryStep) {
    // Chosen before the launch, so that the app starts out with a service that can be stopped
    // later.
    useStandin();
    startSignedIn();
    watchAnnounce();
    open();
    // Stopped with the settings screen already open, so the sign-out is what meets the dead
    // service. The checks after it are the same as for a working one: no step may wait for a
    // reply, and no alert or toast may appear.
    standinService()->stop();
    signOut();
    expectSignedOut();
}

}  // namespace
