// Screens on a navigation stack under a tab bar, worked through the UI driver: pushing, going
// back, switching tabs, presenting, typing, and the life-cycle calls in the platform's order.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "platform/core/NotificationCenter.h"
#include "platform/core/UserDefaults.h"
#include "platform/views/core/Application.h"
#include "platform/views/core/Bundle.h"
#include "platform/testing/ui/UIFixture.h"
#include "platform/views/screens/BarButtonItem.h"
#include "platform/views/controls/Button.h"
#include "platform/views/controls/ImageView.h"
#include "platform/views/controls/Label.h"
#include "platform/views/screens/NavigationController.h"
#include "platform/views/render/Render.h"
#include "platform/views/screens/TabBarController.h"
#include "platform/views/controls/TextField.h"
#include "platform/views/screens/Toolbar.h"

using namespace platform;

namespace {

using Log = std::vector<std::string>;

// A screen that writes its life-cycle calls into a log and can hold buttons and a field.
class LoggingScreen : public ViewController {
public:
    // Sets the title from name_ because name has already been moved from when the body runs. The
    // same text then turns up in the navigation bar, on the back button of a screen above, and on
    // a tab when the screen sits directly in the tab bar.
    LoggingScreen(std::string name, Log& log) : name_(std::move(name)), log_(log) { setTitle(name_); }
    std::string className() const override { return "LoggingScreen"; }

    // The caller chooses just the vertical place: x 20 and width 335 leave 20 points on both sides
    // of a 375 point window. The action is copied into the button's target, so whatever it
    // captures by reference has to live until the last tap.
    std::shared_ptr<Button> addButton(const std::string& title, double y, std::function<void()> action) {
        auto button = View::make<Button>(Rect(20, y, 335, 44), ButtonType::System);
        button->setTitle(title);
        button->addTarget(ControlEventTouchUpInside, [action](Control&) { action(); });
        view()->addSubview(button);
        return button;
    }

protected:
    void viewDidLoad() override { note("viewDidLoad"); }
    void viewWillAppear(bool) override { note("viewWillAppear"); }
    void viewDidAppear(bool) override { note("viewDidAppear"); }
    void viewWillDisappear(bool) override { note("viewWillDisappear"); }
    void viewDidDisappear(bool) override { note("viewDidDisappear"); }

private:
    // Entries read "name call", such as "首页 viewDidAppear". Screens sharing a log thus show their
    // order relative to one another, which is what most tests here compare.
    void note(const std::string& call) { log_.push_back(name_ + " " + call); }
    std::string name_;
    // Held by reference so that several screens can write into one log. The log has to stay alive
    // for as long as a screen may still report to it.
    Log& log_;
};

// Asks before each tab change; refuses the tabs listed.
class GateDelegate : public TabBarControllerDelegate {
public:
    // Positions in the tab bar controller's list. They are used unchecked in shouldSelect, so an
    // index must be within the present number of tabs; an empty list lets all tabs through.
    std::vector<std::size_t> refused;
    std::vector<std::string> asked, selected;
    // The title is noted before the answer is worked out, so asked also holds the refused tabs.
    // Tabs are matched by the address of their controller, so two tabs with the same title are
    // still told apart.
    bool shouldSelect(TabBarController& tabs, ViewController& controller) override {
        asked.push_back(controller.tabBarItem().title());
        for (std::size_t i : refused) {
            if (tabs.viewControllers()[i].get() == &controller) return false;
        }
        return true;
    }
    void didSelect(TabBarController&, ViewController& controller) override {
        selected.push_back(controller.tabBarItem().title());
    }
};

// Lets digits through, up to 11 of them; refuses everything when closed.
class PhoneDelegate : public TextFieldDelegate {
public:
    bool closed = false;
    // Counts refused changes as well, because it goes up before any check is made.
    int asked = 0;
    // Empty text counts as digits, since all_of is true for an empty range, so a change that
    // inserts nothing passes while the field holds at most 11. With 11 digits in place another "9"
    // makes 11 + 1 = 12 and is refused. Sizes are bytes, which equal characters here because
    // accepted text is ASCII digits.
    bool shouldChangeCharactersInRange(TextField& field, TextRange, const std::string& text) override {
        ++asked;
        if (closed) return false;
        const bool digits = std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
        return digits && field.text().size() + text.size() <= 11;
    }
};

// Builds two tabs, each a navigation stack with a logging screen as its root, and puts them in the
// window before every test. The fixture shares ownership of the root screens and the tab bar
// controller, but the stacks are reachable only through those. Tests act through the UI driver,
// move its clock forward to finish transitions, and compare the shared log with the expected order
// of calls.
class ScreenFlowTest : public test::UIFixture {
protected:
    void SetUp() override {
        UIFixture::SetUp();
        home = std::make_shared<LoggingScreen>("首页", log);
        auto homeStack = std::make_shared<NavigationController>(home);
        // The tab title is set on the stack, not on its root, so the first tab reads "发现" while
        // the navigation bar reads "首页". Tests can therefore tell from the text which of the two
        // bars is showing it.
        homeStack->tabBarItem().setTitle("发现");
        mine = std::make_shared<LoggingScreen>("我的", log);
        auto mineStack = std::make_shared<NavigationController>(mine);
        mineStack->tabBarItem().setTitle("我的");
        tabs = std::make_shared<TabBarController>();
        tabs->setViewControllers({homeStack, mineStack});
        tabs->setDelegate(gate);

        // Every tap makes a new detail screen and keeps just a weak pointer to it in the fixture.
        // The navigation stack is then what keeps it alive, so a test can see from
        // detail.expired() that popping released it. The push is animated, so the "did" calls come
        // after the clock has moved on.
        home->addButton("下一步", 100, [this] {
            auto next = std::make_shared<LoggingScreen>("详情", log);
            next->setHidesBottomBarWhenPushed(true);
            detail = next;
            home->navigationController()->pushViewController(next, true);
        });
        show(tabs);
        // Drops the calls made while the first screen came up, so the log of a test starts with
        // what the test itself causes.
        log.clear();
    }

