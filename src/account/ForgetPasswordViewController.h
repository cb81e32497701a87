#pragma once
// The forgotten-password form: phone number (handed over by the login screen), SMS code with the
// count-down button, new password and its repeat, "确定".
//
// Asking for a code checks the phone number (checkPhoneForCode); "手机号未注册或绑定" opens the
// sign-up screen. "确定" checks the form (checkPasswordReset) and sends the reset; a success
// stores the phone and the new password through CommonUtil's store, shows "请求成功" and signs in
// with the new password (the sign-in sequence's forgotten-password row: a new tab bar on its
// first tab).

#include <memory>
#include <string>

#include "account/AccountForms.h"
#include "account/AccountRules.h"
#include "account/GetPhoneCodeButton.h"
#include "platform/views/controls/TextField.h"
#include "ui/base/BaseViewController.h"
#include "ui/forms/SectionView.h"

namespace muyou {

class ForgetPasswordViewController : public BaseViewController {
public:
    ForgetPasswordViewController() = default;
    ~ForgetPasswordViewController() override;
    std::string className() const override { return "ForgetPasswordViewController"; }

    std::string account;  // the phone number shown when the view loads

    std::shared_ptr<SectionView> phoneSection, phoneCodeSection, passwordSection1, passwordSection2;
    std::shared_ptr<GetPhoneCodeButton> getPhoneCodeButton;

    // The field of a row of the form (after the view loaded); none for AccountField::None.
    platform::TextField* field(AccountField which) const;

    void getPhoneCode(GetPhoneCodeButton& sender);
    void sendPasswordAction();
    // The sign-in after the reset.
    void autoLogin(const std::string& phone, const std::string& password);

protected:
    void viewDidLoad() override;

private:
    account_forms::CodeFormRows rows_;
    void initLayout();
};

}  // namespace muyou
