#pragma once
// "提现": moves money from the wallet to the user's WeChat. The account is bound first: the
// stored WeChat tokens are checked or refreshed, or WeChat is asked for an authorisation (its
// answer comes back as "WeChatWithdraw"), the WeChat profile goes to the service
// ("wechatGrant.do"), and only the service's acceptance binds it. A withdrawal needs a bound
// account and a pay password: the amount and the payee's name go out with the six digits typed
// on the pay-password keypad; any failure offers "重试" (the keypad again) or "放弃".

#include <memory>
#include <string>

#include "account/WeChatSignInSteps.h"
#include "platform/views/controls/Button.h"
#include "platform/views/controls/Label.h"
#include "platform/views/controls/PayPasswordKeypad.h"
#include "platform/views/controls/TextField.h"
#include "ui/base/BaseViewController.h"

namespace muyou {

class withdrawViewController : public BaseViewController,
                               public platform::PayPasswordKeypadDelegate,
                               public WeChatOAuthValues {
public:
    std::string className() const override { return "withdrawViewController"; }

    std::shared_ptr<platform::TextField> rechargeAccountTextField;  // the amount in yuan
    std::shared_ptr<platform::TextField> nameTextField;             // the payee's name
    std::shared_ptr<platform::Button> bindWechatBtn, withdrawBtn;
    std::shared_ptr<platform::Label> bindStatusLabel;

    void bindWX();
    // WeChat's answer to this screen's authorisation request.
    void wechatBindAccount();
    void doWithdraw();
    // The amount in fen as it goes out: the text read as a double, times 100, "%1.0f".
    static std::string amountInFen(const std::string& yuan);
    // The keypad last shown, while it is up.
    std::shared_ptr<platform::PayPasswordKeypad> keypad() const { return keypad_; }

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

private:
    WeChatSignInSteps wechatSteps();
    void showBindState();
    void showPasswordView();
    void sendWithdrawal(const std::string& payPassword);

    std::string wechatState_;  // the state of the pending WeChat authorisation
    std::shared_ptr<platform::PayPasswordKeypad> keypad_;
};

}  // namespace muyou
