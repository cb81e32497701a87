#pragma once
// A text laid out as one Pango layout, however long, set up as the text layout sets up each of
// its layouts (font, line height, wrapping, alignment, no hyphens put in): what a long text laid
// out in blocks must show, line for line.

#include <cstddef>
#include <string>
#include <vector>

#include "platform/views/text/TextLayout.h"

namespace platform::test {

struct OneLayout {
    struct Line {
        std::size_t start = 0;        // UTF-16 index of its first character
        double x = 0, top = 0, width = 0;  // its logical rectangle's left, top and width
        double caretX = 0;            // where the caret stands before its first character
        std::size_t atLeft = 0;       // the UTF-16 index a point just left of it reads
    };
    std::vector<Line> lines;
    double height = 0;
};

// `text` laid out in `style` (its font, alignment and wrapping) at `width` points.
OneLayout oneLayout(const std::string& text, const TextStyle& style, double width);

}  // namespace platform::test
