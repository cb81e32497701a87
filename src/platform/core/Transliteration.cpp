/*
 * Wraps one ICU transliterator: the constructor builds it from its id or throws, and apply() runs
 * it over a UTF-16 copy of the text. Calls on one object take turns at its mutex; separate objects
 * do not wait for each other.
 */
#include "platform/core/Transliteration.h"

#include <mutex>
#include <stdexcept>

#include <unicode/translit.h>
#include <unicode/unistr.h>

namespace platform {

struct Transliteration::Impl {
    std::unique_ptr<icu::Transliterator> transliterator;
    // ICU does not promise that one transliterator may run on two threads at once.
    mutable std::mutex mutex;
};

Transliteration::Transliteration(std::string_view id) : impl_(std::make_unique<Impl>()) {
    UErrorCode status = U_ZERO_ERROR;
    const auto name = icu::UnicodeString::fromUTF8(icu::StringPiece(id.data(), int32_t(id.size())));
    impl_->transliterator.reset(icu::Transliterator::createInstance(name, UTRANS_FORWARD, status));
    if (U_FAILURE(status) || !impl_->transliterator) {
        throw std::invalid_argument("no transliterator \"" + std::string(id) + "\": " + u_errorName(status));
    }
}

// Defaulted here, where Impl is complete, as unique_ptr needs to delete it. A moved-from object
// holds no Impl, so apply() must not be called on it.
Transliteration::~Transliteration() = default;
Transliteration::Transliteration(Transliteration&&) noexcept = default;
Transliteration& Transliteration::operator=(Transliteration&&) noexcept = default;

std::string Transliteration::apply(std::string_view text) const {
    auto unicode = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), int32_t(text.size())));
    {
        std::lock_guard lock(impl_->mutex);
        // Changes the string in place; it is local, so the conversions before and after need no
        // lock.
        impl_->transliterator->transliterate(unicode);
    }
    std::string result;
    unicode.toUTF8String(result);
    return result;
}

}  // namespace platform
