// The base screen: its look on a navigation stack (root and pushed), the title label, the
// waiting indicator, the custom back button and the removal of its notification observers.

#include "ui/base/BaseViewController.h"

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "platform/core/NotificationCenter.h"
#include "platform/testing/ui/UIFixture.h"
#include "platform/views/controls/ActivityIndicatorView.h"
#include "platform/views/controls/Button.h"
#include "platform/views/controls/Label.h"
#include "platform/views/screens/BarButtonItem.h"
#include "platform/views/screens/NavigationController.h"
#include "platform/views/text/TextLayout.h"

using namespace muyou;
using platform::Color;
using platform::Rect;

namespace {

class BaseScreen : public BaseViewController {
public:
    // The default title lets the screen be made without arguments, as the push by class further
    // down does.
    explicit BaseScreen(std::string title = {}) { setTitle(std::move(title)); }
    std::string className() const override { return "BaseScreen"; }
};

// A screen that forgets to run the base's viewDidLoad.
class ForgetfulScreen : public BaseViewController {
protected:
    // Leaves out the base call on purpose, to show which parts of the look come from the base's
    // viewDidLoad.
    void viewDidLoad() override {}
};

// A screen that listens for a notification and leaves the removal to the base.
class ListeningScreen : public BaseViewController {
public:
    // The counter lives outside the screen, so a test can still read it after the screen is
    // destroyed.
    explicit ListeningScreen(int& heard) : heard_(heard) {}
    void listen() {
        // Registers once under this and once under notificationOwner(), so a single post is
        // expected to raise the count by two. Both callbacks capture this and must not outlive the
        // screen.
        platform::NotificationCenter::defaultCenter().addObserver(this, "refreshList", [this](auto&) { ++heard_; });
        platform::NotificationCenter::defaultCenter().addObserver(notificationOwner(), "", [this](auto&) { ++heard_; });
    }

private:
    int& heard_;
};

// A second base first, so that the screen's own `this` differs from its BaseViewController part.
struct Listener {
    virtual ~Listener() = default;
    int padding = 0;
};
class MixedScreen : public Listener, public BaseViewController {
public:
    explicit MixedScreen(int& heard) : heard_(heard) {}
    void listen() {
        // Here this points to the whole MixedScreen, not to its BaseViewController part, and the
        // base's removal is still expected to find the observer.
        platform::NotificationCenter::defaultCenter().addObserver(this, "refreshList", [this](auto&) { ++heard_; });
    }

private:
    int& heard_;
};

const Color kScreenGrey = Color::rgb(245, 245, 245);

class BaseViewControllerTest : public platform::test::UIFixture {
protected:
    std::shared_ptr<platform::NavigationController> stack(platform::ViewControllerRef root) {
        auto nav = std::make_shared<platform::NavigationController>(root);
        show(nav);
        return nav;
    }
    void push(platform::NavigationController& nav, platform::ViewControllerRef screen) {
        nav.pushViewController(screen, true);
        // ASSERT_TRUE needs a function returning void, so the helper returns nothing. A failure
        // here leaves only push, not the test that called it.
        ASSERT_TRUE(ui.settle());
    }
    static std::string backTitle(platform::NavigationController& nav) {
        auto* back = nav.navigationBar().backButton();
        // The placeholder makes a missing button fail as a plain string comparison instead of a
        // null dereference.
        return back ? back->currentTitle() : "(none)";
    }
};

}  // namespace

TEST_F(BaseViewControllerTest, theRootSetsNoBackItemAndAPushedScreenGivesItsFollowersReturn) {
    auto root = std::make_shared<BaseScreen>("首页");
    auto nav = stack(root);
    const auto barTint = nav->navigationBar().tintColor();
    EXPECT_EQ(root->navigationItem().backBarButtonItem(), nullptr);
    EXPECT_EQ(nav->navigationBar().tintColor(), barTint);

    auto detail = std::make_shared<BaseScreen>("详情");
    push(*nav, detail);
    // The pushed screen shows the platform's back title (the root's title): the root set none.
    EXPECT_EQ(backTitle(*nav), "首页");
    // A back item describes the button shown on the screen above its owner, so this one becomes
    // visible only after the next push.
    ASSERT_NE(detail->navigationItem().backBarButtonItem(), nullptr);
    EXPECT_EQ(detail->navigationItem().backBarButtonItem()->title(), "返回");
    EXPECT_EQ(nav->navigationBar().tintColor(), Color::whiteColor());

    // A screen pushed above the base screen shows its "返回", not its title "详情".
    push(*nav, platform::ViewController::make());
    EXPECT_EQ(backTitle(*nav), "返回");
    ASSERT_TRUE(ui.tapBack());
    ASSERT_TRUE(ui.settle());
    EXPECT_EQ(nav->topViewController(), detail.get());
}

