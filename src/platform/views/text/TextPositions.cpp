#include "platform/views/text/TextPositions.h"

#include <algorithm>
#include <cstdint>

#include <unicode/utf16.h>
#include <unicode/utf8.h>

namespace platform {

namespace {

// Steps over the character at `at`; returns its UTF-16 length (1 for a malformed sequence).
std::size_t step(std::string_view text, std::size_t& at) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    auto i = static_cast<std::int32_t>(at);
    UChar32 c;
    U8_NEXT(bytes, i, static_cast<std::int32_t>(text.size()), c);
    at = static_cast<std::size_t>(i);
    return c < 0 ? 1 : static_cast<std::size_t>(U16_LENGTH(c));
}

}  // namespace

std::size_t nextCharacter(std::string_view text, std::size_t byteOffset) {
    if (byteOffset >= text.size()) return text.size();
    step(text, byteOffset);
    return byteOffset;
}

std::size_t previousCharacter(std::string_view text, std::size_t byteOffset) {
    if (byteOffset == 0) return 0;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    auto i = static_cast<std::int32_t>(std::min(byteOffset, text.size()));
    U8_BACK_1(bytes, 0, i);
    return static_cast<std::size_t>(i);
}

std::size_t characterCount(std::string_view text) {
    std::size_t count = 0;
    for (std::size_t at = 0; at < text.size(); ++count) step(text, at);
    return count;
}

std::size_t utf16Length(std::string_view text) {
    return utf16Index(text, text.size());
}

std::size_t utf8Offset(std::string_view text, std::size_t index) {
    std::size_t at = 0, units = 0;
    while (at < text.size()) {
        std::size_t next = at;
        const std::size_t width = step(text, next);
        if (units + width > index) break;
        units += width;
        at = next;
    }
    return at;
}

std::size_t utf16Index(std::string_view text, std::size_t byteOffset) {
    std::size_t at = 0, units = 0;
    byteOffset = std::min(byteOffset, text.size());
    while (at < byteOffset) units += step(text, at);
    return units;
}

std::size_t utf16LengthBefore(std::string_view text, std::size_t index) {
    const std::size_t end = utf8Offset(text, index);
    if (end == 0) return 0;
    std::size_t start = previousCharacter(text, end);
    return step(text, start);
}

}  // namespace platform
