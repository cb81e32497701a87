#include "platform/views/render/GradientView.h"

#include <cairo.h>

#include "platform/views/render/Render.h"

namespace platform {

void GradientView::draw(cairo_t* cr, const Rect&) {
    if (colors_.empty()) return;
    const Rect b = bounds();
    auto at = [&](Point unit) { return Point{b.x() + unit.x * b.width(), b.y() + unit.y * b.height()}; };
    const Point from = at(start_), to = at(end_);
    cairo_pattern_t* gradient = cairo_pattern_create_linear(from.x, from.y, to.x, to.y);
    const bool placed = locations_.size() == colors_.size();
    for (std::size_t i = 0; i < colors_.size(); ++i) {
        const double offset = placed ? locations_[i] : colors_.size() == 1 ? 0 : double(i) / double(colors_.size() - 1);
        const Color& c = colors_[i];
        cairo_pattern_add_color_stop_rgba(gradient, offset, c.r, c.g, c.b, c.a);
    }
    cairo_pattern_set_extend(gradient, CAIRO_EXTEND_PAD);
    addRoundedRectPath(cr, b, cornerRadius());
    cairo_set_source(cr, gradient);
    cairo_fill(cr);
    cairo_pattern_destroy(gradient);
}

}  // namespace platform
