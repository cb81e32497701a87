// The main tab bar: its four stacks, the login gate, the unread badge from the IM kit, and the
// notifications of sign-in, sign-up and sign-out.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "account/LoginViewController.h"
#include "account/StoredCredentials.h"
#include "app/AppDelegate.h"
#include "app/BaseTabBarViewController.h"
#include "app/testing/AppFixture.h"
#include "chat/chatListViewController.h"
#include "home/HomeViewController1.h"
#include "net/UserPersonalInfo.h"
#include "platform/core/NotificationCenter.h"
#include "platform/kits/IMKit.h"
#include "platform/views/controls/ImageView.h"
#include "platform/views/core/Application.h"
#include "platform/views/screens/BarButtonItem.h"
#include "profile/PersonalCenterViewController1.h"
#include "profile/PersonalInfoViewController.h"
#include "rentout/RequirementMyRentViewController.h"
#include "ui/base/BaseNavigationViewController.h"

using namespace muyou;
using namespace platform;

namespace {

// Drives the tab bar of a launched application by tab taps, posted notifications and messages from
// the IM service, and checks its stacks, badges and images. Signed in here means that the shared
// user data holds a token, which is separate from being signed in to the IM client: the token
// opens the tabs, the client supplies the unread counts. A login refused at the gate always lands
// on the home stack, whichever tab is selected, so most checks look there. Replies and animations
// need the loop or ui.settle() to run before their results can be read.
class TabBar : public muyou::test::AppFixture {
protected:
    // The base SetUp() comes first because launch() relies on the fixture. Tests that need a fresh
    // tab bar for each case call relaunch() on top of this.
    void SetUp() override {
        AppFixture::SetUp();
        launch();
    }
    // Sets the token and nothing else. No notification is posted, so the look of the "我的" tab
    // stays as it is for signed-out users.
    static void signIn() { UserPersonalInfo::instance()->token = "token-1"; }
    static void post(const char* name) { NotificationCenter::defaultCenter().post(name); }
    // Gives a missing image a name of its own, so that it can be compared as text without a null
    // check.
    static std::string imageName(const ImageRef& image) { return image ? image->name() : "(none)"; }
    // Returns null when anything else is on top of the stack, so it also serves to check that no
    // login is open.
    LoginViewController* loginOnHomeStack() {
        return dynamic_cast<LoginViewController*>(tabBar().homeNaVC->topViewController());
    }
    // Signs the app's IM client in to a fresh account.
    void signInToIM(const std::string& account) {
        kits::IMService::shared()->registerAccount(account, "pw");
        bool done = false;
        // The callback writes to a local variable by reference, so the loop has to run before this
        // function returns.
        kits::IMClient::shared().asyncLogin(account, "pw", [&](const auto&, const auto&) { done = true; });
        loop().runUntilIdle();
        // A failed assertion leaves only this helper, not the test that called it, and it requires
        // the function to return void.
        ASSERT_TRUE(done);
    }
    // An empty result means that no badge is shown, which is not the same as "0".
    std::optional<std::string> chatBadge() { return tabBar()._messageNaVC->tabBarItem().badgeValue(); }
    static int iconBadge() { return Application::shared().applicationIconBadgeNumber(); }
};

TEST_F(TabBar, fourStacksInOrderWithTheirRootsTitlesAndImages) {
    BaseTabBarViewController& tabs = tabBar();
    ASSERT_EQ(tabs.viewControllers().size(), 4u);
    struct Tab {
        const char* title;
        const char* image;
        const char* selectedImage;
    };
    // "我的" has no selected image after a launch; it gets one from the first sign-in or sign-out
    // notification.
    const Tab expected[] = {{"发现", "首页--未选中", "首页--选中"},
                            {"我要出租", "我要出租--未选中", "我要出租--选中"},
                            {"租友", "好友--未选中", "好友--选中"},
                            {"我的", "我的--未选中", "(none)"}};
    for (std::size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(expected[i].title);
        auto* stack = dynamic_cast<BaseNavigationViewController*>(tabs.viewControllers()[i].get());
        ASSERT_NE(stack, nullptr);
        const TabBarItem& item = stack->tabBarItem();
        EXPECT_EQ(item.title(), expected[i].title);
        EXPECT_EQ(imageName(item.image()), expected[i].image);
        // The pictures keep their own colours in this mode; otherwise the bar would paint them in
        // its tint.
        EXPECT_EQ(item.image()->renderingMode(), ImageRenderingMode::AlwaysOriginal);
        EXPECT_EQ(imageName(item.selectedImage()), expected[i].selectedImage);
    }
    // The screens held as members have to be the very roots of the stacks, because other code
    // reaches them through either path.
    EXPECT_EQ(tabs.homeNaVC->viewControllers().front(), tabs.homeVC);
    EXPECT_EQ(tabs.publicNaVC->viewControllers().front(), tabs.publicVC);
    EXPECT_EQ(tabs._messageNaVC->viewControllers().front(), tabs._home);
    EXPECT_EQ(tabs.personCenterNaVC->viewControllers().front(), tabs.personCenterVC);
    EXPECT_TRUE(tabs.homeNaVC->navigationBar().isTranslucent());
    EXPECT_TRUE(tabs._messageNaVC->navigationBar().isTranslucent());
    EXPECT_EQ(tabs.tabBar().barTintColor(), std::optional(Color::whiteColor()));
    EXPECT_EQ(tabs.tabBar().selectedColor(), Color::rgb(108, 195, 240));
    // isShow is true while the centre menu is closed and turns false when it opens.
    EXPECT_TRUE(tabs.isShow);
    EXPECT_EQ(tabs.naVC, nullptr);
    EXPECT_EQ(tabs.selectedIndex(), 0u);
    EXPECT_TRUE(ui.shows("发现"));  // the home root's title
}

TEST_F(TabBar, theRootsAndTheProfileEditorShowTheirTitles) {
    BaseTabBarViewController& tabs = tabBar();
    auto editor = std::make_shared<PersonalInfoViewController>();
    struct Case {
        BaseViewController* screen;
        const char* title;
    };
    // The third screen is titled "消息" although its tab reads "租友", so the two titles can't be used
    // for each other.
    const Case cases[] = {{tabs.publicVC.get(), "我要出租"},
                          {tabs._home.get(), "消息"},
                          {tabs.personCenterVC.get(), "我的"},
                          {editor.get(), "我的信息"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        // Asking for the view makes the screen load, since the screens behind unselected tabs may
        // not have done so yet.
        c.screen->view();
        EXPECT_EQ(c.screen->titleLabelString(), c.title);
    }
    // The home list's title is its picture.
    tabs.homeVC->view();
    auto* homeTitle = dynamic_cast<platform::ImageView*>(tabs.homeVC->navigationItem().titleView().get());
    ASSERT_NE(homeTitle, nullptr);
    ASSERT_NE(homeTitle->image(), nullptr);
    EXPECT_EQ(homeTitle->image()->name(), "首页标题");
    // The title view leaves the tab's own title alone.
    EXPECT_EQ(tabs._messageNaVC->tabBarItem().title(), "租友");
    bool saved = false;
    editor->setSettingSuccessBlock([&] { saved = true; });
    ASSERT_TRUE(editor->settingSuccessBlock());
    // The first pair of brackets fetches the stored block and the second one calls it.
    editor->settingSuccessBlock()();
    EXPECT_TRUE(saved);
}

TEST_F(TabBar, signedOutEveryTabTapPushesTheLoginOnTheHomeStackAndKeepsTheTab) {
    struct Case {
        const char* title;
        int selectItem;
        std::size_t selectedBefore;
    };
    const Case cases[] = {
        {"发现", 0, 0},  // the tab already shown is refused too
        {"我要出租", 1, 0},
        {"租友", 2, 0},
        {"我的", 3, 0},
        {"租友", 2, 3},  // from another tab: the login still goes on the home stack
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.title) + " from tab " + std::to_string(c.selectedBefore));
        // Starts again with only the list on the home stack; otherwise the login of the previous
        // case would still be there and the count of 2 below would be wrong.
        relaunch();
        // Selecting in code passes the gate even when signed out. Only taps are refused, which is
        // how the last case gets to start from tab 3.
        tabBar().setSelectedIndex(c.selectedBefore);
        ui.settle();
        // The result says that the tab was found and tapped, not that it was selected.
        ASSERT_TRUE(ui.tapTab(c.title));
        EXPECT_EQ(tabBar().selectedIndex(), c.selectedBefore);
        LoginViewController* login = loginOnHomeStack();
        ASSERT_NE(login, nullptr);
        EXPECT_EQ(tabBar().homeNaVC->viewControllers().size(), 2u);
        // The login remembers the tab that was tapped, not the one being shown: "租友" tapped from
        // tab 3 gives 2.
        EXPECT_EQ(login->selectItem, c.selectItem);
        EXPECT_FALSE(login->isHome);
        EXPECT_FALSE(login->isPresent);
        // A refused tab tap sets no success block, unlike the centre menu, which does.
        EXPECT_FALSE(login->mySuccessBlock);
        EXPECT_TRUE(login->hidesBottomBarWhenPushed());
        // A navigation bar takes its back button from the screen underneath, so the title is set
        // on the home list and not on the login.
        const auto& back = tabBar().homeVC->navigationItem().backBarButtonItem();
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->title(), "返回");
        EXPECT_EQ(ui.huds(), (std::vector<std::string>{"请先登录"}));
        // Moves the clock past the time for which the message is shown.
        ui.advance(1.1);
        ui.settle();
        EXPECT_TRUE(ui.huds().empty());
    }
}

