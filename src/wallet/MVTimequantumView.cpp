/*
 * Constructs a view with the given frame; its row, subview and button handlers have empty bodies,
 * so calling them leaves the view as it was.
 */
#include "wallet/MVTimequantumView.h"

#include "platform/views/lists/TableView.h"
#include "ui/pickers/MVCustomPickerFooterView.h"

namespace muyou {

using namespace platform;

class MVTimequantumView::Wiring {};
class MVTimequantumView::WheelAnswers {};

MVTimequantumView::MVTimequantumView(const Rect& frame) : View(frame) {}
MVTimequantumView::~MVTimequantumView() = default;
void MVTimequantumView::didSelectRow(int) {}
void MVTimequantumView::removeSubviews() {}
void MVTimequantumView::transformCancelBtnAction() {}
void MVTimequantumView::transformConfirmBtnAction() {}

}  // namespace muyou
