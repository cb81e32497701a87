// Bar items with a custom view in a navigation bar keep the size they were given, buttons too;
// a custom button given no size fits its content like the bar's own buttons.

#include <memory>

#include <gtest/gtest.h>

#include "platform/testing/ui/UIFixture.h"
#include "platform/views/controls/Button.h"
#include "platform/views/controls/Label.h"
#include "platform/views/screens/BarButtonItem.h"
#include "platform/views/screens/NavigationController.h"

namespace platform {
namespace {

class NavigationBarCustomViewTest : public test::UIFixture {};

TEST_F(NavigationBarCustomViewTest, customViewsKeepTheirSizeAndUnsizedButtonsFit) {
    auto screen = ViewController::make();
    auto sized = View::make<Button>(Rect(0, 0, 60, 44));
    sized->setTitle("返回");
    auto unsized = View::make<Button>(ButtonType::System);
    unsized->setTitle("完成");
    auto plain = View::make(Rect(0, 0, 40, 40));
    screen->navigationItem().setLeftBarButtonItem(BarButtonItem::withCustomView(sized));
    screen->navigationItem().setRightBarButtonItems(
        {BarButtonItem::withCustomView(unsized), BarButtonItem::withCustomView(plain)});
    auto nav = show(std::make_shared<NavigationController>(screen));
    nav->navigationBar().layoutIfNeeded();

    EXPECT_EQ(sized->bounds().size, Size(60, 44));
    EXPECT_EQ(plain->bounds().size, Size(40, 40));
    EXPECT_EQ(unsized->bounds().size.height, NavigationBar::height);
    EXPECT_EQ(unsized->bounds().size.width, std::max(unsized->sizeThatFits({0, 0}).width, 30.0));
    int taps = 0;
    sized->addTarget(ControlEventTouchUpInside, [&](Control&) { ++taps; });
    ASSERT_TRUE(ui.tap(*sized));
    EXPECT_EQ(taps, 1);
}

TEST_F(NavigationBarCustomViewTest, aTitleViewLaidOutBeforeTheBarHasASizeKeepsItsOwnSize) {
    auto screen = ViewController::make();
    auto title = View::make<Label>(Rect(0, 0, 80, 24));
    title->setText("发现");
    screen->navigationItem().setTitleView(title);
    auto nav = std::make_shared<NavigationController>(screen);
    // A stack made before any window lays it out, as a tab's is.
    NavigationBar& bar = nav->navigationBar();
    bar.setFrame(Rect(0, 20, 0, NavigationBar::height));
    bar.layoutIfNeeded();

    show(nav);
    bar.layoutIfNeeded();
    EXPECT_EQ(title->bounds().size, Size(80, 24));
    EXPECT_EQ(title->frame().midX(), bar.bounds().midX());
}

}  // namespace
}  // namespace platform
