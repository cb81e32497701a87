// Progress HUDs of a screen (the kept wait HUD, text hints on the window), the HUD shortcuts,
// and the alerts that report to a block or are shown in one call.

#include "ui/overlays/ViewControllerHUD.h"

#include <cmath>
#include <filesystem>
#include <iostream>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "platform/testing/ui/UIFixture.h"
#include "platform/views/controls/ActivityIndicatorView.h"
#include "platform/views/controls/Button.h"
#include "platform/views/controls/ImageView.h"
#include "platform/views/core/Screen.h"
#include "platform/views/render/Render.h"
#include "ui/overlays/AlertViewQuick.h"
#include "ui/overlays/BlockAlertView.h"
#include "ui/overlays/ProgressHUDAdd.h"

using namespace muyou;
using platform::Color;
using platform::ProgressHUD;
using platform::Rect;

namespace {

class ViewControllerHUDTest : public platform::test::ScreenFixture {
protected:
    std::vector<ProgressHUD*> hudsOn(platform::View& view) {
        std::vector<ProgressHUD*> found;
        for (auto& v : view.subviews()) {
            if (auto* hud = dynamic_cast<ProgressHUD*>(v.get())) found.push_back(hud);
        }
        return found;
    }
    // Runs the clock past every fade.
    void fadeOut() {
        advance(ProgressHUD::animationDuration);
        loop().runUntilIdle();
    }
};

}  // namespace

TEST_F(ViewControllerHUDTest, aKeptWaitShowsASpinnerWithItsTextAndHidesButStaysInItsView) {
    platform::View& view = *screen->view();
    hideHud(*screen);  // none kept: nothing happens
    EXPECT_EQ(HUD(*screen), nullptr);

    showHudInView(*screen, view, "正在发送");
    auto hud = HUD(*screen);
    ASSERT_NE(hud, nullptr);
    EXPECT_EQ(hud->superview(), &view);
    EXPECT_EQ(hud->mode(), platform::ProgressHUDMode::Indeterminate);
    EXPECT_EQ(hud->labelText(), "正在发送");
    EXPECT_TRUE(hud->isShowing());
    ASSERT_TRUE(ui.settle());
    EXPECT_EQ(ui.huds(), std::vector<std::string>{"正在发送"});

    hideHud(*screen);
    fadeOut();
    EXPECT_FALSE(hud->isShowing());
    EXPECT_EQ(hud->superview(), &view);  // hidden, not removed
    EXPECT_EQ(HUD(*screen), hud);
    EXPECT_TRUE(ui.huds().empty());
}

TEST_F(ViewControllerHUDTest, aSecondWaitHidesTheFirstSoNoSpinnerIsLeftRunning) {
    platform::View& view = *screen->view();
    showHudInView(*screen, view, "定位中");
    auto first = HUD(*screen);
    ASSERT_TRUE(ui.settle());
    showHudInView(*screen, view, "发送中");
    auto second = HUD(*screen);
    ASSERT_NE(first, second);
    EXPECT_FALSE(first->isShowing());
    EXPECT_TRUE(second->isShowing());
    fadeOut();
    EXPECT_EQ(first->superview(), nullptr);  // the replaced one leaves its view
    EXPECT_EQ(hudsOn(view), std::vector<ProgressHUD*>{second.get()});
    EXPECT_EQ(ui.huds(), std::vector<std::string>{"发送中"});

    // The one hideHud reaches is the last: afterwards nothing spins on screen.
    hideHud(*screen);
    fadeOut();
    EXPECT_TRUE(ui.huds().empty());
    EXPECT_TRUE(ui.findAll<platform::ActivityIndicatorView>().empty());
}

TEST_F(ViewControllerHUDTest, theKeptHudGoesWithItsScreen) {
    std::weak_ptr<ProgressHUD> weak;
    {
        auto other = platform::ViewController::make();
        auto container = platform::View::make(Rect(0, 0, 375, 667));
        showHudInView(*other, *container, "加载中");
        weak = HUD(*other);
        ASSERT_FALSE(weak.expired());
        container->subviews().front()->removeFromSuperview();
    }
    HUD(*screen);  // any use drops what screens gone kept
    EXPECT_TRUE(weak.expired());
}

