/*
 * Answers calendar questions by loading a moment or a set of fields into one ICU calendar and
 * reading the result back. Impl holds that object, builds it on first use and again once the
 * DateSettings version has moved; the computing methods reach it through get() or at(). Const
 * methods therefore change shared state, but each loads its own time or fields first and relies on
 * nothing an earlier call left.
 */
#include "platform/core/Calendar.h"

#include <unicode/calendar.h>
#include <unicode/gregocal.h>

#include "platform/core/DateSettings.h"
#include "platform/core/IcuDates.h"

namespace platform {

struct Calendar::Impl {
    std::string timeZone;
    bool gregorian = false;
    mutable std::unique_ptr<icu::Calendar> calendar;
    mutable std::uint64_t builtAt = 0;

    icu::Calendar& get() const {
        // Read before the build, so settings that change meanwhile leave builtAt behind and the
        // next call builds again.
        const std::uint64_t version = DateSettings::version();
        if (calendar && builtAt == version) return *calendar;
        builtAt = version;
        UErrorCode status = U_ZERO_ERROR;
        const icu::Locale locale = icudates::localeFor({});
        auto zone = icudates::timeZoneFor(timeZone);
        if (gregorian) {
            // ICU calendars adopt the zone they are given, hence release(): keeping ownership here
            // would delete it twice.
            calendar = std::make_unique<icu::GregorianCalendar>(zone.release(), locale, status);
        } else {
            calendar.reset(icu::Calendar::createInstance(zone.release(), locale, status));
        }
        // When ICU can't build the wanted calendar, a Gregorian one with ICU's default zone and
        // locale stands in, and stays until the version moves.
        if (U_FAILURE(status) || !calendar) {
            status = U_ZERO_ERROR;
            calendar = std::make_unique<icu::GregorianCalendar>(status);
        }
        return *calendar;
    }

    icu::Calendar& at(WallTime date) const {
        icu::Calendar& c = get();
        UErrorCode status = U_ZERO_ERROR;
        c.setTime(icudates::toUDate(date), status);
        return c;
    }
};

Calendar::Calendar(std::string timeZone, bool gregorian) : impl_(std::make_unique<Impl>()) {
    impl_->timeZone = std::move(timeZone);
    impl_->gregorian = gregorian;
}

Calendar::~Calendar() = default;
// A moved-from calendar has no Impl, so it may only be assigned to or destroyed.
Calendar::Calendar(Calendar&&) noexcept = default;
Calendar& Calendar::operator=(Calendar&&) noexcept = default;

// Copies the zone and the kind alone; the copy builds its own ICU object when first used, so the
// two never share one.
Calendar::Calendar(const Calendar& other) : Calendar(other.impl_->timeZone, other.impl_->gregorian) {}

Calendar& Calendar::operator=(const Calendar& other) {
    if (this != &other) *this = Calendar(other);
    return *this;
}

const Calendar& Calendar::current() {
    // The reference belongs to this thread: don't hand it to another or keep it past the thread's
    // end.
    thread_local const Calendar calendar({}, false);
    return calendar;
}

Calendar Calendar::gregorian(std::string timeZone) {
    return Calendar(std::move(timeZone), true);
}

const std::string& Calendar::timeZone() const {
    return impl_->timeZone;
}

DateComponents Calendar::components(WallTime date) const {
    icu::Calendar& c = impl_->at(date);
    UErrorCode status = U_ZERO_ERROR;
    auto get = [&](UCalendarDateFields field) { return c.get(field, status); };
    DateComponents out;
    out.year = get(UCAL_EXTENDED_YEAR);
    // ICU months start at 0 for January; date() takes the 1 off again.
    out.month = get(UCAL_MONTH) + 1;
    out.day = get(UCAL_DATE);
    out.hour = get(UCAL_HOUR_OF_DAY);
    out.minute = get(UCAL_MINUTE);
    out.second = get(UCAL_SECOND);
    out.week = get(UCAL_WEEK_OF_YEAR);
    out.weekday = get(UCAL_DAY_OF_WEEK);
    out.weekdayOrdinal = get(UCAL_DAY_OF_WEEK_IN_MONTH);
    return out;
}

WallTime Calendar::date(const DateComponents& d) const {
    icu::Calendar& c = impl_->get();
    // Wipes what the last call left, milliseconds and week fields included, which could otherwise
    // sway the result.
    c.clear();
    c.setLenient(true);
    c.set(UCAL_EXTENDED_YEAR, d.year);
    c.set(UCAL_MONTH, d.month - 1);
    c.set(UCAL_DATE, d.day);
    c.set(UCAL_HOUR_OF_DAY, d.hour);
    c.set(UCAL_MINUTE, d.minute);
    c.set(UCAL_SECOND, d.second);
    UErrorCode status = U_ZERO_ERROR;
    return icudates::toWallTime(c.getTime(status));
}

WallTime Calendar::startOfDay(WallTime date) const {
    DateComponents day = components(date);
    day.hour = day.minute = day.second = 0;
    return this->date(day);
}

int Calendar::dayNumber(WallTime date) const {
    icu::Calendar& c = impl_->at(date);
    UErrorCode status = U_ZERO_ERROR;
    // The number changes at local midnight, so 23:59 and 00:01 the next day differ by 1, while
    // days() between them gives 0.
    return c.get(UCAL_JULIAN_DAY, status);
}

DateComponents Calendar::difference(WallTime from, WallTime to, bool weeks) const {
    icu::Calendar& c = impl_->at(from);
    const UDate target = icudates::toUDate(to);
    UErrorCode status = U_ZERO_ERROR;
    // fieldDifference moves the calendar on by what it counts, so each field counts the rest.
    DateComponents out;
    // From 1 March 10:00 to 15 April 09:00, with no clock change, this gives 1 month, 1 week, 6
    // days and 23 hours; without weeks, 13 days. The order from large to small must stay.
    out.year = c.fieldDifference(target, UCAL_YEAR, status);
    out.month = c.fieldDifference(target, UCAL_MONTH, status);
    if (weeks) out.week = c.fieldDifference(target, UCAL_WEEK_OF_YEAR, status);
    out.day = c.fieldDifference(target, UCAL_DATE, status);
    out.hour = c.fieldDifference(target, UCAL_HOUR_OF_DAY, status);
    out.minute = c.fieldDifference(target, UCAL_MINUTE, status);
    out.second = c.fieldDifference(target, UCAL_SECOND, status);
    return out;
}

int Calendar::days(WallTime from, WallTime to) const {
    icu::Calendar& c = impl_->at(from);
    UErrorCode status = U_ZERO_ERROR;
    return c.fieldDifference(icudates::toUDate(to), UCAL_DATE, status);
}

int Calendar::secondsFromGMT(WallTime date) const {
    icu::Calendar& c = impl_->at(date);
    UErrorCode status = U_ZERO_ERROR;
    // ICU gives both offsets in milliseconds: 3600000 of zone plus 3600000 of daylight saving make
    // 7200 seconds.
    return (c.get(UCAL_ZONE_OFFSET, status) + c.get(UCAL_DST_OFFSET, status)) / 1000;
}

}  // namespace platform
