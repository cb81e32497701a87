#include "ui/pickers/DatePickerKeyBoard.h"

#include "platform/views/controls/Button.h"
#include "platform/views/core/Screen.h"
#include "platform/views/pickers/DatePicker.h"
#include "platform/views/screens/BarButtonItem.h"
#include "platform/views/screens/Toolbar.h"

namespace muyou {

using namespace platform;

DatePickerKeyBoard::DatePickerKeyBoard(const Rect& frame) : TextField(frame) {
    setDatePicker(View::make<DatePicker>());

    const double width = Screen::main().bounds().width();
    toolbar_ = View::make<Toolbar>(Rect(0, 0, width, toolbarHeight));
    auto makeButton = [this, width](const char* title, void (DatePickerKeyBoard::*action)(Button&)) {
        auto button = View::make<Button>(Rect(0, 0, width / 2, toolbarHeight));
        button->setTitle(title);
        button->setTitleColor(Color::black());
        // The field owns its bar and buttons, so the action need not keep it alive.
        button->addTarget(ControlEventTouchUpInside, [this, action](Control& sender) {
            (this->*action)(static_cast<Button&>(sender));
        });
        return BarButtonItem::withCustomView(button);
    };
    toolbar_->setItems({makeButton("取消", &DatePickerKeyBoard::cancelButtonAction),
                        makeButton("确认", &DatePickerKeyBoard::confirmButtonAction)});
    setInputAccessoryView(toolbar_);
}

DatePickerKeyBoard::~DatePickerKeyBoard() = default;

void DatePickerKeyBoard::setDatePicker(std::shared_ptr<DatePicker> picker) {
    if (!picker) return;  // the field always has a picker for its keyboard
    datePicker_ = std::move(picker);
    setInputView(datePicker_);
}

void DatePickerKeyBoard::cancelButtonAction(Button&) {
    endEditing(true);
}

void DatePickerKeyBoard::confirmButtonAction(Button&) {
    if (formatter_ && datePicker_) setText(formatter_(datePicker_->date()));
    endEditing(true);
}

}  // namespace muyou
