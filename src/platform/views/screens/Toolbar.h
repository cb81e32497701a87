#pragma once
// A bar of items along the bottom of a screen: item views left to right, 12 points from the
// edges and 8 apart, centred vertically; flexible spaces share what width is left.

#include <optional>
#include <vector>

#include "platform/views/screens/BarButtonItem.h"
#include "platform/views/core/View.h"

namespace platform {

class Toolbar : public View {
public:
    static constexpr double height = 44;
    static constexpr double margin = 12;
    static constexpr double spacing = 8;

    Toolbar();
    explicit Toolbar(const Rect& frame);
    std::string className() const override { return "Toolbar"; }

    const std::vector<BarButtonItemRef>& items() const { return items_; }
    void setItems(std::vector<BarButtonItemRef> items, bool animated = false);

    // none: the platform's light grey, see-through when translucent.
    std::optional<Color> barTintColor() const { return barTintColor_; }
    void setBarTintColor(std::optional<Color> color) { barTintColor_ = color; setNeedsDisplay(); }
    bool isTranslucent() const { return translucent_; }
    void setTranslucent(bool translucent) { translucent_ = translucent; setNeedsDisplay(); }

    Size sizeThatFits(Size size) const override { return {size.width, height}; }
    void layoutSubviews() override;
    void draw(cairo_t* cr, const Rect& rect) override;

private:
    std::vector<BarButtonItemRef> items_;
    std::vector<ViewRef> itemViews_;
    std::optional<Color> barTintColor_;
    bool translucent_ = true;
};

}  // namespace platform
