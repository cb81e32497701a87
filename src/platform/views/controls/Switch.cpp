#include "platform/views/controls/Switch.h"

#include <cmath>

#include <cairo.h>

#include "platform/views/render/Render.h"
#include "platform/views/core/Touch.h"

namespace platform {

Switch::Switch() {
    setFrame(Rect({0, 0}, size));
}

Switch::Switch(const Rect& frame) {
    setFrame(frame);
}

void Switch::setFrame(const Rect& frame) {
    Control::setFrame(Rect(frame.origin, size));
}

void Switch::setOn(bool on, bool) {
    on_ = on;
    setNeedsDisplay();
}

void Switch::endTracking(const Touch& touch) {
    if (!bounds().contains(touch.locationIn(this))) return;
    on_ = !on_;
    setNeedsDisplay();
    sendActionsForControlEvents(ControlEventValueChanged);
}

void Switch::draw(cairo_t* cr, const Rect&) {
    const Rect b = bounds();
    const double radius = b.height() / 2;
    addRoundedRectPath(cr, b, radius);
    if (on_) {
        setSourceColor(cr, onTintColor_.value_or(Color::rgb(76, 217, 100)));
        cairo_fill(cr);
    } else {
        setSourceColor(cr, Color::whiteColor());
        cairo_fill_preserve(cr);
        setSourceColor(cr, Color::white(0.9));
        cairo_set_line_width(cr, 1.5);
        cairo_stroke(cr);
    }
    const double thumb = radius - 1.5;
    const double x = on_ ? b.maxX() - radius : b.minX() + radius;
    cairo_arc(cr, x, b.midY(), thumb, 0, 2 * M_PI);
    setSourceColor(cr, thumbTintColor_.value_or(Color::whiteColor()));
    cairo_fill_preserve(cr);
    setSourceColor(cr, Color::black().withAlpha(0.15));
    cairo_set_line_width(cr, 0.5);
    cairo_stroke(cr);
}

}  // namespace platform