TEST_F(ViewControllerHUDTest, aHintLetsTouchesThroughAndGoesAfterTwoSeconds) {
    int taps = 0;
    auto button = add(platform::View::make<platform::Button>(Rect(20, 300, 335, 44), platform::ButtonType::System));
    button->setTitle("发送");
    button->addTarget(platform::ControlEventTouchUpInside, [&](auto&) { ++taps; });

    showHint(*screen, "已复制");
    auto huds = hudsOn(window());
    ASSERT_EQ(huds.size(), 1u);
    ProgressHUD* hint = huds.front();
    EXPECT_EQ(hint->mode(), platform::ProgressHUDMode::Text);
    EXPECT_EQ(hint->labelText(), "已复制");
    EXPECT_EQ(hint->margin(), 10);
    EXPECT_FALSE(hint->isUserInteractionEnabled());
    EXPECT_EQ(hint->bounds(), window().bounds());
    ASSERT_TRUE(ui.tap("发送"));
    EXPECT_EQ(taps, 1);
    EXPECT_EQ(HUD(*screen), nullptr);  // hints are not kept

    advance(1.9);
    EXPECT_EQ(ui.huds(), std::vector<std::string>{"已复制"});
    advance(0.1);
    fadeOut();
    EXPECT_TRUE(hudsOn(window()).empty());
}

TEST_F(ViewControllerHUDTest, aHintWithoutTextShowsNothing) {
    showHint(*screen, "");
    showHint(*screen, "", 40);
    EXPECT_TRUE(hudsOn(window()).empty());
    EXPECT_TRUE(ui.huds().empty());
}

namespace {

// The hint's place on screens of two heights.
struct HintCase {
    double height;
    double yOffset;
    double expected;  // the box's centre below the window's centre
};

void PrintTo(const HintCase& c, std::ostream* out) {
    *out << "screen height " << c.height << ", offset " << c.yOffset;
}

class HintOffsetTest : public platform::test::ScreenFixture, public ::testing::WithParamInterface<HintCase> {
protected:
    platform::Screen device() const override {
        platform::Screen screen;
        screen.points = {GetParam().height == 568 ? 320.0 : 375.0, GetParam().height};
        return screen;
    }
};

}  // namespace

TEST_P(HintOffsetTest, theHintSitsBelowTheCentreByTheScreensHeight) {
    const auto& c = GetParam();
    if (c.yOffset == 0) showHint(*screen, "提示");
    else showHint(*screen, "提示", c.yOffset);
    ProgressHUD* hint = ProgressHUD::HUDForView(window());
    ASSERT_NE(hint, nullptr);
    EXPECT_DOUBLE_EQ(hint->yOffset(), c.expected);
    hint->layoutIfNeeded();
    EXPECT_DOUBLE_EQ(hint->box().center().y, c.height / 2 + c.expected);
}

INSTANTIATE_TEST_SUITE_P(Screens, HintOffsetTest,
                         ::testing::Values(HintCase{568, 0, 200}, HintCase{667, 0, 150}, HintCase{568, -50, 150},
                                           HintCase{667, 30, 180}, HintCase{736, 0, 150}),
                         [](const ::testing::TestParamInfo<HintCase>& info) {
                             const HintCase& c = info.param;
                             return "height" + std::to_string(int(c.height)) + (c.yOffset < 0 ? "_up" : "_down") +
                                    std::to_string(int(std::abs(c.yOffset)));
                         });

TEST_F(ViewControllerHUDTest, snapshotOfAWaitHud) {
    screen->view()->setBackgroundColor(Color::whiteColor());
    showHudInView(*screen, *screen->view(), "加载中...");
    ASSERT_TRUE(ui.settle());
    const auto file = std::filesystem::current_path() / "ViewControllerHUDTest-hud@2x.png";
    ASSERT_TRUE(ui.snapshot(file));
    std::cout << "snapshot: " << file.string() << "\n";
    auto image = platform::Image::fromFile(file);
    ASSERT_TRUE(image);
    const Rect box = HUD(*screen)->box().frame();
    // The box: black at alpha 0.8 over white; around it the white screen.
    EXPECT_EQ(platform::pixelAt(*image, {box.x() + 6, box.midY()}).rgba8(), Color::rgb(51, 51, 51).rgba8());
    EXPECT_EQ(platform::pixelAt(*image, {box.x() - 2, box.midY()}).rgba8(), Color::whiteColor().rgba8());
    EXPECT_EQ(platform::pixelAt(*image, {187.5, 100}).rgba8(), Color::whiteColor().rgba8());
    // Light spokes of the spinner above the label, and the white label below them.
    auto lightIn = [&](Rect area) {
        int light = 0;
        for (double x = area.x(); x < area.maxX(); x += 0.5) {
            for (double y = area.y(); y < area.maxY(); y += 0.5) {
                if (platform::pixelAt(*image, {x, y}).r > 0.8) ++light;
            }
        }
        return light;
    };
    EXPECT_GT(lightIn(Rect(box.x(), box.y(), box.width(), box.height() / 2)), 20);
    EXPECT_GT(lightIn(Rect(box.x(), box.midY() + 8, box.width(), box.height() / 2 - 8)), 20);
}

