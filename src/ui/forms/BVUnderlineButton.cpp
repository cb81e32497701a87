/*
 * Draws the button as usual and then strokes a thin line under its title. Each draw works out the
 * line afresh from the current bounds, title, font, alignment and highlight, so no position is
 * stored and a state change has only to ask for a redraw.
 */
#include "ui/forms/BVUnderlineButton.h"

#include <algorithm>
#include <cmath>

#include <cairo.h>

#include "platform/views/controls/Label.h"
#include "platform/views/render/Render.h"
#include "platform/views/text/TextLayout.h"

namespace muyou {

using platform::ContentHorizontalAlignment;
using platform::ContentVerticalAlignment;

BVUnderlineButton::Underline BVUnderlineButton::underline() const {
    const double w = bounds().width(), h = bounds().height();
    const platform::Label& label = titleLabel();
    const double lineHeight = label.font().lineHeight();
    // The label's width caps the measured text, so a title cut short by its label gets a line no
    // longer than the label.
    const double textWidth =
        std::min(platform::textSize(currentTitle(), label.font()).width, label.bounds().width());

    double x = 0;
    switch (contentHorizontalAlignment()) {
        case ContentHorizontalAlignment::Center: x = (w - textWidth) / 2; break;
        case ContentHorizontalAlignment::Right: x = w - textWidth; break;
        case ContentHorizontalAlignment::Left:
        case ContentHorizontalAlignment::Fill: x = 0; break;
    }
    // A title wider than the button would start left of it: 120 centred in 100 gives -10, raised
    // to 0, and the end point below then limits the line to 100.
    x = std::max(x, 0.0);

    double y = lineHeight;
    switch (contentVerticalAlignment()) {
        case ContentVerticalAlignment::Center: y = (h + lineHeight) / 2; break;
        case ContentVerticalAlignment::Bottom: y = h - 1; break;
        case ContentVerticalAlignment::Top:
        case ContentVerticalAlignment::Fill: y = lineHeight; break;
    }
    y = std::round(y);

    const platform::Color color = titleColorForState(isHighlighted() ? platform::ControlStateHighlighted
                                                                      : platform::ControlStateNormal);
    return {{x, y}, {x + std::min(textWidth, w), y}, color};
}

void BVUnderlineButton::draw(cairo_t* cr, const platform::Rect& rect) {
    Button::draw(cr, rect);
    const Underline line = underline();
    // The colour and line width are put back afterwards, so they do not carry over into what is
    // drawn next on this context.
    cairo_save(cr);
    platform::setSourceColor(cr, line.color);
    cairo_set_line_width(cr, 0.5);
    cairo_move_to(cr, line.from.x, line.from.y);
    cairo_line_to(cr, line.to.x, line.to.y);
    cairo_stroke(cr);
    cairo_restore(cr);
}

void BVUnderlineButton::stateDidChange() {
    Button::stateDidChange();
    setNeedsDisplay();
}

}  // namespace muyou