TEST_F(BaseViewControllerTest, aViewLoadedBeforeItIsPushedSetsTheBackItemButNoTint) {
    auto nav = stack(std::make_shared<BaseScreen>("首页"));
    const auto barTint = nav->navigationBar().tintColor();
    auto early = std::make_shared<BaseScreen>("早");
    // Asking for the view runs viewDidLoad while there is no navigation bar to tint. The later
    // push does not load the view again, so the bar keeps its colour.
    early->view();  // loads off any stack
    ASSERT_NE(early->navigationItem().backBarButtonItem(), nullptr);
    EXPECT_EQ(early->navigationItem().backBarButtonItem()->title(), "返回");
    push(*nav, early);
    EXPECT_EQ(nav->navigationBar().tintColor(), barTint);
}

TEST_F(BaseViewControllerTest, theViewIsGreyAndBeginsBelowTheBar) {
    auto root = std::make_shared<BaseScreen>("首页");
    auto nav = stack(root);
    EXPECT_EQ(root->view()->backgroundColor(), kScreenGrey);
    EXPECT_EQ(root->edgesForExtendedLayout(), unsigned(platform::RectEdgeNone));
    const Rect inWindow = root->view()->convertRectTo(root->view()->bounds(), nullptr);
    EXPECT_EQ(inWindow.y(), 64);  // status bar and navigation bar above it

    // A subclass that skips the base keeps the platform's look and sets no back item.
    auto forgetful = std::make_shared<ForgetfulScreen>();
    push(*nav, forgetful);
    EXPECT_EQ(forgetful->view()->backgroundColor(), Color::whiteColor());
    EXPECT_EQ(forgetful->edgesForExtendedLayout(), unsigned(platform::RectEdgeAll));
    EXPECT_EQ(forgetful->navigationItem().backBarButtonItem(), nullptr);
}

TEST_F(BaseViewControllerTest, theTitleIsAWhiteTwentyPointLabelSizedToItsText) {
    auto root = std::make_shared<BaseScreen>();
    auto nav = stack(root);
    root->setTitleLabelString("我的订单");
    auto* first = dynamic_cast<platform::Label*>(root->navigationItem().titleView().get());
    // The cast gives null if the title view is missing or not a Label, so this must hold before
    // first is used.
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(root->titleLabelString(), "我的订单");
    EXPECT_EQ(first->text(), "我的订单");
    EXPECT_EQ(first->font(), platform::Font::system(20));
    EXPECT_EQ(first->textColor(), Color::whiteColor());
    const auto measured = platform::textSize("我的订单", platform::Font::system(20));
    EXPECT_EQ(first->bounds().size, measured);  // the bar places it
    // Guards the size comparison above, which would also pass if both sizes were zero. The text
    // has four characters at 20 points.
    EXPECT_GT(measured.width, 70);
    // The bar shows it.
    EXPECT_EQ(nav->navigationBar().titleView(), first);
    EXPECT_TRUE(ui.shows("我的订单"));

    root->setTitleLabelString("");
    auto* empty = dynamic_cast<platform::Label*>(root->navigationItem().titleView().get());
    ASSERT_NE(empty, nullptr);
    EXPECT_NE(empty, first);  // a new label each call
    // Empty text still gets a label, of zero size, instead of removing the title view.
    EXPECT_EQ(empty->bounds().size, platform::Size(0, 0));
    EXPECT_EQ(root->titleLabelString(), "");
}

TEST_F(BaseViewControllerTest, theWaitingIconIsMadeOnceAboveTheMiddleAndStaysWhereItWasMade) {
    auto root = std::make_shared<BaseScreen>("首页");
    stack(root);
    const Rect bounds = root->view()->bounds();
    // The window is 667 high and the view begins 64 down, which leaves 603. The icon positions
    // below follow from this size.
    EXPECT_EQ(bounds.size, platform::Size(375, 667 - 64));

    root->dismissWaitingIcon();  // never shown: nothing happens
    EXPECT_EQ(root->waitingIcon(), nullptr);

    // The button spans 500 to 544 vertically, clear of the icon, so the tap further down shows
    // that waiting does not block the rest of the screen.
    auto under = platform::View::make<platform::Button>(Rect(20, 500, 335, 44), platform::ButtonType::System);
    under->setTitle("下一步");
    int taps = 0;
    under->addTarget(platform::ControlEventTouchUpInside, [&](auto&) { ++taps; });
    root->view()->addSubview(under);

    root->showWaitingIcon();
    platform::View* icon = root->waitingIcon();
    ASSERT_NE(icon, nullptr);
    // With a 375 by 603 view this is x 157.5 and y 241.5. The icon's centre is then at 271.5,
    // which is 30 above the middle of the view.
    EXPECT_EQ(icon->frame(), Rect(bounds.width() / 2 - 30, bounds.height() / 2 - 60, 60, 60));
    EXPECT_EQ(icon->backgroundColor(), Color::black().withAlpha(0.6));
    EXPECT_EQ(icon->cornerRadius(), 5);
    auto* spinner = dynamic_cast<platform::ActivityIndicatorView*>(icon->subviews().at(0).get());
    ASSERT_NE(spinner, nullptr);
    // A 30 point spinner inset by 15 on each side sits centred in the 60 point icon.
    EXPECT_EQ(spinner->frame(), Rect(15, 15, 30, 30));
    EXPECT_EQ(spinner->style(), platform::ActivityIndicatorStyle::WhiteLarge);
    EXPECT_TRUE(spinner->isAnimating());
    EXPECT_TRUE(ui.isOnScreen(*spinner));

    // The rest of the screen stays usable.
    ASSERT_TRUE(ui.tap("下一步"));
    EXPECT_EQ(taps, 1);

    // Content added later goes under it again when shown again; another offset does not move it.
    root->view()->addSubview(platform::View::make(Rect(0, 0, 375, 600)));
    root->dismissWaitingIcon();
    // Dismissing hides the icon without destroying it, so the pointer taken earlier stays usable
    // and the spinner keeps turning.
    EXPECT_TRUE(icon->isHidden());
    EXPECT_TRUE(spinner->isAnimating());
    // The icon already exists, so neither the offset here nor the text in the next call has an
    // effect beyond showing it.
    root->showWaitingIcon(100);
    root->showWaitingIconWithText("提交预约");
    EXPECT_EQ(root->waitingIcon(), icon);
    EXPECT_FALSE(icon->isHidden());
    EXPECT_EQ(icon->frame(), Rect(bounds.width() / 2 - 30, bounds.height() / 2 - 60, 60, 60));
    EXPECT_EQ(root->view()->subviews().back().get(), icon);
    // Three show calls have run by now, and a second icon would appear here as a second spinner.
    EXPECT_EQ(ui.findAll<platform::ActivityIndicatorView>().size(), 1u);
    EXPECT_FALSE(ui.shows("提交预约"));
}

