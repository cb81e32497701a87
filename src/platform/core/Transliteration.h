#pragma once
// Transforms of texts between scripts and forms, over ICU's transliterators. Building one reads
// ICU's rules and takes milliseconds, so a transform is built once and applied as often as
// needed. Thread-safe. Texts are UTF-8.

#include <memory>
#include <string>
#include <string_view>

namespace platform {

class Transliteration {
public:
    // Chinese characters to their pinyin syllables with tone marks ("中国" gives "zhōng guó");
    // other characters pass through.
    static constexpr const char* mandarinToLatin = "Han-Latin";
    // Letters without their accents and tone marks ("zhōng" gives "zhong").
    static constexpr const char* stripDiacritics = "NFD; [:Nonspacing Mark:] Remove; NFC";

    // Builds the transform of an ICU transliterator id, or of several joined by ";". An id that
    // ICU does not know is a programming error: it throws std::invalid_argument.
    explicit Transliteration(std::string_view id);
    ~Transliteration();
    Transliteration(Transliteration&&) noexcept;
    Transliteration& operator=(Transliteration&&) noexcept;

    std::string apply(std::string_view text) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace platform
