/*
 * Lets the user choose a birthday from a card laid over the whole window and passes the result on
 * to the height step. A tap on the button adds a transparent cover, fades it in, and adds the card
 * once the fade has ended. Cancel, confirm and a tap on the cover all meet in closePicker, which
 * detaches both views without releasing them. Since the user can close the cover during the fade,
 * the completion block checks that its own cover is still the current one before it shows a card.
 */
#include "account/RegisterMyBirthdayViewController.h"

#include "account/ProfileWizardRules.h"
#include "account/RegisterMyHeightViewController.h"
#include "platform/core/UserDefaults.h"
#include "platform/media/Image.h"
#include "platform/views/core/Application.h"
#include "platform/views/core/GestureRecognizer.h"
#include "platform/views/core/Window.h"
#include "ui/base/ColorUtil.h"

namespace muyou {

using platform::Rect;
using platform::View;

// Cover and card are subviews of the window, not of this step's view, so they would stay on screen
// when the step goes away unless they are removed here.
RegisterMyBirthdayViewController::~RegisterMyBirthdayViewController() {
    // Nothing of the step stays on the window after it.
    if (menuView) menuView->removeFromSuperview();
    if (datePickerView) datePickerView->removeFromSuperview();
}

void RegisterMyBirthdayViewController::viewDidLoad() {
    RegisterWizardStep::viewDidLoad();
    setTitleLabelString("我的生日");
    addSkipItem();
    const auto [W, H] = screenSize();
    std::weak_ptr<RegisterMyBirthdayViewController> self =
        std::static_pointer_cast<RegisterMyBirthdayViewController>(shared_from_this());

    headImg = View::make<platform::ImageView>(Rect(W / 2 - 50, 60, 100, 100));
    // The sex text serves directly as the image name, so sexStr has to be set before the view
    // loads.
    headImg->setImage(platform::Image::named(sexStr));
    headImg->setCornerRadius(50);
    headImg->setClipsToBounds(true);
    view()->addSubview(headImg);

    birthDayBth = View::make<platform::Button>(Rect(0, headImg->frame().maxY() + 40, W, 30),
                                               platform::ButtonType::Custom);
    birthDayBth->setTitle("选择生日");
    birthDayBth->titleLabel().setFont(platform::Font::system(18));
    birthDayBth->setTitleColor(colorWithHexString("#26b4f1"));
    birthDayBth->addTarget(self, &RegisterMyBirthdayViewController::birthdayAction,
                           platform::ControlEventTouchUpInside);
    view()->addSubview(birthDayBth);

    nextBtnView = View::make<NextButtonView>(Rect(0, H - 112, W, 48), [self] {
        if (auto step = self.lock()) step->nextAction();
    });
    view()->addSubview(nextBtnView);
}

void RegisterMyBirthdayViewController::birthdayAction() {
    // Clears an earlier cover and card while the members still point to them; once menuView is
    // replaced, the old cover could no longer be reached from here.
    closePicker();
    auto* window = platform::Application::shared().keyWindow();
    if (!window) return;
    const auto [W, H] = screenSize();
    std::weak_ptr<RegisterMyBirthdayViewController> self =
        std::static_pointer_cast<RegisterMyBirthdayViewController>(shared_from_this());

    menuView = View::make(Rect(0, 0, W, H));
    menuView->setBackgroundColor(platform::Color::black());
    // Starts fully transparent so that the animation below has something to fade from.
    menuView->setAlpha(0);
    menuView->addGestureRecognizer(std::make_shared<platform::TapGestureRecognizer>([self](platform::GestureRecognizer&) {
        if (auto step = self.lock()) step->closePicker();
    }));
    window->addSubview(menuView);
    // Identifies the cover of this particular tap, so the completion block can tell it from one
    // made by a later tap.
    const std::weak_ptr<platform::View> cover = menuView;
    platform::View::animate(
        0.5, [cover] { if (auto shown = cover.lock()) shown->setAlpha(0.7); },
        [self, cover, W = W, H = H](bool) {
            // Comparing the covers is not enough on its own: closePicker leaves menuView set, so a
            // closed cover still matches and is told apart by having no superview.
            auto step = self.lock();
            auto* window = platform::Application::shared().keyWindow();
            // The cover went away (closed, or another tap began again) before the fade ended.
            if (!step || !window || step->menuView != cover.lock() || !step->menuView->superview()) return;
            // The top at H / 2 - 120 with a height of 240 centres the card vertically; on a 667
            // high screen it runs from 213.5 to 453.5.
            step->datePickerView = View::make<PersonInfoDatePickerView>(Rect(20, H / 2 - 120, W - 40, 240));
            step->datePickerView->setDelegate(std::weak_ptr<PersonInfoDatePickerViewDelegate>(step));
            window->addSubview(step->datePickerView);
        });
}

void RegisterMyBirthdayViewController::closePicker() {
    if (menuView) menuView->removeFromSuperview();
    if (datePickerView) datePickerView->removeFromSuperview();
    // Both stay held until the next tap on the button: the card's buttons and the cover's tap
    // call in here from inside them.
}

void RegisterMyBirthdayViewController::transformDatePickerCancelAction() { closePicker(); }

void RegisterMyBirthdayViewController::transformDatePickerConfirmAction(const std::string& date) {
    birthDayBth->setTitle(date);
    closePicker();
    // The date can still be read after closePicker, because the card that called in here is
    // detached but not destroyed.
    birthdayStr = date;
}

void RegisterMyBirthdayViewController::nextAction() {
    if (!birthdayStr) {
        toast("请选择生日");
        return;
    }
    // The next step needs a full figure, not the head shown here, so "男" becomes "男1" before it is
    // handed on.
    const std::string figure = profile_wizard::figureImageName(sexStr);
    pushStep<RegisterMyHeightViewController>([&](RegisterMyHeightViewController& next) { next.imgName = figure; });
    platform::UserDefaults::standard().setString(*birthdayStr, profile_wizard::birthdayKey);
}

}  // namespace muyou
