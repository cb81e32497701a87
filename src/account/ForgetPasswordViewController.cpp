/*
 * Runs the forgotten-password form from the SMS code to an automatic sign-in. initLayout builds
 * the rows and connects the two buttons, after which field() can find an input by the name a check
 * returns. One button requests a code for the phone number; the other sends phone, code and new
 * password. When the reset succeeds, the credentials are stored and autoLogin passes them to the
 * shared sign-in sequence. Both requests keep the screen alive until their reply, and both remove
 * the waiting indicator before anything else.
 */
#include "account/ForgetPasswordViewController.h"

#include "account/AccountForms.h"
#include "account/RegisterViewController.h"
#include "account/SignInSequence.h"
#include "account/StoredCredentials.h"
#include "net/NamedRequests.h"
#include "platform/views/overlays/StatusHUD.h"
#include "ui/base/CommonUtil.h"
#include "ui/overlays/JRToast.h"
#include "ui/forms/ViewFactory.h"

namespace muyou {

namespace forms = account_forms;

ForgetPasswordViewController::~ForgetPasswordViewController() = default;

void ForgetPasswordViewController::viewDidLoad() {
    BaseViewController::viewDidLoad();
    setTitleLabelString("找回密码");
    initLayout();
}

void ForgetPasswordViewController::initLayout() {
    auto self = std::static_pointer_cast<ForgetPasswordViewController>(shared_from_this());
    auto& root = *view();
    const double width = root.frame().size.width;
    // rows_ and the section members below point to the same row objects. field() looks only in
    // rows_, so a row replaced in one place must be replaced in the other.
    rows_ = forms::addCodeFormRows(root, "请重复输入6-12位密码");
    phoneSection = rows_.phone;
    phoneCodeSection = rows_.code;
    passwordSection1 = rows_.password;
    passwordSection2 = rows_.repeat;
    getPhoneCodeButton = rows_.codeButton;
    // The number is copied into the field once, here, so account has to be set before the view
    // loads.
    phoneSection->contentTextField->setText(account);
    // Weak targets again break the ownership circle: the screen holds its views, and they hold the
    // buttons.
    getPhoneCodeButton->addTarget(std::weak_ptr<ForgetPasswordViewController>(self),
                                  &ForgetPasswordViewController::getPhoneCode, platform::ControlEventTouchUpInside);

    auto accept = ViewFactory::styleButtonWithTitle("确定", {15, passwordSection2->frame().maxY() + 50, width - 30, 44});
    accept->addTarget(std::weak_ptr<ForgetPasswordViewController>(self),
                      &ForgetPasswordViewController::sendPasswordAction, platform::ControlEventTouchUpInside);
    root.addSubview(accept);
    forms::endEditingOnTap(*this);
}

platform::TextField* ForgetPasswordViewController::field(AccountField which) const { return rows_.field(which); }

void ForgetPasswordViewController::getPhoneCode(GetPhoneCodeButton& sender) {
    // A tap while the button is not ready for a new code ends here, before any check or toast.
    if (!sender.isCanGetPhoneCode()) return;
    const std::string phone = field(AccountField::Phone)->text();
    if (auto problem = checkPhoneForCode(phone, CodePurpose::PasswordReset)) {
        forms::showProblem(*this, *problem, field(problem->focus));
        return;
    }
    // Called only after the number has passed the check, so a malformed number does not put the
    // button through its after-click step.
    sender.doAfterClickGetPhoneCode();
    showWaitingIcon();
    auto self = std::static_pointer_cast<ForgetPasswordViewController>(shared_from_this());
    NamedRequests().getPhoneCode(phone, false, [self](const std::optional<Json>&, const StatusManager& status) {
        self->dismissWaitingIcon();
        // This case is recognised by the exact wording of the server's message. Any other text, or
        // none, compares unequal and falls through to the ordinary toast, which shows nothing for
        // an empty text.
        if (status.networkStatus != 0 && status.errDesc == "手机号未注册或绑定") {
            self->pushViewControllerOfClass<RegisterViewController>();
            JRToast::showWithText("该手机号未注册,请先注册", 1.0);
            return;
        }
        forms::toast(*self, status.errDesc.value_or(""));
    });
}

void ForgetPasswordViewController::sendPasswordAction() {
    const std::string phone = field(AccountField::Phone)->text();
    const std::string code = field(AccountField::Code)->text();
    const std::string password = field(AccountField::Password)->text();
    const std::string repeat = field(AccountField::Repeat)->text();
    // The check names only the phone, code, password or repeat, and each has a row, so field()
    // gives a real pointer here.
    if (auto problem = checkPasswordReset(phone, code, password, repeat)) {
        forms::showProblem(*this, *problem, field(problem->focus));
        return;
    }
    showWaitingIcon();
    auto self = std::static_pointer_cast<ForgetPasswordViewController>(shared_from_this());
    // Phone and password are copied into the handler, so the values stored and used for signing in
    // are those the server accepted, whatever the fields hold by then.
    NamedRequests().losepassword(
        phone, code, password, [self, phone, password](const std::optional<Json>&, const StatusManager& status) {
            self->dismissWaitingIcon();
            if (status.networkStatus != 0) {
                forms::toast(*self, status.errDesc.value_or(""));
                return;
            }
            // Both credentials are written only after success, and before the sign-in begins, so
            // they are already in the store when that sequence runs.
            CommonUtil::saveDataWithKey(StoredCredentials::phoneKey, phone);
            CommonUtil::saveDataWithKey(StoredCredentials::passwordKey, password);
            platform::StatusHUD::showSuccess("请求成功", 1.0);
            self->autoLogin(phone, password);
        });
}

// Hands over a shared pointer to the screen, not a bare one, so the sequence can hold on to it.
// The caller value tells it which form the sign-in came from.
void ForgetPasswordViewController::autoLogin(const std::string& phone, const std::string& password) {
    signIn({.caller = SignInCaller::ForgottenPassword,
            .screen = std::static_pointer_cast<BaseViewController>(shared_from_this()),
            .phone = phone,
            .password = password});
}

}  // namespace muyou
