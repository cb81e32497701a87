#pragma once
// The rules of the date picker's wheels, apart from the wheels themselves: which wheels a mode
// shows in a locale and in what order, how many rows each has and what they say, the rows a
// date stands on, the date a choice of rows makes, and which rows lie outside the minimum and
// maximum dates. Dates are points in time read in the Gregorian calendar of the picker's time
// zone; the texts come from the locale through ICU ("2016年", "5月", "7日", "5月7日周六", "今天",
// "上午"), and so does the choice of a 12- or 24-hour clock.
//
// The year wheel, and the day wheel of the date-and-time mode, run from the minimum date (or
// 1900) to the maximum date (or 2100), stretched to take in the date shown.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Clock.h"

namespace platform {

enum class DatePickerMode { Time, Date, DateAndTime };

// What one wheel of the date picker turns.
enum class DateField {
    Year, Month, Day,
    Date,   // the calendar day of the date-and-time mode, one row a day
    AmPm, Hour, Minute,
};

struct DateWheelsOptions {
    DatePickerMode mode = DatePickerMode::DateAndTime;
    std::string locale;      // "zh-CN", "zh_CN", "en_US"; empty: the device's (DateSettings)
    std::string timeZone;    // "Asia/Shanghai"; empty: the device's (DateSettings)
    int minuteInterval = 1;  // minutes a row of the minute wheel; divides 60
    std::optional<WallTime> minimumDate, maximumDate;
};

class DateWheels {
public:
    // The wheels standing on `date`, kept within the range; `today` is the day shown as today.
    DateWheels(DateWheelsOptions options, WallTime date, WallTime today);
    ~DateWheels();
    DateWheels(DateWheels&&) noexcept;
    DateWheels& operator=(DateWheels&&) noexcept;

    const DateWheelsOptions& options() const;
    // The wheels, left to right, and the wheel of a field (-1: not shown).
    const std::vector<DateField>& fields() const;
    int wheelOf(DateField field) const;

    int rowCount(int wheel) const;
    std::string title(int wheel, int row) const;
    // The row `wheel` stands on for the present date, and the row it would stand on for `date`
    // (-1: not on this wheel).
    int selectedRow(int wheel) const;
    int rowFor(int wheel, WallTime date) const;
    // Whether a person can turn the wheels to `date` (to the minute where the time shows): it lies
    // within the range, and on the minute interval.
    bool canShow(WallTime date) const;
    // Whether some moment the row stands for, with the other wheels as they are, lies within the
    // minimum and maximum dates.
    bool isWithinRange(int wheel, int row) const;

    WallTime date() const;
    // Stands on `date`, kept within the range.
    void setDate(WallTime date);
    // A person turned `wheel` to `row`. The date takes the row's value, with the seconds cleared
    // where the mode shows the time; a day past the end of the month becomes its last day; a date
    // outside the range becomes the nearest limit.
    void choose(int wheel, int row);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace platform
