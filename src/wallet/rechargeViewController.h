#pragma once
// "充值": pays an amount in yuan into the wallet with WeChat Pay (a trade number from the service,
// then the WeChat Pay request) or with Alipay (an order string signed on the device and handed to
// the Alipay kit). WeChat's answer comes back as "WXpayresult" and shows as a toast; Alipay's
// only reaches the log, and the wallet shows the new balance when it shows again.

#include <memory>
#include <string>

#include "platform/views/controls/Button.h"
#include "platform/views/controls/TextField.h"
#include "ui/base/BaseViewController.h"

namespace muyou {

class rechargeViewController : public BaseViewController {
public:
    static constexpr const char* kAlipayScheme = "alisdkdemo";

    std::string className() const override { return "rechargeViewController"; }

    std::shared_ptr<platform::TextField> accountTextField;  // the amount in yuan, as typed
    std::shared_ptr<platform::Button> wechatRechargeBtn, alipayRechargeBtn;

    void doWeChatRecharge();
    void doAlipayRecharge();
    // "WXpayresult": "1" paid, anything else failed.
    void dealWXpayResult(const void* object);

protected:
    void viewDidLoad() override;
};

}  // namespace muyou