    // Declared before the screens, so among these members it is destroyed after them: members go
    // in reverse order of declaration.
    Log log;
    std::shared_ptr<LoggingScreen> home, mine;
    std::weak_ptr<LoggingScreen> detail;
    std::shared_ptr<TabBarController> tabs;
    // Created with the fixture object, so it already exists when SetUp hands it to the tab bar
    // controller.
    std::shared_ptr<GateDelegate> gate = std::make_shared<GateDelegate>();
};

// ui.top finds the logging screen inside the tab and navigation controllers, not the containers
// around it.
TEST_F(ScreenFlowTest, theFirstScreenAppearsUnderItsStackAndTabs) {
    EXPECT_EQ(ui.top<LoggingScreen>(), home.get());
    EXPECT_TRUE(ui.shows("首页"));   // the bar's title
    EXPECT_TRUE(ui.shows("下一步"));
    EXPECT_TRUE(ui.shows("我的"));  // the other tab's title
    // Root: no back button; content below the bar, tab bar at the bottom.
    EXPECT_EQ(home->navigationController()->navigationBar().backButton(), nullptr);
    // In the 375 by 667 window the tab bar starts at 667 - 49 = 618. The navigation bar starts at
    // 20 and ends at 20 + 44 = 64; later tests use both edges to work out the content area.
    EXPECT_EQ(tabs->tabBar().frame(), Rect(0, 667 - 49, 375, 49));
    EXPECT_EQ(home->navigationController()->navigationBar().frame(), Rect(0, 20, 375, 44));
}

TEST_F(ScreenFlowTest, aTapPushesTheNextScreenAndBackPopsItInPlatformOrder) {
    ASSERT_TRUE(ui.tap("下一步"));
    // The clock has not moved yet, so the new screen is loaded and both "will" calls are made, the
    // leaving screen first. The "did" calls wait for the end of the transition, again with the
    // leaving screen first.
    EXPECT_EQ(log, (Log{"详情 viewDidLoad", "首页 viewWillDisappear", "详情 viewWillAppear"}));
    ui.advance(ViewController::transitionDuration);
    EXPECT_EQ(log, (Log{"详情 viewDidLoad", "首页 viewWillDisappear", "详情 viewWillAppear", "首页 viewDidDisappear",
                        "详情 viewDidAppear"}));
    EXPECT_EQ(ui.top<LoggingScreen>(), detail.lock().get());
    EXPECT_FALSE(ui.shows("下一步"));
    EXPECT_TRUE(tabs->tabBar().isHidden());  // the pushed screen hides the bottom bar
    EXPECT_EQ(home->navigationController()->navigationBar().backButton()->currentTitle(), "首页");

    // Cleared so that the comparisons below hold the calls of the pop alone.
    log.clear();
    ASSERT_TRUE(ui.tapBack());
    EXPECT_EQ(log, (Log{"详情 viewWillDisappear", "首页 viewWillAppear"}));
    ui.advance(ViewController::transitionDuration);
    EXPECT_EQ(log, (Log{"详情 viewWillDisappear", "首页 viewWillAppear", "详情 viewDidDisappear", "首页 viewDidAppear"}));
    EXPECT_TRUE(detail.expired());  // popped and dropped
    EXPECT_FALSE(tabs->tabBar().isHidden());
    EXPECT_TRUE(ui.shows("下一步"));
}

// The test's own animation on the pushed view ends before the slide does. Its end must not be
// taken for the end of the transition, or the "did" calls would come too early.
TEST_F(ScreenFlowTest, fadingAPushedScreenWhileItSlidesInKeepsItsAppearanceForTheEnd) {
    auto& nav = *home->navigationController();
    auto next = std::make_shared<LoggingScreen>("详情", log);
    nav.pushViewController(next, true);
    View::animate(0.2, [&] { next->view()->setAlpha(0.5); });  // the screen fades as it comes in
    ui.advance(0);
    // The fade is over at 0.2, but the log still has to stop at the "will" calls because the slide
    // goes on.
    ui.advance(0.2);
    EXPECT_EQ(log, (Log{"详情 viewDidLoad", "首页 viewWillDisappear", "详情 viewWillAppear"}));
    // Covers the rest of the slide plus a thousandth of a second, so that rounding in the
    // subtraction cannot leave the clock just short of the end.
    ui.advance(ViewController::transitionDuration - 0.2 + 0.001);
    EXPECT_EQ(log, (Log{"详情 viewDidLoad", "首页 viewWillDisappear", "详情 viewWillAppear", "首页 viewDidDisappear",
                        "详情 viewDidAppear"}));
    EXPECT_EQ(next->view()->frame().origin, (Point{0, 0}));
}

TEST_F(ScreenFlowTest, aRenamedBarItemIsLaidOutAgainInsideTheBar) {
    auto& bar = home->navigationController()->navigationBar();
    auto post = BarButtonItem::withTitle("发布");
    auto back = BarButtonItem::withTitle("回去");
    home->navigationItem().setRightBarButtonItem(post);
    home->navigationItem().setBackBarButtonItem(back);
    // Renamed after it was put on the bar: the bar has to hear of the change from the item and
    // measure the button again, as nothing else asks for a new layout here.
    post->setTitle("发布一条新动态");
    auto* button = ui.findByText("发布一条新动态").front();
    EXPECT_DOUBLE_EQ(button->frame().maxX(), 375 - 8);  // the bar's edge margin
    // Seven characters at 17 points make 119. With its right edge at 375 - 8 = 367 the button
    // starts at 248, and the title has to end before that.
    EXPECT_DOUBLE_EQ(button->frame().width(), 7 * 17);
    EXPECT_LT(bar.titleView()->frame().maxX(), button->frame().minX());  // the title moved clear

    // The back item of the screen below names the back button, also when renamed.
    ui.tap("下一步");
    ui.advance(1);
    // The item belongs to the root screen, which is now covered, yet its new title has to show on
    // the bar of the screen above it.
    back->setTitle("返回首页");
    EXPECT_EQ(bar.backButton()->currentTitle(), "返回首页");
    // Items no longer shown are no longer listened to: renaming one changes nothing shown.
    post->setTitle("不在栏上");
    EXPECT_FALSE(ui.shows("不在栏上"));
    EXPECT_EQ(bar.backButton()->currentTitle(), "返回首页");
}

TEST_F(ScreenFlowTest, theBackButtonTakesThePreviousScreensBackItemTitle) {
    // Set on the root, the screen that back leads to. Without this item the button would carry the
    // root's own title, as the push test above shows.
    home->navigationItem().setBackBarButtonItem(BarButtonItem::withTitle("返回"));
    ASSERT_TRUE(ui.tap("下一步"));
    ui.settle();
    EXPECT_TRUE(ui.shows("返回"));
    // Hiding is asked of the top screen's own item, unlike the title, and takes effect while that
    // screen is already on show.
    detail.lock()->navigationItem().setHidesBackButton(true);
    EXPECT_FALSE(ui.shows("返回"));
}

TEST_F(ScreenFlowTest, aTabTapAsksTheDelegateFirst) {
    gate->refused = {1};
    // The driver reports success although the tab is refused: the result tells that the tap
    // landed, not that the selection changed.
    ASSERT_TRUE(ui.tapTab("我的"));
    EXPECT_EQ(gate->asked, (std::vector<std::string>{"我的"}));
    EXPECT_EQ(tabs->selectedIndex(), 0u);
    // A refused tab leaves no trace: its screen is not even loaded, and didSelect is not called.
    EXPECT_TRUE(log.empty());
    EXPECT_TRUE(gate->selected.empty());

    gate->refused.clear();
    ASSERT_TRUE(ui.tapTab(1));
    EXPECT_EQ(tabs->selectedIndex(), 1u);
    // A tab change is not animated, so all the calls are there without moving the clock. The
    // second tab's screen loads now, at its first showing.
    EXPECT_EQ(log, (Log{"我的 viewDidLoad", "首页 viewWillDisappear", "我的 viewWillAppear", "首页 viewDidDisappear",
                        "我的 viewDidAppear"}));
    EXPECT_EQ(gate->selected, (std::vector<std::string>{"我的"}));
    EXPECT_EQ(ui.top<LoggingScreen>(), mine.get());

    // The tab shown is asked about too; setting the index in code asks nothing.
    ui.tapTab(1);
    // Three questions so far: the refused tap, the accepted one, and the tap on the tab already
    // shown.
    EXPECT_EQ(gate->asked.size(), 3u);
    tabs->setSelectedIndex(0);
    EXPECT_EQ(gate->asked.size(), 3u);
    EXPECT_EQ(ui.top<LoggingScreen>(), home.get());
}

TEST_F(ScreenFlowTest, aTapOnTheTabShownPopsItsStackToTheRoot) {
    ASSERT_TRUE(ui.tap("下一步"));
    ui.settle();
    tabs->tabBar().setHidden(false);  // a person could not reach it; the call still pops
    // Goes straight to the controller instead of through the driver. Tab 0 is already selected, so
    // this is a second tap on the same tab and not a change of tab.
    tabs->tapTab(0);
    ui.settle();
    EXPECT_EQ(ui.top<LoggingScreen>(), home.get());
}

TEST_F(ScreenFlowTest, replacingTheTabsScreensLetsTheOldOnesGoAndShowsTheNew) {
    // The old stacks are owned by the tab bar controller alone (the fixture keeps their roots).
    std::weak_ptr<ViewController> oldStack = tabs->viewControllers()[0];
    Log other;
    // These screens go into the tab bar without a navigation stack, so their own titles become the
    // tab titles that the driver looks for below.
    auto a = std::make_shared<LoggingScreen>("甲", other), b = std::make_shared<LoggingScreen>("乙", other);
    tabs->setViewControllers({a, b});  // the bar must let go of the old items before they go
    EXPECT_TRUE(oldStack.expired());
    EXPECT_EQ(ui.top<LoggingScreen>(), a.get());
    EXPECT_TRUE(ui.shows("乙"));
    EXPECT_FALSE(ui.shows("发现"));
    ASSERT_TRUE(ui.tapTab("乙"));
    EXPECT_EQ(ui.top<LoggingScreen>(), b.get());
    b->tabBarItem().setBadgeValue("3");  // the bar listens to the new items
    EXPECT_TRUE(ui.shows("3"));
    // An empty list is allowed and leaves the bar without buttons.
    tabs->setViewControllers({});
    EXPECT_TRUE(tabs->tabBar().buttons().empty());
}

TEST_F(ScreenFlowTest, selectedIndexSetBeforeTheViewLoadsIsKept) {
    Log other;
    auto a = std::make_shared<LoggingScreen>("a", other), b = std::make_shared<LoggingScreen>("b", other);
    auto later = std::make_shared<TabBarController>();
    // The index is set while there are no tabs at all, so it cannot be checked or clamped against
    // the list yet. It has to survive until the two screens arrive on the next line.
    later->setSelectedIndex(1);
    later->setViewControllers({a, b});
    EXPECT_FALSE(a->isViewLoaded());
    show(later);
    EXPECT_EQ(ui.top<LoggingScreen>(), b.get());
    EXPECT_FALSE(a->isViewLoaded());
    // The first tab is neither loaded nor told of any appearance; going through tab 0 on the way
    // to tab 1 would show up here.
    EXPECT_EQ(other, (Log{"b viewDidLoad", "b viewWillAppear", "b viewDidAppear"}));
}

TEST_F(ScreenFlowTest, modalPresentationAndDismissalRunTheirCompletions) {
    auto modal = std::make_shared<LoggingScreen>("模态", log);
    int presented = 0, dismissed = 0;
    // The completion belongs to the end of the transition, so the counter stays at 0 until the
    // clock has moved by transitionDuration.
    home->presentViewController(modal, true, [&] { ++presented; });
    EXPECT_EQ(presented, 0);
    EXPECT_EQ(log, (Log{"模态 viewDidLoad", "首页 viewWillDisappear", "模态 viewWillAppear"}));
    ui.advance(ViewController::transitionDuration);
    EXPECT_EQ(presented, 1);
    EXPECT_EQ(log.back(), "模态 viewDidAppear");
    EXPECT_EQ(ui.top<LoggingScreen>(), modal.get());
    EXPECT_EQ(modal->presentingViewController(), tabs.get());  // the outermost screen presents
    EXPECT_FALSE(ui.shows("下一步"));                             // covered

    log.clear();
    // Called on the presented screen itself here and on the presenting side further down; both
    // ways take the modal screen away.
    modal->dismissViewController(true, [&] { ++dismissed; });
    EXPECT_EQ(dismissed, 0);
    ui.advance(ViewController::transitionDuration);
    EXPECT_EQ(dismissed, 1);
    EXPECT_EQ(log, (Log{"模态 viewWillDisappear", "首页 viewWillAppear", "模态 viewDidDisappear", "首页 viewDidAppear"}));
    EXPECT_EQ(home->presentedViewController(), nullptr);
    EXPECT_TRUE(ui.shows("下一步"));

    // Without animation the completions run at once.
    home->presentViewController(modal, false, [&] { ++presented; });
    EXPECT_EQ(presented, 2);
    home->dismissViewController(false, [&] { ++dismissed; });
    EXPECT_EQ(dismissed, 2);
}

TEST_F(ScreenFlowTest, aSecondPresentationOnTheSameScreenIsIgnored) {
    Log other;
    home->presentViewController(std::make_shared<LoggingScreen>("one", other), false);
    int ran = 0;
    // The second request is dropped whole: its screen is not shown and its completion does not
    // run, so a caller cannot count on the completion being called.
    home->presentViewController(std::make_shared<LoggingScreen>("two", other), false, [&] { ++ran; });
    EXPECT_EQ(ran, 0);
    EXPECT_EQ(ui.topController()->title(), "one");
}

TEST_F(ScreenFlowTest, aTypedPhoneNumberReachesTheFieldThroughItsDelegate) {
    auto field = View::make<TextField>(Rect(20, 200, 335, 40));
    field->setPlaceholder("请输入手机号");
    auto delegate = std::make_shared<PhoneDelegate>();
    field->setDelegate(delegate);
    home->view()->addSubview(field);

    // The field is found by its placeholder. The text has 13 characters; the delegate turns down
    // "a" and "-", which leaves the 11 digits of the number.
    ASSERT_TRUE(ui.typeInto(ui.find("请输入手机号"), "138a0013-8000"));
    EXPECT_EQ(field->text(), "13800138000");
    EXPECT_EQ(delegate->asked, 13);  // one keystroke a character
    ui.typeText("9");                 // the twelfth digit is refused
    EXPECT_EQ(field->text(), "13800138000");

    delegate->closed = true;
    // Deleting asks the delegate too, so with closed set the three deletions are refused just like
    // the typed "77", and the number stays whole.
    ui.deleteBackward(3);
    ui.typeText("77");
    EXPECT_EQ(field->text(), "13800138000");
}

TEST_F(ScreenFlowTest, hiddenDisabledAndCoveredButtonsCannotBeTapped) {
    int taps = 0;
    auto hidden = home->addButton("隐藏", 200, [&] { ++taps; });
    auto disabled = home->addButton("禁用", 250, [&] { ++taps; });
    auto covered = home->addButton("遮住", 300, [&] { ++taps; });
    hidden->setHidden(true);
    disabled->setEnabled(false);
    // Spans y 290 to 350 and so covers the third button, at 300 to 344. It also overlaps the last
    // four points of the disabled one, at 250 to 294, whose centre at 272 stays free; that tap
    // therefore fails for being disabled.
    auto cover = View::make<View>(Rect(0, 290, 375, 60));
    cover->setBackgroundColor(Color::whiteColor());
    home->view()->addSubview(cover);

    // EXPECT_NONFATAL_FAILURE passes when the statement produces exactly one non-fatal failure
    // containing the given text. The driver's refusal is thus the expected result, and its wording
    // is part of what is tested.
    EXPECT_NONFATAL_FAILURE(ui.tap(*hidden), "\"隐藏\" is hidden");
    EXPECT_NONFATAL_FAILURE(ui.tap(*disabled), "\"禁用\" is disabled");
    EXPECT_NONFATAL_FAILURE(ui.tap(*covered), "\"遮住\" is covered by View (0,290 375x60)");
    // Looking up by text passes over covered views, so the message differs from the one for a
    // known button: it says nothing was found, then names the near match and what is in its way.
    EXPECT_NONFATAL_FAILURE(ui.tap("遮住"), "no view on screen shows \"遮住\" (in the window: Button (20,300 335x44) \"遮住\" "
                                            "is covered by View (0,290 375x60))");
    EXPECT_EQ(taps, 0);
    EXPECT_FALSE(ui.isOnScreen(*covered));
    EXPECT_TRUE(ui.findByText("隐藏").empty());
    // The second argument takes hidden views into the search as well.
    EXPECT_EQ(ui.findByText("隐藏", true).size(), 1u);
}

TEST_F(ScreenFlowTest, replacingTheRootDropsTheOldTreeAndItsObservers) {
    // Weak pointers are taken before the owning ones are reset below. What is left then keeps the
    // old tree alive from the window's side, and replacing the root has to release it.
    std::weak_ptr<TabBarController> old = tabs;
    std::weak_ptr<LoggingScreen> oldHome = home;
    int heard = 0;
    // Registered under the home screen's address and not removed by the test. The count staying at
    // 0 after the post shows that the registration went with the screen.
    NotificationCenter::defaultCenter().addObserver(home.get(), "ping", [&](const Notification&) { ++heard; });
    home->presentViewController(std::make_shared<LoggingScreen>("模态", log), false);
    tabs.reset();
    home.reset();
    mine.reset();
    log.clear();

    Log other;
    auto next = std::make_shared<LoggingScreen>("新", other);
    window().setRootViewController(next);
    // The home screen is missing from the log because it had already disappeared under the modal
    // one. Just the screen actually showing gets the calls.
    EXPECT_EQ(log, (Log{"模态 viewWillDisappear", "模态 viewDidDisappear"}));
    EXPECT_EQ(other, (Log{"新 viewDidLoad", "新 viewWillAppear", "新 viewDidAppear"}));
    EXPECT_TRUE(old.expired());
    EXPECT_TRUE(oldHome.expired());
    NotificationCenter::defaultCenter().post("ping");
    EXPECT_EQ(heard, 0);
    // The new root's view is all that is left in the window, with nothing remaining of the old
    // root or the modal screen.
    EXPECT_EQ(window().subviews().size(), 1u);
}

TEST_F(ScreenFlowTest, screensStopAtOpaqueBarsAndReachUnderTranslucentOnes) {
    auto& nav = *home->navigationController();
    EXPECT_EQ(home->view()->frame(), Rect(0, 0, 375, 667));  // under both translucent bars
    auto plain = std::make_shared<LoggingScreen>("平", log);
    plain->setEdgesForExtendedLayout(RectEdgeNone);
    nav.setViewControllers({plain});
    // With no extended edges the content starts under the navigation bar at 64 and stops above the
    // tab bar, giving 667 - 64 - 49 = 554 points of height.
    EXPECT_EQ(plain->view()->frame(), Rect(0, 64, 375, 667 - 64 - 49));
    nav.setNavigationBarHidden(true);
    // Without the navigation bar the content starts at 0, not at 20: the strip under the status
    // bar is given to it as well.
    EXPECT_EQ(plain->view()->frame(), Rect(0, 0, 375, 667 - 49));
    nav.setNavigationBarHidden(false);
    nav.setToolbarHidden(false);
    // The toolbar sits on top of the tab bar, at 667 - 49 - 44 = 574, and takes another 44 points
    // from the content, which is now 510 high.
    EXPECT_EQ(nav.toolbar().frame(), Rect(0, 667 - 49 - 44, 375, 44));
    EXPECT_EQ(plain->view()->frame(), Rect(0, 64, 375, 667 - 64 - 49 - 44));
}

TEST_F(ScreenFlowTest, stackOperationsHandOverOnlyBetweenTheOldAndNewTop) {
    auto& nav = *home->navigationController();
    auto second = std::make_shared<LoggingScreen>("二", log), third = std::make_shared<LoggingScreen>("三", log);
    nav.pushViewController(second, false);
    nav.pushViewController(third, false);
    nav.pushViewController(third, false);  // already on the stack: ignored
    EXPECT_EQ(nav.viewControllers().size(), 3u);
    log.clear();
    const auto popped = nav.popToRootViewController(false);
    EXPECT_EQ(popped.size(), 2u);
    // Two screens leave the stack, but the middle one gets no calls because it was not on show;
    // the handover is between the old top and the root.
    EXPECT_EQ(log, (Log{"三 viewWillDisappear", "首页 viewWillAppear", "三 viewDidDisappear", "首页 viewDidAppear"}));
    EXPECT_EQ(nav.popViewController(false), nullptr);  // never the root
    // The screen was popped a moment ago and is no longer on the stack, so there is nothing to pop
    // to and the result is empty.
    EXPECT_TRUE(nav.popToViewController(third.get(), false).empty());

    // A push during an animated push ends the first one at once.
    log.clear();
    nav.pushViewController(second, true);
    nav.pushViewController(third, true);
    // The second push brings the "did" calls of the first forward, so that "will" and "did" stay
    // paired for each screen before the next handover begins. No viewDidLoad appears, as both
    // views were loaded by the earlier pushes.
    EXPECT_EQ(log, (Log{"首页 viewWillDisappear", "二 viewWillAppear", "首页 viewDidDisappear", "二 viewDidAppear",
                        "二 viewWillDisappear", "三 viewWillAppear"}));
    ui.advance(1);
    EXPECT_EQ(log.back(), "三 viewDidAppear");
    EXPECT_EQ(third->view()->superview(), nav.view().get());
    EXPECT_EQ(second->view()->superview(), nullptr);

    // A top screen that takes itself off the stack leaves the one below it on show.
    third->removeFromParentViewController();
    third.reset();
    // The screen below has fully appeared without the clock being moved: this removal is not
    // animated.
    EXPECT_EQ(log.back(), "二 viewDidAppear");
    EXPECT_EQ(nav.navigationBar().backButton()->currentTitle(), "首页");
    EXPECT_TRUE(ui.shows("二"));
}

TEST_F(ScreenFlowTest, theBarFollowsTheTopItemAndItsLook) {
    auto& bar = home->navigationController()->navigationBar();
    home->navigationItem().setRightBarButtonItem(BarButtonItem::withTitle("发布"));
    EXPECT_TRUE(ui.shows("发布"));
    auto titleView = View::make<Label>(Rect(0, 0, 80, 30));
    titleView->setText("标题视图");
    home->navigationItem().setTitleView(titleView);
    EXPECT_EQ(bar.titleView(), titleView.get());
    // A title view keeps its size and is centred: (375 - 80) / 2 = 147.5 across and (44 - 30) / 2
    // = 7 down. It takes the place of the title text, which is no longer shown.
    EXPECT_EQ(titleView->frame(), Rect((375 - 80) / 2.0, 7, 80, 30));
    EXPECT_FALSE(ui.shows("首页"));

    // The shadow line is the image view inside the bar's background.
    for (auto& level1 : std::vector<ViewRef>(bar.subviews())) {
        // Both loops run over copies of the subview lists, because removing a view changes the
        // list it is in and would upset a loop over the original.
        for (auto& level2 : std::vector<ViewRef>(level1->subviews())) {
            if (level2->className() == "ImageView") level2->removeFromSuperview();
        }
    }
    EXPECT_EQ(bar.hairline(), nullptr);
    EXPECT_TRUE(ui.shows("发布"));

    // Bars made later start from the app's appearance, one kind for all three bars.
    NavigationBar::appearance().barTintColor = Color::rgb(126, 206, 244);
    NavigationBar::appearance().titleTextAttributes.color = Color::whiteColor();
    TabBar::appearance().tintColor = Color::red();
    Toolbar::appearance().translucent = false;
    // Created after the appearance was changed, since a bar takes these values over when it is
    // made.
    NavigationController later(ViewController::make());
    EXPECT_EQ(later.navigationBar().barTintColor(), Color::rgb(126, 206, 244));
    EXPECT_EQ(later.navigationBar().titleTextAttributes().color, Color::whiteColor());
    EXPECT_EQ(TabBar().selectedColor(), Color::red());
    EXPECT_FALSE(Toolbar().isTranslucent());
}

TEST_F(ScreenFlowTest, tabItemsShowTitlesImagesInTheirColoursAndBadges) {
    tabs->viewControllers()[0]->tabBarItem().setImage(
        Image::solid(Color::red(), {24, 24})->withRenderingMode(ImageRenderingMode::AlwaysOriginal));
    // The same red picture as on the first tab but without a rendering mode, so the bar treats it
    // as a template and colours it itself.
    tabs->viewControllers()[1]->tabBarItem().setImage(Image::solid(Color::red(), {24, 24}));
    tabs->viewControllers()[1]->tabBarItem().setBadgeValue("7");
    tabs->tabBar().setTintColor(Color::rgb(108, 195, 240));
    // The false chooses the look for the unselected state. The second tab is not selected, so its
    // title turns red, while the selected first tab takes the bar's tint.
    tabs->viewControllers()[1]->tabBarItem().setTitleTextAttributes({Color::red(), std::nullopt}, false);
    EXPECT_TRUE(ui.shows("7"));
    EXPECT_EQ(ui.find<Label>("发现").textColor(), Color::rgb(108, 195, 240));
    EXPECT_EQ(ui.find<Label>("我的").textColor(), Color::red());

    // At scale 1 one pixel is one point, so window coordinates can be used directly to look up
    // pixels.
    auto image = renderToImage(window(), 1);
    const auto& buttons = tabs->tabBar().buttons();
    auto iconCentre = [&](std::size_t i) {
        const View& icon = buttons[i]->imageView();
        // A null target converts to window coordinates, the same ones the rendered picture uses.
        return icon.convertPointTo({icon.bounds().midX(), icon.bounds().midY()}, nullptr);
    };
    EXPECT_EQ(pixelAt(*image, iconCentre(0)).rgba8(), Color::red().rgba8());  // its own colour, though selected
    EXPECT_NE(pixelAt(*image, iconCentre(1)).rgba8(), Color::red().rgba8());  // a template, in grey
    tabs->viewControllers()[1]->tabBarItem().setBadgeValue(std::nullopt);
    EXPECT_FALSE(ui.shows("7"));
}

// Records the application's calls to its delegate.
class AppLog : public ApplicationDelegate {
public:
    Log calls;
    bool didFinishLaunching(Application&, const Json& options) override {
        // Without a "from" entry the fallback is an empty text, and the log gets "launch " with
        // nothing after it.
        calls.push_back("launch " + options.value("from", std::string()));
        return true;
    }
    // Clears the badge on the way out, so a test that sets it beforehand can see that this call
    // was made and that its effect on the application lasted.
    void willResignActive(Application& app) override {
        calls.push_back("resign");
        app.setApplicationIconBadgeNumber(0);
    }
    void didEnterBackground(Application&) override { calls.push_back("background"); }
    void willEnterForeground(Application&) override { calls.push_back("foreground"); }
    void didBecomeActive(Application&) override { calls.push_back("active"); }
    bool openURL(Application&, const std::string& url, const std::string& source) override {
        calls.push_back("open " + url + " from " + source);
        return true;
    }
};

TEST_F(ScreenFlowTest, theApplicationTellsItsDelegateOfEachChangeOfState) {
    auto& app = Application::shared();
    auto delegate = std::make_shared<AppLog>();
    app.setDelegate(delegate);
    int activations = 0;
    NotificationCenter::defaultCenter().addObserver(this, Application::didBecomeActiveNotification,
                                                    [&](const Notification&) { ++activations; });
    EXPECT_TRUE(app.launch({{"from", "push"}}));
    app.setApplicationIconBadgeNumber(7);
    // Leaving the active state goes through willResignActive first, so the badge set to 7 is back
    // at 0 by the time the application is in the background.
    app.enterBackground();
    EXPECT_EQ(app.state(), ApplicationState::Background);
    EXPECT_EQ(app.applicationIconBadgeNumber(), 0);
    app.becomeActive();
    app.becomeActive();  // no change, no call
    EXPECT_EQ(delegate->calls, (Log{"launch push", "active", "resign", "background", "foreground", "active"}));
    // One activation comes from launch, which makes the application active by itself, and one from
    // the return to the foreground; the repeated becomeActive adds none.
    EXPECT_EQ(activations, 2);

    EXPECT_TRUE(app.handleOpenURL("wx7c0d3a91b5e26f48://oauth", "com.tencent.xin"));
    EXPECT_EQ(delegate->calls.back(), "open wx7c0d3a91b5e26f48://oauth from com.tencent.xin");
    app.openURL("tel://13800138000");
    // Holds the addresses the application asked to open; the one it was handed through
    // handleOpenURL is not among them.
    EXPECT_EQ(app.openedURLs(), (std::vector<std::string>{"tel://13800138000"}));
    app.registerForRemoteNotifications(NotificationTypeBadge | NotificationTypeSound | NotificationTypeAlert);
    EXPECT_EQ(app.registeredNotificationTypes(), 7u);
    EXPECT_EQ(app.keyWindow(), &window());
}

// A remote notification finds the application in the state the system says, reached through
// the life cycle; the completion handler's reports are kept. A delegate without the handler's
// callback hears the older one.
TEST_F(ScreenFlowTest, aRemoteNotificationArrivesInItsStateWithACompletionHandler) {
    // Adds the state seen from inside the callback to the log, which shows that the life-cycle
    // calls were finished before the notification was delivered. It calls the handler before
    // returning, so the results can be checked straight after delivery.
    class Receiver : public AppLog {
    public:
        void didReceiveRemoteNotification(Application& app, const Json& payload, FetchCompletionHandler done) override {
            calls.push_back("push " + payload.value("type", std::string()) + " while " +
                            (app.state() == ApplicationState::Active     ? "active"
                             : app.state() == ApplicationState::Inactive ? "inactive"
                                                                         : "background"));
            done(BackgroundFetchResult::NewData);
        }
    };
    struct Case {
        ApplicationState from, to;
        Log calls;
    };
    // Start state, state at delivery, and the calls expected between them. Going from background
    // to inactive gives "foreground" but not "active", and the way from active to background
    // passes through "resign".
    const Case cases[] = {
        {ApplicationState::Active, ApplicationState::Active, {"push 2 while active"}},
        {ApplicationState::Active, ApplicationState::Inactive, {"resign", "push 2 while inactive"}},
        {ApplicationState::Background, ApplicationState::Inactive, {"foreground", "push 2 while inactive"}},
        {ApplicationState::Active, ApplicationState::Background, {"resign", "background", "push 2 while background"}},
    };
    auto& app = Application::shared();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.calls.back());
        // The application object is shared, so without the reset the state and kept results of one
        // case would run into the next.
        app.reset();
        auto delegate = std::make_shared<Receiver>();
        app.setDelegate(delegate);
        app.launch(Json::object());
        if (c.from == ApplicationState::Background) app.enterBackground();
        // Launching, and going to the background where the case starts there, have already been
        // logged; clearing leaves the calls of the delivery.
        delegate->calls.clear();
        std::vector<BackgroundFetchResult> reported;
        app.deliverRemoteNotification({{"type", "2"}}, c.to, [&](BackgroundFetchResult r) { reported.push_back(r); });
        EXPECT_EQ(delegate->calls, c.calls);
        EXPECT_EQ(app.state(), c.to);
        EXPECT_EQ(reported, (std::vector<BackgroundFetchResult>{BackgroundFetchResult::NewData}));
        EXPECT_EQ(app.remoteNotificationResults(), reported);
    }

    // Overrides the form without a handler alone. The payload must arrive there, and since nothing
    // reports a result, the application keeps none.
    class Older : public ApplicationDelegate {
    public:
        std::vector<Json> payloads;
        void didReceiveRemoteNotification(Application&, const Json& payload) override { payloads.push_back(payload); }
    };
    app.reset();
    auto older = std::make_shared<Older>();
    app.setDelegate(older);
    app.deliverRemoteNotification({{"type", "1"}}, ApplicationState::Active);
    EXPECT_EQ(older->payloads, (std::vector<Json>{Json{{"type", "1"}}}));
    EXPECT_TRUE(app.remoteNotificationResults().empty());
}

