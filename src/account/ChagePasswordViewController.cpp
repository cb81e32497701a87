/*
 * Lays out three password rows and a save button, and carries a change from the form to the server
 * and into the local store. A tap on the button runs savePassword, which checks the texts and
 * sends nothing if a problem is found. The reply handler first removes the waiting indicator, then
 * either shows the error and stays, or stores the new password and leaves the screen. The rows
 * must exist before savePassword runs, as it reads their fields without a null test.
 */
#include "account/ChagePasswordViewController.h"

#include "account/AccountForms.h"
#include "account/AccountRules.h"
#include "account/StoredCredentials.h"
#include "net/NamedRequests.h"
#include "platform/views/overlays/Toast.h"
#include "ui/base/CommonUtil.h"
#include "ui/forms/ViewFactory.h"

namespace muyou {

namespace forms = account_forms;
using platform::Rect;

namespace {

std::shared_ptr<SectionView> passwordRow(double width, double y, const std::string& placeholder) {
    auto row = SectionView::viewWithTitle("", "", Rect(0, y, width, 46));
    auto& field = *row->contentTextField;
    field.setTextAlignment(platform::TextAlignment::Left);
    field.setPlaceholder(placeholder);
    field.setSecureTextEntry(true);
    row->setIsCanInputContent(true);
    row->setIsClosePressed(true);
    return row;
}

}  // namespace

void ChagePasswordViewController::viewDidLoad() {
    BaseViewController::viewDidLoad();
    setTitleLabelString("修改密码");
    const double W = view()->bounds().size.width;
    // Each row hangs below the previous one: with a height of 46 the tops are at 20, 66 and 112,
    // and the button begins 40 under the last row, at 198.
    oldPasswordSection = passwordRow(W, 20, "请输入原密码");
    view()->addSubview(oldPasswordSection);
    passwordSection1 = passwordRow(W, oldPasswordSection->frame().maxY(), "请输入6-12位新密码");
    view()->addSubview(passwordSection1);
    passwordSection2 = passwordRow(W, passwordSection1->frame().maxY(), "请重复输入6-12位新密码");
    view()->addSubview(passwordSection2);

    saveButton = ViewFactory::styleButtonWithTitle("保存", Rect(15, passwordSection2->frame().maxY() + 40, W - 30, 44));
    // The target is weak because the screen owns the button; a strong one would make the two keep
    // each other alive.
    saveButton->addTarget(std::weak_ptr<ChagePasswordViewController>(
                              std::static_pointer_cast<ChagePasswordViewController>(shared_from_this())),
                          &ChagePasswordViewController::savePassword, platform::ControlEventTouchUpInside);
    view()->addSubview(saveButton);
    forms::endEditingOnTap(*this);
}

void ChagePasswordViewController::savePassword() {
    auto& oldField = *oldPasswordSection->contentTextField;
    auto& newField = *passwordSection1->contentTextField;
    auto& repeatField = *passwordSection2->contentTextField;
    const std::string oldPassword = oldField.text();
    const std::string newPassword = newField.text();
    if (auto problem = checkEarlierPasswordChange(oldPassword, newPassword, repeatField.text())) {
        // The check names only the old password, the new one or the repeat, so the last branch
        // stands for the repeat and the pointer is never null.
        platform::TextField* focus = problem->focus == AccountField::OldPassword ? &oldField
                                     : problem->focus == AccountField::Password  ? &newField
                                                                                 : &repeatField;
        forms::showProblem(*this, *problem, focus);
        return;
    }
    showWaitingIcon();
    // The handler holds the screen strongly, so the screen still exists when the reply arrives. It
    // also takes its own copy of the new password, so what gets stored is what was sent, even if
    // the field has changed since.
    auto self = std::static_pointer_cast<ChagePasswordViewController>(shared_from_this());
    NamedRequests().changepassword(
        oldPassword, newPassword, [self, newPassword](const std::optional<Json>&, const StatusManager& status) {
            self->dismissWaitingIcon();
            const std::string message = status.errDesc.value_or("");
            // Returning here keeps the stored password as it was after a refused change.
            if (status.networkStatus != 0) {
                forms::toast(*self, message);
                return;
            }
            CommonUtil::saveDataWithKey(StoredCredentials::passwordKey, newPassword);
            auto* navigation = self->navigationController();
            // On the stack's view, so that the message stays in sight while this screen leaves.
            if (!message.empty()) platform::Toast::show(navigation ? *navigation->view() : *self->view(), message, 0.5);
            if (navigation) navigation->popViewController(true);
        });
}

}  // namespace muyou
