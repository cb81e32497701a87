#include "platform/views/controls/TextEditing.h"

#include <algorithm>

#include "platform/views/text/TextPositions.h"

namespace platform {

void TextEditing::setText(std::string text) {
    text_ = std::move(text);
    selection_ = {length(), 0};
}

std::size_t TextEditing::length() const {
    return utf16Length(text_);
}

void TextEditing::setSelectedRange(TextRange range) {
    const std::size_t total = length();
    range.location = std::min(range.location, total);
    range.length = std::min(range.length, total - range.location);
    selection_ = range;
}

bool TextEditing::replace(TextRange range, const std::string& replacement) {
    setSelectedRange(range);
    range = selection_;
    if (shouldChange && !shouldChange(range, replacement)) return false;
    const std::size_t from = utf8Offset(text_, range.location), to = utf8Offset(text_, range.end());
    text_.replace(from, to - from, replacement);
    selection_ = {range.location + utf16Length(replacement), 0};
    if (didChange) didChange();
    return true;
}

bool TextEditing::deleteBackward() {
    if (selection_.length > 0) return replace(selection_, "");
    if (selection_.location == 0) return false;
    const std::size_t units = utf16LengthBefore(text_, selection_.location);
    return replace({selection_.location - units, units}, "");
}

}  // namespace platform
