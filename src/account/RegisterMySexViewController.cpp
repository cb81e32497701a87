/*
 * Builds a screen with two tappable heads and turns a tap into a confirmed choice. Both button
 * actions go through choose(), which keeps the tapped value in sexStr and then shows an alert with
 * this controller as its delegate. The answer arrives in clickedButtonAtIndex, which reads sexStr,
 * so the value has to be set before the alert is shown. A cancelled choice stays in sexStr,
 * unsaved, until the next tap overwrites it.
 */
#include "account/RegisterMySexViewController.h"

#include "account/ProfileWizardRules.h"
#include "account/RegisterMyBirthdayViewController.h"
#include "platform/core/UserDefaults.h"
#include "platform/media/Image.h"

namespace muyou {

using platform::Rect;
using platform::View;

namespace {

std::shared_ptr<platform::Label> centredLabel(const std::string& text, const Rect& frame) {
    auto label = platform::View::make<platform::Label>(frame);
    label->setText(text);
    label->setTextAlignment(platform::TextAlignment::Center);
    label->setFont(platform::Font::system(16));
    return label;
}

}  // namespace

void RegisterMySexViewController::viewDidLoad() {
    RegisterWizardStep::viewDidLoad();
    setTitleLabelString("我的性别");
    addSkipItem();
    const auto [W, H] = screenSize();
    // The controller owns the buttons through its members, so they get a weak pointer back to it;
    // a strong one would form a cycle.
    std::weak_ptr<RegisterMySexViewController> self =
        std::static_pointer_cast<RegisterMySexViewController>(shared_from_this());

    manHeadButton = View::make<platform::Button>(Rect(W / 2 - 50, 60, 100, 100), platform::ButtonType::Custom);
    manHeadButton->setBackgroundImage(platform::Image::named("男"));
    manHeadButton->addTarget(self, &RegisterMySexViewController::manHeadAction, platform::ControlEventTouchUpInside);
    view()->addSubview(manHeadButton);
    manLabel = centredLabel("男", Rect(0, manHeadButton->frame().maxY() + 10, W, 20));
    view()->addSubview(manLabel);

    // The man's button ends at y = 160 and his label spans 170 to 190, so this button starts at
    // 240.
    womanHeadButton = View::make<platform::Button>(Rect(W / 2 - 50, manHeadButton->frame().maxY() + 80, 100, 100),
                                                   platform::ButtonType::Custom);
    womanHeadButton->setBackgroundImage(platform::Image::named("女"));
    womanHeadButton->addTarget(self, &RegisterMySexViewController::womanHeadAction,
                               platform::ControlEventTouchUpInside);
    view()->addSubview(womanHeadButton);
    womanLabel = centredLabel("女", Rect(0, womanHeadButton->frame().maxY() + 10, W, 20));
    view()->addSubview(womanLabel);

    alertLabel = centredLabel("性别选定后不能更改", Rect(0, H - 124, W, 30));
    view()->addSubview(alertLabel);
}

void RegisterMySexViewController::manHeadAction() { choose("男"); }
void RegisterMySexViewController::womanHeadAction() { choose("女"); }

void RegisterMySexViewController::choose(const std::string& sex) {
    sexStr = sex;
    auto alert = std::make_shared<platform::AlertView>(
        "性别选定后无法更改", "",
        std::weak_ptr<platform::AlertViewDelegate>(
            std::static_pointer_cast<RegisterMySexViewController>(shared_from_this())),
        "取消", std::vector<std::string>{"确定"});
    alert->show();
}

void RegisterMySexViewController::clickedButtonAtIndex(platform::AlertView&, int index) {
    // The check of sexStr guards the two dereferences below.
    if (index != 1 || !sexStr) return;
    // Capturing by reference works because pushStep calls the lambda before it returns, and before
    // the push, so the next step has its value when its view loads.
    pushStep<RegisterMyBirthdayViewController>([&](RegisterMyBirthdayViewController& next) { next.sexStr = *sexStr; });
    platform::UserDefaults::standard().setString(*sexStr, profile_wizard::sexKey);
}

}  // namespace muyou
