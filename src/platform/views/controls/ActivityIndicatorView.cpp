#include "platform/views/controls/ActivityIndicatorView.h"

#include <cmath>

#include <cairo.h>

namespace platform {

ActivityIndicatorView::ActivityIndicatorView(ActivityIndicatorStyle style) : style_(style) {
    setFrame(Rect({0, 0}, sizeThatFits({})));
    setHidden(true);
}

void ActivityIndicatorView::setStyle(ActivityIndicatorStyle style) {
    style_ = style;
    setNeedsDisplay();
}

void ActivityIndicatorView::startAnimating() {
    animating_ = true;
    setHidden(false);
}

void ActivityIndicatorView::stopAnimating() {
    animating_ = false;
    if (hidesWhenStopped_) setHidden(true);
}

void ActivityIndicatorView::setHidesWhenStopped(bool hides) {
    hidesWhenStopped_ = hides;
    if (hides && !animating_) setHidden(true);
}

Size ActivityIndicatorView::sizeThatFits(Size) const {
    return style_ == ActivityIndicatorStyle::WhiteLarge ? Size{37, 37} : Size{20, 20};
}

void ActivityIndicatorView::draw(cairo_t* cr, const Rect&) {
    const Rect b = bounds();
    const Color c = color_.value_or(style_ == ActivityIndicatorStyle::Gray ? Color::gray() : Color::whiteColor());
    const double radius = std::min(b.width(), b.height()) / 2;
    cairo_set_line_width(cr, radius / 5);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    for (int i = 0; i < 12; ++i) {
        const double angle = i * M_PI / 6, dx = std::sin(angle), dy = -std::cos(angle);
        cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a * (1 - i / 14.0));
        cairo_move_to(cr, b.midX() + dx * radius * 0.5, b.midY() + dy * radius * 0.5);
        cairo_line_to(cr, b.midX() + dx * radius * 0.9, b.midY() + dy * radius * 0.9);
        cairo_stroke(cr);
    }
}

}  // namespace platform
