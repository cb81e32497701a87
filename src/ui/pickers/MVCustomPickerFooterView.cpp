/*
 * Lays two equal buttons side by side across a white bar and turns a tap on either into one
 * message to the delegate. The tap runs the button's target closure, which calls the member
 * function bound to it when the button was made.
 */
#include "ui/pickers/MVCustomPickerFooterView.h"

#include "platform/views/controls/Button.h"

namespace muyou {

using namespace platform;

MVCustomPickerFooterView::MVCustomPickerFooterView(const Rect& frame) : View(frame) {
    setBackgroundColor(Color::whiteColor());
    const double w = frame.width(), h = frame.height();
    // The two buttons differ only in frame, title and action. For a width of 300 they cover 0 to
    // 150 and 150 to 300.
    auto makeButton = [this](const Rect& at, const char* title, void (MVCustomPickerFooterView::*action)(Button&)) {
        auto button = View::make<Button>(at);
        button->setTitle(title);
        button->setTitleColor(Color::black());
        // The bar owns its buttons, so the action need not keep the bar alive.
        button->addTarget(ControlEventTouchUpInside, [this, action](Control& sender) {
            (this->*action)(static_cast<Button&>(sender));
        });
        addSubview(button);
        return button;
    };
    cancelButton_ = makeButton(Rect(0, 0, w / 2, h), "取消", &MVCustomPickerFooterView::cancelBtnAction);
    confirmButton_ = makeButton(Rect(w / 2, 0, w / 2, h), "确定", &MVCustomPickerFooterView::confirmBtnAction);
}

void MVCustomPickerFooterView::cancelBtnAction(Button&) {
    // The locked pointer keeps the delegate alive until its handler returns.
    if (auto d = delegate()) d->transformCancelBtnAction();
}

void MVCustomPickerFooterView::confirmBtnAction(Button&) {
    if (auto d = delegate()) d->transformConfirmBtnAction();
}

}  // namespace muyou
