/*
 * Turns the kit's day card into a birthday picker by passing a fixed year list and a few switches
 * to the base constructor; it adds no behaviour of its own.
 */
#include "profile/PersonalDatePickerView.h"

namespace muyou {

namespace {

// Both ends are included: 47 entries, "1970" at index 0 and "2016" at index 46.
std::vector<std::string> birthYears() {
    std::vector<std::string> years;
    for (int year = PersonalDatePickerView::firstYear; year <= PersonalDatePickerView::lastYear; ++year) {
        years.push_back(std::to_string(year));
    }
    return years;
}

}  // namespace

PersonalDatePickerView::PersonalDatePickerView(const platform::Rect& frame)
    : YCJDatePickerView(frame, Variant{.years = birthYears(),
                                       .rowFontSize = 15,
                                       .keepsPastDaysOut = false,
                                       .title = "年龄选择",
                                       .unlistedYearOnFirstRow = true}) {}

}  // namespace muyou
