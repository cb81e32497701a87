/*
 * Turns a text field into a date input by giving it a picker as keyboard and a cancel/confirm bar
 * above. The constructor wires both; turning the wheel does not touch the text here, only a
 * confirm reads the picker's date through the formatter.
 */
#include "ui/pickers/DatePickerKeyBoard.h"

#include "platform/views/controls/Button.h"
#include "platform/views/core/Screen.h"
#include "platform/views/pickers/DatePicker.h"
#include "platform/views/screens/BarButtonItem.h"
#include "platform/views/screens/Toolbar.h"

namespace muyou {

using namespace platform;

std::shared_ptr<Toolbar> makeCancelConfirmBar(KeyboardBarAction cancel, KeyboardBarAction confirm) {
    const double width = Screen::main().bounds().width();
    // On a screen 320 wide, each button is 160 wide and 40 high.
    auto bar = View::make<Toolbar>(Rect(0, 0, width, DatePickerKeyBoard::toolbarHeight));
    auto makeButton = [width](const char* title, KeyboardBarAction action) {
        auto button = View::make<Button>(Rect(0, 0, width / 2, DatePickerKeyBoard::toolbarHeight));
        button->setTitle(title);
        button->setTitleColor(Color::black());
        button->addTarget(ControlEventTouchUpInside, [action = std::move(action)](Control& sender) {
            // An empty action makes the button do nothing. The cast holds because the action is
            // attached only to the Button made here.
            if (action) action(static_cast<Button&>(sender));
        });
        return BarButtonItem::withCustomView(button);
    };
    bar->setItems({makeButton("取消", std::move(cancel)), makeButton("确认", std::move(confirm))});
    return bar;
}

DatePickerKeyBoard::DatePickerKeyBoard(const Rect& frame) : TextField(frame) {
    setDatePicker(View::make<DatePicker>());
    // The field owns its bar and buttons, so the actions need not keep it alive.
    toolbar_ = makeCancelConfirmBar([this](Button& sender) { cancelButtonAction(sender); },
                                    [this](Button& sender) { confirmButtonAction(sender); });
    setInputAccessoryView(toolbar_);
}

DatePickerKeyBoard::~DatePickerKeyBoard() = default;

void DatePickerKeyBoard::setDatePicker(std::shared_ptr<DatePicker> picker) {
    if (!picker) return;  // the field always has a picker for its keyboard
    // The member is kept in step with the input view, since confirming reads the date from
    // datePicker_.
    datePicker_ = std::move(picker);
    setInputView(datePicker_);
}

void DatePickerKeyBoard::cancelButtonAction(Button&) {
    endEditing(true);
}

void DatePickerKeyBoard::confirmButtonAction(Button&) {
    // The text is set before editing ends, so whatever reacts to the end of editing finds the new
    // date.
    if (formatter_ && datePicker_) setText(formatter_(datePicker_->date()));
    endEditing(true);
}

}  // namespace muyou
