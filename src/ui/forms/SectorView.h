#pragma once
// A pie: a full disc in `bgColor` and, over it, the sector from `startPercent` to `endPercent`
// of a full turn in `fgColor`. Fractions count from 12 o'clock: clockwise normally, counter-
// clockwise with `reverse`. The view's width is the diameter, its middle the centre; the
// background is clear. Setting the properties does not redraw: the owner asks for it
// (setNeedsDisplay).

#include <optional>

#include "platform/views/core/View.h"

namespace muyou {

class SectorView : public platform::View {
public:
    // The sector's start and end, in degrees on the screen's clock face as drawing reads it:
    // 0 at 3 o'clock, growing clockwise (so -90 is 12 o'clock).
    struct Angles {
        double start = 0, end = 0;
    };
    static Angles sectorAngles(double startPercent, double endPercent, bool reverse);

    explicit SectorView(const platform::Rect& frame = {});
    std::string className() const override { return "SectorView"; }

    std::optional<platform::Color> fgColor;  // the sector's; none: not drawn
    std::optional<platform::Color> bgColor;  // the disc's; none: not drawn
    double startPercent = 0;
    double endPercent = 0;
    bool reverse = false;

    void draw(cairo_t* cr, const platform::Rect& rect) override;
    // Fills the slice from the centre between two angles (radians), clockwise on screen.
    void drawArc(cairo_t* cr, double fromAngle, double toAngle, const platform::Color& color) const;
};

}  // namespace muyou
