/*
 * Folds texts through ICU and searches the folded forms: contains() folds both sides and leaves
 * the comparison to containsFolded(). firstCharacter() stands apart and returns bytes of the
 * original text, unfolded.
 */
#include "platform/core/TextSearch.h"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

namespace platform {

std::string TextSearch::fold(std::string_view text) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    const auto source = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), int32_t(text.size())));
    if (U_FAILURE(status)) {
        std::string same(text);
        return same;
    }
    // Decomposed, the accents and tone marks are marks of their own, which are dropped.
    icu::UnicodeString decomposed = nfd->normalize(source, status);
    icu::UnicodeString bare;
    for (int32_t i = 0; i < decomposed.length();) {
        const UChar32 c = decomposed.char32At(i);
        // "ü" is now "u" and U+0308, and only the "u" is kept; spacing marks stay.
        if (u_charType(c) != U_NON_SPACING_MARK) bare.append(c);
        i += U16_LENGTH(c);
    }
    bare.foldCase();
    // Joins again what NFD took apart besides accents: a Hangul syllable left as separate letters
    // would let "가" match inside "각".
    icu::UnicodeString composed = nfc->normalize(bare, status);
    std::string result;
    (U_FAILURE(status) ? bare : composed).toUTF8String(result);
    return result;
}

bool TextSearch::contains(std::string_view text, std::string_view part) {
    if (part.empty()) return false;
    // A part made only of nonspacing marks folds to nothing, which containsFolded() finds nowhere.
    return containsFolded(fold(text), fold(part));
}

std::string TextSearch::firstCharacter(std::string_view text) {
    if (text.empty()) return {};
    int32_t offset = 0;
    UChar32 c = 0;
    U8_NEXT(reinterpret_cast<const uint8_t*>(text.data()), offset, int32_t(text.size()), c);
    if (c < 0) return std::string(text.substr(0, 1));
    return std::string(text.substr(0, std::size_t(offset)));
}

}  // namespace platform