// What the delegate sets as the app leaves the foreground or ends is on the disk at once, before
// the run loop turns again: the system may end a background app without a word.
TEST_F(ScreenFlowTest, theDefaultsSetOnTheWayOutReachTheDiskAtOnce) {
    class Saver : public ApplicationDelegate {
    public:
        // The value comes first and the key second: this stores "draft" under "saved". The setters
        // for whole numbers and booleans take their arguments in the same order.
        void didEnterBackground(Application&) override { UserDefaults::standard().setString("draft", "saved"); }
        void willTerminate(Application&) override { UserDefaults::standard().setBool(true, "cleanExit"); }
    };
    auto& app = Application::shared();
    app.setDelegate(std::make_shared<Saver>());
    app.launch();
    // Set while the application is in front, with nothing here asking for a write. Going to the
    // background has to save it together with what the delegate sets.
    UserDefaults::standard().setInteger(3, "launches");

    app.enterBackground();
    // A second object reading the same file sees what has reached the disk, not what the standard
    // defaults hold in memory.
    UserDefaults onDisk(UserDefaults::standardFile());
    EXPECT_EQ(onDisk.stringForKey("saved"), "draft");
    EXPECT_EQ(onDisk.integerForKey("launches"), 3);

    app.terminate();
    // Reads the file anew, because onDisk was filled before the application ended.
    EXPECT_TRUE(UserDefaults(UserDefaults::standardFile()).boolForKey("cleanExit"));
}

