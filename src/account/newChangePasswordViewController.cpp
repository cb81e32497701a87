/*
 * Builds a password form in code and carries one change from input to server to local store.
 * viewDidLoad creates the fields and the button, so saveAction, which reads those fields, can run
 * only after the view has loaded. A local check comes first and ends the attempt with a toast;
 * past it, the request's completion takes down the progress display and either reports the failure
 * or stores the password and leaves the screen.
 */
#include "account/newChangePasswordViewController.h"

#include "account/AccountRules.h"
#include "account/StoredCredentials.h"
#include "net/NamedRequests.h"
#include "platform/views/overlays/Toast.h"
#include "platform/views/screens/NavigationController.h"
#include "ui/base/ColorUtil.h"
#include "ui/base/CommonUtil.h"
#include "ui/overlays/ProgressHUDAdd.h"

namespace muyou {

using platform::Rect;
using platform::View;

namespace {

constexpr double rowHeight = 44;
constexpr double lineHeight = 0.5;

// The password kept in CommonUtil's store, when it holds a text.
std::optional<std::string> storedPassword() {
    // A stored value that is not a string counts the same as none, so checkPasswordChange receives
    // nullopt in both cases.
    const auto value = CommonUtil::getDataWithKey(StoredCredentials::passwordKey);
    if (!value) return std::nullopt;
    if (const auto* text = value->get<std::string>()) return *text;
    return std::nullopt;
}

}  // namespace

newChangePasswordViewController::~newChangePasswordViewController() {
    // The completion clears progressHUD_ and holds the screen alive, so this matters when a
    // completion is discarded without having run.
    if (progressHUD_) progressHUD_->hide(false);
}

void newChangePasswordViewController::viewDidLoad() {
    ViewController::viewDidLoad();
    setTitle("修改密码");
    setEdgesForExtendedLayout(platform::RectEdgeNone);
    view()->setBackgroundColor(platform::Color::rgb(245, 245, 245));
    const double W = view()->bounds().size.width;
    // Needs the screen to be owned by a shared_ptr already. The fields and the button get weak
    // references made from it, because the screen owns them and strong ones would form a cycle.
    auto self = std::static_pointer_cast<newChangePasswordViewController>(shared_from_this());

    // Three fields and four lines give 3 * 44 + 4 * 0.5 = 134, so the panel ends at y = 154 and
    // the button starts at 184.
    auto panel = View::make(Rect(0, 20, W, 3 * rowHeight + 4 * lineHeight));
    panel->setBackgroundColor(platform::Color::whiteColor());
    view()->addSubview(panel);
    auto addLine = [&](double y) {
        auto line = View::make(Rect(0, y, W, lineHeight));
        line->setBackgroundColor(colorWithHexString("#d2d2d2"));
        panel->addSubview(line);
        return line;
    };
    auto addField = [&](double y, const std::string& placeholder) {
        auto field = View::make<platform::TextField>(Rect(15, y, W - 30, rowHeight));
        field->setPlaceholder(placeholder);
        field->setFont(platform::Font::system(16));
        field->setSecureTextEntry(true);
        field->setDelegate(std::weak_ptr<platform::TextFieldDelegate>(self));
        panel->addSubview(field);
        return field;
    };
    // Each piece starts at the bottom edge of the one before, so the creation order matters: the
    // first field spans 0.5 to 44.5, line2 ends at 45, and line4 ends at 134, the panel's height.
    line1 = addLine(0);
    oldPasswordTextField = addField(lineHeight, "请输入原密码");
    line2 = addLine(oldPasswordTextField->frame().maxY());
    passwordTextField = addField(line2->frame().maxY(), "请输入6-12位新密码");
    line3 = addLine(passwordTextField->frame().maxY());
    confirmPasswordTextField = addField(line3->frame().maxY(), "请再次输入新密码");
    line4 = addLine(confirmPasswordTextField->frame().maxY());

    saveBtn = View::make<platform::Button>(Rect(15, panel->frame().maxY() + 30, W - 30, 44), platform::ButtonType::Custom);
    saveBtn->setTitle("保存");
    saveBtn->setTitleColor(platform::Color::whiteColor());
    saveBtn->setBackgroundColor(platform::Color::rgb(126, 206, 244));
    saveBtn->setCornerRadius(4);
    saveBtn->setClipsToBounds(true);
    saveBtn->addTarget(std::weak_ptr<newChangePasswordViewController>(self), &newChangePasswordViewController::saveAction,
                       platform::ControlEventTouchUpInside);
    view()->addSubview(saveBtn);
}

// Return gives up the focus; it neither moves to the next field nor saves.
bool newChangePasswordViewController::textFieldShouldReturn(platform::TextField& field) {
    field.resignFirstResponder();
    return true;
}

void newChangePasswordViewController::toast(const std::string& text, double seconds) {
    // A failed request without a description arrives here as an empty text and shows nothing.
    if (text.empty()) return;
    platform::Toast::show(*view(), text, seconds);
}

void newChangePasswordViewController::saveAction() {
    const std::string oldPassword = oldPasswordTextField->text();
    const std::string newPassword = passwordTextField->text();
    const std::string confirmation = confirmPasswordTextField->text();
    if (auto problem = checkPasswordChange(oldPassword, newPassword, confirmation, storedPassword())) {
        toast(problem->text, problem->seconds);
        return;
    }
    progressHUD_ = Add::showMessag("操作中,请稍候", nullptr);
    auto self = std::static_pointer_cast<newChangePasswordViewController>(shared_from_this());
    // The completion captures the screen strongly, so it still exists when the answer comes. The
    // captured repetition is both sent and stored, so later edits to the field have no effect.
    NamedRequests().changepassword(
        oldPassword, confirmation, [self, confirmation](const std::optional<Json>&, const StatusManager& status) {
            if (self->progressHUD_) self->progressHUD_->hide(true);
            self->progressHUD_.reset();
            const std::string message = status.errDesc.value_or("");
            if (status.networkStatus != 0) {
                self->toast(message, 0.5);
                return;
            }
            // Written only after the server accepted the change, so a refused one leaves the old
            // password for the next check.
            CommonUtil::saveDataWithKey(StoredCredentials::passwordKey, confirmation);
            // Without a navigation stack this is null: the message then goes on the screen's own
            // view and nothing is popped.
            auto* navigation = self->navigationController();
            // On the stack's view, so that the message stays in sight while this screen leaves.
            if (!message.empty()) platform::Toast::show(navigation ? *navigation->view() : *self->view(), message, 0.5);
            if (navigation) navigation->popViewController(true);
        });
}

}  // namespace muyou
