#pragma once
// Texts from outside (files, replies) that must be UTF-8 before they go on: into JSON, which
// refuses to write anything else, or to the text engine, which takes nothing else.

#include <string>
#include <string_view>

namespace platform {

// The text as it is when it is valid UTF-8; otherwise each invalid byte sequence becomes the
// replacement character U+FFFD.
std::string validUtf8(std::string_view text);

}  // namespace platform