TEST_F(ScreenFlowTest, theBundleReadsItsInformationAndStringsWithTheKeyAsFallback) {
    EXPECT_EQ(Bundle::main().displayName(), "沐柚");
    const auto folder = Fixture::home() / "bundle";
    std::filesystem::create_directories(folder);
    // The stream is a temporary, closed at the end of the statement, so the text is in the file
    // before the bundle reads it. The build is written as a number on purpose: the bundle accepts
    // texts alone and gives an empty one for it.
    std::ofstream(folder / "Info.json") << R"({"version": "2.3", "build": 41})";
    std::ofstream(folder / "strings.json") << R"({"NSDateCategory.text1": "刚刚"})";
    Bundle bundle(folder);
    EXPECT_EQ(bundle.version(), "2.3");
    EXPECT_EQ(bundle.build(), "");  // not a text
    // The information has no display name, so the bundle falls back to the name the main one
    // shows.
    EXPECT_EQ(bundle.displayName(), "沐柚");
    EXPECT_EQ(bundle.localizedString("NSDateCategory.text1"), "刚刚");
    EXPECT_EQ(bundle.localizedString("NSDateCategory.text2"), "NSDateCategory.text2");
    EXPECT_EQ(bundle.pathForResource("Info", "json"), folder / "Info.json");
    // The path leads back to the file found just above, yet it is refused: a resource name may not
    // step out of the folder with "..".
    EXPECT_EQ(bundle.pathForResource("../bundle/Info", "json"), std::nullopt);
    // An unknown picture still gives an object that carries the name asked for, so the caller gets
    // no null here.
    EXPECT_EQ(Bundle::imageNamed("no_such_artwork")->name(), "no_such_artwork");
}

