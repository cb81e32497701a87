/*
 * Supplies a table screen and its three cell classes with fixed answers. The table has three
 * sections without rows, its headers have neither height nor view, and the handlers for taps,
 * pickers, the keyboard and the end of editing have empty bodies. State shows in two places: the
 * table, which is created on first request, and the three stored texts, which are handed out as
 * copies.
 */
#include "wallet/publicDemandOrderViewController.h"

namespace muyou {

// The id is taken by value and moved on to the base class, which saves a second copy; the two
// classes below do the same.
publicDemandTableViewCell::publicDemandTableViewCell(platform::TableViewCellStyle style, std::string id)
    : TableViewCell(style, std::move(id)) {}
publicDemandSecondTableViewCell::publicDemandSecondTableViewCell(platform::TableViewCellStyle style, std::string id)
    : TableViewCell(style, std::move(id)) {}
publicDemandThirdTableViewCell::publicDemandThirdTableViewCell(platform::TableViewCellStyle style, std::string id)
    : TableViewCell(style, std::move(id)) {}

publicDemandOrderViewController::publicDemandOrderViewController() = default;
publicDemandOrderViewController::~publicDemandOrderViewController() = default;

// Creates the table on the first call, with an empty frame, and returns the same one afterwards.
// The reference holds as long as the controller keeps its pointer, so a caller should not store it
// beyond the screen's life.
platform::TableView& publicDemandOrderViewController::orderTableView() {
    if (!orderTableView_) orderTableView_ = std::make_shared<platform::TableView>(platform::Rect());
    return *orderTableView_;
}
void publicDemandOrderViewController::viewDidLoad() {}
void publicDemandOrderViewController::viewDidDisappear(bool) {}
void publicDemandOrderViewController::publishDemand() {}
std::optional<std::string> publicDemandOrderViewController::isCanPublish() { return std::nullopt; }
void publicDemandOrderViewController::doTapAction() {}
std::string publicDemandOrderViewController::phoneText() const { return phone_; }
std::string publicDemandOrderViewController::wechatText() const { return wechat_; }
std::string publicDemandOrderViewController::askText() const { return ask_; }
// The section count goes together with numberOfRows, which gives 0 for each section: with no rows
// to fill, a table has no reason to ask cellForRow, whose answer is null. A row count above 0
// would need real cells there first.
int publicDemandOrderViewController::numberOfSections(platform::TableView&) { return 3; }
int publicDemandOrderViewController::numberOfRows(platform::TableView&, int) { return 0; }
std::shared_ptr<platform::TableViewCell> publicDemandOrderViewController::cellForRow(platform::TableView&,
                                                                                     platform::IndexPath) {
    return nullptr;
}
double publicDemandOrderViewController::heightForRow(platform::TableView&, platform::IndexPath) { return 48; }
// Zero height matches the null view that viewForHeader returns; a header needs both changed.
double publicDemandOrderViewController::heightForHeader(platform::TableView&, int) { return 0; }
std::shared_ptr<platform::View> publicDemandOrderViewController::viewForHeader(platform::TableView&, int) {
    return nullptr;
}
void publicDemandOrderViewController::didSelectRow(platform::TableView&, platform::IndexPath) {}
void publicDemandOrderViewController::transformCancelAction() {}
void publicDemandOrderViewController::transformConfirmAction(const std::string&) {}
void publicDemandOrderViewController::transformDatePickerCancelAction() {}
void publicDemandOrderViewController::transformDatePickerConfirmAction(const std::string&) {}
bool publicDemandOrderViewController::textFieldShouldReturn(platform::TextField&) { return true; }
void publicDemandOrderViewController::textFieldDidEndEditing(platform::TextField&) {}
void publicDemandOrderViewController::textViewDidEndEditing(platform::TextView&) {}
void publicDemandOrderViewController::showMenuView(const std::shared_ptr<platform::View>&) {}
void publicDemandOrderViewController::setRowValue(int, std::string) {}
void publicDemandOrderViewController::keyboardWillShow(double, double) {}
void publicDemandOrderViewController::keyboardWillHide() {}
void publicDemandOrderViewController::toast(const std::string&, double) {}

}  // namespace muyou
