#include "platform/views/pickers/DateWheels.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>

#include <unicode/dtfmtsym.h>
#include <unicode/dtptngen.h>
#include <unicode/gregocal.h>
#include <unicode/reldatefmt.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include "platform/core/IcuDates.h"

namespace platform {

using icudates::localeFor;
using icudates::toUDate;
using icudates::toWallTime;
using icudates::utf8;

namespace {

// The fields of a moment on the wall clock of the picker's time zone.
struct Civil {
    int year = 1970, month = 1, day = 1, hour = 0, minute = 0, second = 0, millisecond = 0;
};

int validInterval(int interval) {
    return interval >= 1 && interval <= 30 && 60 % interval == 0 ? interval : 1;
}

}  // namespace

struct DateWheels::Impl {
    DateWheelsOptions options;
    icu::Locale locale;
    std::unique_ptr<icu::Calendar> calendar;
    std::unique_ptr<icu::DateTimePatternGenerator> patterns;
    mutable std::map<std::string, std::unique_ptr<icu::SimpleDateFormat>> formatters;
    std::vector<DateField> fields;
    bool twelveHour = false;      // a 12-hour clock with a morning/afternoon wheel
    bool hourFromZero = false;    // its hours run 0-11 rather than 12, 1-11
    bool twoDigitHour = false;
    std::string amPm[2];
    std::string todayTitle;
    int todayDay = 0;             // Julian day number of today
    std::optional<UDate> minimum, maximum;
    int firstYear = 1900, lastYear = 2100, firstDay = 0, lastDay = 0;
    WallTime date;
    Civil civil;

    // --- The calendar ---

    Civil civilAt(UDate d) const {
        UErrorCode status = U_ZERO_ERROR;
        calendar->setTime(d, status);
        auto get = [&](UCalendarDateFields f) { return calendar->get(f, status); };
        return {get(UCAL_EXTENDED_YEAR), get(UCAL_MONTH) + 1, get(UCAL_DATE), get(UCAL_HOUR_OF_DAY),
                get(UCAL_MINUTE), get(UCAL_SECOND), get(UCAL_MILLISECOND)};
    }

    void setCivil(const Civil& c) const {
        calendar->clear();
        calendar->set(UCAL_EXTENDED_YEAR, c.year);
        calendar->set(UCAL_MONTH, c.month - 1);
        calendar->set(UCAL_DATE, c.day);
        calendar->set(UCAL_HOUR_OF_DAY, c.hour);
        calendar->set(UCAL_MINUTE, c.minute);
        calendar->set(UCAL_SECOND, c.second);
        calendar->set(UCAL_MILLISECOND, c.millisecond);
    }

    UDate udateOf(const Civil& c) const {
        setCivil(c);
        UErrorCode status = U_ZERO_ERROR;
        return calendar->getTime(status);
    }

    // The moment `amount` of `field` after `c`.
    UDate after(const Civil& c, UCalendarDateFields field, int amount) const {
        setCivil(c);
        UErrorCode status = U_ZERO_ERROR;
        calendar->add(field, amount, status);
        return calendar->getTime(status);
    }

    int julianDay(const Civil& c) const {
        setCivil(c);
        UErrorCode status = U_ZERO_ERROR;
        return calendar->get(UCAL_JULIAN_DAY, status);
    }

    Civil dayOf(int julian) const {
        calendar->clear();
        calendar->set(UCAL_JULIAN_DAY, julian);
        UErrorCode status = U_ZERO_ERROR;
        return civilAt(calendar->getTime(status));
    }

    int daysInMonth(int year, int month) const {
        setCivil({year, month, 1});
        UErrorCode status = U_ZERO_ERROR;
        return calendar->getActualMaximum(UCAL_DATE, status);
    }

