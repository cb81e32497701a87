#pragma once
// The sign-up form: phone number, SMS code (with the "获取验证码" count-down button), password and
// its repeat, the agreement check box with its link, "确定" and "已有账号，直接登录".
//
// Asking for a code checks the phone number (checkPhoneForCode) and starts the count-down before
// the request goes out; "手机已注册" pops back to the login screen, handing it the phone number
// (hasRegisterBlock). "确定" checks the form (checkSignUp) and sends the sign-up; a success shows
// "注册成功" and signs in with the new account (the sign-in sequence's sign-up row: a new tab bar
// on tab selectItem cut to 1, the profile editor pushed).

#include <functional>
#include <memory>
#include <string>

#include "account/AccountForms.h"
#include "account/AccountRules.h"
#include "account/GetPhoneCodeButton.h"
#include "platform/media/Image.h"
#include "platform/views/controls/Button.h"
#include "platform/views/controls/ImageView.h"
#include "platform/views/controls/TextField.h"
#include "ui/base/BaseViewController.h"
#include "ui/forms/SectionView.h"

namespace muyou {

class RegisterViewController : public BaseViewController {
public:
    RegisterViewController() = default;
    ~RegisterViewController() override;
    std::string className() const override { return "RegisterViewController"; }

    int selectItem = 0;  // the tab the new tab bar shows (1 or more becomes 1)
    // Called with the phone number when the code request answers "手机已注册".
    std::function<void(const std::string& phone)> hasRegisterBlock;

    std::shared_ptr<SectionView> phoneSection, phoneCodeSection, passwordSection1, passwordSection2;
    std::shared_ptr<GetPhoneCodeButton> getPhoneCodeButton;
    std::shared_ptr<platform::ImageView> checkImageView;
    platform::ImageRef checkImage, uncheckImage;

    // The field of a row of the form (after the view loaded); none for AccountField::None.
    platform::TextField* field(AccountField which) const;
    bool isAgreementChecked() const;

    void getPhoneCode(GetPhoneCodeButton& sender);
    void clickAccept();
    void checkPress();
    void userAgreement();
    void clickLogin();
    // The sign-in after the sign-up.
    void autoLogin(const std::string& phone, const std::string& password);

protected:
    void viewDidLoad() override;

private:
    account_forms::CodeFormRows rows_;
    void showProblem(const AccountInputProblem& problem);
};

}  // namespace muyou