TEST_F(BaseViewControllerTest, theFirstOffsetPlacesTheIcon) {
    auto root = std::make_shared<BaseScreen>("首页");
    stack(root);
    root->showWaitingIcon(100);
    const Rect bounds = root->view()->bounds();
    // The offset is added downwards to the usual centre: 301.5 - 30 + 100 gives 371.5.
    EXPECT_EQ(root->waitingIcon()->center(), platform::Point(bounds.width() / 2, bounds.height() / 2 - 30 + 100));
}

TEST_F(BaseViewControllerTest, theCustomBackButtonAndPushByClassWalkTheStack) {
    auto root = std::make_shared<BaseScreen>("首页");
    auto nav = stack(root);
    // The result has the pushed screen's own type, so the base's methods can be called on it
    // without a cast.
    auto pushed = root->pushViewControllerOfClass<BaseScreen>();
    ASSERT_TRUE(ui.settle());
    EXPECT_EQ(nav->topViewController(), pushed.get());

    // The custom button appears only when a screen asks for it; until then a pushed screen shows
    // the platform's back button.
    pushed->initBackBarButton();
    auto item = pushed->navigationItem().leftBarButtonItem();
    ASSERT_NE(item, nullptr);
    auto* button = dynamic_cast<platform::Button*>(item->customView().get());
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->bounds().size, platform::Size(60, 44));
    EXPECT_EQ(nav->navigationBar().backButton(), nullptr);  // the custom item replaces it
    auto& label = ui.within(*button).find<platform::Label>("返回");
    // The label leaves the left 20 points of the button free and fills the remaining 40 of its 60.
    EXPECT_EQ(label.frame(), Rect(20, 0, 40, 44));
    EXPECT_EQ(label.textColor(), Color::rgb(245, 245, 245));
    EXPECT_EQ(label.font(), platform::Font::system(16));

    // Tapping the custom button has to pop the screen itself, since the platform's back button is
    // no longer there.
    ASSERT_TRUE(ui.tap(*button));
    ASSERT_TRUE(ui.settle());
    EXPECT_EQ(nav->topViewController(), root.get());
    EXPECT_FALSE(root->shouldAutorotate());

    // With the back button hidden the custom one is made hidden.
    auto hiding = std::make_shared<BaseScreen>();
    // The flag is set before the custom button is made, because the button takes its hidden state
    // at that moment.
    hiding->navigationItem().setHidesBackButton(true);
    hiding->initBackBarButton();
    EXPECT_TRUE(hiding->navigationItem().leftBarButtonItem()->customView()->isHidden());
}

TEST_F(BaseViewControllerTest, aScreenThatGoesAwayStopsObserving) {
    auto& center = platform::NotificationCenter::defaultCenter();
    // The center is shared by the whole process, so the final count is compared with this one and
    // not with zero.
    const std::size_t before = center.observerCount();
    int heard = 0;
    {
        // This is the only owner the test keeps, so the closing brace destroys the screen and with
        // it should go both registrations.
        auto screen = std::make_shared<ListeningScreen>(heard);
        screen->view();
        screen->listen();
        center.post("refreshList");
        EXPECT_EQ(heard, 2);
    }
    {
        auto mixed = std::make_shared<MixedScreen>(heard);
        mixed->view();
        mixed->listen();
        center.post("refreshList");
        // Up by one from 2: only the mixed screen heard this post, so the first screen's two
        // observers are gone.
        EXPECT_EQ(heard, 3);
    }
    center.post("refreshList");
    center.post("other");
    EXPECT_EQ(heard, 3);
    // The counter alone would miss an observer that stays registered without being called, so the
    // registrations are counted too.
    EXPECT_EQ(center.observerCount(), before);
}
