#pragma once
// A text field whose keyboard is the platform's date picker, with a 40-point bar above it holding
// "取消" (left) and "确认" (right), buttons half the screen wide with black titles. "取消" ends
// editing and leaves the text as it was; "确认" writes the picker's date through the owner's
// formatter into the field and ends editing. The owner sets the picker's mode and locale and the
// formatter; without a formatter "确认" leaves the text as it is.

#include <functional>
#include <memory>

#include "platform/views/controls/TextField.h"
#include "ui/pickers/PickerRules.h"

namespace platform {
class Button;
class DatePicker;
class Toolbar;
}  // namespace platform

namespace muyou {

// The bar above a wheel keyboard: 40 points high and as wide as the screen, "取消" on the left
// and "确认" on the right, each half the screen wide with a black title; a tap runs the button's
// action. The owner of the bar keeps alive what the actions reach.
using KeyboardBarAction = std::function<void(platform::Button& sender)>;
std::shared_ptr<platform::Toolbar> makeCancelConfirmBar(KeyboardBarAction cancel, KeyboardBarAction confirm);

class DatePickerKeyBoard : public platform::TextField {
public:
    static constexpr double toolbarHeight = 40;

    explicit DatePickerKeyBoard(const platform::Rect& frame);
    ~DatePickerKeyBoard() override;
    std::string className() const override { return "DatePickerKeyBoard"; }

    platform::DatePicker& datePicker() const { return *datePicker_; }
    // A new picker as the keyboard; none is ignored.
    void setDatePicker(std::shared_ptr<platform::DatePicker> picker);
    const DateTextFormatter& formatter() const { return formatter_; }
    void setFormatter(DateTextFormatter formatter) { formatter_ = std::move(formatter); }
    platform::Toolbar& toolbar() const { return *toolbar_; }

    // The bar's actions.
    void cancelButtonAction(platform::Button& sender);
    void confirmButtonAction(platform::Button& sender);

private:
    std::shared_ptr<platform::DatePicker> datePicker_;
    std::shared_ptr<platform::Toolbar> toolbar_;
    DateTextFormatter formatter_;
};

}  // namespace muyou
