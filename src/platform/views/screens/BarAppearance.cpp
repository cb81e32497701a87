#include "platform/views/screens/BarAppearance.h"

#include <cairo.h>

#include "platform/views/render/Render.h"

namespace platform {

Color BarAppearance::barColor() const {
    return barTintColor.value_or(Color::white(0.97, translucent ? 0.94 : 1));
}

void BarAppearance::draw(cairo_t* cr, const Rect& rect, bool hairlineOnTop) const {
    setSourceColor(cr, barColor());
    cairo_rectangle(cr, rect.x(), rect.y(), rect.width(), rect.height());
    cairo_fill(cr);
    if (backgroundImage) backgroundImage->draw(cr, rect);
    const Rect line(rect.x(), hairlineOnTop ? rect.y() : rect.maxY() - hairlineWidth, rect.width(), hairlineWidth);
    if (shadowImage) {
        shadowImage->draw(cr, line);
        return;
    }
    setSourceColor(cr, hairlineColor());
    cairo_rectangle(cr, line.x(), line.y(), line.width(), line.height());
    cairo_fill(cr);
}

}  // namespace platform
