/*
 * Builds the head and nickname form and collects its two inputs through delegate callbacks. The
 * nickname reaches nextAction by way of textStr, which is written when the field ends editing, so
 * editing has to end before the check. The picture takes a separate path: the button opens an
 * alert, the alert's answer opens a picker, and the picker's result goes straight onto the button.
 * A tap recognizer is on the view just while the field is being edited, to let a tap outside close
 * the keyboard.
 */
#include "account/RegisterHeadImageViewController.h"
#include "ui/photos/ImageSourcePicker.h"

#include "account/ProfileWizardRules.h"
#include "account/RegisterMySexViewController.h"
#include "platform/core/UserDefaults.h"
#include "platform/media/Image.h"

namespace muyou {

using platform::Rect;
using platform::View;

void RegisterHeadImageViewController::viewDidLoad() {
    RegisterWizardStep::viewDidLoad();
    setTitleLabelString("我的头像昵称");
    addSkipItem();
    const double W = screenSize().width;
    auto self = std::static_pointer_cast<RegisterHeadImageViewController>(shared_from_this());

    headImage = View::make<platform::Button>(Rect(W / 2 - 50, 45, 100, 100), platform::ButtonType::Custom);
    headImage->setBackgroundImage(platform::Image::named("头像"));
    // Half of the 100 point side, which makes the button a circle; clipping is needed for the
    // picture to follow it.
    headImage->setCornerRadius(50);
    headImage->setClipsToBounds(true);
    headImage->addTarget(std::weak_ptr<RegisterHeadImageViewController>(self),
                         &RegisterHeadImageViewController::headImageAction, platform::ControlEventTouchUpInside);
    view()->addSubview(headImage);

    backView = View::make(Rect(0, headImage->frame().maxY() + 45, W, 45));
    backView->setBackgroundColor(platform::Color::whiteColor());
    view()->addSubview(backView);

    nameLabel = View::make<platform::Label>(Rect(0, 0, 40, 45));
    nameLabel->setText("昵称");
    nameLabel->setTextAlignment(platform::TextAlignment::Right);
    nameLabel->setFont(platform::Font::system(16));
    backView->addSubview(nameLabel);

    // The field starts at 40 + 20 = 60, so the width W - 60 takes it exactly to the right edge of
    // the row.
    nameTextField = View::make<platform::TextField>(Rect(nameLabel->frame().maxX() + 20, 0, W - 60, 45));
    nameTextField->setPlaceholder("请输入2-12位昵称");
    nameTextField->setFont(platform::Font::system(16));
    nameTextField->setDelegate(std::weak_ptr<platform::TextFieldDelegate>(self));
    backView->addSubview(nameTextField);

    // The block ends up stored in a view that this controller owns, so a strong pointer in it
    // would keep the two alive for good.
    std::weak_ptr<RegisterHeadImageViewController> weak = self;
    nextBtnView = View::make<NextButtonView>(Rect(10, backView->frame().maxY() + 60, W - 20, 40), [weak] {
        if (auto step = weak.lock()) step->nextAction();
    });
    nextBtnView->setCornerRadius(5);
    nextBtnView->setClipsToBounds(true);
    view()->addSubview(nextBtnView);
}

void RegisterHeadImageViewController::headImageAction() {
    auto self = std::static_pointer_cast<RegisterHeadImageViewController>(shared_from_this());
    // The alert is kept in a member because clickedButtonAtIndex recognises it by its address.
    sourceAlert_ = std::make_shared<platform::AlertView>("请选择图片来源", "",
                                                         std::weak_ptr<platform::AlertViewDelegate>(self), "取消",
                                                         std::vector<std::string>{"拍照", "从手机相册选择"});
    sourceAlert_->show();
}

void RegisterHeadImageViewController::clickedButtonAtIndex(platform::AlertView& alert, int index) {
    if (&alert != sourceAlert_.get()) return;  // the "错误信息!" notice has nothing to do
    // Index 0 is the cancel button and matches neither line, so the choice ends there.
    if (index == 1) pickFrom(platform::ImagePickerSourceType::Camera);
    if (index == 2) pickFrom(platform::ImagePickerSourceType::PhotoLibrary);
}

void RegisterHeadImageViewController::pickFrom(platform::ImagePickerSourceType source) {
    presentImagePicker(*this, source, std::static_pointer_cast<RegisterHeadImageViewController>(shared_from_this()));
}

void RegisterHeadImageViewController::didFinishPickingMedia(platform::ImagePickerController& picker,
                                                            const platform::PickedMedia& media) {
    // Without an edited image the button keeps the picture it has, and the picker is closed either
    // way.
    if (media.editedImage) headImage->setBackgroundImage(media.editedImage);
    picker.dismissViewController(true);
}

void RegisterHeadImageViewController::didCancel(platform::ImagePickerController& picker) {
    picker.dismissViewController(true);
}

void RegisterHeadImageViewController::textFieldDidBeginEditing(platform::TextField&) {
    std::weak_ptr<RegisterHeadImageViewController> weak =
        std::static_pointer_cast<RegisterHeadImageViewController>(shared_from_this());
    // Taking off the earlier recognizer first means that a repeated start of editing doesn't leave
    // two on the view.
    if (tap) view()->removeGestureRecognizer(tap.get());
    tap = std::make_shared<platform::TapGestureRecognizer>([weak](platform::GestureRecognizer&) {
        if (auto step = weak.lock()) step->view()->endEditing(true);
    });
    view()->addGestureRecognizer(tap);
}

void RegisterHeadImageViewController::textFieldDidEndEditing(platform::TextField& field) {
    // tap is removed from the view but not reset: this can run from inside the recognizer's own
    // block, through endEditing, and the member keeps the recognizer alive until that block
    // returns.
    if (tap) view()->removeGestureRecognizer(tap.get());
    textStr = field.text();
}

bool RegisterHeadImageViewController::textFieldShouldReturn(platform::TextField& field) {
    // Giving up focus ends editing, which is what brings the typed text into textStr.
    field.resignFirstResponder();
    return true;
}

void RegisterHeadImageViewController::nextAction() {
    // Must come before the check. It makes a field still in focus report its end of editing, so
    // textStr holds the latest text and not the one from an earlier edit.
    view()->endEditing(true);
    if (auto problem = profile_wizard::nicknameProblem(textStr)) {
        toast(*problem);
        return;
    }
    pushStep<RegisterMySexViewController>();
    // Dereferencing is fine here, since nicknameProblem has already turned away an empty optional.
    platform::UserDefaults::standard().setString(*textStr, profile_wizard::nameKey);
}

}  // namespace muyou
