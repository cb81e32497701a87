/*
 * Builds the phone-and-password form and turns a tap on its button into a sign-in. The rows are
 * made during view load, and the field accessors dereference them, so nothing may read a field
 * earlier. A tap checks the input, stores the phone and hands the rest to signIn, with signingIn_
 * blocking a second tap until the callback clears it. The two links push other screens and share
 * the phone number with them: one receives the typed number, the other writes a number back into
 * the field.
 */
#include "account/LoginViewController.h"

#include <cmath>

#include "account/AccountForms.h"
#include "account/ForgetPasswordViewController.h"
#include "account/RegisterViewController.h"
#include "account/SignInSequence.h"
#include "account/StoredCredentials.h"
#include "platform/views/screens/BarButtonItem.h"
#include "ui/texts/StringExtension.h"
#include "ui/forms/BVUnderlineButton.h"
#include "ui/forms/ViewFactory.h"

namespace muyou {

namespace forms = account_forms;

// The whole text must match: the same words with an extra full stop would pass through unchanged
// and open no sign-up screen.
LoginFailureMessage loginFailureMessage(const std::string& errDesc) {
    if (errDesc == "账号或密码错误") return {"账号或密码错误，请重新输入，也可点击忘记密码找回", false};
    if (errDesc == "手机号未注册或绑定") return {"该手机号未注册,请先注册", true};
    return {errDesc, false};
}

// The phone is checked first, so with both fields empty only the phone is reported. A single space
// counts as text.
std::optional<LoginInputProblem> checkLoginInput(const std::string& phone, const std::string& password) {
    if (phone.empty()) return LoginInputProblem{"请输入手机号", LoginInputProblem::Field::Phone};
    if (password.empty()) return LoginInputProblem{"请输入密码", LoginInputProblem::Field::Password};
    return std::nullopt;
}

void LoginViewController::viewDidLoad() {
    BaseViewController::viewDidLoad();
    if (auto* navigation = navigationController()) navigation->setNavigationBarHidden(false);
    observeSocialAnswers();
    setTitleLabelString("登录");
    view()->setBackgroundColor(platform::Color::rgb(245, 245, 245));
    initButtonAndSetting();
    initInputField();
    if (ishiddenback) {
        auto inert = std::make_shared<platform::Button>(platform::Rect{0, 0, 30, 30});
        inert->setImage(platform::Image::named("设置按钮"));
        inert->setBackgroundColor(platform::Color::clear());
        inert->setUserInteractionEnabled(false);
        navigationItem().setLeftBarButtonItem(platform::BarButtonItem::withCustomView(inert));
    }
}

void LoginViewController::initButtonAndSetting() {
    const double width = view()->frame().size.width;
    // The margins are 15 on each side: on a view 320 wide the button is 290 wide. It sits at a
    // fixed height, not below the rows, so taller rows would need a new y here.
    loginButton = ViewFactory::styleButtonWithTitle("登录", {15, 220, width - 30, 44});
    loginButton->addTarget(weak_from_this(), &LoginViewController::loginAction, platform::ControlEventTouchUpInside);
    view()->addSubview(loginButton);
}

// Each part is placed from the bottom edge of the one before: the password row under the phone
// row, the links under the password row. The order of creation therefore matters.
void LoginViewController::initInputField() {
    auto& root = *view();
    const double width = root.frame().size.width;
    userNameSection = forms::inputRow(width, 20, "请输入手机号码", "user_phone_icon", platform::KeyboardType::NumberPad,
                                      false);
    userNameSection->contentTextField->setText(StoredCredentials::phone().value_or(""));
    root.addSubview(userNameSection);
    passwordSection = forms::inputRow(width, userNameSection->frame().maxY(), "请输入6-12位密码", "password_icon",
                                      platform::KeyboardType::Default, true);
    root.addSubview(passwordSection);

    // Captures by reference, which holds only because the lambda is called within this method and
    // not stored.
    auto link = [&](const std::string& title, double x, void (LoginViewController::*action)()) {
        auto button = std::make_shared<BVUnderlineButton>(platform::Rect{x, passwordSection->frame().maxY(), 80, 44});
        button->setTitle(title);
        button->titleLabel().setFont(platform::Font::system(16));
        button->setTitleColor(platform::Color::rgb(126, 206, 244));
        button->setTitleColor(platform::Color::rgb(0, 165, 225), platform::ControlStateHighlighted);
        // The target is weak because the button sits in this screen's own view; an owning one
        // would make a cycle.
        button->addTarget(weak_from_this(), action, platform::ControlEventTouchUpInside);
        root.addSubview(button);
    };
    link("找回密码", 0, &LoginViewController::forgetPasswordAction);
    // The link is 80 wide, so starting at width - 95 leaves 15 at the right: on a width of 320 it
    // runs from 225 to 305.
    link("新用户注册", width - 95, &LoginViewController::registerAction);
    forms::endEditingOnTap(*this);
}

platform::TextField& LoginViewController::phoneField() const { return *userNameSection->contentTextField; }
platform::TextField& LoginViewController::passwordField() const { return *passwordSection->contentTextField; }

void LoginViewController::loginAction() {
    if (signingIn_) return;  // one sign-in at a time
    const std::string phone = phoneField().text();
    const std::string password = passwordField().text();
    // Runs before signingIn_ is set, so a rejected input leaves the button usable.
    if (auto problem = checkLoginInput(phone, password)) {
        forms::toast(*this, problem->text);
        forms::focus(problem->focus == LoginInputProblem::Field::Phone ? &phoneField() : &passwordField());
        return;
    }
    StoredCredentials::setPhone(phone);
    // Set before signIn so that a further tap already sees it. Only the callback below clears it,
    // so signIn has to call it on failure as well, or the button stays dead.
    signingIn_ = true;
    auto self = std::static_pointer_cast<LoginViewController>(shared_from_this());
    signIn({.caller = SignInCaller::Login,
            .screen = self,
            .phone = phone,
            .password = password,
            .selectItem = selectItem,
            .isHome = isHome,
            .isPresent = isPresent,
            .mySuccessBlock = mySuccessBlock},
           [self] { self->signingIn_ = false; });
}

void LoginViewController::forgetPasswordAction() {
    view()->endEditing(true);
    auto screen = std::make_shared<ForgetPasswordViewController>();
    // Takes the text as typed, unchecked; it may be empty.
    screen->account = phoneField().text();
    if (auto* navigation = navigationController()) navigation->pushViewController(screen, true);
}

void LoginViewController::registerAction() {
    auto screen = std::make_shared<RegisterViewController>();
    screen->selectItem = selectItem;
    std::weak_ptr<LoginViewController> weak = std::static_pointer_cast<LoginViewController>(shared_from_this());
    // Held weakly: a number reported after the login screen has gone is dropped.
    screen->hasRegisterBlock = [weak](const std::string& phone) {
        if (auto login = weak.lock()) login->phoneField().setText(phone);
    };
    if (auto* navigation = navigationController()) navigation->pushViewController(screen, true);
}

platform::Size LoginViewController::labelAutoCalculateRectWith(const std::string& text, double fontSize,
                                                              platform::Size maxSize) {
    const platform::Size size = StringExtension::sizeWithText(text, platform::Font::system(fontSize), maxSize);
    // For example 40.2 by 19.1 gives 41 by 20, so a label of this size is not smaller than its
    // text. Rounding comes after the limit, so a fractional maxSize can be exceeded by less than
    // one point.
    return {std::ceil(size.width), std::ceil(size.height)};
}

}  // namespace muyou
