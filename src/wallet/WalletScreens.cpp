/*
 * Shows the wallet's balance and counts, and lets the user set or change the pay password. Each
 * screen builds its views in viewDidLoad; the wallet also asks for its figures every time it
 * appears, so they are renewed on return from a pushed screen. The password screens check the
 * input locally before sending it and close only on success. The menu and the setting screen share
 * the containspaypwd flag in UserPersonalInfo: a successful setting writes it, and the menu reads
 * it when it next appears. Replies reach their screen through a weak pointer and are dropped if it
 * is gone.
 */
#include "wallet/WalletScreens.h"

#include <fmt/format.h>

#include "account/AccountForms.h"
#include "net/NamedRequests.h"
#include "net/UserPersonalInfo.h"
#include "platform/media/Image.h"
#include "platform/views/controls/PayPasswordKeypad.h"
#include "platform/views/core/Screen.h"
#include "platform/views/overlays/StatusHUD.h"
#include "platform/views/screens/BarButtonItem.h"
#include "platform/views/screens/NavigationController.h"
#include "ui/base/ColorUtil.h"
#include "ui/forms/ViewFactory.h"
#include "wallet/rechargeViewController.h"
#include "wallet/withdrawViewController.h"

namespace muyou {

namespace forms = account_forms;
using platform::Color;
using platform::Font;
using platform::Rect;

namespace {

constexpr double kShortToast = 0.5, kCheckToast = 0.8;
constexpr const char* kPayPasswordRule = "支付密码须为6位数字";

// A rounded 44-high button of the accent colour with a white title.
std::shared_ptr<platform::Button> filledButton(const std::string& title, const Rect& frame) {
    auto button = ViewFactory::styleButtonWithTitle(title, frame);
    button->setCornerRadius(4);
    return button;
}

// A secure field on a white row with a hairline under it.
std::shared_ptr<platform::TextField> passwordField(platform::View& parent, double y, const std::string& placeholder) {
    const double W = parent.bounds().size.width;
    auto row = std::make_shared<platform::View>(Rect(0, y, W, 46));
    row->setBackgroundColor(Color::whiteColor());
    parent.addSubview(row);
    // The field's 45.5 and the line's 0.5 fill the 46-high row, so callers that place rows 46
    // apart get a list without gaps.
    auto field = std::make_shared<platform::TextField>(Rect(15, 0, W - 30, 45.5));
    field->setPlaceholder(placeholder);
    field->setSecureTextEntry(true);
    // The number pad limits what is typed but not what is pasted, so the commit handlers still
    // check the text.
    field->setKeyboardType(platform::KeyboardType::NumberPad);
    row->addSubview(field);
    auto line = std::make_shared<platform::View>(Rect(15, 45.5, W - 15, 0.5));
    line->setBackgroundColor(Color::rgb(224, 224, 224));
    row->addSubview(line);
    return field;
}

// The screen must already be owned by a shared_ptr, or shared_from_this throws; this rules out
// calls from a constructor. Button targets and request callbacks take the weak result, so neither
// keeps a screen alive.
template <class Screen>
std::weak_ptr<Screen> weakSelf(Screen& screen) {
    return std::static_pointer_cast<Screen>(screen.shared_from_this());
}

}  // namespace

std::string balanceText(long long fen) {
    // Single precision affects the rounding: 12345 fen becomes a float just under 123.45 and
    // prints as "123.4", where a double would print "123.5". Changing the type changes the amounts
    // shown.
    const float yuan = static_cast<float>(fen) / 100.0f;
    return fmt::format("{:.1f}", static_cast<double>(yuan));
}

bool isNarrowWalletModel(const std::string& model) {
    // Compares the whole identifier, so any other model, even one of the same family, keeps the
    // default margin.
    return model == "iPhone4,1" || model == "iPhone3,1" || model == "iPhone3,2" || model == "iPhone3,3";
}

// ---------------------------------------------------------------- the wallet

void myWalletViewController::viewDidLoad() {
    BaseViewController::viewDidLoad();
    setTitle("账号金额");
    const double W = view()->bounds().size.width;
    const Color ink = Color::rgb(51, 51, 51);

    auto caption = ViewFactory::labelWithText("账户余额(元)", Color::rgb(153, 153, 153), Font::system(14),
                                              Rect(0, 40, W, 20));
    caption->setTextAlignment(platform::TextAlignment::Center);
    view()->addSubview(caption);
    // This figure and the zeros of the two counts stand until the first successful reply replaces
    // them.
    leftCount = ViewFactory::labelWithText("0.0", ink, Font::boldSystem(40), Rect(0, 66, W, 56));
    leftCount->setTextAlignment(platform::TextAlignment::Center);
    view()->addSubview(leftCount);

    const double half = W / 2;
    // Adds a title with its count below and returns just the count label, the part that
    // viewWillAppear updates later. Each column takes half the width, at x 0 and x W / 2.
    auto countColumn = [&](const std::string& title, double x) {
        auto titleLabel = ViewFactory::labelWithText(title, Color::rgb(153, 153, 153), Font::system(14),
                                                     Rect(x, 150, half, 20));
        titleLabel->setTextAlignment(platform::TextAlignment::Center);
        view()->addSubview(titleLabel);
        auto count = ViewFactory::labelWithText("0", ink, Font::system(18), Rect(x, 174, half, 24));
        count->setTextAlignment(platform::TextAlignment::Center);
        view()->addSubview(count);
        return count;
    };
    unPayCount = countColumn("待付款", 0);
    completeCount = countColumn("已完成", half);

    rechargeBtn = filledButton("充值", Rect(20, 240, W - 40, 44));
    rechargeBtn->addTarget(weakSelf(*this), &myWalletViewController::recharge, platform::ControlEventTouchUpInside);
    view()->addSubview(rechargeBtn);
    // The top of 0 is provisional; the end of this method moves the button below rechargeBtn once
    // the margin is known.
    withdrawBtn = std::make_shared<platform::Button>(Rect(20, 0, W - 40, 44));
    withdrawBtn->setTitle("提现");
    withdrawBtn->setTitleColor(hexColor("#6CC3F0"));
    withdrawBtn->setBackgroundColor(Color::whiteColor());
    withdrawBtn->setCornerRadius(4);
    withdrawBtn->setBorderWidth(1);
    withdrawBtn->setBorderColor(hexColor("#6CC3F0"));
    withdrawBtn->addTarget(weakSelf(*this), &myWalletViewController::withdraw, platform::ControlEventTouchUpInside);
    view()->addSubview(withdrawBtn);

    auto setting = std::make_shared<platform::Button>(Rect(0, 0, 25, 25));
    setting->setImage(platform::Image::named("setting"));
    setting->setImageEdgeInsets({0, 5, 0, -7});
    // The button has an image and no title, so this label gives screen readers something to say.
    setting->setAccessibilityLabel("支付密码");
    setting->addTarget(weakSelf(*this), &myWalletViewController::settingAction, platform::ControlEventTouchUpInside);
    navigationItem().setRightBarButtonItem(platform::BarButtonItem::withCustomView(setting));

    // Must come before the frame is worked out. The recharge button ends at 240 + 44 = 284, so the
    // withdraw button starts at 304 with the default margin of 20 and at 324 with 40.
    if (isNarrowWalletModel(platform::Screen::main().modelIdentifier)) btnMargin = 40;
    Rect frame = withdrawBtn->frame();
    frame.origin.y = rechargeBtn->frame().maxY() + btnMargin;
    withdrawBtn->setFrame(frame);
}

void myWalletViewController::viewWillAppear(bool animated) {
    BaseViewController::viewWillAppear(animated);
    // Brings the bar back, without animation, in case the screen shown before had hidden it.
    if (auto* navigation = navigationController()) navigation->setNavigationBarHidden(false, false);
    auto self = weakSelf(*this);
    NamedRequests().getMyWalletCountWithToken(
        UserPersonalInfo::instance()->token, [self](const std::optional<Json>& data, const StatusManager& status) {
            auto screen = self.lock();
            if (!screen) return;
            if (status.networkStatus != 0) {
                // On a refusal the labels keep what they showed, be it the first zeros or earlier
                // figures.
                forms::toast(*screen, refusalText(status), kShortToast);
                return;
            }
            // A reply without a body is treated as an empty object: the balance then shows as
            // "0.0" and the counts stay as they are.
            const Json reply = data.value_or(Json::object());
            // Looking up a key with a default throws on JSON that is not an object, hence the test
            // first.
            const Json balance = reply.is_object() ? reply.value("balance", Json(0)) : Json(0);
            // The balance may come as a number or as text: 2550 and "2550" both give 2550 fen,
            // shown as "25.5". A fraction of a fen is cut off, text that does not start with a
            // number gives 0, and so does null or any other kind of value.
            const long long fen = balance.is_number() ? balance.get<long long>()
                                  : balance.is_string() ? std::atoll(balance.get<std::string>().c_str())
                                                        : 0;
            screen->leftCount->setText(balanceText(fen));
            // A count the reply does not carry keeps what its label showed.
            const auto showCount = [&reply](platform::Label& label, const char* key) {
                if (const auto it = reply.find(key); it != reply.end() && !it->is_null()) {
                    label.setText(CommonRequestService::fieldText(*it));
                }
            };
            // Guards the lookups in showCount, which compare against the end of an object; a reply
            // of another kind leaves both counts alone.
            if (reply.is_object()) {
                showCount(*screen->unPayCount, "payCount");
                showCount(*screen->completeCount, "completCount");
            }
        });
}

void myWalletViewController::recharge() { pushViewControllerOfClass<rechargeViewController>(); }
void myWalletViewController::withdraw() { pushViewControllerOfClass<withdrawViewController>(); }
void myWalletViewController::settingAction() { pushViewControllerOfClass<settingPwdViewController>(); }

// ---------------------------------------------------------------- the pay-password menu

void settingPwdViewController::viewDidLoad() {
    BaseViewController::viewDidLoad();
    setTitle("支付密码");
    const double W = view()->bounds().size.width;
    // Builds a full-width button inside a holder and returns both. The button sits at the holder's
    // origin, so hiding or moving the holder takes the button along.
    auto row = [&](const std::string& title, double y) {
        auto button = std::make_shared<platform::Button>(Rect(0, 0, W, 46));
        button->setTitle(title);
        button->setTitleColor(Color::rgb(51, 51, 51));
        button->setBackgroundColor(Color::whiteColor());
        auto holder = std::make_shared<platform::View>(Rect(0, y, W, 46));
        holder->addSubview(button);
        view()->addSubview(holder);
        return std::make_pair(holder, button);
    };
    auto [setRow, setButton] = row("设置支付密码", 10);
    settingPwdView = setRow;
    setPwdBtn = setButton;
    // The first row ends at 10 + 46 = 56, so the default top of 64 leaves a gap of 8 between the
    // rows.
    auto [changeRow, changeButton] = row("修改支付密码", changePwd);
    changePwdBtn = changeButton;
    setPwdBtn->addTarget(weakSelf(*this), &settingPwdViewController::setPayPassWord, platform::ControlEventTouchUpInside);
    changePwdBtn->addTarget(weakSelf(*this), &settingPwdViewController::changePayPassWord,
                            platform::ControlEventTouchUpInside);
}

void settingPwdViewController::viewWillAppear(bool animated) {
    BaseViewController::viewWillAppear(animated);
    // Tested on each appearance rather than at loading, because setPwdViewController sets the flag
    // to 1 and then returns to this same menu. With any other value both rows stay.
    if (UserPersonalInfo::instance()->containspaypwd != 1) return;
    settingPwdView->setHidden(true);
    // Moves the change row to the top of 10 where the hidden set row stood, so no gap is left.
    changePwd = 10;
    // The holder of the change row is not kept in a member; it is reached as the button's
    // superview.
    if (auto* changeRow = changePwdBtn->superview()) {
        Rect frame = changeRow->frame();
        frame.origin.y = changePwd;
        changeRow->setFrame(frame);
    }
}

void settingPwdViewController::setPayPassWord() { pushViewControllerOfClass<setPwdViewController>(); }
void settingPwdViewController::changePayPassWord() { pushViewControllerOfClass<changePayPassWordViewController>(); }

// ---------------------------------------------------------------- setting the pay password

void setPwdViewController::viewDidLoad() {
    BaseViewController::viewDidLoad();
    setTitle("设置支付密码");
    passWordTextField = passwordField(*view(), 10, "请输入支付密码");
    // Starts where the first row ends, 10 + 46 = 56. This row ends at 102, and the button follows
    // 40 below, at 142.
    confirmPassWordTextField = passwordField(*view(), 56, "请再次输入支付密码");
    commitBtn = filledButton("确定", Rect(20, 142, view()->bounds().size.width - 40, 44));
    commitBtn->addTarget(weakSelf(*this), &setPwdViewController::updatePassword, platform::ControlEventTouchUpInside);
    view()->addSubview(commitBtn);
    forms::endEditingOnTap(*this);
}

void setPwdViewController::updatePassword() {
    const std::string password = passWordTextField->text();
    // Two empty fields would match each other, so emptiness is tested as well and gets the same
    // message.
    if (password.empty() || password != confirmPassWordTextField->text()) {
        forms::toast(*this, "两次输入密码不一致", kCheckToast);
        return;
    }
    // The keypad of a withdrawal enters six digits and nothing else.
    if (!platform::PayPasswordKeypad::canEnter(password)) {
        forms::toast(*this, kPayPasswordRule, kCheckToast);
        return;
    }
    auto self = weakSelf(*this);
    NamedRequests().setPayPassWordWithToken(
        UserPersonalInfo::instance()->token, password, [self](const std::optional<Json>&, const StatusManager& status) {
            auto screen = self.lock();
            if (!screen) return;
            // A refusal leaves the screen open with both fields filled, so the user can try again.
            if (status.networkStatus != 0) {
                forms::toast(*screen, refusalText(status), kShortToast);
                return;
            }
            platform::StatusHUD::showSuccess("设置密码成功", kCheckToast);
            // Updates the local record without asking the server again. It must happen before the
            // pop, since the menu reads the flag as it reappears and then hides its set row.
            UserPersonalInfo::instance()->containspaypwd = 1;
            if (auto* navigation = screen->navigationController()) navigation->popViewController(true);
        });
}

// ---------------------------------------------------------------- changing the pay password

void changePayPassWordViewController::viewDidLoad() {
    BaseViewController::viewDidLoad();
    setTitle("修改支付密码");
    oldPassWordTextField = passwordField(*view(), 10, "请输入旧密码");
    passWordNewTextField = passwordField(*view(), 56, "请输入新密码");
    confirmNewPasswordTextField = passwordField(*view(), 102, "请再次输入新密码");
    // The three rows end at 102 + 46 = 148, and the button again stands 40 below them.
    commitBtn = filledButton("确定", Rect(20, 188, view()->bounds().size.width - 40, 44));
    commitBtn->addTarget(weakSelf(*this), &changePayPassWordViewController::confirmCommit,
                         platform::ControlEventTouchUpInside);
    view()->addSubview(commitBtn);
    forms::endEditingOnTap(*this);
}

void changePayPassWordViewController::confirmCommit() {
    const std::string oldPassword = oldPassWordTextField->text();
    const std::string newPassword = passWordNewTextField->text();
    // As in updatePassword, two empty entries would count as equal without the first test.
    if (newPassword.empty() || newPassword != confirmNewPasswordTextField->text()) {
        forms::toast(*this, oldPassword.empty() ? "请输入旧密码" : "两次新密码不一致", kCheckToast);
        return;
    }
    // The six-digit rule is applied to the new password alone; the old one is sent as typed, for
    // the server to judge.
    if (!platform::PayPasswordKeypad::canEnter(newPassword)) {
        forms::toast(*this, kPayPasswordRule, kCheckToast);
        return;
    }
    auto self = weakSelf(*this);
    NamedRequests().changePayPassWordWithToken(
        UserPersonalInfo::instance()->token, oldPassword, newPassword,
        [self](const std::optional<Json>&, const StatusManager& status) {
            auto screen = self.lock();
            if (!screen) return;
            if (status.networkStatus != 0) {
                forms::toast(*screen, refusalText(status), kShortToast);
                return;
            }
            platform::StatusHUD::showSuccess("修改成功", kCheckToast);
            // Unlike the setting screen, this one leaves containspaypwd alone: a change does not
            // alter whether a pay password exists.
            if (auto* navigation = screen->navigationController()) navigation->popViewController(true);
        });
}

}  // namespace muyou
