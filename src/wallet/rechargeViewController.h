#pragma once
// "充值": pays an amount in yuan into the wallet with WeChat Pay (a trade number from the service,
// then the WeChat Pay request) or with Alipay (a trade number from the service, then an order
// string signed on the device and handed to the Alipay kit; its body names the signed-in user,
// whom the service credits only when the trade is theirs). Either road first checks the amount
// (platform::rechargeFenOf): anything else shows rechargeAmountRule() and nothing is sent.
// WeChat's answer comes back as "WXpayresult" and shows as a toast; Alipay's only reaches the
// log, and the wallet shows the new balance when it shows again.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/views/controls/Button.h"
#include "platform/views/controls/TextField.h"
#include "ui/base/BaseViewController.h"

namespace muyou {

// What a recharge's amount must be, as the screen says it.
std::string rechargeAmountRule();
// The Alipay order's body: {"uid":<the user's id>,"vertionType":1}.
std::string alipayOrderBody(std::int64_t userId);

class rechargeViewController : public BaseViewController {
public:
    static constexpr const char* kAlipayScheme = "alisdkdemo";

    std::string className() const override { return "rechargeViewController"; }

    std::shared_ptr<platform::TextField> accountTextField;  // the amount in yuan, as typed
    std::shared_ptr<platform::Button> wechatRechargeBtn, alipayRechargeBtn;

    void doWeChatRecharge();
    void doAlipayRecharge();
    // Signs the Alipay order of the service's trade number for `fen` and hands it to the kit.
    void payWithAlipay(const std::string& tradeNumber, std::int64_t fen);
    // "WXpayresult": "1" paid, anything else failed.
    void dealWXpayResult(const void* object);

protected:
    void viewDidLoad() override;

private:
    // The typed amount in fen, or none after saying what it must be.
    std::optional<std::int64_t> checkedAmount();
    // Asks the service for a trade number ("getTradeNo.do"); a refusal shows as a toast, a number
    // goes to `then` while the screen lives.
    void askTradeNumber(std::function<void(rechargeViewController&, const std::string&)> then);
};

}  // namespace muyou
