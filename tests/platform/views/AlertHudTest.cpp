// Alerts, sheets, toasts and HUDs on the key window, worked and read through the UI driver, with
// their times on the manual clock.

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "platform/testing/ui/UIFixture.h"
#include "platform/views/overlays/ActionSheet.h"
#include "platform/views/controls/ActivityIndicatorView.h"
#include "platform/views/overlays/AlertController.h"
#include "platform/views/overlays/AlertView.h"
#include "platform/views/controls/Button.h"
#include "platform/views/screens/NavigationController.h"
#include "platform/views/overlays/ProgressHUD.h"
#include "platform/views/overlays/StatusHUD.h"
#include "platform/views/screens/TabBarController.h"
#include "platform/views/overlays/Toast.h"

using namespace platform;

namespace {

// Records what alerts and sheets tell their delegates.
class Answers : public AlertViewDelegate, public ActionSheetDelegate, public ProgressHUDDelegate {
public:
    std::vector<std::string> heard;
    void clickedButtonAtIndex(AlertView& alert, int index) override {
        heard.push_back("clicked " + std::to_string(index) + " " + alert.buttonTitleAtIndex(index));
    }
    void didDismissWithButtonIndex(AlertView&, int index) override { heard.push_back("dismissed " + std::to_string(index)); }
    void clickedButtonAtIndex(ActionSheet& sheet, int index) override {
        heard.push_back("sheet " + std::to_string(index) + " " + sheet.buttonTitleAtIndex(index));
    }
    void hudWasHidden(ProgressHUD&) override { heard.push_back("hud hidden"); }
};

class AlertHudTest : public test::UIFixture {
protected:
    void SetUp() override {
        UIFixture::SetUp();
        // The screen sits on a stack under a tab bar, as the app's screens do.
        screen = ViewController::make();
        screen->setTitle("首页");
        auto tabs = std::make_shared<TabBarController>();
        tabs->setViewControllers({std::make_shared<NavigationController>(screen), ViewController::make()});
        show(tabs);
        button = View::make<Button>(Rect(20, 300, 335, 44), ButtonType::System);
        button->setTitle("确定");
        button->addTarget(ControlEventTouchUpInside, [this](Control&) { ++taps; });
        screen->view()->addSubview(button);
    }

