#pragma once
// A text field whose text sits inset from its edges: `paddding` points on the left and right,
// `verticalPadding` at the top and bottom. It is drawn on the stretchable "bg_text" image, with
// left-aligned text in RGB (80, 80, 80), centred vertically.

#include <string>

#include "platform/views/controls/TextField.h"

namespace muyou {

class InsetsTextField : public platform::TextField {
public:
    // A zero frame, horizontal inset 15.
    InsetsTextField();
    // Horizontal inset 15.
    explicit InsetsTextField(const platform::Rect& frame);
    InsetsTextField(const platform::Rect& frame, double padding, double verticalPadding = 0);
    std::string className() const override { return "InsetsTextField"; }

    // The horizontal inset (left and right); ask for a layout after changing it.
    double paddding = 15;
    // The vertical inset (top and bottom).
    double verticalPadding = 0;

    platform::Rect textRectForBounds(const platform::Rect& bounds) const override;
    platform::Rect editingRectForBounds(const platform::Rect& bounds) const override;
};

}  // namespace muyou
