#pragma once
// Searching texts as a person reads them: "contains", ignoring case and diacritics ("Ü" is
// found in "guangzhou" as "u", "GZ" in "gz"). Both texts are folded the same way (accents and
// tone marks removed, case folded, over ICU) and then compared as plain text: nothing in the
// searched-for text is a pattern, so "+", "(" or "*" match only themselves. Thread-safe. Texts are
// UTF-8.

#include <string>
#include <string_view>

namespace platform {

class TextSearch {
public:
    // The folded form that contains() compares.
    static std::string fold(std::string_view text);
    // Whether `text` contains `part`, ignoring case and diacritics. An empty part is contained
    // nowhere.
    static bool contains(std::string_view text, std::string_view part);
    // The same with texts folded already (a search over a list folds the list once).
    static bool containsFolded(std::string_view foldedText, std::string_view foldedPart) {
        return !foldedPart.empty() && foldedText.find(foldedPart) != std::string_view::npos;
    }
    // The first character (code point) of a text; empty for an empty text, the first byte for
    // a text that is not UTF-8 there.
    static std::string firstCharacter(std::string_view text);
};

}  // namespace platform
