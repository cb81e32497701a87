#pragma once
// A date picker: the wheels of a picker view set for a time of day (hours and minutes, with a
// morning/afternoon wheel where the locale keeps a 12-hour clock), a calendar day (year, month
// and day in the locale's order) or both (one wheel of days, then the time). DateWheels.h has
// the rules; this control wires them to the wheels.
//
// It starts on the present moment of the main loop's clock, in the system's locale and time
// zone. A date outside the minimum and maximum dates is never shown: setting one shows the
// nearest limit, and a spin that ends outside them turns the wheels back to that limit. Rows
// outside the range are drawn grey. A person's spin that changes the date sends ValueChanged;
// setting the date in code sends nothing. It is used as it is or as a text field's input view.

#include <memory>
#include <optional>
#include <string>

#include "platform/core/Clock.h"
#include "platform/views/controls/Control.h"
#include "platform/views/pickers/DateWheels.h"
#include "platform/views/pickers/PickerView.h"

namespace platform {

class DatePicker : public Control {
public:
    DatePicker();
    explicit DatePicker(const Rect& frame);
    ~DatePicker() override;
    std::string className() const override { return "DatePicker"; }

    DatePickerMode datePickerMode() const { return options_.mode; }
    void setDatePickerMode(DatePickerMode mode);
    // A locale id ("zh-CN", "zh_CN"); empty: the system's.
    const std::string& locale() const { return options_.locale; }
    void setLocale(std::string locale);
    // A time zone id ("Asia/Shanghai"); empty: the system's.
    const std::string& timeZone() const { return options_.timeZone; }
    void setTimeZone(std::string timeZone);

    WallTime date() const { return wheels_.date(); }
    void setDate(WallTime date, bool animated = false);
    const std::optional<WallTime>& minimumDate() const { return options_.minimumDate; }
    void setMinimumDate(std::optional<WallTime> date);
    const std::optional<WallTime>& maximumDate() const { return options_.maximumDate; }
    void setMaximumDate(std::optional<WallTime> date);
    // Minutes between the rows of the minute wheel: 1 to 30, dividing 60 (others are ignored).
    int minuteInterval() const { return options_.minuteInterval; }
    void setMinuteInterval(int minutes);

    // The wheels and their rules, for tests and the driver.
    PickerView& pickerView() const { return *picker_; }
    const DateWheels& wheels() const { return wheels_; }

    Size sizeThatFits(Size size) const override { return {size.width, PickerView::defaultHeight}; }
    void layoutSubviews() override;

private:
    class Wiring;
    // New wheels for changed options, standing on the present date.
    void rebuild();
    // Turns every wheel to the row of the present date.
    void showRows(bool animated);
    void didSelectRow(int row, int component);

    DateWheelsOptions options_;
    DateWheels wheels_;
    std::shared_ptr<PickerView> picker_;
    std::shared_ptr<Wiring> wiring_;
};

}  // namespace platform
