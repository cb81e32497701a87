#pragma once
// Step 1 of the profile-completion wizard, "我的头像昵称": a round head button over the white
// nickname row and the next bar. A tap on the head asks for a picture source ("拍照" or
// "从手机相册选择") and shows the picked square picture on the button; the picture goes nowhere
// else. "下一步" ends editing first, then checks the nickname as it stood when editing ended
// (profile_wizard::nicknameProblem), stores it under "RegisterNameStr" and pushes step 2.

#include <memory>
#include <optional>
#include <string>

#include "account/NextButtonView.h"
#include "account/RegisterWizardStep.h"
#include "platform/media/picker/ImagePickerController.h"
#include "platform/views/controls/Button.h"
#include "platform/views/controls/Label.h"
#include "platform/views/controls/TextField.h"
#include "platform/views/core/GestureRecognizer.h"
#include "platform/views/overlays/AlertView.h"

namespace muyou {

class RegisterHeadImageViewController : public RegisterWizardStep,
                                        public platform::AlertViewDelegate,
                                        public platform::ImagePickerControllerDelegate,
                                        public platform::TextFieldDelegate {
public:
    RegisterHeadImageViewController() = default;
    std::string className() const override { return "RegisterHeadImageViewController"; }

    std::shared_ptr<platform::Button> headImage;
    std::shared_ptr<platform::Label> nameLabel;
    std::shared_ptr<platform::TextField> nameTextField;
    std::shared_ptr<NextButtonView> nextBtnView;
    std::shared_ptr<platform::View> backView;  // the white name row
    std::shared_ptr<platform::TapGestureRecognizer> tap;
    std::optional<std::string> textStr;  // the nickname as it stood when editing ended

    void headImageAction();
    void nextAction();

    // The source alert: 1 the camera, 2 the photo library, "取消" nothing.
    void clickedButtonAtIndex(platform::AlertView& alert, int index) override;
    void didFinishPickingMedia(platform::ImagePickerController& picker, const platform::PickedMedia& media) override;
    void didCancel(platform::ImagePickerController& picker) override;

    void textFieldDidBeginEditing(platform::TextField& field) override;
    void textFieldDidEndEditing(platform::TextField& field) override;
    bool textFieldShouldReturn(platform::TextField& field) override;

protected:
    void viewDidLoad() override;

private:
    void pickFrom(platform::ImagePickerSourceType source);
    std::shared_ptr<platform::AlertView> sourceAlert_;
};

}  // namespace muyou
