#pragma once
// A gradient layer: a view drawn as a linear gradient through its colours, from `startPoint` to
// `endPoint` (unit coordinates of the bounds: (0.5, 0) to (0.5, 1), top to bottom, at first).
// The colours stand at `locations` (0 to 1 along that line, rising; spread evenly when there
// are not one per colour) and the first and last extend beyond the line's ends. The gradient
// fills the bounds, rounded by the corner radius; it is drawn over the background colour and
// under the subviews.

#include <string>
#include <vector>

#include "platform/views/core/View.h"

namespace platform {

class GradientView : public View {
public:
    using View::View;
    std::string className() const override { return "GradientView"; }

    const std::vector<Color>& colors() const { return colors_; }
    void setColors(std::vector<Color> colors) { colors_ = std::move(colors); setNeedsDisplay(); }
    const std::vector<double>& locations() const { return locations_; }
    void setLocations(std::vector<double> locations) { locations_ = std::move(locations); setNeedsDisplay(); }
    Point startPoint() const { return start_; }
    void setStartPoint(Point point) { start_ = point; setNeedsDisplay(); }
    Point endPoint() const { return end_; }
    void setEndPoint(Point point) { end_ = point; setNeedsDisplay(); }

    void draw(cairo_t* cr, const Rect& rect) override;

private:
    std::vector<Color> colors_;
    std::vector<double> locations_;
    Point start_{0.5, 0}, end_{0.5, 1};
};

}  // namespace platform
