#pragma once
// The birthday card of the profile editor: the kit's three-wheel day card titled "年龄选择", with
// the fixed years "1970" to "2016" (they do not follow the calendar), rows in the bold 15-point
// font and no rule against any day. It opens on the day 30 minutes from now; where that day's
// year is not in the list the year wheel starts on "1970". The day wheel follows the chosen
// month and year, cutting a day past the month's end back to its last day.
//
// "确定" reports "yyyy-MM-dd" of the three wheels, "取消" the cancel; the card never closes
// itself.

#include "ui/pickers/YCJDatePickerView.h"

namespace muyou {

using PersonalDatePickerViewDelegate = YCJDatePickerViewDelegate;

class PersonalDatePickerView : public YCJDatePickerView {
public:
    static constexpr int firstYear = 1970;
    static constexpr int lastYear = 2016;

    explicit PersonalDatePickerView(const platform::Rect& frame);
    std::string className() const override { return "PersonalDatePickerView"; }
};

}  // namespace muyou
