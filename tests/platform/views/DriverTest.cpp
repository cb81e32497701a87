// The UI test driver itself: what counts as on screen, finders, gestures through hit testing,
// the top screen, settling, the failures it reports (a tap that cannot happen as written, a
// finder that finds none or several) and the tree dump.

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "platform/core/NotificationCenter.h"
#include "platform/testing/ui/UIFixture.h"
#include "platform/views/core/Application.h"
#include "platform/views/controls/Button.h"
#include "platform/views/core/GestureRecognizer.h"
#include "platform/views/overlays/AlertView.h"
#include "platform/views/overlays/Keyboard.h"
#include "platform/views/controls/Label.h"
#include "platform/views/screens/NavigationBar.h"
#include "platform/views/screens/NavigationController.h"
#include "platform/views/controls/PlaceholderTextView.h"
#include "platform/views/controls/ScrollView.h"
#include "platform/views/screens/TabBar.h"
#include "platform/views/screens/TabBarController.h"
#include "platform/views/controls/TextField.h"
#include "platform/views/overlays/Toast.h"

using namespace platform;

// A failure of a checked finder also throws, to end the test; here the throw is caught so that
// the failure itself can be checked.
#define EXPECT_FINDER_FAILURE(statement, text) \
    EXPECT_NONFATAL_FAILURE(try { (void)(statement); } catch (const test::DriverFailure&) {}, text)

namespace {

class DriverTest : public test::ScreenFixture {
protected:
    // Makes the label without putting it in the window; the test passes it to add(), or keeps it
    // out on purpose. The frame is in the coordinates of the view it is later added to.
    std::shared_ptr<Label> label(const std::string& text, Rect frame) {
        auto l = View::make<Label>(frame);
        l->setText(text);
        return l;
    }

    // A button that counts its taps in `taps`.
    std::shared_ptr<Button> button(const std::string& title, Rect frame) {
        auto b = View::make<Button>(frame, ButtonType::System);
        b->setTitle(title);
        // The target captures the fixture, so every button made here counts into the same `taps`.
        // Tests with several buttons therefore compare running totals.
        b->addTarget(ControlEventTouchUpInside, [this](Control&) { ++taps; });
        return b;
    }

