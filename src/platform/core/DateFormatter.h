#pragma once
// Dates written as texts and read back, in a date pattern ("yyyy-MM-dd HH:mm", "ah:mm"; letters
// are fields, other characters and 'quoted' letters are literal), through ICU.
//
// A formatter with no locale or time zone of its own follows the device's (DateSettings): after
// the settings change, its next use builds its ICU formatter again; otherwise the ICU formatter
// is built once and reused. One formatter serves one thread at a time; shared() gives each
// thread its own.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/core/Clock.h"

namespace platform {

class DateFormatter {
public:
    // Empty locale or zone: the device's. An empty pattern writes "" and reads nothing.
    explicit DateFormatter(std::string pattern = {}, std::string locale = {}, std::string timeZone = {});
    ~DateFormatter();
    DateFormatter(const DateFormatter& other);
    DateFormatter& operator=(const DateFormatter& other);
    DateFormatter(DateFormatter&&) noexcept;
    DateFormatter& operator=(DateFormatter&&) noexcept;

    const std::string& pattern() const;
    void setPattern(std::string pattern);
    const std::string& locale() const;
    void setLocale(std::string locale);
    const std::string& timeZone() const;
    void setTimeZone(std::string timeZone);

    // The date written in the pattern, on the wall clock of the zone.
    std::string string(WallTime date) const;
    // The moment a text names, when the whole text matches the pattern (fields the pattern lacks
    // take 1970-01-01 00:00:00 of the zone); nothing otherwise.
    std::optional<WallTime> date(std::string_view text) const;

    // This thread's formatter for the pattern in the device's locale and zone, built at the first
    // call and again only after the settings change. For code that writes many dates.
    static const DateFormatter& shared(const std::string& pattern);

    // How many ICU formatters all formatters have built so far: tests and benchmarks read it to
    // see that repeated calls reuse them.
    static std::uint64_t buildCount();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace platform