    // The moment `c` in the locale's pattern for `skeleton` ("y", "MMM", "d", "MMMEd").
    std::string format(const std::string& skeleton, const Civil& c) const {
        auto& formatter = formatters[skeleton];
        if (!formatter) {
            UErrorCode status = U_ZERO_ERROR;
            const icu::UnicodeString pattern = patterns->getBestPattern(icu::UnicodeString::fromUTF8(skeleton), status);
            formatter = std::make_unique<icu::SimpleDateFormat>(pattern, locale, status);
            formatter->setTimeZone(calendar->getTimeZone());
        }
        icu::UnicodeString out;
        formatter->format(udateOf(c), out);
        return utf8(out);
    }

    // --- The wheels ---

    void build() {
        UErrorCode status = U_ZERO_ERROR;
        calendar = std::make_unique<icu::GregorianCalendar>(icudates::timeZoneFor(options.timeZone).release(), locale, status);
        patterns.reset(icu::DateTimePatternGenerator::createInstance(locale, status));
        const std::string time = utf8(patterns->getBestPattern(icu::UnicodeString("jm"), status));
        const auto hourAt = time.find_first_of("hHkK");
        twelveHour = hourAt != std::string::npos && (time[hourAt] == 'h' || time[hourAt] == 'K');
        hourFromZero = hourAt != std::string::npos && time[hourAt] == 'K';
        twoDigitHour = hourAt != std::string::npos && hourAt + 1 < time.size() && time[hourAt + 1] == time[hourAt];
        icu::DateFormatSymbols symbols(locale, status);
        int32_t count = 0;
        const icu::UnicodeString* names = symbols.getAmPmStrings(count);
        amPm[0] = count > 0 ? utf8(names[0]) : "AM";
        amPm[1] = count > 1 ? utf8(names[1]) : "PM";

        fields.clear();
        if (options.mode == DatePickerMode::Date) {
            // In the order the locale writes a date: 年月日, or month, day, year.
            const std::string pattern = utf8(patterns->getBestPattern(icu::UnicodeString("yMMMd"), status));
            std::vector<std::pair<std::size_t, DateField>> order = {
                {pattern.find('y'), DateField::Year},
                {std::min(pattern.find('M'), pattern.find('L')), DateField::Month},
                {pattern.find('d'), DateField::Day}};
            std::stable_sort(order.begin(), order.end(), [](auto& a, auto& b) { return a.first < b.first; });
            for (auto& [at, field] : order) fields.push_back(field);
            return;
        }
        if (options.mode == DatePickerMode::DateAndTime) fields.push_back(DateField::Date);
        const bool amPmFirst = twelveHour && time.find('a') < hourAt;
        if (amPmFirst) fields.push_back(DateField::AmPm);
        fields.push_back(DateField::Hour);
        fields.push_back(DateField::Minute);
        if (twelveHour && !amPmFirst) fields.push_back(DateField::AmPm);
    }

    UDate clamped(UDate d) const {
        if (minimum && d < *minimum) d = *minimum;
        if (maximum && d > *maximum) d = *maximum;
        return d;
    }

    // The extents of the year and day wheels: the range, or 1900 to 2100, taking in the date.
    void stretch() {
        const Civil earliest = minimum ? civilAt(*minimum) : Civil{std::min(1900, civil.year), 1, 1};
        const Civil latest = maximum ? civilAt(*maximum) : Civil{std::max(2100, civil.year), 12, 31};
        firstYear = std::min(earliest.year, civil.year);
        lastYear = std::max(latest.year, civil.year);
        firstDay = std::min(julianDay(earliest), julianDay(civil));
        lastDay = std::max(julianDay(latest), julianDay(civil));
    }

    void show(WallTime d) {
        const UDate u = toUDate(d);
        const UDate kept = clamped(u);
        date = kept == u ? d : toWallTime(kept);
        civil = civilAt(kept);
    }

    int interval() const { return validInterval(options.minuteInterval); }