TEST_F(TabBar, theLoginShowsOnTheHomeTab) {
    // The home tab is selected after the launch, so the login pushed on its stack is visible at
    // once.
    ASSERT_TRUE(ui.tapTab("我的"));
    ui.settle();
    EXPECT_NE(ui.top<LoginViewController>(), nullptr);
}

// The sign-in with the stored phone and password runs at start; a tab tapped before its reply
// opens the login screen, which goes away once that sign-in succeeds and stays when it fails.
TEST_F(TabBar, aLoginOpenedWhileTheAutomaticSignInRunsClosesWhenItSucceeds) {
    using platform::test::Reply;
    struct Case {
        const char* name;
        const char* tab;
        Reply reply;
        bool signedIn;
    };
    const Case cases[] = {
        {"succeeds, 我的", "我的", Reply::json(R"({"errorCode":0,"data":{"_id":7,"token":"tok-7"}})"), true},
        {"succeeds, 租友", "租友", Reply::json(R"({"errorCode":0,"data":{"_id":7,"token":"tok-7"}})"), true},
        {"refused", "我的", Reply::json(R"({"errorCode":1,"errormsg":"账号或密码错误"})"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes the token of the previous case; with it the gate would let the tap through and
        // no login would open.
        UserPersonalInfo::instance()->clearData();
        StoredCredentials::setPhone("13800000000");
        StoredCredentials::setPassword("pass123");
        // Must be in place before the relaunch, because the automatic sign-in sends its request as
        // the application starts.
        auto held = holdNext("user/login", c.reply, c.reply);
        relaunch();
        // Makes sure that the request is under way and unanswered, so that the tap below falls
        // between the request and its reply.
        ASSERT_TRUE(waitFor([&] { return held->holding(); }));

        ASSERT_TRUE(ui.tapTab(c.tab));
        ui.advance(1.1);  // "请先登录" goes
        ui.settle();
        ASSERT_NE(loginOnHomeStack(), nullptr);

        held->release();
        finishRequests();
        ui.settle();
        if (c.signedIn) {
            EXPECT_EQ(tabBar().homeNaVC->viewControllers().size(), 1u) << "the login screen is closed";
            // Success also completes the refused tap: the tab that was tapped is now the selected
            // one, not the home tab where the login stood.
            EXPECT_EQ(tabBar().selectedViewController()->tabBarItem().title(), c.tab);
            if (std::string(c.tab) == "我的") {
                EXPECT_NE(ui.top<PersonalCenterViewController1>(), nullptr);
            }
            // The automatic sign-in changes the picture of "我的" just as the sign-in notification
            // does.
            EXPECT_EQ(imageName(tabBar().personCenterNaVC->tabBarItem().image()), "xaunzhong1");
        } else {
            // A refused sign-in leaves the login open, so that the user can sign in by hand.
            EXPECT_NE(loginOnHomeStack(), nullptr);
            EXPECT_EQ(tabBar().selectedIndex(), 0u);
        }
    }
}

TEST_F(TabBar, signedInTabTapsSwitchTabs) {
    signIn();
    // "发现" comes last because it is already selected at the start, and because the check after the
    // loop expects the home list on top.
    for (const char* title : {"我要出租", "租友", "我的", "发现"}) {
        SCOPED_TRACE(title);
        ASSERT_TRUE(ui.tapTab(title));
        ui.settle();
        EXPECT_EQ(tabBar().selectedViewController()->tabBarItem().title(), title);
        EXPECT_EQ(loginOnHomeStack(), nullptr);
    }
    EXPECT_NE(ui.top<HomeViewController1>(), nullptr);
    EXPECT_TRUE(ui.huds().empty());
}

TEST_F(TabBar, theChatBadgeIsTheSumOfUnreadCountsOnTheTabAndTheIcon) {
    signInToIM("me");
    auto& service = *kits::IMService::shared();
    EXPECT_EQ(chatBadge(), std::nullopt);
    EXPECT_EQ(iconBadge(), 0);

    service.deliverUnread("me", "alice", 3);
    service.deliverUnread("me", "bob", 4);
    loop().runUntilIdle();
    // The badge adds up the counts of all conversations, 3 + 4 = 7, instead of counting the
    // conversations, which would give 2.
    EXPECT_EQ(chatBadge(), std::optional<std::string>("7"));
    EXPECT_EQ(iconBadge(), 7);
    ui.settle();
    EXPECT_TRUE(ui.shows("7"));

    service.markRead("me", "alice");
    loop().runUntilIdle();
    EXPECT_EQ(chatBadge(), std::optional<std::string>("4"));
    EXPECT_EQ(iconBadge(), 4);

    service.markAllRead("me");
    loop().runUntilIdle();
    // At zero the tab loses its badge altogether instead of showing "0", while the icon's number
    // is set to 0.
    EXPECT_EQ(chatBadge(), std::nullopt);
    EXPECT_EQ(iconBadge(), 0);
}

TEST_F(TabBar, aNewTabBarCountsAtLoadAndTheOldOneStopsListening) {
    signInToIM("me");
    kits::IMService::shared()->deliverUnread("me", "alice", 2);
    loop().runUntilIdle();
    // A weak pointer, since a strong one would itself keep the old tab bar alive and defeat the
    // check below.
    std::weak_ptr<BaseTabBarViewController> old = app().baseTabBarVC();
    app().installNewTabBar();
    ui.settle();
    EXPECT_TRUE(old.expired());  // nothing keeps a replaced tab bar alive
    // Nothing has arrived since the change, so the 2 can only come from a count made while the new
    // tab bar loaded.
    EXPECT_EQ(chatBadge(), std::optional<std::string>("2"));
    EXPECT_EQ(iconBadge(), 2);

    kits::IMService::shared()->deliverUnread("me", "bob", 1);
    loop().runUntilIdle();
    // The new tab bar hears the delivery and counts 2 + 1 = 3.
    EXPECT_EQ(chatBadge(), std::optional<std::string>("3"));
}

TEST_F(TabBar, signInAndSignOutNotificationsChangeTheLookOfMine) {
    // A reference to the item itself, so look() sees each change without fetching it again.
    const TabBarItem& mine = tabBar().personCenterNaVC->tabBarItem();
    // Puts both pictures and the red and green parts of the normal title colour into one text, so
    // a single comparison covers them. "default" means that no colour has been set; 1.0 is written
    // as 1.000000.
    auto look = [&] {
        return imageName(mine.image()) + " / " + imageName(mine.selectedImage()) + " / " +
               (mine.titleTextAttributes(false).color ? std::to_string(mine.titleTextAttributes(false).color->r) + "," +
                                                            std::to_string(mine.titleTextAttributes(false).color->g)
                                                      : std::string("default"));
    };
    EXPECT_EQ(look(), "我的--未选中 / (none) / default");

    post("changeTabBarLastItemColor");
    // After a sign-in both states use the same picture, so selecting the tab doesn't change it.
    EXPECT_EQ(look(), "xaunzhong1 / xaunzhong1 / 1.000000,0.000000");
    EXPECT_EQ(mine.image()->renderingMode(), ImageRenderingMode::AlwaysOriginal);
    EXPECT_EQ(mine.selectedImage()->renderingMode(), ImageRenderingMode::AlwaysOriginal);

    for (int i = 0; i < 2; ++i) {  // a second sign-out in a row changes nothing more
        SCOPED_TRACE(i);
        post("registerMyAccount");
        // Signing out doesn't restore the state after the launch: the selected picture, missing at
        // first, is now set, and the title has a grey-like colour of its own in place of the
        // default.
        EXPECT_EQ(look(), "我的--未选中 / 我的--选中 / 0.500000,0.500000");
        EXPECT_EQ(mine.selectedImage()->renderingMode(), ImageRenderingMode::AlwaysOriginal);
    }
}

TEST_F(TabBar, aSignUpPushesTheProfileEditorOnTheHomeOrTheRentOutStack) {
    struct Case {
        std::size_t selected;
        bool onHome;
    };
    // Only the home tab keeps the editor on its own stack; each of the other three sends it to the
    // rent-out stack.
    const Case cases[] = {{0, true}, {1, false}, {2, false}, {3, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.selected);
        relaunch();
        // Has to follow the relaunch and come before the tab tap at the end, which the gate would
        // otherwise refuse.
        signIn();
        tabBar().setSelectedIndex(c.selected);
        ui.settle();
        post("registerSuccessPushMyInfo");
        ui.settle();
        auto& target = c.onHome ? tabBar().homeNaVC : tabBar().publicNaVC;
        auto& other = c.onHome ? tabBar().publicNaVC : tabBar().homeNaVC;
        auto* editor = dynamic_cast<PersonalInfoViewController*>(target->topViewController());
        ASSERT_NE(editor, nullptr);
        EXPECT_TRUE(editor->hidesBottomBarWhenPushed());
        // The other stack must still hold nothing but its root, which shows that the editor was
        // pushed only once.
        EXPECT_EQ(other->viewControllers().size(), 1u);
        const auto& back = target->viewControllers().front()->navigationItem().backBarButtonItem();
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->title(), "返回");
        // The notification never switches tabs. From tab 2 or 3 the editor therefore waits unseen
        // on the rent-out stack.
        EXPECT_EQ(tabBar().selectedIndex(), c.selected);
        if (c.selected <= 1) {
            EXPECT_NE(ui.top<PersonalInfoViewController>(), nullptr);
        } else {
            // Found on switching to the rent-out tab.
            ASSERT_TRUE(ui.tapTab("我要出租"));
            ui.settle();
            EXPECT_NE(ui.top<PersonalInfoViewController>(), nullptr);
        }
    }
}

TEST_F(TabBar, theCentreMenuOpensAndClosesOnTheKeyWindow) {
    signIn();
    BaseTabBarViewController& tabs = tabBar();
    // One method opens and closes the menu, depending on isShow.
    tabs.doButtonAction();
    // The flag changes at once, before the animation has run.
    EXPECT_FALSE(tabs.isShow);
    ui.settle();
    ASSERT_TRUE(tabs.menuView && tabs.buttonView);
    EXPECT_DOUBLE_EQ(tabs.menuView->alpha(), 0.5);
    // The button area is 174 points high at the bottom of a screen of 667, so its top is at 493.
    EXPECT_DOUBLE_EQ(tabs.buttonView->frame().minY(), 667 - 174);
    tabs.doButtonAction();
    ui.settle();
    EXPECT_TRUE(tabs.isShow);
    // Closing takes both views off the window, but the members still point to them, so whether the
    // menu is open can't be told from a null check.
    EXPECT_EQ(tabs.menuView->superview(), nullptr);
    EXPECT_EQ(tabs.buttonView->superview(), nullptr);
}

TEST_F(TabBar, theCentreMenuSignedOutAsksForALoginThatReturnsToTheFirstTab) {
    // Starts away from the first tab, so that the return to tab 0 further down is a real change.
    tabBar().setSelectedIndex(2);
    tabBar().doButtonAction();
    ui.settle();
    LoginViewController* login = loginOnHomeStack();
    ASSERT_NE(login, nullptr);
    // The menu belongs to no tab, so the login is given 0, the first one, and not the tab 2 being
    // shown.
    EXPECT_EQ(login->selectItem, 0);
    ASSERT_TRUE(login->mySuccessBlock);
    // Calls the block by hand in place of a successful sign-in; it is the block that selects the
    // first tab.
    login->mySuccessBlock();
    EXPECT_EQ(tabBar().selectedIndex(), 0u);
    // The message is still listed here, since settling alone doesn't use up the time it stays on
    // screen.
    EXPECT_EQ(ui.huds(), (std::vector<std::string>{"请先登录"}));
}

}  // namespace
