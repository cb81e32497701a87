#pragma once
// The payment code's three base64 utilities, each with its own rules (nothing calls them yet):
//
//  - Base64::decodeString: strict. Line breaks (LF, CR LF) are skipped; at most two "=" and only
//    at the end; any other character outside the alphabet, a misplaced "=", or a length that is
//    not a whole number of groups gives empty data.
//  - UtilityBase64: a text's UTF-8 bytes to base64 and back; a text that does not decode, or does
//    not decode to UTF-8, gives none.
//  - Base64Data: lenient decoding that skips every character outside the alphabet and stops at
//    the first "=" (a group of 2 or 3 characters before it still yields 1 or 2 bytes; an
//    incomplete last group without "=" is dropped), and encoding with "=" padding, optionally
//    broken into lines: a line break follows each group of four that brings the line to the
//    given length or more.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace muyou {

struct Base64 {
    static std::string decodeString(std::string_view text);
};

struct UtilityBase64 {
    static std::string encodeBase64(std::string_view text);
    static std::optional<std::string> decodeBase64(std::string_view text);
};

struct Base64Data {
    static std::string dataWithBase64EncodedString(std::string_view text);
    static std::string base64Encoding(std::string_view data) { return base64EncodingWithLineLength(data, 0); }
    static std::string base64EncodingWithLineLength(std::string_view data, std::size_t lineLength);
};

}  // namespace muyou
