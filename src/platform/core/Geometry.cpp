#include "platform/core/Geometry.h"

#include <cairo.h>

namespace platform {

// Cairo's inversion: it tells a singular (or not finite) matrix apart instead of dividing by
// a zero determinant.
std::optional<AffineTransform> AffineTransform::inverted() const {
    cairo_matrix_t m{a, b, c, d, tx, ty};
    if (cairo_matrix_invert(&m) != CAIRO_STATUS_SUCCESS) return std::nullopt;
    return AffineTransform{m.xx, m.yx, m.xy, m.yy, m.x0, m.y0};
}

}  // namespace platform
