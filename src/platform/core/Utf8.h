#pragma once
// Texts from outside (files, replies) that must be UTF-8 before they go on: into JSON, which
// refuses to write anything else, or to the text engine, which takes nothing else.

#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The text as it is when it is valid UTF-8; otherwise each invalid byte sequence becomes the
// replacement character U+FFFD.
std::string validUtf8(std::string_view text);

// The text cut into its characters (code points), each a slice of it; a byte that begins no
// well-formed sequence is a slice of its own.
std::vector<std::string_view> utf8Characters(std::string_view text);

// Appends the character `code` to `out` in UTF-8; a number that is no character (a surrogate, or
// past U+10FFFF) as the replacement character U+FFFD.
inline void appendUtf8(std::string& out, char32_t code) {
    if (code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) code = 0xFFFD;
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

}  // namespace platform
