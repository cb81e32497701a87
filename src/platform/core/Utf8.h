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

}  // namespace platform
