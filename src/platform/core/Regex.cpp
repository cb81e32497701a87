#include "platform/core/Regex.h"

#include <atomic>
#include <stdexcept>

#include <unicode/regex.h>
#include <unicode/unistr.h>
#include <unicode/utypes.h>

#include "platform/core/Log.h"

namespace platform {

struct Regex::Impl {
    std::string source;
    std::unique_ptr<icu::RegexPattern> pattern;
    // One matcher kept for the next call; a call that finds it taken (another thread) makes its own.
    mutable std::atomic<icu::RegexMatcher*> spare{nullptr};

    ~Impl() { delete spare.load(); }
};

Regex::Regex(std::string_view pattern) : impl_(std::make_unique<Impl>()) {
    impl_->source = std::string(pattern);
    UErrorCode status = U_ZERO_ERROR;
    UParseError where{};
    const auto text = icu::UnicodeString::fromUTF8(icu::StringPiece(pattern.data(), int32_t(pattern.size())));
    impl_->pattern.reset(icu::RegexPattern::compile(text, 0, where, status));
    if (U_FAILURE(status)) {
        throw std::invalid_argument("regular expression \"" + impl_->source + "\" does not compile: " +
                                    u_errorName(status) + " at offset " + std::to_string(where.offset));
    }
}

Regex::~Regex() = default;
Regex::Regex(Regex&&) noexcept = default;
Regex& Regex::operator=(Regex&&) noexcept = default;

const std::string& Regex::pattern() const {
    return impl_->source;
}

bool Regex::matchesWhole(std::string_view text) const {
    const icu::UnicodeString input = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), int32_t(text.size())));
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexMatcher> matcher(impl_->spare.exchange(nullptr, std::memory_order_acquire));
    if (!matcher) {
        matcher.reset(impl_->pattern->matcher(status));
        if (U_FAILURE(status)) {
            logError("Regex: no matcher for \"{}\": {}", impl_->source, u_errorName(status));
            return false;
        }
    }
    matcher->reset(input);
    const bool matched = matcher->matches(status) && U_SUCCESS(status);
    if (U_FAILURE(status)) logWarning("Regex: matching \"{}\" failed: {}", impl_->source, u_errorName(status));
    icu::RegexMatcher* empty = nullptr;
    if (impl_->spare.compare_exchange_strong(empty, matcher.get(), std::memory_order_release)) matcher.release();
    return matched;
}

}  // namespace platform
