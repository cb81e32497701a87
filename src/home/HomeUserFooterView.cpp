/*
 * Shows two stacked buttons and, on a tap, pushes a new screen for one person. create() is the way
 * in, since it alone runs build(), which makes the buttons and wires them to the action methods.
 * Those read `naVC` and `userId` at the moment of the tap, so the host may set both after creation
 * but before the user can tap.
 */
#include "home/HomeUserFooterView.h"

#include "chat/friendVerifyViewController.h"
#include "platform/views/controls/Button.h"
#include "platform/views/core/Screen.h"
#include "platform/views/screens/NavigationController.h"
#include "ui/base/ColorUtil.h"
#include "wallet/SubscribeViewController.h"

namespace muyou {

using platform::Button;
using platform::Color;
using platform::Rect;

namespace {

// With tops at 40 and 100 this leaves 20 points between the buttons, and the lower one ends at
// 140.
constexpr double kFooterButtonHeight = 40;

// The footer's red, for the friend button's title and border.
Color footerRed() { return colorWithHexString("#fc0300").value_or(Color::rgb(252, 3, 0)); }

}  // namespace

std::shared_ptr<HomeUserFooterView> HomeUserFooterView::create(const Rect& frame) {
    auto view = std::make_shared<HomeUserFooterView>(frame);
    // Kept out of the constructor because shared_from_this() works only once a shared_ptr owns the
    // view.
    view->build();
    return view;
}

HomeUserFooterView::HomeUserFooterView(const Rect& frame) : View(frame) {}

void HomeUserFooterView::build() {
    // Taken from the screen, not from the view's frame: 20 points stay free on both sides, so a
    // 360-point screen gives 320.
    const double width = platform::Screen::main().points.width - 40;
    // The view owns its buttons, so a strong reference held by a button would keep both alive for
    // good.
    const std::weak_ptr<HomeUserFooterView> weakSelf = std::static_pointer_cast<HomeUserFooterView>(shared_from_this());

    subscribeButton = View::make<Button>(Rect(20, 40, width, kFooterButtonHeight), platform::ButtonType::Custom);
    subscribeButton->setTitle("我要预约");
    subscribeButton->titleLabel().setFont(platform::Font::system(16));
    subscribeButton->setBackgroundColor(colorWithHexString("#26b4f1").value_or(Color::rgb(38, 180, 241)));
    subscribeButton->setCornerRadius(6);
    subscribeButton->setClipsToBounds(true);
    subscribeButton->addTarget(weakSelf, &HomeUserFooterView::subscribeAction, platform::ControlEventTouchUpInside);
    addSubview(subscribeButton);

    reportButton = View::make<Button>(Rect(20, 100, width, kFooterButtonHeight), platform::ButtonType::Custom);
    reportButton->setTitle("加为好友");
    reportButton->titleLabel().setFont(platform::Font::system(16));
    reportButton->setTitleColor(footerRed());
    reportButton->setBorderWidth(1);
    reportButton->setBorderColor(footerRed());
    reportButton->setCornerRadius(6);
    reportButton->setClipsToBounds(true);
    reportButton->addTarget(weakSelf, &HomeUserFooterView::addFriendAction, platform::ControlEventTouchUpInside);
    addSubview(reportButton);
}

void HomeUserFooterView::subscribeAction() {
    const auto navigation = naVC.lock();
    if (!navigation) return;
    auto form = std::make_shared<SubscribeViewController>();
    form->userId = userId;
    navigation->pushViewController(form, true);
}

void HomeUserFooterView::addFriendAction() {
    const auto navigation = naVC.lock();
    if (!navigation) return;
    auto form = std::make_shared<friendVerifyViewController>();
    form->setUserId(userId);
    navigation->pushViewController(form, true);
}

}  // namespace muyou
