/*
 * Lays out a sign-up form on rows from a shared builder and drives two requests from it, one for
 * the SMS code and one for the account. Each request is sent only after its input check passes; a
 * problem found there is shown and focuses the field it names. The request callbacks hold the
 * screen until the reply, while the tap closures hold it weakly. A successful sign-up goes on to
 * autoLogin(), which leaves session, storage and navigation to the shared sign-in sequence.
 */
#include "account/RegisterViewController.h"

#include <cmath>

#include "account/AccountForms.h"
#include "account/AccountNavigation.h"
#include "account/SignInSequence.h"
#include "net/NamedRequests.h"
#include "platform/views/core/GestureRecognizer.h"
#include "platform/views/overlays/StatusHUD.h"
#include "platform/views/screens/BarButtonItem.h"
#include "platform/views/text/TextLayout.h"
#include "ui/overlays/JRToast.h"
#include "ui/forms/UIQarnoControl.h"
#include "ui/forms/ViewFactory.h"

namespace muyou {

namespace forms = account_forms;

namespace {

const platform::Color kAccent = platform::Color::rgb(126, 206, 244);

// Runs `action` on the screen while it lives.
template <class Screen>
std::function<void(platform::GestureRecognizer&)> onTap(const std::shared_ptr<Screen>& screen, void (Screen::*action)()) {
    // The recognizers that keep this closure hang on views of the screen itself, so a strong
    // pointer here would keep the screen alive through its own views.
    std::weak_ptr<Screen> weak = screen;
    return [weak, action](platform::GestureRecognizer&) {
        // The locked pointer holds the screen until the action returns, which matters for
        // clickLogin, where the pop may drop the navigation stack's reference.
        if (auto alive = weak.lock()) (alive.get()->*action)();
    };
}

}  // namespace

RegisterViewController::~RegisterViewController() = default;

void RegisterViewController::viewDidLoad() {
    BaseViewController::viewDidLoad();
    auto self = std::static_pointer_cast<RegisterViewController>(shared_from_this());
    setTitleLabelString("注册");
    checkImage = platform::Image::named("icon_select");
    uncheckImage = platform::Image::named("icon_unselect");

    auto& root = *view();
    const double width = root.frame().size.width;
    // This has to come before the lines below and before any call to field(), since both read
    // rows_. The public section members are shared pointers to the same rows, not copies.
    rows_ = forms::addCodeFormRows(root, "请输入6-12位密码");
    phoneSection = rows_.phone;
    phoneCodeSection = rows_.code;
    passwordSection1 = rows_.password;
    passwordSection2 = rows_.repeat;
    getPhoneCodeButton = rows_.codeButton;
    getPhoneCodeButton->addTarget(std::weak_ptr<RegisterViewController>(self), &RegisterViewController::getPhoneCode,
                                  platform::ControlEventTouchUpInside);

    // The rest of the form hangs from this y. The accept button spans y0 + 50 to y0 + 94, and the
    // login link follows 10 points lower at y0 + 104.
    const double y0 = std::floor(passwordSection2->frame().maxY() + 10);
    checkImageView = std::make_shared<platform::ImageView>(platform::Rect{20, y0, 13, 13});
    // The box starts out ticked, as isAgreementChecked() goes by the image shown.
    checkImageView->setImage(checkImage);
    checkImageView->setUserInteractionEnabled(true);
    checkImageView->addGestureRecognizer(
        std::make_shared<platform::TapGestureRecognizer>(onTap(self, &RegisterViewController::checkPress)));
    root.addSubview(checkImageView);

    const auto font = platform::Font::system(12);
    // The agreement line is three labels set side by side, each as wide as its own text, so that
    // only the middle one reacts to a tap. With a first text 84 points wide, the link would start
    // at x = 56 + 84 = 140.
    auto widthOf = [&](const std::string& text) { return std::floor(platform::textSize(text, font).width); };
    double x = 56;
    auto before = UIQarnoControl::createGrayColorLabel({x, y0, widthOf("已阅读并同意《"), 13}, 12, "已阅读并同意《",
                                                       platform::TextAlignment::Left);
    root.addSubview(before);
    x += widthOf("已阅读并同意《");
    auto link = std::make_shared<platform::Label>();
    link->setFrame({x, y0, widthOf("沐柚用户协议"), 13});
    link->setFont(font);
    link->setText("沐柚用户协议");
    link->setTextColor(kAccent);
    link->setUserInteractionEnabled(true);
    link->addGestureRecognizer(
        std::make_shared<platform::TapGestureRecognizer>(onTap(self, &RegisterViewController::userAgreement)));
    root.addSubview(link);
    x += widthOf("沐柚用户协议");
    root.addSubview(UIQarnoControl::createGrayColorLabel({x, y0, widthOf("》"), 13}, 12, "》",
                                                         platform::TextAlignment::Left));

    auto accept = ViewFactory::styleButtonWithTitle("确定", {15, y0 + 50, width - 30, 44});
    accept->addTarget(std::weak_ptr<RegisterViewController>(self), &RegisterViewController::clickAccept,
                      platform::ControlEventTouchUpInside);
    root.addSubview(accept);

    auto login = std::make_shared<platform::Label>();
    login->setFrame({15, y0 + 104, widthOf("已有账号，直接登录"), 13});
    login->setFont(font);
    login->setText("已有账号，直接登录");
    login->setTextColor(kAccent);
    login->setUserInteractionEnabled(true);
    login->addGestureRecognizer(
        std::make_shared<platform::TapGestureRecognizer>(onTap(self, &RegisterViewController::clickLogin)));
    root.addSubview(login);

    forms::endEditingOnTap(*this);
}

platform::TextField* RegisterViewController::field(AccountField which) const { return rows_.field(which); }

// The image is the only record of the state: there is no separate flag, and whatever is not
// uncheckImage counts as ticked. Code that changes the image therefore changes the answer given to
// checkSignUp.
bool RegisterViewController::isAgreementChecked() const { return checkImageView->image() != uncheckImage; }

void RegisterViewController::showProblem(const AccountInputProblem& problem) {
    forms::showProblem(*this, problem, field(problem.focus));
}

void RegisterViewController::getPhoneCode(GetPhoneCodeButton& sender) {
    // A tap while the button does not allow another code is dropped without a message.
    if (!sender.isCanGetPhoneCode()) return;
    const std::string phone = field(AccountField::Phone)->text();
    if (auto problem = checkPhoneForCode(phone, CodePurpose::SignUp)) {
        showProblem(*problem);
        return;
    }
    // The count-down starts only once the phone number has passed its check, so a mistyped number
    // costs the user no waiting time.
    sender.doAfterClickGetPhoneCode();
    showWaitingIcon();
    auto self = std::static_pointer_cast<RegisterViewController>(shared_from_this());
    NamedRequests().getPhoneCode(phone, true, [self, phone](const std::optional<Json>&, const StatusManager& status) {
        self->dismissWaitingIcon();
        // This one failure is recognised by its exact text. An absent errDesc compares unequal to
        // it and falls through to the plain toast.
        if (status.networkStatus != 0 && status.errDesc == "手机已注册") {
            // The captured self keeps the screen and its hasRegisterBlock usable after the pop.
            // The message goes through JRToast, which is not given this screen, because the screen
            // is on its way out.
            if (auto* navigation = self->navigationController()) navigation->popViewController(true);
            if (self->hasRegisterBlock) self->hasRegisterBlock(phone);
            JRToast::showWithText("手机已注册", 1.0);
            return;
        }
        // Success and the remaining failures both end here with the status text; a missing text
        // becomes an empty one.
        forms::toast(*self, status.errDesc.value_or(""));
    });
}

void RegisterViewController::clickAccept() {
    const std::string phone = field(AccountField::Phone)->text();
    const std::string code = field(AccountField::Code)->text();
    const std::string password = field(AccountField::Password)->text();
    const std::string repeat = field(AccountField::Repeat)->text();
    if (auto problem = checkSignUp(phone, code, password, repeat, isAgreementChecked())) {
        showProblem(*problem);
        return;
    }
    showWaitingIcon();
    auto self = std::static_pointer_cast<RegisterViewController>(shared_from_this());
    // The callback keeps copies of the phone number and password that were sent, so the sign-in
    // uses those even if the fields are edited before the reply.
    NamedRequests().signup(phone, password, code,
                           [self, phone, password](const std::optional<Json>&, const StatusManager& status) {
                               self->dismissWaitingIcon();
                               if (status.networkStatus != 0) {
                                   forms::toast(*self, status.errDesc.value_or(""));
                                   return;
                               }
                               platform::StatusHUD::showSuccess("注册成功", 1.0);
                               self->autoLogin(phone, password);
                           });
}

void RegisterViewController::autoLogin(const std::string& phone, const std::string& password) {
    // selectItem is passed on unchanged; navigate() in the sign-in sequence does the cutting, so 3
    // opens tab 1 and 0 opens tab 0.
    signIn({.caller = SignInCaller::SignUp,
            .screen = std::static_pointer_cast<BaseViewController>(shared_from_this()),
            .phone = phone,
            .password = password,
            .selectItem = selectItem});
}

void RegisterViewController::checkPress() {
    checkImageView->setImage(checkImageView->image() == uncheckImage ? checkImage : uncheckImage);
}

void RegisterViewController::userAgreement() {
    // The back title is set on this screen's own navigation item, ahead of the push that brings up
    // the agreement.
    navigationItem().setBackBarButtonItem(platform::BarButtonItem::withTitle("返回"));
    pushUserAgreement(*this);
}

void RegisterViewController::clickLogin() {
    if (auto* navigation = navigationController()) navigation->popViewController(true);
}

}  // namespace muyou
