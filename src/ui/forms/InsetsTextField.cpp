/*
 * Gives a text field its look and keeps its text clear of the edges; the shorter constructors pass
 * through the three-argument one, so the styling is set in one place.
 */
#include "ui/forms/InsetsTextField.h"

namespace muyou {

using platform::Rect;

InsetsTextField::InsetsTextField() : InsetsTextField(Rect()) {}

InsetsTextField::InsetsTextField(const Rect& frame) : InsetsTextField(frame, 15) {}

InsetsTextField::InsetsTextField(const Rect& frame, double padding, double verticalPadding)
    : TextField(frame), paddding(padding), verticalPadding(verticalPadding) {
    setBackground(platform::Image::named("bg_text")->stretchableImage(30, 23));
    setTextAlignment(platform::TextAlignment::Left);
    setTextColor(platform::Color::rgb(80, 80, 80));
    setContentVerticalAlignment(platform::ContentVerticalAlignment::Center);
}

// The insets go top, left, bottom, right: 200 by 40 with 15 and 0 leaves 170 by 40, starting 15
// in.
Rect InsetsTextField::textRectForBounds(const Rect& bounds) const {
    return bounds.inset({verticalPadding, paddding, verticalPadding, paddding});
}

// Sharing the rectangle keeps the text from shifting when editing starts.
Rect InsetsTextField::editingRectForBounds(const Rect& bounds) const { return textRectForBounds(bounds); }

}  // namespace muyou
