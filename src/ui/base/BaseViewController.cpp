/*
 * Gives screens their common look on load, a waiting box, a title label and a back button, and
 * removes their notification observers on destruction. The waiting box is built once and then only
 * shown or hidden, while the title label and back button are made anew at each call.
 */
#include "ui/base/BaseViewController.h"

#include "platform/core/NotificationCenter.h"
#include "platform/views/controls/ActivityIndicatorView.h"
#include "platform/views/controls/Button.h"
#include "platform/views/controls/Label.h"
#include "platform/views/core/Screen.h"
#include "platform/views/screens/BarButtonItem.h"
#include "platform/views/text/TextLayout.h"
#include "ui/forms/UIQarnoControl.h"

namespace muyou {

using platform::Color;
using platform::Rect;

namespace {
constexpr double kWaitingIconSide = 60;
}  // namespace

BaseViewController::~BaseViewController() {
    auto& center = platform::NotificationCenter::defaultCenter();
    center.removeObserver(notificationOwner());
    // In a destructor the object's dynamic type is already this base, so the full object's address
    // can no longer be found here and the one stored at load is used. It differs from
    // notificationOwner() when the base does not sit at the start of the object, and is null if
    // the view never loaded.
    if (mostDerived_ && mostDerived_ != notificationOwner()) center.removeObserver(mostDerived_);
}

void BaseViewController::viewDidLoad() {
    ViewController::viewDidLoad();
    mostDerived_ = dynamic_cast<const void*>(this);
    view()->setBackgroundColor(Color::rgb(245, 245, 245));
    setEdgesForExtendedLayout(platform::RectEdgeNone);

    auto* navigation = navigationController();
    // The root screen leaves early, so its back item and the bar's tint are not set here. Without
    // a stack the back item is still set and only the tint is skipped.
    if (navigation && !navigation->viewControllers().empty() && navigation->viewControllers().front().get() == this) {
        return;
    }
    navigationItem().setBackBarButtonItem(platform::BarButtonItem::withTitle("返回"));
    if (navigation) navigation->navigationBar().setTintColor(Color::whiteColor());
}

void BaseViewController::setTitleLabelString(std::string text) {
    titleLabelString_ = std::move(text);
    const platform::Font font = platform::Font::system(20);
    const platform::Size size =
        titleLabelString_.empty() ? platform::Size{0, 0} : platform::textSize(titleLabelString_, font);
    auto label = platform::View::make<platform::Label>(Rect(0, 0, size.width, size.height));
    label->setFont(font);
    label->setText(titleLabelString_);
    label->setTextColor(Color::whiteColor());
    navigationItem().setTitleView(label);
}

void BaseViewController::showWaitingIcon(double offset) {
    platform::View& root = *view();
    if (!waitingIcon_) {
        waitingIcon_ = platform::View::make(Rect(0, 0, kWaitingIconSide, kWaitingIconSide));
        // In a 320 x 480 view with offset 0 the centre is (160, 210). It is computed only here, so
        // a later change of the view's size does not move the box.
        waitingIcon_->setCenter({root.bounds().width() / 2, root.bounds().height() / 2 - 30 + offset});
        waitingIcon_->setBackgroundColor(Color::black().withAlpha(0.6));
        waitingIcon_->setCornerRadius(5);
        root.addSubview(waitingIcon_);
        auto spinner = platform::View::make<platform::ActivityIndicatorView>(platform::ActivityIndicatorStyle::WhiteLarge);
        spinner->startAnimating();
        // 15 points on each side of a 30-point spinner fill the 60-point box.
        spinner->setFrame(Rect(15, 15, 30, 30));
        waitingIcon_->addSubview(spinner);
    }
    waitingIcon_->setHidden(false);
    // Content added since the last show would otherwise cover the box.
    root.bringSubviewToFront(waitingIcon_.get());
}

void BaseViewController::showWaitingIconWithText(const std::string& text) {
    (void)text;
    showWaitingIcon();
}

void BaseViewController::dismissWaitingIcon() {
    if (waitingIcon_) waitingIcon_->setHidden(true);
}

void BaseViewController::leftButtonAction() {
    if (auto* navigation = navigationController()) navigation->popViewController(true);
}

void BaseViewController::initBackBarButton() {
    auto button = platform::View::make<platform::Button>(Rect(0, 0, 60, 44));
    button->setBackgroundColor(Color::clear());
    // The weak reference keeps the button from owning the screen that holds it through its
    // navigation item. It is empty until a shared_ptr owns the screen, so this must not be called
    // from a constructor.
    button->addTarget(std::weak_ptr<platform::Responder>(weak_from_this()), &BaseViewController::leftButtonAction,
                      platform::ControlEventTouchUpInside);
    // Read once: a later change of hidesBackButton does not reach this button.
    button->setHidden(navigationItem().hidesBackButton());
    const bool before7 = platform::Screen::main().systemVersionNumber() < 7.0;
    button->setImage(platform::Image::named(before7 ? "back_button_before_7" : "back_button"));
    button->addSubview(UIQarnoControl::createWhiteColorLabel(Rect(20, 0, 40, 44), 16, "返回",
                                                             platform::TextAlignment::Left));
    navigationItem().setLeftBarButtonItem(platform::BarButtonItem::withCustomView(button));
}

}  // namespace muyou
