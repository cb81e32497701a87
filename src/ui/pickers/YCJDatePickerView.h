#pragma once
// The day-picker card: a white rounded card titled "预约日期" with three wheels (year, month,
// day) over a cancel/confirm bar (MVCustomPickerFooterView). It offers the current year and the
// next, starts on today, and never lets a day before today stand: a choice before today turns
// all three wheels back to today. "Today" is the calendar day of the main loop's clock plus 30
// minutes in the device's time zone (PickerRules.h), asked afresh at every choice.
//
// The card's state is the three chosen texts (currentYear, currentMonth, currentDay), changed by
// the wheels only; the wheels reload at every choice, and a day past the end of the chosen month
// is cut back to its last day then. "确定" reports "yyyy-MM-dd" of those texts, "取消" reports
// the cancel; the card never shows or hides itself: its owner adds and removes it.
//
// PersonInfoDatePickerView (PersonInfoDatePickerView.h) is the same card with other years and
// no past-day rule.

#include <memory>
#include <string>
#include <vector>

#include "platform/views/core/View.h"
#include "ui/pickers/PickerRules.h"

namespace platform {
class Label;
class PickerView;
}  // namespace platform

namespace muyou {

class MVCustomPickerFooterView;

class YCJDatePickerViewDelegate {
public:
    virtual ~YCJDatePickerViewDelegate() = default;
    virtual void transformDatePickerCancelAction() = 0;
    // `date`: currentYear, "-", currentMonth, "-", currentDay ("2016-05-07").
    virtual void transformDatePickerConfirmAction(const std::string& date) = 0;
};

class YCJDatePickerView : public platform::View {
public:
    // The card at the owner's frame (card width W, height H): title (0, 10, W, 30), wheels
    // (0, 40, W, H - 70), footer (0, H - 40, W, 40).
    explicit YCJDatePickerView(const platform::Rect& frame);
    ~YCJDatePickerView() override;
    std::string className() const override { return "YCJDatePickerView"; }

    // Held weakly.
    std::shared_ptr<YCJDatePickerViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<YCJDatePickerViewDelegate> delegate) { delegate_ = std::move(delegate); }
    // Kept for owners that set one; the reported text is always "yyyy-MM-dd".
    const DateTextFormatter& formatter() const { return formatter_; }
    void setFormatter(DateTextFormatter formatter) { formatter_ = std::move(formatter); }

    platform::PickerView& datePicker() const { return *datePicker_; }
    platform::Label& titleLabel() const { return *titleLabel_; }
    MVCustomPickerFooterView& footerView() const { return *footer_; }

    const std::vector<std::string>& yearArray() const { return yearArray_; }
    const std::vector<std::string>& monthArray() const { return monthArray_; }
    const std::vector<std::string>& dayArray() const { return dayArray_; }
    long long selectedYearRow() const { return selectedYearRow_; }
    long long selectedMonthRow() const { return selectedMonthRow_; }
    long long selectedDayRow() const { return selectedDayRow_; }
    const std::string& currentYear() const { return current_.year; }
    const std::string& currentMonth() const { return current_.month; }
    const std::string& currentDay() const { return current_.day; }

    // The wheels' data source and delegate.
    int numberOfComponents() const { return 3; }
    // The day wheel has as many rows as the chosen month has days.
    int numberOfRowsInComponent(int component) const;
    std::string titleForRow(int row, int component) const;
    double rowHeightForComponent(int component) const;
    platform::ViewRef viewForRow(int row, int component, platform::ViewRef reusing) const;
    void didSelectRow(int row, int component);

    // The footer's delegate.
    void transformCancelBtnAction();
    void transformConfirmBtnAction();

protected:
    struct Variant {
        std::vector<std::string> years;
        double rowFontSize = 15;
        bool keepsPastDaysOut = true;
        std::string title = "预约日期";
        // Where the year wheel starts when the list lacks today's year: its first row, else
        // its last.
        bool unlistedYearOnFirstRow = false;
    };
    // `years` of none: the year of today and the next.
    YCJDatePickerView(const platform::Rect& frame, Variant variant);

private:
    class Wiring;
    // Today of the booking clock.
    static DayTexts today();
    // Turns the wheels to `day` (a year the list lacks to the variant's row) and takes the
    // rows' texts as the chosen ones.
    void standOn(const DayTexts& day, bool animated);
    // Cuts the chosen day back to the chosen month's length, then reloads the wheels (which
    // keep their rows, cut back to the rows they have).
    void reloadWheels();

    Variant variant_;
    std::weak_ptr<YCJDatePickerViewDelegate> delegate_;
    DateTextFormatter formatter_;
    std::vector<std::string> yearArray_, monthArray_, dayArray_;
    long long selectedYearRow_ = 0, selectedMonthRow_ = 0, selectedDayRow_ = 0;
    DayTexts current_;
    std::shared_ptr<Wiring> wiring_;
    std::shared_ptr<platform::PickerView> datePicker_;
    std::shared_ptr<platform::Label> titleLabel_;
    std::shared_ptr<MVCustomPickerFooterView> footer_;
};

}  // namespace muyou
