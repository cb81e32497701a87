#include "platform/core/DateSettings.h"

#include <atomic>
#include <mutex>

#include <unicode/dtptngen.h>

#include "platform/core/IcuDates.h"
#include "platform/core/UnixTime.h"

namespace platform {

namespace {

struct DateState {
    std::mutex mutex;
    std::string locale, timeZone;
    HourCycle hourCycle = HourCycle::Locale;
    std::atomic<std::uint64_t> version{1};
};

DateState& dateState() {
    static DateState s;
    return s;
}

template <typename F>
void change(F&& f) {
    auto& s = dateState();
    {
        std::lock_guard lock(s.mutex);
        f(s);
    }
    s.version.fetch_add(1, std::memory_order_release);
}

// Whether a date pattern writes a day period ("a", "b" or "B") outside its quoted literals.
bool writesDayPeriod(const std::string& pattern) {
    bool quoted = false;
    for (char c : pattern) {
        if (c == '\'') quoted = !quoted;
        else if (!quoted && (c == 'a' || c == 'b' || c == 'B')) return true;
    }
    return false;
}

}  // namespace

std::string DateSettings::locale() {
    auto& s = dateState();
    std::lock_guard lock(s.mutex);
    return s.locale;
}

void DateSettings::setLocale(std::string locale) {
    change([&](DateState& s) { s.locale = std::move(locale); });
}

std::string DateSettings::timeZone() {
    auto& s = dateState();
    std::lock_guard lock(s.mutex);
    return s.timeZone;
}

void DateSettings::setTimeZone(std::string timeZone) {
    change([&](DateState& s) { s.timeZone = std::move(timeZone); });
}

HourCycle DateSettings::hourCycle() {
    auto& s = dateState();
    std::lock_guard lock(s.mutex);
    return s.hourCycle;
}

void DateSettings::setHourCycle(HourCycle cycle) {
    change([&](DateState& s) { s.hourCycle = cycle; });
}

void DateSettings::reset() {
    change([](DateState& s) {
        s.locale.clear();
        s.timeZone.clear();
        s.hourCycle = HourCycle::Locale;
    });
}

std::uint64_t DateSettings::version() {
    return dateState().version.load(std::memory_order_acquire);
}

bool DateSettings::usesTwelveHourClock() {
    // Asked for every chat time label, so the answer is kept until the settings change.
    thread_local std::uint64_t keptAt = 0;
    thread_local bool twelve = false;
    const std::uint64_t now = version();
    if (keptAt == now) return twelve;
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::DateTimePatternGenerator> patterns(
        icu::DateTimePatternGenerator::createInstance(icudates::localeFor({}), status));
    twelve = U_SUCCESS(status) && patterns &&
             writesDayPeriod(icudates::utf8(patterns->getBestPattern(icu::UnicodeString("j"), status)));
    keptAt = now;
    return twelve;
}

namespace icudates {

UDate toUDate(WallTime t) {
    return unixSeconds(t) * 1000;
}

WallTime toWallTime(UDate d) {
    return fromUnixSeconds(d / 1000);
}

std::string utf8(const icu::UnicodeString& s) {
    std::string out;
    s.toUTF8String(out);
    return out;
}

icu::UnicodeString unicode(std::string_view s) {
    return icu::UnicodeString::fromUTF8(icu::StringPiece(s.data(), int32_t(s.size())));
}

icu::Locale localeFor(const std::string& id) {
    if (!id.empty()) {
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale tagged = icu::Locale::forLanguageTag(id, status);
        if (U_SUCCESS(status) && !tagged.isBogus() && *tagged.getLanguage()) return tagged;
        return icu::Locale::createCanonical(id.c_str());
    }
    const std::string device = DateSettings::locale();
    icu::Locale locale = device.empty() ? icu::Locale::getDefault() : localeFor(device);
    const HourCycle cycle = DateSettings::hourCycle();
    if (cycle != HourCycle::Locale) {
        UErrorCode status = U_ZERO_ERROR;
        locale.setUnicodeKeywordValue("hc", cycle == HourCycle::Twelve ? "h12" : "h23", status);
    }
    return locale;
}

std::unique_ptr<icu::TimeZone> timeZoneFor(const std::string& id) {
    const std::string zone = id.empty() ? DateSettings::timeZone() : id;
    if (zone.empty()) return std::unique_ptr<icu::TimeZone>(icu::TimeZone::createDefault());
    return std::unique_ptr<icu::TimeZone>(icu::TimeZone::createTimeZone(unicode(zone)));
}

}  // namespace icudates

}  // namespace platform
