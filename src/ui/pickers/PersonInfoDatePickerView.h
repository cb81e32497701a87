#pragma once
// The day-picker card for a date of birth: YCJDatePickerView with the years "1949" up to the
// current year (it opens on today, in the last year row), rows in the bold 17-point font and no
// rule against past days. Its delegate hears the same two messages.

#include "ui/pickers/YCJDatePickerView.h"

namespace muyou {

using PersonInfoDatePickerViewDelegate = YCJDatePickerViewDelegate;

class PersonInfoDatePickerView : public YCJDatePickerView {
public:
    static constexpr int firstYear = 1949;

    explicit PersonInfoDatePickerView(const platform::Rect& frame);
    std::string className() const override { return "PersonInfoDatePickerView"; }
};

}  // namespace muyou
