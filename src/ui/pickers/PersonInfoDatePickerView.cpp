/*
 * Sets up the day card for birth dates by handing the base class its own list of years, oldest
 * first, and switching the past-day rule off.
 */
#include "ui/pickers/PersonInfoDatePickerView.h"

#include "platform/core/RunLoop.h"

namespace muyou {

namespace {

std::vector<std::string> yearsToNow() {
    // The last year comes from the same moved clock as the base card's today, so at 23:45 on 31
    // December the list already holds the year the card opens on.
    const long long now = leadingNumber(dayTextsOf(bookingMoment(platform::RunLoop::main().clock().now())).year);
    std::vector<std::string> years;
    for (long long year = PersonInfoDatePickerView::firstYear; year <= now; ++year) years.push_back(std::to_string(year));
    return years;
}

}  // namespace

PersonInfoDatePickerView::PersonInfoDatePickerView(const platform::Rect& frame)
    : YCJDatePickerView(frame, Variant{.years = yearsToNow(), .rowFontSize = 17, .keepsPastDaysOut = false}) {}

}  // namespace muyou
