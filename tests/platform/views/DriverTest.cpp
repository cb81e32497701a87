// The UI test driver itself: what counts as on screen, finders, gestures through hit testing,
// the top screen, failures it reports and the tree dump.

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "platform/testing/ui/UIFixture.h"
#include "platform/views/core/Application.h"
#include "platform/views/controls/Button.h"
#include "platform/views/core/GestureRecognizer.h"
#include "platform/views/controls/Label.h"
#include "platform/views/screens/NavigationController.h"
#include "platform/views/controls/PlaceholderTextView.h"
#include "platform/views/screens/TabBarController.h"
#include "platform/views/controls/TextField.h"

using namespace platform;

namespace {

class DriverTest : public test::UIFixture {
protected:
    void SetUp() override {
        UIFixture::SetUp();
        screen = ViewController::make();
        show(screen);
    }

    template <typename T>
    std::shared_ptr<T> add(std::shared_ptr<T> view, View* parent = nullptr) {
        (parent ? parent : screen->view().get())->addSubview(view);
        return view;
    }

    std::shared_ptr<Label> label(const std::string& text, Rect frame) {
        auto l = View::make<Label>(frame);
        l->setText(text);
        return l;
    }

    ViewControllerRef screen;
};

TEST_F(DriverTest, onScreenMeansInTheWindowShownInsideAndUncovered) {
    auto plain = add(label("看得见", Rect(10, 100, 100, 20)));
    auto hiddenParent = add(View::make<View>(Rect(0, 200, 375, 50)));
    hiddenParent->setHidden(true);
    auto inHidden = add(label("藏起来", Rect(10, 10, 100, 20)), hiddenParent.get());
    auto faded = add(label("透明", Rect(10, 300, 100, 20)));
    faded->setAlpha(0);
    auto outside = add(label("屏幕外", Rect(400, 100, 100, 20)));
    auto clipper = add(View::make<View>(Rect(0, 400, 50, 50)));
    clipper->setClipsToBounds(true);
    auto clipped = add(label("剪掉", Rect(60, 0, 100, 20)), clipper.get());
    auto under = add(label("压住", Rect(10, 500, 100, 20)));
    auto seeThrough = add(View::make<View>(Rect(0, 490, 375, 40)));
    seeThrough->setBackgroundColor(Color::black().withAlpha(0.4));
    auto covered = add(label("盖住", Rect(10, 600, 100, 20)));
    auto cover = add(View::make<View>(Rect(0, 590, 375, 40)));
    cover->setBackgroundColor(Color::whiteColor());
    auto detached = label("不在窗口", Rect(0, 0, 100, 20));

    EXPECT_TRUE(ui.isOnScreen(*plain));
    EXPECT_TRUE(ui.isOnScreen(*under));  // a see-through cover leaves it visible
    for (View* v : {static_cast<View*>(inHidden.get()), static_cast<View*>(faded.get()), static_cast<View*>(outside.get()),
                    static_cast<View*>(clipped.get()), static_cast<View*>(covered.get()), static_cast<View*>(detached.get())}) {
        EXPECT_FALSE(ui.isOnScreen(*v)) << *test::Driver::textOf(*v);
    }
    EXPECT_EQ(ui.findByText("盖住").size(), 0u);
    EXPECT_EQ(ui.findByText("盖住", true).size(), 1u);
}

TEST_F(DriverTest, findersByTextClassTagAndLabel) {
    auto button = add(View::make<Button>(Rect(10, 100, 200, 44), ButtonType::System));
    button->setTitle("登录");
    button->setTag(12);
    button->setAccessibilityLabel("login");
    auto field = add(View::make<TextField>(Rect(10, 160, 200, 40)));
    field->setPlaceholder("请输入密码");
    auto note = add(View::make<PlaceholderTextView>(Rect(10, 220, 200, 80)));
    note->setPlaceholder("说点什么");
    auto back = add(label("登录", Rect(10, 320, 100, 20)));

    // The button's title label is inside a match and left out; front-most first.
    EXPECT_EQ(ui.findByText("登录"), (std::vector<View*>{back.get(), button.get()}));
    EXPECT_EQ(ui.findByText("请输入密码"), (std::vector<View*>{field.get()}));
    EXPECT_EQ(ui.findByText("说点什么"), (std::vector<View*>{note.get()}));
    // A placeholder shows only while the text is empty.
    field->setText("secret");
    EXPECT_TRUE(ui.findByText("请输入密码").empty());
    EXPECT_EQ(ui.findByText("secret"), (std::vector<View*>{field.get()}));
    ASSERT_TRUE(ui.typeInto(*note, "你好"));
    EXPECT_FALSE(note->showsPlaceholder());
    EXPECT_EQ(ui.findByText("你好"), (std::vector<View*>{note.get()}));
    EXPECT_EQ(ui.findByClass("TextField"), (std::vector<View*>{field.get()}));
    EXPECT_EQ(ui.findAll<Button>(), (std::vector<Button*>{button.get()}));
    EXPECT_EQ(ui.findByTag(12), button.get());
    EXPECT_EQ(ui.findByAccessibilityLabel("login"), button.get());
    EXPECT_EQ(ui.findByTag(99), nullptr);
}

TEST_F(DriverTest, tapsGoWhereHitTestingSends) {
    int taps = 0;
    auto button = add(View::make<Button>(Rect(10, 100, 200, 44)));
    button->setTitle("发送");
    button->addTarget(ControlEventTouchUpInside, [&](Control&) { ++taps; });
    EXPECT_TRUE(ui.tap("发送"));
    EXPECT_EQ(taps, 1);
    EXPECT_EQ(ui.tapAt({20, 110}), button.get());
    EXPECT_EQ(taps, 2);
    EXPECT_EQ(ui.tapAt({300, 110}), screen->view().get());

    // Partly off screen: the centre of the part that shows is tapped.
    button->setFrame(Rect(300, 100, 200, 44));
    EXPECT_TRUE(ui.tap(*button));
    EXPECT_EQ(taps, 3);

    // Nothing gets through while the application ignores interaction events.
    Application::shared().beginIgnoringInteractionEvents();
    EXPECT_FALSE(ui.tap(*button));
    Application::shared().endIgnoringInteractionEvents();
    EXPECT_TRUE(ui.tap(*button));
    EXPECT_EQ(taps, 4);
}

TEST_F(DriverTest, longPressAndDragDriveRecognizersOnTheClock) {
    auto pad = add(View::make<View>(Rect(0, 100, 375, 300)));
    std::vector<GestureState> pressed;
    pad->addGestureRecognizer(std::make_shared<LongPressGestureRecognizer>(
        [&](GestureRecognizer& r) { pressed.push_back(r.state()); }));
    Point moved;
    pad->addGestureRecognizer(std::make_shared<PanGestureRecognizer>([&](GestureRecognizer& r) {
        moved = static_cast<PanGestureRecognizer&>(r).translationInView(nullptr);
    }));

    EXPECT_TRUE(ui.longPress(*pad, 1.0));
    EXPECT_EQ(pressed, (std::vector<GestureState>{GestureState::Began, GestureState::Ended}));
    EXPECT_TRUE(ui.swipe(*pad, -120, 0));
    EXPECT_EQ(moved, (Point{-120, 0}));
}

TEST_F(DriverTest, topFollowsPresentedTabsAndStacks) {
    auto inner = ViewController::make();
    auto stack = std::make_shared<NavigationController>(ViewController::make());
    auto tabs = std::make_shared<TabBarController>();
    tabs->setViewControllers({stack, ViewController::make()});
    show(tabs);
    EXPECT_EQ(ui.topController(), stack->topViewController());
    stack->pushViewController(inner, false);
    EXPECT_EQ(ui.topController(), inner.get());
    auto modalTop = ViewController::make();
    inner->presentViewController(std::make_shared<NavigationController>(modalTop), false);
    EXPECT_EQ(ui.topController(), modalTop.get());
    EXPECT_EQ(ui.top<NavigationController>(), nullptr);
}

TEST_F(DriverTest, whatItCannotFindIsATestFailure) {
    EXPECT_NONFATAL_FAILURE(ui.tap("没有"), "no view on screen shows \"没有\"");
    EXPECT_NONFATAL_FAILURE(ui.tapBack(), "no back button");
    EXPECT_NONFATAL_FAILURE(ui.tapTab(0), "no tab 0");
    EXPECT_NONFATAL_FAILURE(ui.tapAlertButton("确定"), "no alert");
    EXPECT_NONFATAL_FAILURE(ui.typeText("1"), "no keyboard is shown to type \"1\" on");
    auto shown = add(label("标签", Rect(10, 100, 100, 20)));
    EXPECT_NONFATAL_FAILURE(ui.typeInto(*shown, "1"), "did not make it first responder");
}

TEST_F(DriverTest, theTreeDumpShowsClassFrameTextAndStates) {
    auto button = add(View::make<Button>(Rect(10, 100, 200, 44)));
    button->setTitle("登录");
    button->setTag(3);
    button->setEnabled(false);
    auto hidden = add(label("藏", Rect(0, 0, 10, 10)));
    hidden->setHidden(true);
    const std::string dump = ui.dumpTree();
    EXPECT_NE(dump.find("Window (0,0 375x667)\n  View (0,0 375x667) <ViewController>\n"), std::string::npos) << dump;
    EXPECT_NE(dump.find("    Button (10,100 200x44) \"登录\" tag=3 disabled\n"), std::string::npos) << dump;
    EXPECT_NE(dump.find("      Label ("), std::string::npos) << dump;
    EXPECT_NE(dump.find("    Label (0,0 10x10) \"藏\" hidden no-touch\n"), std::string::npos) << dump;
}

class SmallDeviceTest : public test::UIFixture {
protected:
    Screen device() const override { return Screen{{320, 568}, 2, std::nullopt, "iPhone6,1", "8.4"}; }
};

TEST_F(SmallDeviceTest, theWindowTakesTheDeviceProfilesSize) {
    EXPECT_EQ(window().bounds(), Rect(0, 0, 320, 568));
    auto screen = show(ViewController::make());
    EXPECT_EQ(screen->view()->frame(), Rect(0, 0, 320, 568));
}

}  // namespace