TEST_F(ViewControllerHUDTest, iconShortcutsGoByThemselvesAndTheMessageWaitsForItsCaller) {
    auto error = Add::showError("保存失败", screen->view().get());
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->superview(), screen->view().get());
    EXPECT_EQ(error->mode(), platform::ProgressHUDMode::CustomView);
    EXPECT_NE(dynamic_cast<platform::ImageView*>(error->customView().get()), nullptr);
    auto success = Add::showSuccess("已保存", nullptr);  // none: the key window
    EXPECT_EQ(success->superview(), &window());
    EXPECT_EQ(success->labelText(), "已保存");

    auto message = Add::showMessag("提交中", nullptr);
    EXPECT_EQ(message->superview(), &window());
    EXPECT_TRUE(message->dimBackground());
    EXPECT_EQ(message->mode(), platform::ProgressHUDMode::Indeterminate);

    advance(Add::iconSeconds);
    fadeOut();
    EXPECT_EQ(error->superview(), nullptr);
    EXPECT_EQ(success->superview(), nullptr);
    EXPECT_EQ(message->superview(), &window());
    message->hide(true);
    fadeOut();
    EXPECT_EQ(message->superview(), nullptr);
}

TEST_F(ViewControllerHUDTest, aBlockAlertReportsItsDismissalOnce) {
    struct Case {
        const char* button;
        bool cancelled;
        int index;
    };
    for (const Case& c : {Case{"取消", true, 0}, Case{"退出", false, 1}, Case{"稍后", false, 2}}) {
        SCOPED_TRACE(c.button);
        std::vector<std::tuple<BlockAlertView*, bool, int>> calls;
        auto alert = std::make_shared<BlockAlertView>(
            "提示", "确定要退出登录吗?",
            [&](BlockAlertView& a, bool cancelled, int index) { calls.emplace_back(&a, cancelled, index); }, "取消",
            std::vector<std::string>{"退出", "稍后"});
        alert->show();
        ASSERT_TRUE(ui.settle());
        const auto shown = ui.alerts();
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].buttons, (std::vector<std::string>{"取消", "退出", "稍后"}));
        ASSERT_TRUE(ui.tapAlertButton(c.button));
        EXPECT_TRUE(calls.empty());  // not before it has left the screen
        ASSERT_TRUE(ui.settle());
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0], std::make_tuple(alert.get(), c.cancelled, c.index));
    }

    // Without a completion nothing is called and nothing breaks.
    auto silent = std::make_shared<BlockAlertView>("提示", "", nullptr, "取消", std::vector<std::string>{"退出"});
    silent->show();
    ASSERT_TRUE(ui.settle());
    ASSERT_TRUE(ui.tapAlertButton("退出"));
    ASSERT_TRUE(ui.settle());
    EXPECT_TRUE(ui.alerts().empty());
}

TEST_F(ViewControllerHUDTest, aQuickAlertShowsOneOtherButtonAndTellsItsDelegate) {
    struct Delegate : platform::AlertViewDelegate {
        std::vector<int> dismissed;
        void didDismissWithButtonIndex(platform::AlertView&, int index) override { dismissed.push_back(index); }
    };
    auto delegate = std::make_shared<Delegate>();
    showWithTitle("", "是否放弃操作?", delegate, "否", "是");
    ASSERT_TRUE(ui.settle());
    const auto shown = ui.alerts();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].message, "是否放弃操作?");
    EXPECT_EQ(shown[0].buttons, (std::vector<std::string>{"否", "是"}));
    ASSERT_TRUE(ui.tapAlertButton("是"));
    ASSERT_TRUE(ui.settle());
    EXPECT_EQ(delegate->dismissed, std::vector<int>{1});
}
