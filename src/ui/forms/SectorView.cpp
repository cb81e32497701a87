#include "ui/forms/SectorView.h"

#include <cairo.h>

#include <numbers>

namespace muyou {

SectorView::Angles SectorView::sectorAngles(double startPercent, double endPercent, bool reverse) {
    if (reverse) return {270 - endPercent * 360, 270 - startPercent * 360};
    return {startPercent * 360 - 90, endPercent * 360 - 90};
}

SectorView::SectorView(const platform::Rect& frame) : View(frame) {
    setBackgroundColor(platform::Color::clear());
    setOpaque(false);
}

void SectorView::draw(cairo_t* cr, const platform::Rect& rect) {
    (void)rect;
    // The view's background is clear, so there is nothing of its own to clear first.
    if (bgColor) drawArc(cr, 0, 2 * std::numbers::pi, *bgColor);
    if (!fgColor) return;
    const Angles degrees = sectorAngles(startPercent, endPercent, reverse);
    const auto radians = [](double d) { return double(float(d * std::numbers::pi / 180)); };
    drawArc(cr, radians(degrees.start), radians(degrees.end), *fgColor);
}

void SectorView::drawArc(cairo_t* cr, double fromAngle, double toAngle, const platform::Color& color) const {
    const platform::Rect b = bounds();
    const double cx = b.midX(), cy = b.midY(), radius = b.width() / 2;
    cairo_save(cr);
    cairo_new_path(cr);
    cairo_move_to(cr, cx, cy);
    // With y growing downwards, cairo's growing angles run clockwise on screen.
    cairo_arc(cr, cx, cy, radius, fromAngle, toAngle);
    cairo_close_path(cr);
    cairo_set_source_rgba(cr, color.r, color.g, color.b, color.a);
    cairo_fill(cr);
    cairo_restore(cr);
}

}  // namespace muyou