    int rowOf(int wheel, const Civil& c) const {
        if (wheel < 0 || wheel >= int(fields.size())) return -1;
        switch (fields[std::size_t(wheel)]) {
            case DateField::Year: return c.year - firstYear;
            case DateField::Month: return c.month - 1;
            case DateField::Day: return c.day - 1;
            case DateField::Date: return julianDay(c) - firstDay;
            case DateField::AmPm: return c.hour >= 12 ? 1 : 0;
            case DateField::Hour: return twelveHour ? c.hour % 12 : c.hour;
            case DateField::Minute: return c.minute / interval();
        }
        return -1;
    }

    // The row's value put into `c`.
    Civil with(Civil c, DateField field, int row) const {
        switch (field) {
            case DateField::Year: c.year = firstYear + row; break;
            case DateField::Month: c.month = row + 1; break;
            case DateField::Day: c.day = row + 1; break;
            case DateField::Date: {
                const Civil day = dayOf(firstDay + row);
                c.year = day.year, c.month = day.month, c.day = day.day;
                break;
            }
            case DateField::AmPm: c.hour = c.hour % 12 + (row == 1 ? 12 : 0); break;
            case DateField::Hour: c.hour = twelveHour ? row + (c.hour >= 12 ? 12 : 0) : row; break;
            case DateField::Minute: c.minute = row * interval(); break;
        }
        if (field == DateField::Year || field == DateField::Month) c.day = std::min(c.day, daysInMonth(c.year, c.month));
        return c;
    }
};

DateWheels::DateWheels(DateWheelsOptions options, WallTime date, WallTime today) : impl_(std::make_unique<Impl>()) {
    Impl& m = *impl_;
    m.options = std::move(options);
    m.locale = localeFor(m.options.locale);
    m.build();
    if (m.options.minimumDate) m.minimum = toUDate(*m.options.minimumDate);
    if (m.options.maximumDate) m.maximum = toUDate(*m.options.maximumDate);
    if (m.minimum && m.maximum && *m.maximum < *m.minimum) m.maximum = m.minimum;

    const Civil now = m.civilAt(toUDate(today));
    m.todayDay = m.julianDay(now);
    // The locale's word for today ("今天"), as the first word of a line.
    UErrorCode status = U_ZERO_ERROR;
    icu::RelativeDateTimeFormatter relative(m.locale, nullptr, UDAT_STYLE_LONG,
                                            UDISPCTX_CAPITALIZATION_FOR_BEGINNING_OF_SENTENCE, status);
    if (U_SUCCESS(status)) {
        icu::UnicodeString out;
        relative.format(UDAT_DIRECTION_THIS, UDAT_ABSOLUTE_DAY, out, status);
        if (U_SUCCESS(status)) m.todayTitle = utf8(out);
    }
    setDate(date);
}

DateWheels::~DateWheels() = default;
DateWheels::DateWheels(DateWheels&&) noexcept = default;
DateWheels& DateWheels::operator=(DateWheels&&) noexcept = default;

const DateWheelsOptions& DateWheels::options() const {
    return impl_->options;
}

const std::vector<DateField>& DateWheels::fields() const {
    return impl_->fields;
}

int DateWheels::wheelOf(DateField field) const {
    const auto& f = impl_->fields;
    const auto it = std::find(f.begin(), f.end(), field);
    return it == f.end() ? -1 : int(it - f.begin());
}

int DateWheels::rowCount(int wheel) const {
    const Impl& m = *impl_;
    if (wheel < 0 || wheel >= int(m.fields.size())) return 0;
    switch (m.fields[std::size_t(wheel)]) {
        case DateField::Year: return m.lastYear - m.firstYear + 1;
        case DateField::Month: return 12;
        case DateField::Day: return m.daysInMonth(m.civil.year, m.civil.month);
        case DateField::Date: return m.lastDay - m.firstDay + 1;
        case DateField::AmPm: return 2;
        case DateField::Hour: return m.twelveHour ? 12 : 24;
        case DateField::Minute: return 60 / m.interval();
    }
    return 0;
}

std::string DateWheels::title(int wheel, int row) const {
    const Impl& m = *impl_;
    if (row < 0 || row >= rowCount(wheel)) return {};
    const DateField field = m.fields[std::size_t(wheel)];
    const Civil c = m.with(m.civil, field, row);
    char digits[8];
    switch (field) {
        case DateField::Year: return m.format("y", {c.year, 7, 1, 12});
        case DateField::Month: return m.format("MMM", {c.year, c.month, 1, 12});
        case DateField::Day: return m.format("d", {c.year, c.month, c.day, 12});
        case DateField::Date:
            return m.firstDay + row == m.todayDay && !m.todayTitle.empty() ? m.todayTitle
                                                                            : m.format("MMMEd", {c.year, c.month, c.day, 12});
        case DateField::AmPm: return m.amPm[row];
        case DateField::Hour: {
            const int shown = !m.twelveHour ? row : m.hourFromZero ? row : row == 0 ? 12 : row;
            std::snprintf(digits, sizeof digits, m.twoDigitHour ? "%02d" : "%d", shown);
            return digits;
        }
        case DateField::Minute:
            std::snprintf(digits, sizeof digits, "%02d", c.minute);
            return digits;
    }
    return {};
}

int DateWheels::selectedRow(int wheel) const {
    return impl_->rowOf(wheel, impl_->civil);
}

int DateWheels::rowFor(int wheel, WallTime date) const {
    const int row = impl_->rowOf(wheel, impl_->civilAt(toUDate(date)));
    return row >= 0 && row < rowCount(wheel) ? row : -1;
}

bool DateWheels::canShow(WallTime date) const {
    const Impl& m = *impl_;
    const UDate d = toUDate(date);
    if ((m.minimum && d < *m.minimum) || (m.maximum && d > *m.maximum)) return false;
    return m.options.mode == DatePickerMode::Date || m.civilAt(d).minute % m.interval() == 0;
}

bool DateWheels::isWithinRange(int wheel, int row) const {
    const Impl& m = *impl_;
    if (!m.minimum && !m.maximum) return true;
    if (row < 0 || row >= rowCount(wheel)) return false;
    // The span of time the row stands for: from its start to the start of the next one.
    const DateField field = m.fields[std::size_t(wheel)];
    Civil c = m.with(m.civil, field, row);
    c.second = c.millisecond = 0;
    UCalendarDateFields unit = UCAL_MINUTE;
    int amount = 1;
    switch (field) {
        case DateField::Year: c.month = 1, c.day = 1, c.hour = 0, c.minute = 0, unit = UCAL_YEAR; break;
        case DateField::Month: c.day = 1, c.hour = 0, c.minute = 0, unit = UCAL_MONTH; break;
        case DateField::Day:
        case DateField::Date: c.hour = 0, c.minute = 0, unit = UCAL_DATE; break;
        case DateField::AmPm: c.hour = c.hour / 12 * 12, c.minute = 0, unit = UCAL_HOUR_OF_DAY, amount = 12; break;
        case DateField::Hour: c.minute = 0, unit = UCAL_HOUR_OF_DAY; break;
        case DateField::Minute: amount = m.interval(); break;
    }
    const UDate start = m.udateOf(c), end = m.after(c, unit, amount);
    return (!m.maximum || start <= *m.maximum) && (!m.minimum || end > *m.minimum);
}

WallTime DateWheels::date() const {
    return impl_->date;
}

void DateWheels::setDate(WallTime date) {
    impl_->show(date);
    impl_->stretch();
}

void DateWheels::choose(int wheel, int row) {
    Impl& m = *impl_;
    if (wheel < 0 || wheel >= int(m.fields.size()) || row < 0 || row >= rowCount(wheel)) return;
    Civil c = m.with(m.civil, m.fields[std::size_t(wheel)], row);
    if (m.options.mode != DatePickerMode::Date) {
        c.minute = c.minute / m.interval() * m.interval();
        c.second = c.millisecond = 0;
    }
    m.show(toWallTime(m.udateOf(c)));
}

}  // namespace platform
