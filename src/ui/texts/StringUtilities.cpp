#include "ui/texts/StringUtilities.h"

#include <algorithm>

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include "platform/core/Digest.h"
#include "platform/core/Regex.h"
#include "platform/views/text/TextPositions.h"

namespace muyou {

namespace {

// Whether every character of `text` is in one of the general categories of `mask`. A malformed
// byte sequence reads as U+FFFD, a symbol.
bool allInCategories(std::string_view text, uint32_t mask) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const int32_t length = int32_t(text.size());
    for (int32_t i = 0; i < length;) {
        UChar32 c;
        U8_NEXT(bytes, i, length, c);
        if (c < 0) c = 0xFFFD;
        if ((U_GET_GC_MASK(c) & mask) == 0) return false;
    }
    return true;
}

bool startsWith(std::string_view text, std::string_view prefix) {
    return !prefix.empty() && text.starts_with(prefix);
}

}  // namespace

bool contains(std::string_view text, std::string_view part) {
    return !part.empty() && text.find(part) != std::string_view::npos;
}

std::vector<std::string> splitBy(std::string_view text, std::string_view separator) {
    if (separator.empty()) return {std::string(text)};
    std::vector<std::string> pieces;
    for (std::size_t start = 0;;) {
        const std::size_t at = text.find(separator, start);
        if (at == std::string_view::npos) {
            pieces.emplace_back(text.substr(start));
            return pieces;
        }
        pieces.emplace_back(text.substr(start, at - start));
        start = at + separator.size();
    }
}

std::string add(std::string_view text, const std::optional<std::string>& other) {
    std::string result(text);
    if (other) result += *other;
    return result;
}

FirstAndLastName firstAndLastName(std::string_view text) {
    const auto pieces = splitBy(text, " ");
    FirstAndLastName name{pieces[0], std::nullopt};
    if (pieces.size() >= 2) name.lastName = pieces[1];
    return name;
}

bool containsOnlyLetters(std::string_view text) {
    return allInCategories(text, U_GC_L_MASK | U_GC_M_MASK);
}

bool containsOnlyNumbers(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool containsOnlyNumbersAndLetters(std::string_view text) {
    return allInCategories(text, U_GC_L_MASK | U_GC_M_MASK | U_GC_N_MASK);
}

std::string safeSubstringToIndex(std::string_view text, std::size_t index) {
    if (index < platform::utf16Length(text)) return std::string(text.substr(0, platform::utf8Offset(text, index)));
    // Past the end (or an empty text): everything but the last character.
    return std::string(text.substr(0, platform::previousCharacter(text, text.size())));
}

std::string stringByRemovingPrefix(std::string_view text, std::string_view prefix) {
    return std::string(startsWith(text, prefix) ? text.substr(prefix.size()) : text);
}

std::string stringByRemovingPrefixes(std::string_view text, const std::vector<std::string>& prefixes) {
    for (const std::string& prefix : prefixes) {
        if (startsWith(text, prefix)) return std::string(text.substr(prefix.size()));
    }
    return std::string(text);
}

bool hasPrefixes(std::string_view text, const std::vector<std::string>& prefixes) {
    return std::any_of(prefixes.begin(), prefixes.end(), [&](const std::string& p) { return startsWith(text, p); });
}

bool isEqualToOneOf(std::string_view text, const std::vector<std::string>& texts) {
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

std::string md5(std::string_view text) {
    return platform::md5Hex(text.substr(0, text.find('\0')));
}

std::string telephoneWithReformat(std::string_view text) {
    for (const char separator : {'-', ' ', '(', ')'}) {
        if (text.find(separator) == std::string_view::npos) continue;
        std::string result(text);
        std::erase(result, separator);
        return result;
    }
    return std::string(text);
}

bool isBlankText(std::string_view text) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const int32_t length = int32_t(text.size());
    int32_t at = 0;
    while (at < length) {
        UChar32 c;
        U8_NEXT(bytes, at, length, c);
        const bool lineEnd = (c >= 0x09 && c <= 0x0D) || c == 0x85;
        if (!lineEnd && (c < 0 || (U_GET_GC_MASK(c) & U_GC_Z_MASK) == 0)) return false;
    }
    return true;
}

std::string trim(std::string_view text) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const int32_t length = int32_t(text.size());
    auto isBlank = [](UChar32 c) { return c == '\t' || (c >= 0 && (U_GET_GC_MASK(c) & U_GC_ZS_MASK) != 0); };
    int32_t start = 0;
    while (start < length) {
        int32_t next = start;
        UChar32 c;
        U8_NEXT(bytes, next, length, c);
        if (!isBlank(c)) break;
        start = next;
    }
    int32_t end = length;
    while (end > start) {
        int32_t previous = end;
        UChar32 c;
        U8_PREV(bytes, start, previous, c);
        if (!isBlank(c)) break;
        end = previous;
    }
    return std::string(text.substr(std::size_t(start), std::size_t(end - start)));
}

// The patterns, each compiled at its first use and kept.
bool isValidEmail(std::string_view text) {
    static const platform::Regex pattern(R"([A-Z0-9a-z._%+-]+@[A-Za-z0-9.-]+\.[A-Za-z]{2,4})");
    // A match is all ASCII, so its byte count is its character count: 254 at most.
    return text.size() < 255 && pattern.matchesWhole(text);
}

bool isValidWildMobile(std::string_view text) {
    static const platform::Regex pattern(R"(^\d{11}$)");
    return pattern.matchesWhole(text);
}

bool isValidMobile2(std::string_view text) {
    static const platform::Regex pattern(R"(^1(3[0-9]|5[0-35-9]|8[025-9])\d{8}$)");
    return pattern.matchesWhole(text);
}

bool isValidCMMobile(std::string_view text) {
    static const platform::Regex pattern(R"(^1(34[0-8]|(3[5-9]|5[017-9]|8[278])\d)\d{7}$)");
    return pattern.matchesWhole(text);
}

bool isValidCUMobile(std::string_view text) {
    static const platform::Regex pattern(R"(^1(3[0-2]|5[256]|8[56])\d{8}$)");
    return pattern.matchesWhole(text);
}

bool isValidCTMobile(std::string_view text) {
    static const platform::Regex pattern(R"(^1((33|53|8[09])[0-9]|349)\d{7}$)");
    return pattern.matchesWhole(text);
}

bool isValidPHSMobile(std::string_view text) {
    static const platform::Regex pattern(R"(^0(10|2[0-5789]|\d{3})\d{7,8}$)");
    return pattern.matchesWhole(text);
}

bool isValidMobile(std::string_view text) {
    return isValidWildMobile(text) || isValidMobile2(text) || isValidCMMobile(text) || isValidCUMobile(text) ||
           isValidCTMobile(text);
}

bool isChinese(std::string_view text) {
    static const platform::Regex pattern("(^[\u4e00-\u9fa5]+$)");
    return pattern.matchesWhole(text);
}

std::string safeStr(const std::optional<std::string>& text) {
    return text.value_or(std::string());
}

bool isNullOrEmpty(const std::optional<std::string>& text) {
    return !text || text->empty();
}

bool equals(const std::optional<std::string>& a, const std::optional<std::string>& b) {
    if (isNullOrEmpty(a) || isNullOrEmpty(b)) return isNullOrEmpty(a) == isNullOrEmpty(b);
    return *a == *b;
}

}  // namespace muyou
