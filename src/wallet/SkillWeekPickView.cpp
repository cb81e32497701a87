/*
 * Builds a view that keeps a list of strings and a table cell that shares ownership of its model;
 * each takes its argument by value and moves it into place, so a caller that moves its own avoids
 * a copy.
 */
#include "wallet/SkillWeekPickView.h"

#include "platform/views/lists/TableView.h"
#include "ui/pickers/MVCustomPickerFooterView.h"

namespace muyou {

using namespace platform;

SkillWeekPickCell::SkillWeekPickCell(TableViewCellStyle style, std::string reuseId) : TableViewCell(style, std::move(reuseId)) {}
void SkillWeekPickCell::setPickModel(std::shared_ptr<SkillWeekPickModel> model) { pickModel_ = std::move(model); }

class SkillWeekPickView::Wiring {};

SkillWeekPickView::SkillWeekPickView(const Rect& frame, std::vector<std::string> array) : View(frame), array_(std::move(array)) {}
SkillWeekPickView::~SkillWeekPickView() = default;
void SkillWeekPickView::didSelectRow(int) {}
void SkillWeekPickView::transformCancelBtnAction() {}
void SkillWeekPickView::transformConfirmBtnAction() {}

}  // namespace muyou
