/*
 * Pays wallet money out to the user's WeChat account, which has to be bound first. Binding sends
 * an authorization request, takes up the answer when the "WeChatWithdraw" notification arrives,
 * and passes the profile to the service; the open id is stored in the shared session once that
 * accepts. Withdrawing checks the session for the open id and a pay password, collects the
 * password on a keypad and then sends amount, name and password together. The session's open id
 * links the two halves: it sets the bind button's state and lets doWithdraw go on.
 */
#include "wallet/withdrawViewController.h"

#include <fmt/format.h>

#include <cstdlib>

#include "account/AccountForms.h"
#include "frame/AppFrame.h"
#include "net/NamedRequests.h"
#include "net/UserPersonalInfo.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/UserDefaults.h"
#include "platform/views/overlays/StatusHUD.h"
#include "platform/views/screens/NavigationController.h"
#include "ui/forms/ViewFactory.h"
#include "ui/overlays/BlockAlertView.h"
#include "wallet/WalletScreens.h"

namespace muyou {

using platform::Color;
using platform::Json;
using platform::Rect;

namespace {

constexpr const char* kBound = "微信已绑定";
constexpr const char* kUnbound = "微信未绑定（点击绑定）";

// A white row with a title and a field.
std::shared_ptr<platform::TextField> fieldRow(platform::View& parent, double y, const std::string& title,
                                              const std::string& placeholder) {
    // The row belongs to its parent view and the field to the row; the returned pointer lets the
    // screen read the text later.
    const double W = parent.bounds().size.width;
    auto row = std::make_shared<platform::View>(Rect(0, y, W, 50));
    row->setBackgroundColor(Color::whiteColor());
    parent.addSubview(row);
    row->addSubview(ViewFactory::labelWithText(title, platform::Font::system(15), Rect(15, 15, 80, 20)));
    auto field = std::make_shared<platform::TextField>(Rect(100, 5, W - 115, 40));
    field->setPlaceholder(placeholder);
    row->addSubview(field);
    return field;
}

}  // namespace

std::string withdrawViewController::amountInFen(const std::string& yuan) {
    // Formatting without decimals rounds to the nearest fen, which absorbs the binary error of the
    // product: "0.29" times 100 is slightly below 29 and still gives "29", where cutting off would
    // give 28. Text that does not start with a number, the empty one included, gives "0".
    return fmt::format("{:1.0f}", std::strtod(yuan.c_str(), nullptr) * 100);
}

void withdrawViewController::viewDidLoad() {
    BaseViewController::viewDidLoad();
    setTitle("提现");
    const double W = view()->bounds().size.width;
    auto self = std::static_pointer_cast<withdrawViewController>(shared_from_this());
    // The button targets and the observer get the weak pointer, since a strong one held by the
    // screen's own buttons would form a cycle.
    std::weak_ptr<withdrawViewController> weak = self;

    bindWechatBtn = std::make_shared<platform::Button>(Rect(0, 20, W, 50));
    bindWechatBtn->setBackgroundColor(Color::whiteColor());
    bindWechatBtn->addTarget(weak, &withdrawViewController::bindWX, platform::ControlEventTouchUpInside);
    view()->addSubview(bindWechatBtn);
    bindStatusLabel = ViewFactory::labelWithText(kUnbound, Color::rgb(51, 51, 51), platform::Font::system(15),
                                                 Rect(15, 15, W - 30, 20));
    bindWechatBtn->addSubview(bindStatusLabel);

    rechargeAccountTextField = fieldRow(*view(), 90, "金额(元)", "请输入提现金额");
    rechargeAccountTextField->setKeyboardType(platform::KeyboardType::DecimalPad);
    // The amount row covers 90 to 140, so starting at 141 leaves a line one point wide between the
    // two white rows.
    nameTextField = fieldRow(*view(), 141, "真实姓名", "请输入微信实名认证的姓名");

    withdrawBtn = ViewFactory::styleButtonWithTitle("提现", Rect(20, 231, W - 40, 44));
    withdrawBtn->setCornerRadius(4);
    withdrawBtn->addTarget(weak, &withdrawViewController::doWithdraw, platform::ControlEventTouchUpInside);
    view()->addSubview(withdrawBtn);
    account_forms::endEditingOnTap(*this);

    platform::NotificationCenter::defaultCenter().addObserver(
        notificationOwner(), "WeChatWithdraw", [weak](const platform::Notification&) {
            if (auto screen = weak.lock()) screen->wechatBindAccount();
        });
}

void withdrawViewController::viewWillAppear(bool animated) {
    BaseViewController::viewWillAppear(animated);
    // Loading happens once, while the session can change when the screen is out of sight, so the
    // state is read again at each appearance. It needs the button and label that viewDidLoad
    // builds.
    showBindState();
}

void withdrawViewController::showBindState() {
    const auto& openid = UserPersonalInfo::instance()->wechatOpenid;
    const bool bound = openid && !openid->empty();
    // A bound account turns the button off, so a tap cannot start a second binding.
    bindWechatBtn->setUserInteractionEnabled(!bound);
    bindStatusLabel->setText(bound ? kBound : kUnbound);
}

// ---------------------------------------------------------------- binding

WeChatSignInSteps withdrawViewController::wechatSteps() {
    // The steps and the callbacks hold the screen strongly, which keeps the plain pointer in
    // steps.values valid while they run.
    auto self = std::static_pointer_cast<withdrawViewController>(shared_from_this());
    WeChatSignInSteps steps;
    steps.values = this;
    steps.keepAlive = self;
    // The state returned for this request is kept, because wechatBindAccount needs it to take the
    // answer's code.
    steps.sendAuthRequest = [self] { self->wechatState_ = sendWeChatAuthRequest(); };
    steps.grant = [self](Json profile) {
        // Copied before the request leaves, so the id stored on success is the one held at that
        // moment, even if WXopenId changes meanwhile.
        const auto openid = self->WXopenId;
        NamedRequests().wechatGrantService(dictionaryToJson(profile), [self, openid](const std::optional<Json>& reply) {
            // The account is bound once the service has taken it, not before.
            if (!socialReplyAccepted(reply) || !openid) {
                account_forms::toast(*self, "绑定失败", 0.8);
                return;
            }
            // Stored before showBindState, which reads the session to choose the label and switch
            // the button.
            UserPersonalInfo::instance()->wechatOpenid = *openid;
            self->showBindState();
            platform::StatusHUD::showSuccess("绑定成功", 1.0);
            if (auto* navigation = self->navigationController()) navigation->popViewController(true);
        });
    };
    return steps;
}

void withdrawViewController::bindWX() {
    // This call and the stored value come before begin(), so both are in place by the time WeChat
    // answers.
    AppFrame::armCallback();
    platform::UserDefaults::standard().setString("2", "bindAccount");
    wechatSteps().begin();
}

void withdrawViewController::wechatBindAccount() {
    // Without a code for the stored state nothing is exchanged, and the binding stays as it was.
    if (const auto code = takeWeChatAnswerCode(wechatState_)) wechatSteps().exchangeCode(*code);
}

// ---------------------------------------------------------------- withdrawing

void withdrawViewController::doWithdraw() {
    // Puts the keyboard away before the keypad or a toast appears.
    rechargeAccountTextField->resignFirstResponder();
    nameTextField->resignFirstResponder();
    const auto session = UserPersonalInfo::instance();
    if (!session->wechatOpenid || session->wechatOpenid->empty()) {
        account_forms::toast(*this, "请先绑定微信", 1.0);
        return;
    }
    // Zero means that no pay password has been set, so the keypad would ask for something the user
    // does not have.
    if (session->containspaypwd == 0) {
        account_forms::toast(*this, "请先设置支付密码", 1.0);
        return;
    }
    showPasswordView();
}

void withdrawViewController::showPasswordView() {
    // Each attempt gets a new keypad, so a retry starts without the digits entered before.
    keypad_ = std::make_shared<platform::PayPasswordKeypad>();
    keypad_->setTitle("请输入支付密码");
    keypad_->setDelegate(std::static_pointer_cast<withdrawViewController>(shared_from_this()));
    std::weak_ptr<withdrawViewController> weak = std::static_pointer_cast<withdrawViewController>(shared_from_this());
    // The screen owns the keypad and the keypad owns this callback; a strong capture would close
    // the circle and keep both alive.
    keypad_->completion = [weak](const std::string& digits) {
        if (auto screen = weak.lock()) screen->sendWithdrawal(digits);
    };
    keypad_->show();
}

void withdrawViewController::sendWithdrawal(const std::string& payPassword) {
    keypad_.reset();
    // Held strongly until the reply, so the outcome of a withdrawal already sent can still be
    // shown.
    auto self = std::static_pointer_cast<withdrawViewController>(shared_from_this());
    // Amount and name are read here, once the password is complete, not when the withdraw button
    // is tapped. A retry passes through here again and sends what the fields hold then.
    NamedRequests().WeChatgetMoneyOutWithToken(
        UserPersonalInfo::instance()->token, amountInFen(rechargeAccountTextField->text()), nameTextField->text(),
        "IOS微信提现", payPassword, [self](const std::optional<Json>&, const StatusManager& status) {
            if (status.networkStatus == 0) {
                account_forms::toast(*self, "提现成功", 0.5);
                return;
            }
            // The service's reason (a wrong pay password, tries waiting after too many) is shown.
            std::weak_ptr<withdrawViewController> weak = self;
            auto alert = std::make_shared<BlockAlertView>(
                "提现失败", status.errDesc.value_or(""),
                [weak](BlockAlertView&, bool, int index) {
                    // The index follows the list of titles below: 0 is "重试" and opens the keypad
                    // again, 1 is "放弃" and does nothing more. The alert holds the screen weakly,
                    // so a retry needs the screen to be alive still.
                    if (auto screen = weak.lock(); screen && index == 0) screen->showPasswordView();
                },
                "", std::vector<std::string>{"重试", "放弃"});
            alert->show();
        });
}

}  // namespace muyou
