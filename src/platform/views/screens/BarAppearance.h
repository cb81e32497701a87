#pragma once
// The look of a bar, one for the navigation bar, the tab bar and the toolbar: its colour (or
// the platform's light grey, see-through when translucent), a background image over it, the
// hairline along the edge it shares with the content, the tint of its items and its title's
// text attributes. Each kind of bar has app-wide defaults (its `appearance()`, set at launch)
// that new bars start from.

#include <optional>

#include "platform/core/Color.h"
#include "platform/core/Geometry.h"
#include "platform/media/Image.h"
#include "platform/views/screens/BarItems.h"

typedef struct _cairo cairo_t;

namespace platform {

struct BarAppearance {
    std::optional<Color> barTintColor;  // none: the platform's light grey
    bool translucent = true;
    ImageRef backgroundImage;           // drawn over the bar colour, stretched to the bar
    ImageRef shadowImage;               // the hairline; none: a thin grey line
    std::optional<Color> tintColor;     // the items' colour (and the selected tab's)
    TextAttributes titleTextAttributes;

    // The colour the bar fills itself with.
    Color barColor() const;
    // The colour of the hairline when there is no shadow image.
    static Color hairlineColor() { return Color::black().withAlpha(0.3); }
    static constexpr double hairlineWidth = 0.5;

    // Fills `rect` with the bar colour and the background image, and draws the hairline (the
    // shadow image, stretched, or the grey line) along its top or bottom edge.
    void draw(cairo_t* cr, const Rect& rect, bool hairlineOnTop) const;
};

}  // namespace platform
