#pragma once
// Operations on texts: content tests, the mobile-number and e-mail validators, the Chinese-only
// test, MD5, prefixes, trimming and null-safe helpers.
//
// Texts are UTF-8. Where a count of characters matters it counts UTF-16 units, as the
// platform's texts do (platform/views/text/TextPositions.h); a cut never splits a character.
// "Nothing" is none (a JSON null reads as none too).
//
// The validators are whole-text matches (a "SELF MATCHES" predicate) of fixed patterns in ICU's
// syntax, each compiled once; the text tested is only ever the subject, never a pattern. In
// ICU, \d is any Unicode decimal digit, so full-width digits count as digits.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace muyou {

// --- Content tests ---
// Whether `part` occurs in `text`; an empty part does not.
bool contains(std::string_view text, std::string_view part);
// The pieces of `text` between occurrences of `separator` (the whole text when it does not
// occur, or when the separator is empty).
std::vector<std::string> splitBy(std::string_view text, std::string_view separator);
// `text` followed by `other`; `text` alone when the other is none or empty.
std::string add(std::string_view text, const std::optional<std::string>& other);

struct FirstAndLastName {
    std::string firstName;                // the first piece, possibly empty
    std::optional<std::string> lastName;  // the second, when there are at least two
};
// Splits `text` at each " "; pieces after the second are dropped.
FirstAndLastName firstAndLastName(std::string_view text);

// Yes when every character is a Unicode letter or mark (Chinese characters included); yes for
// the empty text.
bool containsOnlyLetters(std::string_view text);
// Yes when every character is one of 0 to 9 (ASCII); yes for the empty text.
bool containsOnlyNumbers(std::string_view text);
// Yes when every character is a Unicode letter, mark or number; yes for the empty text.
bool containsOnlyNumbersAndLetters(std::string_view text);

// --- Cutting and prefixes ---
// The first `index` characters when the index is below the length; otherwise the text without
// its last character ("" for the empty text).
std::string safeSubstringToIndex(std::string_view text, std::size_t index);
// `text` without `prefix` when it begins with it (a non-empty prefix); otherwise the text.
std::string stringByRemovingPrefix(std::string_view text, std::string_view prefix);
// Removes the first of `prefixes`, in their order, that begins the text (that one only).
std::string stringByRemovingPrefixes(std::string_view text, const std::vector<std::string>& prefixes);
// Whether the text begins with any of the (non-empty) prefixes.
bool hasPrefixes(std::string_view text, const std::vector<std::string>& prefixes);
bool isEqualToOneOf(std::string_view text, const std::vector<std::string>& texts);

// --- Transforms ---
// The MD5 digest of the text's UTF-8 bytes up to its first zero byte, as 32 lower-case
// hexadecimal digits.
std::string md5(std::string_view text);
// Removes every occurrence of the first of "-", " ", "(" and ")" that occurs in the text, and
// only of that one; the text as it is when none occurs.
std::string telephoneWithReformat(std::string_view text);
// The text without leading and trailing spaces (Unicode space separators) and tabs; line
// breaks stay.
std::string trim(std::string_view text);
// Whether the text is empty after trimming white space and line breaks at both ends: every
// Unicode separator (spaces such as U+00A0 and U+3000, U+2028, U+2029), tab, the ASCII line
// ends and U+0085. The blank test of every form and page that asks "was anything written".
bool isBlankText(std::string_view text);

// --- Validators ---
// An address of the characters A-Z a-z 0-9 . _ % + - before a single "@", a domain of letters,
// digits, dots and hyphens, and a last part of two to four letters; below 255 characters.
bool isValidEmail(std::string_view text);
// Any eleven digits.
bool isValidWildMobile(std::string_view text);
// 130-139, 150-153, 155-159, 180, 182 or 185-189, then eight digits.
bool isValidMobile2(std::string_view text);
// China Mobile: 1340-1348, 135-139, 150, 151, 157-159, 182, 187 or 188, then the rest.
bool isValidCMMobile(std::string_view text);
// China Unicom: 130-132, 152, 155, 156, 185 or 186, then eight digits.
bool isValidCUMobile(std::string_view text);
// China Telecom: 133, 153, 180 or 189 then eight digits, or 1349 then seven.
bool isValidCTMobile(std::string_view text);
// A fixed-line number: 0, the area code 10, 20-25, 27-29 or any three digits, then seven or eight
// digits.
bool isValidPHSMobile(std::string_view text);
// Any of the wild, mobile-2 and three carriers' tests (so: any eleven digits). Fixed lines are
// not mobile numbers.
bool isValidMobile(std::string_view text);
// One or more Chinese characters from U+4E00 to U+9FA5 and nothing else.
bool isChinese(std::string_view text);

// --- Nothing-safe helpers ---
// The empty text for none, else the text.
std::string safeStr(const std::optional<std::string>& text);
// Yes for none and the empty text.
bool isNullOrEmpty(const std::optional<std::string>& text);
// Yes when both are none or empty; no when exactly one is; otherwise whether they are equal.
bool equals(const std::optional<std::string>& a, const std::optional<std::string>& b);

}  // namespace muyou
