#pragma once
// Emoji in chat texts: a text message carries the emoji of the chat's keyboard as short
// bracket codes ("[):]"), and every display of a text turns the codes back into emoji. One table
// of 35 pairs, applied in its order, each pair replacing every occurrence literally (no case
// folding, no normalisation). No code holds a "[" or "]" inside it, so codes never overlap and
// one pass in table order gives the final text. Both conversions make that text in a single scan
// (time linear in the text, whatever it holds). Other emoji travel as they are.

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/core/JsonFwd.h"

namespace muyou {

struct EmoticonCode {
    std::string_view emoji;   // one character outside the Basic Multilingual Plane, UTF-8
    std::string_view code;    // "[" ... "]", ASCII
};

class ConvertToCommonEmoticonsHelper {
public:
    // The pairs in the order the conversions apply them.
    static std::span<const EmoticonCode> table();

    // Every emoji of the table replaced by its code.
    static std::string convertToCommonEmoticons(const std::string& text);
    // Every code of the table replaced by its emoji; "" for an empty text, a missing value
    // (none, a null pointer, JSON null) or a value that is not a text.
    static std::string convertToSystemEmoticons(const std::string& text);
    static std::string convertToSystemEmoticons(const char* text);
    static std::string convertToSystemEmoticons(const std::optional<std::string>& text);
    static std::string convertToSystemEmoticons(const platform::Json& value);
};

}  // namespace muyou
