/*
 * Answers the callbacks of a table, text inputs, pickers and cards with fixed values or with no
 * action. Loading goes straight to the base controller, and the handlers leave the screen's state
 * untouched. Since none of these methods stores anything, the order in which they are called makes
 * no difference.
 */
#include "wallet/RequirementSkillPublishController.h"

#include "ui/overlays/CardPresenter.h"

namespace muyou {

using namespace platform;

RequirementSkillPublishController::RequirementSkillPublishController() = default;
RequirementSkillPublishController::~RequirementSkillPublishController() = default;

// The result is null on every call, even after showCard, so a caller must test it before use.
ViewRef RequirementSkillPublishController::openCard() const { return nullptr; }
void RequirementSkillPublishController::viewDidLoad() { BaseViewController::viewDidLoad(); }
void RequirementSkillPublishController::saveBtnAction() {}
void RequirementSkillPublishController::postInfo() {}
void RequirementSkillPublishController::doTapAction() {}
void RequirementSkillPublishController::tagChosen(const std::optional<std::string>&, const std::string&) {}
void RequirementSkillPublishController::addressChosen(const std::string&) {}
void RequirementSkillPublishController::transformWeekPickBtnConfirm(const std::vector<std::string>&) {}
void RequirementSkillPublishController::transformWeekPickBtnCancel() {}
void RequirementSkillPublishController::transformConfirmAction(const std::string&) {}
void RequirementSkillPublishController::transformCancelAction() {}
void RequirementSkillPublishController::transformAction(const std::string&) {}
void RequirementSkillPublishController::transformDatePickerConfirmAction(const std::string&) {}
void RequirementSkillPublishController::transformDatePickerCancelAction() {}
void RequirementSkillPublishController::confirmAction(const std::string&) {}
void RequirementSkillPublishController::cancelAction() {}
int RequirementSkillPublishController::numberOfSections(TableView&) { return 3; }
// Each of the three sections is empty. The null from cellForRow depends on this: a count above
// zero would need real cells there.
int RequirementSkillPublishController::numberOfRows(TableView&, int) { return 0; }
std::shared_ptr<TableViewCell> RequirementSkillPublishController::cellForRow(TableView&, IndexPath) { return nullptr; }
// One height for every row, whatever its index path.
double RequirementSkillPublishController::heightForRow(TableView&, IndexPath) { return 48; }
// Three sections with this footer take 30 points in all.
double RequirementSkillPublishController::heightForFooter(TableView&, int) { return 10; }
void RequirementSkillPublishController::didSelectRow(TableView&, IndexPath) {}
void RequirementSkillPublishController::textFieldDidBeginEditing(TextField&) {}
void RequirementSkillPublishController::textFieldDidEndEditing(TextField&) {}
// The answer is true for every field; nothing else happens on return.
bool RequirementSkillPublishController::textFieldShouldReturn(TextField&) { return true; }
void RequirementSkillPublishController::textViewDidBeginEditing(TextView&) {}
void RequirementSkillPublishController::textViewDidEndEditing(TextView&) {}
void RequirementSkillPublishController::setRowValue(int, const std::string&) {}
void RequirementSkillPublishController::showCard(ViewRef) {}
void RequirementSkillPublishController::toast(const std::string&, double) {}
void RequirementSkillPublishController::keyboardWillShow(const Notification&) {}

}  // namespace muyou
