#pragma once
// An earlier change-password form, reached by no screen: the old password, the new one and its
// repetition in three secure fields on white rows between thin lines, and a rounded "保存"
// button under them. "保存" checks the form as the current change-password screen does
// (checkPasswordChange; toasts of 0.8 seconds, the focus stays) against the password kept in
// CommonUtil's store (the keychain), sends the change behind a modal "操作中,请稍候", and on
// success keeps the repetition in that store, shows the server's message and pops. It does not
// sign in again; the sign-in's own stored password is left as it was.

#include <memory>
#include <string>

#include "platform/views/controls/Button.h"
#include "platform/views/controls/TextField.h"
#include "platform/views/overlays/ProgressHUD.h"
#include "platform/views/screens/ViewController.h"

namespace muyou {

class newChangePasswordViewController : public platform::ViewController, public platform::TextFieldDelegate {
public:
    newChangePasswordViewController() = default;
    ~newChangePasswordViewController() override;
    std::string className() const override { return "newChangePasswordViewController"; }

    std::shared_ptr<platform::Button> saveBtn;
    std::shared_ptr<platform::TextField> oldPasswordTextField, passwordTextField, confirmPasswordTextField;
    // The four separator lines, 0.5 high: above the first field and under each field.
    std::shared_ptr<platform::View> line1, line2, line3, line4;

    void saveAction();
    bool textFieldShouldReturn(platform::TextField& field) override;

protected:
    void viewDidLoad() override;

private:
    // A toast at the centre of the screen's view.
    void toast(const std::string& text, double seconds);

    std::shared_ptr<platform::ProgressHUD> progressHUD_;
};

}  // namespace muyou
