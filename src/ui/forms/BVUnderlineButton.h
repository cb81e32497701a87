#pragma once
// A text button that draws a 0.5-point line under its title, in the title colour of its state
// (the highlighted one while highlighted, else the normal one); it redraws whenever its
// highlight changes.
//
// With W and H the button's size and the title's one-line width in its label's font (at most
// the label's width): the line starts at (W - width) / 2 for centred content, W - width for
// right-aligned content, 0 otherwise (never below 0); it lies at (H + line height) / 2 for
// vertically centred content, H - 1 for bottom-aligned content, the font's line height
// otherwise, rounded to a whole point; it runs min(width, W) long.

#include <string>

#include "platform/views/controls/Button.h"

namespace muyou {

class BVUnderlineButton : public platform::Button {
public:
    using Button::Button;
    std::string className() const override { return "BVUnderlineButton"; }

    struct Underline {
        platform::Point from, to;
        platform::Color color;
    };
    // The line as it would be drawn now.
    Underline underline() const;

    void draw(cairo_t* cr, const platform::Rect& rect) override;

protected:
    void stateDidChange() override;
};

}  // namespace muyou