TEST_F(ScreenFlowTest, aSnapshotShowsTheBarsTheTitleAndTheButton) {
    auto& bar = home->navigationController()->navigationBar();
    bar.setBarTintColor(Color::rgb(126, 206, 244));
    bar.setTitleTextAttributes({Color::whiteColor(), std::nullopt});
    const auto file = std::filesystem::current_path() / "ScreenFlowTest-home@2x.png";
    ASSERT_TRUE(ui.snapshot(file));
    auto image = Image::fromFile(file);
    ASSERT_TRUE(image);
    // The size is in points: "@2x" in the file name stands for two pixels to a point, so loading
    // gives 375 by 667 again.
    EXPECT_EQ(image->size(), (Size{375, 667}));
    // The bar's colour reaches up under the status bar; the tab bar is light.
    EXPECT_EQ(pixelAt(*image, {5, 5}).rgba8(), Color::rgb(126, 206, 244).rgba8());
    EXPECT_EQ(pixelAt(*image, {5, 40}).rgba8(), Color::rgb(126, 206, 244).rgba8());
    // Point 660 lies inside the tab bar, which runs from 618 to 667. The check on red above 0.9 is
    // loose because the bar is translucent and its exact colour depends on what is behind it.
    EXPECT_GT(pixelAt(*image, {5, 660}).r, 0.9);
    std::cout << "snapshot: " << file.string() << "\n";
}

}  // namespace