    // Starts at 0 for each test, since gtest builds a new fixture object for every one.
    int taps = 0;
};

TEST_F(DriverTest, onScreenMeansInTheWindowShownInsideAndUncovered) {
    auto plain = add(label("看得见", Rect(10, 100, 100, 20)));
    auto hiddenParent = add(View::make<View>(Rect(0, 200, 375, 50)));
    hiddenParent->setHidden(true);
    // The label itself is not hidden; its parent is. Being on screen has to be judged through the
    // whole chain of superviews.
    auto inHidden = add(label("藏起来", Rect(10, 10, 100, 20)), hiddenParent.get());
    auto faded = add(label("透明", Rect(10, 300, 100, 20)));
    faded->setAlpha(0);
    auto outside = add(label("屏幕外", Rect(400, 100, 100, 20)));
    auto clipper = add(View::make<View>(Rect(0, 400, 50, 50)));
    clipper->setClipsToBounds(true);
    // The label starts at x 60 in a clipper 50 wide, so nothing of it is left to see, although its
    // place in the window lies well inside the screen.
    auto clipped = add(label("剪掉", Rect(60, 0, 100, 20)), clipper.get());
    auto under = add(label("压住", Rect(10, 500, 100, 20)));
    auto seeThrough = add(View::make<View>(Rect(0, 490, 375, 40)));
    // Alpha 0.4 lets the label below show through. The opaque white view further down spans y 590
    // to 630 and hides its label at 600 to 620 entirely.
    seeThrough->setBackgroundColor(Color::black().withAlpha(0.4));
    auto covered = add(label("盖住", Rect(10, 600, 100, 20)));
    auto cover = add(View::make<View>(Rect(0, 590, 375, 40)));
    cover->setBackgroundColor(Color::whiteColor());
    auto detached = label("不在窗口", Rect(0, 0, 100, 20));

    EXPECT_TRUE(ui.isOnScreen(*plain));
    EXPECT_TRUE(ui.isOnScreen(*under));  // a see-through cover leaves it visible
    for (View* v : {static_cast<View*>(inHidden.get()), static_cast<View*>(faded.get()), static_cast<View*>(outside.get()),
                    static_cast<View*>(clipped.get()), static_cast<View*>(covered.get()), static_cast<View*>(detached.get())}) {
        // Every view in the list is a label with a text, so the result of textOf can be
        // dereferenced to name the one that fails.
        EXPECT_FALSE(ui.isOnScreen(*v)) << *test::Driver::textOf(*v);
    }
    EXPECT_EQ(ui.findByText("盖住").size(), 0u);
    // With `true` the finder also returns views that are not on screen, here the covered label.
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
    // Added after the button, so it is in front of it and comes first in the matches below,
    // although it lies lower on the screen.
    auto back = add(label("登录", Rect(10, 320, 100, 20)));

    // The button's title label is inside a match and left out; front-most first.
    EXPECT_EQ(ui.findByText("登录"), (std::vector<View*>{back.get(), button.get()}));
    EXPECT_EQ(ui.findByText("请输入密码"), (std::vector<View*>{field.get()}));
    EXPECT_EQ(ui.findByText("说点什么"), (std::vector<View*>{note.get()}));
    // A placeholder shows only while the text is empty.
    field->setText("secret");
    EXPECT_TRUE(ui.findByText("请输入密码").empty());
    EXPECT_EQ(ui.findByText("secret"), (std::vector<View*>{field.get()}));
    // Goes through the driver's typing instead of setText, so the change of the placeholder is
    // checked for typed text as well.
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
    auto send = add(button("发送", Rect(10, 100, 200, 44)));
    EXPECT_TRUE(ui.tap("发送"));
    EXPECT_EQ(taps, 1);
    EXPECT_EQ(ui.tapAt({20, 110}), send.get());
    EXPECT_EQ(taps, 2);
    // The button ends at x 210, so a touch at x 300 misses it and lands on the screen's root view.
    // The count stays at 2, as the 3 after the next tap confirms.
    EXPECT_EQ(ui.tapAt({300, 110}), screen->view().get());

    // Partly off screen: the centre of the part that shows is tapped.
    send->setFrame(Rect(300, 100, 200, 44));
    EXPECT_TRUE(ui.tap(*send));
    EXPECT_EQ(taps, 3);

    // Half under a view that takes touches: the half that shows is tapped.
    auto cover = add(View::make<View>(Rect(0, 0, 375, 122)));
    EXPECT_TRUE(ui.tap(*send));
    EXPECT_EQ(taps, 4);
    cover->removeFromSuperview();

    // Nothing gets through while the application ignores interaction events.
    Application::shared().beginIgnoringInteractionEvents();
    EXPECT_NONFATAL_FAILURE(ui.tap(*send), "the window takes no touches now");
    // Has to follow the begin call above before the next tap, or the window would go on refusing
    // touches.
    Application::shared().endIgnoringInteractionEvents();
    EXPECT_TRUE(ui.tap(*send));
    EXPECT_EQ(taps, 5);
}

TEST_F(DriverTest, aTapOnATextShownTwiceFailsUnlessExactlyOneOfThemTakesTaps) {
    auto top = add(View::make<View>(Rect(0, 100, 375, 100)));
    auto bottom = add(View::make<View>(Rect(0, 300, 375, 100)));
    add(button("确定", Rect(20, 10, 335, 44)), top.get());
    add(button("确定", Rect(20, 10, 335, 44)), bottom.get());
    // The frames in the message are in window coordinates: y 10 inside containers at 100 and 300
    // gives 110 and 310. The lower button is listed first because its container was added last and
    // is in front.
    EXPECT_NONFATAL_FAILURE(ui.tap("确定"), "tap(\"确定\"): 2 views on screen show \"确定\" and 2 of them take a tap: "
                                            "Button (20,310 335x44) \"确定\"; Button (20,110 335x44) \"确定\"; narrow");
    EXPECT_EQ(taps, 0);
    // Narrowed to one part of the screen, it is found.
    EXPECT_TRUE(ui.within(*bottom).tap("确定"));
    EXPECT_EQ(taps, 1);

    // A heading that shows the button's title takes no tap: the button is meant.
    auto heading = add(label("提交", Rect(20, 450, 335, 20)));
    add(button("提交", Rect(20, 500, 335, 44)));
    EXPECT_TRUE(ui.tap("提交"));
    EXPECT_EQ(taps, 2);
    // Two texts, neither of which does anything when tapped: which was meant cannot be told.
    add(label("说明", Rect(20, 560, 100, 20)));
    add(label("说明", Rect(20, 590, 100, 20)));
    EXPECT_NONFATAL_FAILURE(ui.tap("说明"), "2 views on screen show \"说明\" and 0 of them take a tap");
    // Alone, a text is tapped whatever it does.
    EXPECT_TRUE(ui.within(*heading).tap("提交"));
    EXPECT_EQ(taps, 2);
}

TEST_F(DriverTest, aTapOnACoveredTextFailsAndTouchesNothing) {
    // One way of covering the button. `cover` adds the covering view and returns it, so that the
    // loop can take it away again; `failure` is the part of the message that must appear.
    struct Case {
        std::string name;
        std::function<ViewRef(Button& target)> cover;  // puts a cover over the target
        std::string failure;
    };
    const std::vector<Case> cases{
        {"a see-through view that takes touches",
         [&](Button&) { return add(View::make<View>(Rect(0, 90, 375, 64))); },
         "tap(\"删除\"): the Button (20,100 335x44) \"删除\" is covered by View (0,90 375x64)"},
        {"an opaque view that takes no touches",
         [&](Button&) {
             auto image = add(View::make<View>(Rect(0, 90, 375, 64)));
             image->setBackgroundColor(Color::whiteColor());
             // A touch would pass through this view to the button. The tap must fail all the same,
             // because a person cannot see the button behind the opaque white.
             image->setUserInteractionEnabled(false);
             return image;
         },
         "is covered by View (0,90 375x64)"},
        {"a subview of a later sibling",
         [&](Button&) {
             auto panel = add(View::make<View>(Rect(0, 0, 375, 300)));
             panel->setUserInteractionEnabled(true);
             // The panel has no colour and the label fills it, so the label is the view a touch
             // would reach. The message has to name it and not the panel around it.
             add(label("盖", Rect(0, 0, 375, 300)), panel.get())->setUserInteractionEnabled(true);
             return panel;
         },
         "is covered by Label (0,0 375x300) \"盖\""},
        {"an alert's cover",
         [&](Button&) {
             auto alert = std::make_shared<AlertView>("提示", "", std::weak_ptr<AlertViewDelegate>(), "取消",
                                                      std::vector<std::string>{});
             alert->show();
             return alert;
         },
         "is covered by AlertView"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The target goes in before its cover, so that the cover lies above it.
        auto target = add(button("删除", Rect(20, 100, 335, 44)));
        ViewRef cover = c.cover(*target);
        EXPECT_NONFATAL_FAILURE(ui.tap("删除"), c.failure);
        // A tap on the view itself was not given a text, so the expected message is cut to start
        // at "is covered", without the tap("删除") in front.
        EXPECT_NONFATAL_FAILURE(ui.tap(*target), c.failure.substr(c.failure.find("is covered")));
        EXPECT_EQ(taps, 0);
        // Both views go before the next case. A second "删除" left on screen would make the tap by
        // text fail for being ambiguous instead of covered.
        cover->removeFromSuperview();
        target->removeFromSuperview();
    }
}

TEST_F(DriverTest, aButtonUnderTheNavigationBarIsCoveredByIt) {
    auto inner = ViewController::make();
    show(std::make_shared<NavigationController>(inner));
    auto under = button("编辑", Rect(20, 24, 335, 36));  // the screen reaches under the translucent bar
    inner->view()->addSubview(under);
    EXPECT_NONFATAL_FAILURE(ui.tap("编辑"), "is covered by NavigationBar (0,20 375x44)");
    EXPECT_EQ(taps, 0);
    // The bar covers y 20 to 64. The button lay at 24 to 60, wholly beneath it; at y 70 it is
    // clear of the bar and takes the tap.
    under->setFrame(Rect(20, 70, 335, 36));
    EXPECT_TRUE(ui.tap("编辑"));
    EXPECT_EQ(taps, 1);
}

// Sets up one button for each reason a touch cannot reach it, then checks that tap, long press and
// swipe all refuse with that reason. All the buttons count into `taps`, so the final 0 shows that
// no refused gesture got through to one of them.
TEST_F(DriverTest, aTapOnAViewAPersonCannotReachFailsAndTouchesNothing) {
    auto detached = button("不在窗口", Rect(20, 100, 100, 44));
    auto hidden = add(button("隐藏", Rect(20, 100, 100, 44)));
    hidden->setHidden(true);
    auto hiddenParent = add(View::make<View>(Rect(0, 150, 375, 50)));
    hiddenParent->setHidden(true);
    auto inHidden = add(button("藏", Rect(20, 0, 100, 44)), hiddenParent.get());
    auto faded = add(button("透明", Rect(20, 200, 100, 44)));
    faded->setAlpha(0);
    auto disabled = add(button("禁用", Rect(20, 250, 100, 44)));
    disabled->setEnabled(false);
    // The window is 667 high, so a button at y 700 lies below its lower edge.
    auto outside = add(button("屏幕外", Rect(20, 700, 100, 44)));
    auto clipper = add(View::make<View>(Rect(200, 250, 50, 50)));
    clipper->setClipsToBounds(true);
    auto clipped = add(button("剪掉", Rect(60, 0, 100, 44)), clipper.get());
    auto inert = add(View::make<View>(Rect(0, 350, 375, 50)));
    inert->setUserInteractionEnabled(false);
    auto inInert = add(button("无触", Rect(20, 0, 100, 44)), inert.get());
    auto narrow = add(View::make<View>(Rect(0, 450, 100, 50)));
    // The button starts at x 150 in a parent 100 wide. The parent does not clip, so the button is
    // drawn and can be seen, but hit testing does not look for touches outside the parent's
    // bounds.
    auto sticksOut = add(button("出界", Rect(150, 0, 100, 44)), narrow.get());

    struct Case {
        View* view;
        std::string failure;
    };
    for (const Case& c : std::vector<Case>{
             {detached.get(), "the Button (20,100 100x44) \"不在窗口\" is not in the key window"},
             {hidden.get(), "\"隐藏\" is hidden"},
             {inHidden.get(), "\"藏\" is hidden (it lies in View (0,150 375x50))"},
             {faded.get(), "\"透明\" is transparent (alpha 0)"},
             {disabled.get(), "\"禁用\" is disabled"},
             {outside.get(), "\"屏幕外\" is off screen"},
             {clipped.get(), "\"剪掉\" is off screen"},
             {inInert.get(), "\"无触\" gets no touch: it lands on View (0,0 375x667) (it lies in View (0,350 375x50), "
                             "which takes no touches)"},
             {sticksOut.get(), "\"出界\" gets no touch: it lands on View (0,0 375x667) (it sticks out of View (0,450 100x50), "
                               "which takes touches only inside its bounds)"},
         }) {
        SCOPED_TRACE(c.failure);
        EXPECT_NONFATAL_FAILURE(ui.tap(*c.view), c.failure);
        EXPECT_NONFATAL_FAILURE(ui.longPress(*c.view), c.failure);
        EXPECT_NONFATAL_FAILURE(ui.swipe(*c.view, 100, 0), c.failure);
    }
    EXPECT_EQ(taps, 0);
}

// Takes touches on every other question: hit testing and the touch disagree about it.
struct Flickering : Control {
    using Control::Control;
    // Mutable because pointInside is const and still has to count its calls.
    mutable int asked = 0;
    // The first call raises the count to 1, which is odd, and asks Control; the second raises it
    // to 2 and answers no whatever the point is. Hit testing therefore finds the view, and the
    // touch that follows goes past it to the root view.
    bool pointInside(Point point) const override { return ++asked % 2 == 1 && Control::pointInside(point); }
};

TEST_F(DriverTest, aTouchThatLandsElsewhereThanHitTestingSaidFails) {
    auto flicker = add(View::make<Flickering>(Rect(20, 100, 100, 44)));
    EXPECT_NONFATAL_FAILURE(ui.tap(*flicker), "the touch meant for the Control (20,100 100x44) landed on View (0,0 375x667)");
}

TEST_F(DriverTest, aTextIsTappedThroughToTheControlUnderIt) {
    // A control drawn as a box with a label laid over it, as custom buttons are.
    auto box = add(View::make<Control>(Rect(20, 100, 335, 60)));
    box->addTarget(ControlEventTouchUpInside, [this](Control&) { ++taps; });
    // The label is a sibling added above the box, not a subview of it. Its centre, (80,120), lies
    // inside the box, and as a label takes no touches unless told to, the tap falls through to the
    // control.
    add(label("去认证", Rect(30, 110, 100, 20)));
    EXPECT_TRUE(ui.tap("去认证"));
    EXPECT_EQ(taps, 1);

    // A label that takes touches itself, with a recogniser.
    auto link = add(label("用户协议", Rect(20, 200, 100, 20)));
    // Needed for the recogniser to hear anything, since a label lets touches pass by default.
    link->setUserInteractionEnabled(true);
    link->addGestureRecognizer(std::make_shared<TapGestureRecognizer>([this](GestureRecognizer&) { ++taps; }));
    EXPECT_TRUE(ui.tap("用户协议"));
    EXPECT_EQ(taps, 2);
}

TEST_F(DriverTest, checkedFindersFindExactlyOneOrFailAndEndTheTest) {
    auto login = add(button("登录", Rect(20, 100, 335, 44)));
    auto title = add(label("登录", Rect(20, 50, 335, 20)));
    auto field = add(View::make<TextField>(Rect(20, 200, 335, 40)));
    field->setPlaceholder("请输入手机号");

    EXPECT_EQ(&ui.find("请输入手机号"), field.get());
    EXPECT_EQ(&ui.find<Button>("登录"), login.get());
    EXPECT_EQ(&ui.find<Label>("登录"), title.get());
    EXPECT_EQ(&ui.find<TextField>(), field.get());
    // The search includes the view it is narrowed to, so the button itself is found. The title
    // label inside it does not count as a second match.
    EXPECT_EQ(&ui.within(*login).find("登录"), login.get());

    EXPECT_FINDER_FAILURE(ui.find("登录"), "find(\"登录\"): 2 views on screen show \"登录\": Label (20,50 335x20) "
                                          "\"登录\"; Button (20,100 335x44) \"登录\"");
    EXPECT_FINDER_FAILURE(ui.find("注册"), "find(\"注册\"): no view on screen shows \"注册\"");
    // Both conditions must hold: two views show the text, but neither is a TextField.
    EXPECT_FINDER_FAILURE(ui.find<TextField>("登录"), "find<TextField>(\"登录\"): no view on screen shows");
    EXPECT_FINDER_FAILURE(ui.find<TabBar>(), "find<TabBar>(): no view on screen is of the class TabBar");
    EXPECT_FINDER_FAILURE(ui.within(*field).find("登录"), "no view on screen shows \"登录\"");
    // The macro above swallows the exception, so it cannot show that one was thrown. Here the
    // catch block sets a flag, which proves that a failed find ends the calling test.
    bool thrown = false;
    EXPECT_NONFATAL_FAILURE(
        try { ui.find("注册"); } catch (const test::DriverFailure&) { thrown = true; }, "注册");
    EXPECT_TRUE(thrown);
}

TEST_F(DriverTest, twoFieldsWithOnePlaceholderAreNamedByTheirPlaceFromTheTop) {
    // Added lower one first: the place counts on screen, not in the view tree.
    auto again = add(View::make<TextField>(Rect(20, 260, 335, 40)));
    auto first = add(View::make<TextField>(Rect(20, 200, 335, 40)));
    first->setPlaceholder("请输入6-12位密码");
    again->setPlaceholder("请输入6-12位密码");

    EXPECT_FINDER_FAILURE(ui.find("请输入6-12位密码"), "as TEXT[1] to TEXT[2]");
    EXPECT_EQ(&ui.find("请输入6-12位密码[1]"), first.get());
    EXPECT_EQ(&ui.find("请输入6-12位密码[2]"), again.get());
    EXPECT_TRUE(ui.typeInto(ui.find("请输入6-12位密码[2]"), "secret2"));
    EXPECT_EQ(again->text(), "secret2");
    EXPECT_EQ(first->text(), "");
    // There are two fields, so the place 3 matches nothing, and the message quotes the text with
    // its place as it was written.
    EXPECT_FINDER_FAILURE(ui.find("请输入6-12位密码[3]"), "no view on screen shows \"请输入6-12位密码[3]\"");

    // A text that itself ends in a place is still found as it stands.
    auto literal = add(label("第[2]", Rect(20, 400, 100, 20)));
    EXPECT_EQ(&ui.find("第[2]"), literal.get());
}

TEST_F(DriverTest, aFailureNamesTheTestsLineAndPrintsTheTree) {
    add(label("标签", Rect(10, 100, 100, 20)));
    testing::TestPartResultArray results;
    int line = 0;
    {
        // Catches the failure in `results` instead of failing this test. The block ends its life
        // before the checks below, so that their own failures are reported as usual.
        testing::ScopedFakeTestPartResultReporter reporter(testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD,
                                                           &results);
        // The comma keeps __LINE__ and the tap on one source line, so the number noted is the one
        // the failure must carry. Splitting the statement would break the check below.
        line = __LINE__, ui.tap("没有");
    }
    // Asserted, not merely expected, because the next line reads result 0 and must not run when
    // there is none.
    ASSERT_EQ(results.size(), 1);
    const auto& failure = results.GetTestPartResult(0);
    EXPECT_EQ(failure.line_number(), line);
    EXPECT_TRUE(std::string(failure.file_name()).ends_with("DriverTest.cpp")) << failure.file_name();
    EXPECT_NE(std::string(failure.message()).find("tap(\"没有\"): no view on screen shows \"没有\"\nThe view tree:\n"
                                                  "Window (0,0 375x667)\n"),
              std::string::npos)
        << failure.message();
    // The tree indents by two spaces a level: the window at none, the screen's root view at two,
    // and the label inside it at four.
    EXPECT_NE(std::string(failure.message()).find("    Label (10,100 100x20) \"标签\""), std::string::npos);
}

TEST_F(DriverTest, longPressAndDragDriveRecognizersOnTheClock) {
    auto pad = add(View::make<View>(Rect(0, 100, 375, 300)));
    std::vector<GestureState> pressed;
    pad->addGestureRecognizer(std::make_shared<LongPressGestureRecognizer>(
        [&](GestureRecognizer& r) { pressed.push_back(r.state()); }));
    Point moved;
    pad->addGestureRecognizer(std::make_shared<PanGestureRecognizer>([&](GestureRecognizer& r) {
        // Each call overwrites the last, so `moved` ends up as the whole distance of the drag,
        // -120 across and 0 down.
        moved = static_cast<PanGestureRecognizer&>(r).translationInView(nullptr);
    }));

    EXPECT_TRUE(ui.longPress(*pad, 1.0));
    // The finger does not move during the press, so no Changed state comes between Began and
    // Ended.
    EXPECT_EQ(pressed, (std::vector<GestureState>{GestureState::Began, GestureState::Ended}));
    EXPECT_TRUE(ui.swipe(*pad, -120, 0));
    EXPECT_EQ(moved, (Point{-120, 0}));
}

// Hears the scroll view's end of an animated scroll.
struct ScrollEnds : ScrollViewDelegate {
    int ended = 0;
    void scrollViewDidEndScrollingAnimation(ScrollView&) override { ++ended; }
};

TEST_F(DriverTest, settleRunsTheClockUntilScreensAlertsTheKeyboardAndScrollsStop) {
    // Reads the clock of the fixture's loop, the one settle() moves on, so the times below do not
    // depend on how fast the machine runs.
    const auto now = [&] { return loop().clock().monotonic(); };
    // Nothing moves: no time passes.
    const auto start = now();
    EXPECT_TRUE(ui.settle());
    EXPECT_EQ(now(), start);

    // A push: the new screen has appeared, a frame at most after the transition's end.
    auto stack = std::make_shared<NavigationController>(ViewController::make());
    show(stack);
    auto pushed = ViewController::make();
    stack->pushViewController(pushed, true);
    EXPECT_FALSE(pushed->isAppeared());
    const auto pushedAt = now();
    EXPECT_TRUE(ui.settle());
    EXPECT_TRUE(pushed->isAppeared());
    EXPECT_GE(now() - pushedAt, Duration(ViewController::transitionDuration));
    // The clock moves in frames of 1/60 s, so the end of the transition may be noticed up to one
    // frame late, but no later than that.
    EXPECT_LE(now() - pushedAt, Duration(ViewController::transitionDuration + 1.0 / 60));

    // A toast: settled once faded in; its stay is not motion, so it still shows.
    Toast::show(*pushed->view(), "已保存", 2);
    EXPECT_TRUE(ui.settle());
    EXPECT_EQ(ui.toasts(), (std::vector<std::string>{"已保存"}));

    // The keyboard: settled once it has slid in.
    int shown = 0;
    NotificationCenter::defaultCenter().addObserver(this, KeyboardDidShowNotification, [&](const Notification&) { ++shown; });
    auto field = add(View::make<TextField>(Rect(20, 100, 335, 40)), pushed->view().get());
    ASSERT_TRUE(field->becomeFirstResponder());
    // Becoming first responder only starts the keyboard's slide. The notification comes when it is
    // fully shown, which takes the settle() below.
    EXPECT_EQ(shown, 0);
    EXPECT_TRUE(ui.settle());
    EXPECT_EQ(shown, 1);
    // The block captures the local `shown` by reference, so it must not outlive this test.
    NotificationCenter::defaultCenter().removeObserver(this);

    // An animated scroll from code: settled once it has ended.
    auto scroll = add(View::make<ScrollView>(Rect(0, 200, 375, 300)), pushed->view().get());
    scroll->setContentSize({375, 3000});
    auto ends = std::make_shared<ScrollEnds>();
    scroll->setDelegate(ends);
    // The content is 3000 high in a view of 300, so an offset of 500 is within reach and the
    // scroll runs its full way.
    scroll->setContentOffset({0, 500}, true);
    EXPECT_TRUE(ui.settle());
    EXPECT_EQ(ends->ended, 1);
    // The toast from above is still there, so settling the keyboard and the scroll did not run the
    // clock on past its stay.
    EXPECT_EQ(ui.toasts(), (std::vector<std::string>{"已保存"}));
}

TEST_F(DriverTest, settleFailsNamingWhatNeverStops) {
    auto pulse = add(View::make<View>(Rect(0, 100, 50, 50)));
    bool stop = false;
    // Each animation starts the next one when it completes, so something is always moving. The
    // alpha goes from 1 to 0.5, back to 1 and so on. The function is kept in a variable so that
    // its own completion block can call it again.
    std::function<void()> beat = [&] {
        if (stop) return;
        View::animate(0.5, [&] { pulse->setAlpha(pulse->alpha() < 1 ? 1 : 0.5); }, [&](bool) { beat(); });
    };
    beat();
    EXPECT_NONFATAL_FAILURE(ui.settle(2), "settle(): still moving after 2 s: animations of View (0,100 50x50)");
    // The next completion sees this and returns without starting another animation, so the last
    // one runs out. The chain has to end here, as it refers to local variables of this test.
    stop = true;
    EXPECT_TRUE(ui.settle());
}

TEST_F(DriverTest, topFollowsPresentedTabsAndStacks) {
    auto inner = ViewController::make();
    auto stack = std::make_shared<NavigationController>(ViewController::make());
    auto tabs = std::make_shared<TabBarController>();
    tabs->setViewControllers({stack, ViewController::make()});
    show(tabs);
    // The search goes from the tab bar controller to its selected tab, the stack, and from there
    // to the controller on top of the stack.
    EXPECT_EQ(ui.topController(), stack->topViewController());
    stack->pushViewController(inner, false);
    EXPECT_EQ(ui.topController(), inner.get());
    auto modalTop = ViewController::make();
    // What is presented comes before what lies below it, and the navigation controller around it
    // is passed through to its content.
    inner->presentViewController(std::make_shared<NavigationController>(modalTop), false);
    EXPECT_EQ(ui.topController(), modalTop.get());
    // The top is the innermost controller, a plain one. The navigation controller that holds it is
    // not the top, so asking for that type gives null.
    EXPECT_EQ(ui.top<NavigationController>(), nullptr);
}

// A screen with a password field over a see-through root, as forms often are: what lies under
// it shows through, but a person reads and types only on the screen in front.
class FormScreen : public ViewController {
public:
    explicit FormScreen(std::string heading) : heading_(std::move(heading)) {}
    // The name that failure messages print for the screen. Two of these forms share it, so a
    // message about one hiding the other names FormScreen twice.
    std::string className() const override { return "FormScreen"; }
    // Null until viewDidLoad has run. A test has to have the view loaded before it uses the field.
    std::shared_ptr<TextField> field;

protected:
    void viewDidLoad() override {
        view()->setBackgroundColor(Color::clear());
        auto title = View::make<Label>(Rect(20, 100, 200, 20));
        title->setText(heading_);
        view()->addSubview(title);
        field = View::make<TextField>(Rect(20, 160, 300, 40));
        field->setPlaceholder("请输入密码");
        view()->addSubview(field);
    }

private:
    std::string heading_;
};

TEST_F(DriverTest, onlyTheScreenInFrontCountsUnderPushesAndFullScreenPresentations) {
    auto login = std::make_shared<FormScreen>("登录");
    auto stack = show(std::make_shared<NavigationController>(login));
    // Asks for the view before the next screen is pushed, so that it is loaded and `field` is set
    // for the checks below.
    login->view();

    // Pushed, and still sliding in: the screen under it keeps its view until the push ends.
    auto signUp = std::make_shared<FormScreen>("注册");
    stack->pushViewController(signUp, true);
    // Guards the point of the test: if the lower screen had already left the window, finding a
    // single field would prove nothing about the rule.
    ASSERT_NE(login->view()->superview(), nullptr);
    EXPECT_EQ(&ui.find("请输入密码"), signUp->field.get());
    EXPECT_FALSE(ui.shows("登录"));
    EXPECT_FALSE(ui.isOnScreen(*login->field));
    // Gives the root view of the hidden screen that the field belongs to, and null for a view on
    // the screen in front.
    EXPECT_EQ(ui.screenBehind(*login->field), login->view().get());
    EXPECT_EQ(ui.screenBehind(*signUp->field), nullptr);
    ASSERT_TRUE(ui.typeInto(ui.find("请输入密码"), "secret1"));
    EXPECT_EQ(signUp->field->text(), "secret1");
    EXPECT_EQ(login->field->text(), "");
    // A tap meant for the screen under it says why it cannot happen.
    EXPECT_NONFATAL_FAILURE(ui.tap(*login->field), "lies on the screen of the FormScreen, which the screen in front "
                                                   "(the FormScreen) hides");
    ASSERT_TRUE(ui.settle());

    // Presented full screen over the stack: its own see-through screen is all there is.
    auto code = std::make_shared<FormScreen>("验证码");
    signUp->presentViewController(code, false);
    EXPECT_EQ(&ui.find("请输入密码"), code->field.get());
    EXPECT_FALSE(ui.shows("注册"));
    EXPECT_FALSE(ui.shows("secret1"));
    EXPECT_TRUE(ui.findAll<NavigationBar>().empty());  // the stack's bar is under it too
    // Asked for all, the finders still see the whole window.
    EXPECT_EQ(ui.findByText("secret1", true), (std::vector<View*>{signUp->field.get()}));
    code->dismissViewController(false);
    ASSERT_TRUE(ui.settle());
    // With the presentation gone, the sign-up form counts again. Its field holds a text, so it is
    // found by that and not by its placeholder.
    EXPECT_EQ(&ui.find("secret1"), signUp->field.get());
    EXPECT_EQ(ui.findAll<NavigationBar>().size(), 1u);
}

TEST_F(DriverTest, onlyTheSelectedTabCountsAndAnAlertLeavesTheScreenInSight) {
    auto first = std::make_shared<FormScreen>("首页");
    auto second = std::make_shared<FormScreen>("我的");
    auto tabs = show(std::make_shared<TabBarController>());
    tabs->setViewControllers({first, second});
    // A tab's view put back into the tab bar controller's view by hand does not count.
    tabs->view()->insertSubview(second->view(), 0);
    EXPECT_EQ(&ui.find("请输入密码"), first->field.get());
    EXPECT_FALSE(ui.shows("我的"));
    EXPECT_EQ(ui.screenBehind(*second->field), second->view().get());
    EXPECT_EQ(ui.findAll<TabBar>().size(), 1u);  // the bar itself counts

    // An alert presented over full screen leaves the screen under it in sight, not in reach.
    auto alert = ViewController::make();
    alert->setModalPresentationStyle(ModalPresentationStyle::OverFullScreen);
    first->presentViewController(alert, false);
    alert->view()->setBackgroundColor(Color::black().withAlpha(0.4));
    EXPECT_TRUE(ui.shows("首页"));
    // Null, because this presentation style does not hide the screen below. A tap on the field
    // still fails, but for being covered by the alert's view and not for lying on a hidden screen.
    EXPECT_EQ(ui.screenBehind(*first->field), nullptr);
    EXPECT_NONFATAL_FAILURE(ui.tap(*first->field), "is covered by");
}

// Runs on a bare screen with no bars, alert or keyboard, so every helper has to report what is
// missing as a test failure instead of passing silently. The label at the end is on screen, but it
// cannot become first responder, so it cannot be typed into.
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
    // A view that is the root of a controller's screen carries the controller's class in angle
    // brackets.
    EXPECT_NE(dump.find("Window (0,0 375x667)\n  View (0,0 375x667) <ViewController>\n"), std::string::npos) << dump;
    EXPECT_NE(dump.find("    Button (10,100 200x44) \"登录\" tag=3 disabled\n"), std::string::npos) << dump;
    // Six spaces are one level below the button: its title label is listed as a view of its own,
    // though the finders leave it out.
    EXPECT_NE(dump.find("      Label ("), std::string::npos) << dump;
    // Marked no-touch although the test never set that, since labels take no touches by default.
    EXPECT_NE(dump.find("    Label (0,0 10x10) \"藏\" hidden no-touch\n"), std::string::npos) << dump;
}

// The reference pictures: written on request, matched while the drawing stays, refused once a
// view moves, and a missing one fails with the hint to keep it.
class ReferencePictureTest : public DriverTest {
protected:
    void SetUp() override {
        // Comes first because the lines below use home(), which the base fixture provides.
        DriverTest::SetUp();
        saved = test::Driver::referenceFolder();
        savedDirectory = std::filesystem::current_path();
        test::Driver::setReferenceFolder(home() / "reference");
        // The pictures of a failed match are written to the working directory. Moving it to the
        // test's home keeps them out of the source tree and lets the tests look for them there.
        std::filesystem::current_path(home());
    }
    void TearDown() override {
        test::Driver::setReferenceFolder(saved);
        std::filesystem::current_path(savedDirectory);
        // Also cleared here in case a test stops between setting and clearing it; the variable
        // belongs to the process and would make later matches write their references instead of
        // comparing.
        unsetenv("MUYOU_UPDATE_REFERENCES");
        DriverTest::TearDown();
    }
    std::filesystem::path saved, savedDirectory;
};

TEST_F(ReferencePictureTest, aDrawingMatchesItsReferenceUntilAViewMoves) {
    auto block = add(View::make<View>(Rect(20, 100, 100, 100)));
    block->setBackgroundColor(Color(1, 0, 0, 1));
    add(label("参考图", Rect(20, 240, 200, 20)));

    // There is no reference yet, so the match fails and names the variable that writes one. The
    // drawing is still saved, as screen-actual.png, for a look at what would be kept.
    EXPECT_NONFATAL_FAILURE(ui.matchesReference("screen"), "MUYOU_UPDATE_REFERENCES=1");
    EXPECT_TRUE(std::filesystem::exists(home() / "screen-actual.png"));

    setenv("MUYOU_UPDATE_REFERENCES", "1", 1);
    EXPECT_TRUE(ui.matchesReference("screen"));
    // Cleared before the next match, which must compare with the file just written and not write
    // it again.
    unsetenv("MUYOU_UPDATE_REFERENCES");
    EXPECT_TRUE(std::filesystem::exists(home() / "reference" / "screen.png"));
    EXPECT_TRUE(ui.matchesReference("screen"));

    // Moves the red block 40 to the right, from x 20 to 120 to x 60 to 160. The strips at 20 to 60
    // and 120 to 160 change colour, which is what the match must notice.
    block->setFrame(Rect(60, 100, 100, 100));
    EXPECT_NONFATAL_FAILURE(ui.matchesReference("screen"), "pixels differ");
    EXPECT_TRUE(std::filesystem::exists(home() / "screen-diff.png"));
}

class SmallDeviceTest : public test::UIFixture {
protected:
    // Replaces the fixture's device profile. The window takes its size from here, 320 by 568
    // instead of the 375 by 667 seen in the tests above.
    Screen device() const override { return Screen{{320, 568}, 2, std::nullopt, "iPhone6,1", "8.4"}; }
};

TEST_F(SmallDeviceTest, theWindowTakesTheDeviceProfilesSize) {
    EXPECT_EQ(window().bounds(), Rect(0, 0, 320, 568));
    auto screen = show(ViewController::make());
    // The root view of a shown screen is sized to the window, so the smaller profile reaches the
    // screen's layout too.
    EXPECT_EQ(screen->view()->frame(), Rect(0, 0, 320, 568));
}

}  // namespace
