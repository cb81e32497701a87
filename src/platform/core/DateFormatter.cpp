#include "platform/core/DateFormatter.h"

#include <atomic>
#include <unordered_map>

#include <unicode/smpdtfmt.h>

#include "platform/core/DateSettings.h"
#include "platform/core/IcuDates.h"

namespace platform {

namespace {
std::atomic<std::uint64_t> builds{0};
}  // namespace

struct DateFormatter::Impl {
    std::string pattern, locale, timeZone;
    mutable std::unique_ptr<icu::SimpleDateFormat> formatter;
    mutable std::uint64_t builtAt = 0;  // the settings' version it was built at
    mutable bool failed = false;

    // The ICU formatter, built now when there is none or the device's settings it follows moved.
    icu::SimpleDateFormat* get() const {
        const std::uint64_t version = DateSettings::version();
        const bool follows = locale.empty() || timeZone.empty();
        if ((formatter || failed) && (!follows || builtAt == version)) return formatter.get();
        builtAt = version;
        builds.fetch_add(1, std::memory_order_relaxed);
        UErrorCode status = U_ZERO_ERROR;
        formatter = std::make_unique<icu::SimpleDateFormat>(icudates::unicode(pattern), icudates::localeFor(locale), status);
        if (U_FAILURE(status)) {
            formatter.reset();
            failed = true;
            return nullptr;
        }
        failed = false;
        formatter->adoptTimeZone(icudates::timeZoneFor(timeZone).release());
        formatter->setLenient(false);
        return formatter.get();
    }

    void drop() {
        formatter.reset();
        failed = false;
    }
};

DateFormatter::DateFormatter(std::string pattern, std::string locale, std::string timeZone)
    : impl_(std::make_unique<Impl>()) {
    impl_->pattern = std::move(pattern);
    impl_->locale = std::move(locale);
    impl_->timeZone = std::move(timeZone);
}

DateFormatter::~DateFormatter() = default;
DateFormatter::DateFormatter(DateFormatter&&) noexcept = default;
DateFormatter& DateFormatter::operator=(DateFormatter&&) noexcept = default;

DateFormatter::DateFormatter(const DateFormatter& other)
    : DateFormatter(other.impl_->pattern, other.impl_->locale, other.impl_->timeZone) {}

DateFormatter& DateFormatter::operator=(const DateFormatter& other) {
    if (this != &other) *this = DateFormatter(other);
    return *this;
}

const std::string& DateFormatter::pattern() const {
    return impl_->pattern;
}

void DateFormatter::setPattern(std::string pattern) {
    impl_->pattern = std::move(pattern);
    impl_->drop();
}

const std::string& DateFormatter::locale() const {
    return impl_->locale;
}

void DateFormatter::setLocale(std::string locale) {
    impl_->locale = std::move(locale);
    impl_->drop();
}

const std::string& DateFormatter::timeZone() const {
    return impl_->timeZone;
}

void DateFormatter::setTimeZone(std::string timeZone) {
    impl_->timeZone = std::move(timeZone);
    impl_->drop();
}

std::string DateFormatter::string(WallTime date) const {
    icu::SimpleDateFormat* formatter = impl_->get();
    if (!formatter) return {};
    icu::UnicodeString out;
    formatter->format(icudates::toUDate(date), out);
    return icudates::utf8(out);
}

std::optional<WallTime> DateFormatter::date(std::string_view text) const {
    icu::SimpleDateFormat* formatter = impl_->get();
    if (!formatter || impl_->pattern.empty()) return std::nullopt;
    const icu::UnicodeString unicode = icudates::unicode(text);
    icu::ParsePosition position(0);
    const UDate parsed = formatter->parse(unicode, position);
    if (position.getErrorIndex() >= 0 || position.getIndex() != unicode.length()) return std::nullopt;
    return icudates::toWallTime(parsed);
}

const DateFormatter& DateFormatter::shared(const std::string& pattern) {
    // The patterns come from the code, so there are few; each stays for the thread's life.
    thread_local std::unordered_map<std::string, DateFormatter> formatters;
    if (auto it = formatters.find(pattern); it != formatters.end()) return it->second;
    return formatters.emplace(pattern, DateFormatter(pattern)).first->second;
}

std::uint64_t DateFormatter::buildCount() {
    return builds.load(std::memory_order_relaxed);
}

}  // namespace platform
