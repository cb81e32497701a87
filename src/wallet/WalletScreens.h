#pragma once
// The wallet and its pay password: the balance screen "账号金额" with the unpaid and completed
// counts, leading to recharging, withdrawing to WeChat and the pay-password menu, where a user
// sets the pay password once (exactly six digits, what the withdrawal's keypad enters: other
// shapes are refused with "支付密码须为6位数字") and changes it later. No control of the app opens
// the wallet yet: a script's `open` pushes myWalletViewController (app/UnlinkedScreens.h).
//
// The screens are laid out in code with the named outlets; each request's refusal shows for 0.5 s
// at the centre ("请重新登录" for an expired session), and no failure closes a screen.

#include <memory>
#include <optional>
#include <string>

#include "net/CommonRequestService.h"
#include "platform/views/controls/Button.h"
#include "platform/views/controls/Label.h"
#include "platform/views/controls/TextField.h"
#include "ui/base/BaseViewController.h"

namespace muyou {

// "%.1f" of the balance in fen divided by 100 in single precision.
std::string balanceText(long long fen);
// Whether the device's model is one of the four older phones whose wallet buttons stand 40 apart.
bool isNarrowWalletModel(const std::string& modelIdentifier);

class myWalletViewController : public BaseViewController {
public:
    std::string className() const override { return "myWalletViewController"; }

    std::shared_ptr<platform::Label> leftCount, unPayCount, completeCount;
    std::shared_ptr<platform::Button> rechargeBtn, withdrawBtn;
    double btnMargin = 20;  // between the two buttons

    void recharge();
    void withdraw();
    void settingAction();

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
};

class settingPwdViewController : public BaseViewController {
public:
    std::string className() const override { return "settingPwdViewController"; }

    std::shared_ptr<platform::View> settingPwdView;  // the "set" row
    std::shared_ptr<platform::Button> setPwdBtn, changePwdBtn;
    double changePwd = 64;  // the "change" row's top

    void setPayPassWord();
    void changePayPassWord();

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
};

class setPwdViewController : public BaseViewController {
public:
    std::string className() const override { return "setPwdViewController"; }

    std::shared_ptr<platform::TextField> passWordTextField, confirmPassWordTextField;
    std::shared_ptr<platform::Button> commitBtn;

    void updatePassword();

protected:
    void viewDidLoad() override;
};

class changePayPassWordViewController : public BaseViewController {
public:
    std::string className() const override { return "changePayPassWordViewController"; }

    std::shared_ptr<platform::TextField> oldPassWordTextField, passWordNewTextField, confirmNewPasswordTextField;
    std::shared_ptr<platform::Button> commitBtn;

    void confirmCommit();

protected:
    void viewDidLoad() override;
};

}  // namespace muyou
