#pragma once
// Stepping through UTF-8 texts by character, and the UTF-16 positions the screens count in.
//
// Texts are UTF-8; ranges and indexes that the screens see (text field ranges, caret
// positions, characterIndexAtPoint) count UTF-16 code units, as the platform's texts always
// have: a character outside the basic plane counts two. A malformed byte sequence counts as one
// character of one unit, as the replacement character Pango draws for it would. Every helper
// here steps with ICU's UTF-8 macros, so they all agree on where characters begin.

#include <cstddef>
#include <string_view>

namespace platform {

// The byte offset of the character after (before) the one at `byteOffset`; the end (the start)
// at most.
std::size_t nextCharacter(std::string_view text, std::size_t byteOffset);
std::size_t previousCharacter(std::string_view text, std::size_t byteOffset);
std::size_t characterCount(std::string_view text);

std::size_t utf16Length(std::string_view text);
// The byte offset of UTF-16 index `index` (clamped to the end; never inside a character: an
// index inside a two-unit character gives the character's start).
std::size_t utf8Offset(std::string_view text, std::size_t index);
// The UTF-16 index of the character at `byteOffset` (an offset inside one counts to its end).
std::size_t utf16Index(std::string_view text, std::size_t byteOffset);
// The UTF-16 length of the character before UTF-16 index `index` (0 at the start).
std::size_t utf16LengthBefore(std::string_view text, std::size_t index);

}  // namespace platform
