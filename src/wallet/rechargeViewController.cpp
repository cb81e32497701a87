/*
 * Builds the recharge screen and runs its two payment roads. Both turn the typed text into fen
 * with checkedAmount, ask the service for a trade number, and go on in a callback that gets the
 * living screen and the number. The WeChat road hands over to GBWXPayManager and hears the result
 * later through a notification; the Alipay road builds, signs and sends its order in
 * payWithAlipay. The amount travels as whole fen in between and turns back into yuan text at the
 * end of each road.
 */
#include "wallet/rechargeViewController.h"

#include <fmt/format.h>

#include <cstring>

#include "account/AccountForms.h"
#include "net/CommonRequestService.h"
#include "net/NamedRequests.h"
#include "net/UserPersonalInfo.h"
#include "platform/core/Log.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/PaySignature.h"
#include "platform/core/Settings.h"
#include "platform/kits/AlipayKit.h"
#include "ui/base/ColorUtil.h"
#include "ui/forms/ViewFactory.h"
#include "ui/overlays/AlertViewQuick.h"
#include "wallet/AlipayOrder.h"
#include "wallet/WalletScreens.h"
#include "wallet/WeChatPay.h"

namespace muyou {

using platform::Color;
using platform::Rect;

void rechargeViewController::viewDidLoad() {
    BaseViewController::viewDidLoad();
    setTitle("充值");
    const double W = view()->bounds().size.width;

    auto row = std::make_shared<platform::View>(Rect(0, 20, W, 50));
    row->setBackgroundColor(Color::whiteColor());
    view()->addSubview(row);
    row->addSubview(ViewFactory::labelWithText("金额(元)", platform::Font::system(15), Rect(15, 15, 80, 20)));
    // The field starts at 100, clear of the label that ends at 95, and leaves 15 at the right: on
    // a width of 320 it is 205 wide and ends at 305.
    accountTextField = std::make_shared<platform::TextField>(Rect(100, 5, W - 115, 40));
    accountTextField->setPlaceholder("请输入充值金额");
    accountTextField->setKeyboardType(platform::KeyboardType::DecimalPad);
    row->addSubview(accountTextField);

    // Weak, because the screen owns the buttons: a strong pointer kept by a button or by the
    // observer would hold the screen alive after it closes.
    std::weak_ptr<rechargeViewController> self =
        std::static_pointer_cast<rechargeViewController>(shared_from_this());
    wechatRechargeBtn = ViewFactory::styleButtonWithTitle("微信支付", Rect(20, 110, W - 40, 44));
    wechatRechargeBtn->setCornerRadius(4);
    wechatRechargeBtn->addTarget(self, &rechargeViewController::doWeChatRecharge, platform::ControlEventTouchUpInside);
    view()->addSubview(wechatRechargeBtn);
    alipayRechargeBtn = ViewFactory::styleButtonWithTitle("支付宝支付", Rect(20, 174, W - 40, 44));
    alipayRechargeBtn->setCornerRadius(4);
    alipayRechargeBtn->addTarget(self, &rechargeViewController::doAlipayRecharge, platform::ControlEventTouchUpInside);
    view()->addSubview(alipayRechargeBtn);
    account_forms::endEditingOnTap(*this);

    platform::NotificationCenter::defaultCenter().addObserver(
        notificationOwner(), "WXpayresult", [self](const platform::Notification& notification) {
            if (auto screen = self.lock()) screen->dealWXpayResult(notification.object);
        });
}

// Both roads call this before they contact the service, so a refused amount uses up no trade
// number. "12.34" gives 1234.
std::optional<std::int64_t> rechargeViewController::checkedAmount() {
    const auto fen = platform::rechargeFenOf(accountTextField->text());
    if (!fen) account_forms::toast(*this, rechargeAmountRule(), 1.0);
    return fen;
}

std::string rechargeAmountRule() {
    // The limit is shown in whole yuan by integer division: a limit of 500000 fen would read as
    // 5000.
    return fmt::format("请输入0.01至{}元之间的金额，最多两位小数", platform::maxRechargeFen() / 100);
}

// The reply may come after the screen has closed, so the screen is held weakly and looked up
// again. The callback receives it as an argument and need not capture it, which would bring back
// the lifetime problem.
void rechargeViewController::askTradeNumber(std::function<void(rechargeViewController&, const std::string&)> then) {
    std::weak_ptr<rechargeViewController> self =
        std::static_pointer_cast<rechargeViewController>(shared_from_this());
    NamedRequests().WeChatOrderNumberWithToken(
        UserPersonalInfo::instance()->token, "2",
        [self, then = std::move(then)](const std::optional<Json>& data, const StatusManager& status) {
            auto screen = self.lock();
            if (!screen) return;
            if (status.networkStatus != 0) {
                account_forms::toast(*screen, refusalText(status), 0.5);
                return;
            }
            // value() is asked of an object and nothing else. A missing reply, another kind of
            // JSON and an absent key all end as a null Json, which fieldText turns into the text
            // passed on.
            const Json number = data && data->is_object() ? data->value("out_trade_no", Json()) : Json();
            then(*screen, CommonRequestService::fieldText(number));
        });
}

void rechargeViewController::doWeChatRecharge() {
    const auto fen = checkedAmount();
    if (!fen) return;
    // The checked fen are captured by value, so editing the field while the service answers does
    // not change what is paid. 1234 fen go on as "12.34", which priceInFen turns into "1234"
    // again.
    askTradeNumber([fen = *fen](rechargeViewController&, const std::string& number) {
        GBWXPayManager::wxpayWithOrderID(number, "微信IOS充值", platform::yuanText(fen));
    });
}

void rechargeViewController::dealWXpayResult(const void* object) {
    // The notification carries an untyped pointer, read here as a C string: whoever posts it must
    // pass a NUL-terminated text or null. The null test has to stay ahead of strcmp; null counts
    // as not paid.
    const bool paid = object && std::strcmp(static_cast<const char*>(object), "1") == 0;
    account_forms::toast(*this, paid ? "微信支付成功" : "微信支付失败", 0.5);
}

void rechargeViewController::doAlipayRecharge() {
    const std::string partner = platform::Settings::string(kAlipayPartnerSetting);
    const std::string seller = platform::Settings::string(kAlipaySellerSetting);
    const std::string privateKey = platform::Settings::string(kAlipayPrivateKeySetting);
    // Tested ahead of the amount, so a missing setting is reported whatever was typed and before a
    // trade number is requested.
    if (partner.empty() || seller.empty() || privateKey.empty()) {
        showWithTitle("提示", "缺少partner或者seller或者私钥。", {}, "确定", "");
        return;
    }
    const auto fen = checkedAmount();
    if (!fen) return;
    // The trade number comes from the service, which then credits the trade to its own account
    // only.
    askTradeNumber([fen = *fen](rechargeViewController& screen, const std::string& number) {
        screen.payWithAlipay(number, fen);
    });
}

std::string alipayOrderBody(std::int64_t userId) {
    Json body = Json::object();
    body["uid"] = userId;
    body["vertionType"] = 1;
    return body.dump();
}

void rechargeViewController::payWithAlipay(const std::string& tradeNumber, std::int64_t fen) {
    const std::string privateKey = platform::Settings::string(kAlipayPrivateKeySetting);
    // Designated initializers must follow the order in which Order declares its fields, so a new
    // field goes in at its declared place.
    const Order order{
        .partner = platform::Settings::string(kAlipayPartnerSetting),
        .seller = platform::Settings::string(kAlipaySellerSetting),
        .tradeNO = tradeNumber,
        .productName = "标题",
        .productDescription = alipayOrderBody(UserPersonalInfo::instance()->_id),
        .amount = platform::yuanText(fen),
        .notifyURL = APIBaseURL() + "androidAlipayNotyfy.do",
        .service = "mobile.securitypay.pay",
        .paymentType = "1",
        .inputCharset = "utf-8",
        .itBPay = "30m",
        .showUrl = platform::Settings::string(kAlipayShowURLSetting),
        .rsaDate = std::nullopt,
        .appID = std::nullopt,
        .extraParams = {},
    };

    // The same string is signed and then sent with its signature. A change to it between the two
    // steps would leave a signature that no longer fits the order.
    const std::string orderSpec = order.description();
    platform::logf("orderSpec = {}", orderSpec);
    const auto signature = CreateRSADataSigner(privateKey)->signString(orderSpec);
    // With no signature nothing goes to the kit, and the screen stays as it is.
    if (!signature) return;
    platform::kits::AlipayKit::payOrder(signedOrderString(orderSpec, *signature), kAlipayScheme,
                                        [](const Json& result) { platform::logf("reslut = {}", result.dump()); });
}

}  // namespace muyou