    ViewControllerRef screen;
    std::shared_ptr<Button> button;
    int taps = 0;
    std::shared_ptr<Answers> answers = std::make_shared<Answers>();
};

TEST_F(AlertHudTest, aToastShowsForItsDurationOnTheClock) {
    Toast::show(*screen->view(), "请先登录", 1.0);
    Toast::show(*screen->view(), "已保存", 0.5, ToastPosition::Top);
    EXPECT_EQ(ui.toasts(), (std::vector<std::string>{"已保存", "请先登录"}));  // both, the later in front
    EXPECT_TRUE(ui.tap(*button));  // toasts take no touches
    EXPECT_EQ(taps, 1);

    ui.advance(0.5);
    ui.expectToast("请先登录");
    EXPECT_NONFATAL_FAILURE(ui.expectToast("已保存"), "no toast \"已保存\" on screen; toasts: 请先登录");
    ui.advance(0.49);
    EXPECT_EQ(ui.toasts(), (std::vector<std::string>{"请先登录"}));
    ui.advance(0.01);
    EXPECT_TRUE(ui.toasts().empty());
    ui.advance(Toast::fadeDuration);
    EXPECT_TRUE(screen->view()->subviews().size() == 1);  // gone from the view
}

TEST_F(AlertHudTest, aToastOfAnEmptyTextShowsNothing) {
    const std::size_t before = screen->view()->subviews().size();
    Toast::show(*screen->view(), "", 1.0);
    Toast::show(*screen->view(), "", 1.0, ToastPosition::Bottom);
    Toast::show(*screen->view(), "", 1.0, Point{100, 120});
    EXPECT_TRUE(ui.toasts().empty());
    EXPECT_EQ(screen->view()->subviews().size(), before);
}

TEST_F(AlertHudTest, toastPositions) {
    const Rect b = screen->view()->bounds();
    auto centre = Toast::show(*screen->view(), "中", 1);
    auto top = Toast::show(*screen->view(), "上", 1, ToastPosition::Top);
    auto bottom = Toast::show(*screen->view(), "下", 1, ToastPosition::Bottom);
    auto at = Toast::show(*screen->view(), "点", 1, Point{100, 120});
    EXPECT_EQ(centre->center(), (Point{b.midX(), b.midY()}));
    EXPECT_EQ(top->frame().y(), Toast::padding);
    EXPECT_EQ(bottom->frame().maxY(), b.height() - Toast::padding);
    EXPECT_EQ(at->center(), (Point{100, 120}));
    // A long text wraps at 80% of the view's width.
    auto wide = Toast::show(*screen->view(), std::string(60, 'w').append(" ").append(60, 'w'), 1);
    EXPECT_LE(wide->bounds().width(), b.width() * 0.8 + 2 * Toast::padding);
    EXPECT_GT(wide->bounds().height(), centre->bounds().height());
}

TEST_F(AlertHudTest, anAlertButtonTappedByTitleReachesTheDelegateWithItsIndex) {
    struct Case {
        std::string cancel;
        std::vector<std::string> others;
        std::string tapped;
        int index;
    };
    for (const Case& c : std::vector<Case>{{"取消", {"确定"}, "取消", 0},
                                           {"取消", {"确定"}, "确定", 1},
                                           {"取消", {"拍照", "相册", "删除"}, "删除", 3},
                                           {"", {"好", "不好"}, "不好", 1}}) {
        answers->heard.clear();
        auto alert = std::make_shared<AlertView>("提示", "确定要退出登录吗?", answers, c.cancel, c.others);
        alert->show();
        ASSERT_EQ(ui.alerts().size(), 1u);
        EXPECT_EQ(ui.alerts().front().title, "提示");
        EXPECT_EQ(ui.alerts().front().message, "确定要退出登录吗?");
        ASSERT_TRUE(ui.tapAlertButton(c.tapped));
        EXPECT_EQ(answers->heard, (std::vector<std::string>{"clicked " + std::to_string(c.index) + " " + c.tapped}));
        EXPECT_TRUE(ui.alerts().empty());  // fading out
        ui.advance(AlertPanel::dismissDuration);
        EXPECT_EQ(answers->heard.back(), "dismissed " + std::to_string(c.index));
        EXPECT_FALSE(alert->isVisible());
    }
}

TEST_F(AlertHudTest, anAlertCoversTheScreenUntilAnswered) {
    auto alert = std::make_shared<AlertView>("提示", "", answers, "取消", std::vector<std::string>{});
    alert->setTag(7);
    alert->show();
    EXPECT_EQ(alert->cancelButtonIndex(), 0);
    EXPECT_NONFATAL_FAILURE(ui.tap(*button), "is covered by View (52.5,279.5 270x108) in AlertView (0,0 375x667)");
    EXPECT_EQ(taps, 0);
    alert.reset();  // the window holds it
    ui.tapAlertButton("取消");
    ui.advance(1);
    EXPECT_TRUE(ui.tap(*button));
    EXPECT_EQ(taps, 1);
}

TEST_F(AlertHudTest, aScreenPresentedAfterAnAlertGoesUnderIt) {
    auto alert = std::make_shared<AlertView>("提示", "相机不可用", answers, "确定", std::vector<std::string>{});
    alert->show();
    auto camera = ViewController::make();
    auto later = View::make<Button>(Rect(20, 300, 335, 44), ButtonType::System);
    later->setTitle("拍照");
    camera->view()->addSubview(later);
    screen->presentViewController(camera, false);
    ui.settle();

    // The alert still covers everything and is answered first; then the new screen takes taps.
    EXPECT_NONFATAL_FAILURE(ui.tap(*later), "in AlertView");
    ui.tapAlertButton("确定");
    ui.settle();
    EXPECT_EQ(answers->heard, (std::vector<std::string>{"clicked 0 确定", "dismissed 0"}));
    EXPECT_TRUE(ui.tap(*later));
}

TEST_F(AlertHudTest, actionSheetIndexesRunDestructiveOthersCancel) {
    auto sheet = std::make_shared<ActionSheet>("", answers, "取消", "删除", std::vector<std::string>{"拍摄", "从相册中选择"});
    EXPECT_EQ(sheet->destructiveButtonIndex(), 0);
    EXPECT_EQ(sheet->cancelButtonIndex(), 3);
    sheet->showInView(screen->view().get());
    EXPECT_EQ(ui.alerts().front().buttons, (std::vector<std::string>{"删除", "拍摄", "从相册中选择", "取消"}));
    ui.tapAlertButton("从相册中选择");
    EXPECT_EQ(answers->heard, (std::vector<std::string>{"sheet 2 从相册中选择"}));
    // The cancel button sits apart at the bottom of the screen.
    auto plain = std::make_shared<ActionSheet>("", answers, "取消", "", std::vector<std::string>{"拍摄"});
    plain->showInView(nullptr);
    EXPECT_EQ(plain->cancelButtonIndex(), 1);
    EXPECT_EQ(plain->buttonWithTitle("取消")->convertRectTo(plain->buttonWithTitle("取消")->bounds(), nullptr).maxY(), 667 - 8);
}

TEST_F(AlertHudTest, alertControllerActionsRunOnceTheAlertHasGone) {
    std::vector<std::string> ran;
    auto alert = std::make_shared<AlertController>("请选择图片来源", "", AlertControllerStyle::ActionSheet);
    alert->addAction({"从手机相册选择", AlertActionStyle::Default, [&](const AlertAction& a) { ran.push_back(a.title); }});
    alert->addAction({"拍照", AlertActionStyle::Default, [&](const AlertAction& a) { ran.push_back(a.title); }});
    alert->addAction({"取消", AlertActionStyle::Cancel, [&](const AlertAction& a) { ran.push_back(a.title); }});
    int appeared = 0;
    screen->presentViewController(alert, true, [&] { ++appeared; });
    ui.advance(ViewController::transitionDuration);
    EXPECT_EQ(appeared, 1);
    EXPECT_TRUE(screen->isAppeared());  // an alert does not cover the screen below
    EXPECT_EQ(ui.top<AlertController>(), alert.get());
    EXPECT_EQ(ui.alerts().front().buttons, (std::vector<std::string>{"从手机相册选择", "拍照", "取消"}));

    ui.tapAlertButton("拍照");
    EXPECT_TRUE(ran.empty());
    ui.advance(ViewController::transitionDuration);
    EXPECT_EQ(ran, (std::vector<std::string>{"拍照"}));
    EXPECT_EQ(screen->presentedViewController(), nullptr);
    EXPECT_TRUE(ui.alerts().empty());

    // Shown again, it answers again.
    screen->presentViewController(alert, false);
    ui.tapAlertButton("取消");
    ui.advance(1);
    EXPECT_EQ(ran, (std::vector<std::string>{"拍照", "取消"}));
}

TEST_F(AlertHudTest, aHudHiddenAfterADelayIsRemovedOnTime) {
    auto hud = ProgressHUD::showHUDAddedTo(*screen->view(), true);
    hud->setLabelText("加载中");
    hud->setDelegate(answers);
    hud->setRemoveFromSuperViewOnHide(true);
    int completions = 0;
    hud->completionBlock = [&] { ++completions; };
    EXPECT_EQ(ui.huds(), (std::vector<std::string>{"加载中"}));
    EXPECT_NONFATAL_FAILURE(ui.tap(*button), "in ProgressHUD (0,0 375x667)");  // it blocks touches
    hud->hide(true, 2.0);
    ui.advance(1.99);
    EXPECT_EQ(ui.huds().size(), 1u);
    ui.advance(0.01);
    EXPECT_TRUE(ui.huds().empty());  // fading out
    EXPECT_TRUE(answers->heard.empty());
    ui.advance(ProgressHUD::animationDuration);
    EXPECT_EQ(answers->heard, (std::vector<std::string>{"hud hidden"}));
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(hud->superview(), nullptr);
    EXPECT_EQ(ProgressHUD::HUDForView(*screen->view()), nullptr);
    EXPECT_TRUE(ui.tap(*button));
}

TEST_F(AlertHudTest, aTextHintOnTheWindowLetsTouchesThrough) {
    auto hud = ProgressHUD::showHUDAddedTo(window(), true);
    hud->setUserInteractionEnabled(false);
    hud->setMode(ProgressHUDMode::Text);
    hud->setLabelText("已复制");
    hud->setMargin(10);
    hud->setYOffset(150);
    hud->layoutIfNeeded();
    EXPECT_EQ(hud->box().center().y, 667 / 2.0 + 150);
    EXPECT_TRUE(ui.findAll<ActivityIndicatorView>().empty());
    EXPECT_TRUE(ui.tap(*button));
    EXPECT_EQ(taps, 1);

    // Hiding without removal leaves it in place, hidden; showing again cancels a pending hide.
    hud->hide(false, 0.5);
    hud->show(false);
    ui.advance(1);
    EXPECT_EQ(ui.huds(), (std::vector<std::string>{"已复制"}));
    EXPECT_TRUE(ProgressHUD::hideHUDForView(window(), false));
    EXPECT_EQ(hud->superview(), nullptr);
    EXPECT_FALSE(ProgressHUD::hideHUDForView(window(), false));
}

TEST_F(AlertHudTest, theStatusHudMaskBlocksTapsWhileWaiting) {
    StatusHUD::showWait("提交中");
    EXPECT_EQ(ui.huds(), (std::vector<std::string>{"提交中"}));
    EXPECT_NONFATAL_FAILURE(ui.tap(*button), "in StatusHUD (0,0 375x667)");
    EXPECT_EQ(taps, 0);
    StatusHUD::setStatus("上传中");
    EXPECT_EQ(ui.huds(), (std::vector<std::string>{"上传中"}));

    // A mark replaces the wait, lets touches through and goes after its duration.
    StatusHUD::showSuccess("提交成功", 1.0);
    EXPECT_EQ(ui.huds(), (std::vector<std::string>{"提交成功"}));
    EXPECT_EQ(StatusHUD::visible()->kind(), StatusHUD::Kind::Success);
    EXPECT_TRUE(ui.tap(*button));
    EXPECT_EQ(taps, 1);
    ui.advance(0.99);
    EXPECT_NE(StatusHUD::visible(), nullptr);
    ui.advance(0.01);
    EXPECT_EQ(StatusHUD::visible(), nullptr);

    // A wait replacing a mark stays until dismissed.
    StatusHUD::showError("请先登录", 1.0);
    StatusHUD::showWait("请稍候");
    ui.advance(5);
    EXPECT_EQ(ui.huds(), (std::vector<std::string>{"请稍候"}));
    StatusHUD::dismiss();
    EXPECT_TRUE(ui.huds().empty());
    EXPECT_TRUE(ui.tap(*button));
}

TEST_F(AlertHudTest, theStatusHudStaysAboveLaterOverlays) {
    StatusHUD::showWait("提交中");
    Toast::show(window(), "提示", 1);
    StatusHUD::showWait("仍在提交");
    EXPECT_EQ(window().subviews().back().get(), StatusHUD::visible());
}

}  // namespace
