#pragma once
// A bar of items along the bottom of a screen: item views left to right, 12 points from the
// edges and 8 apart, centred vertically; flexible spaces share what width is left. The bar lays
// its items out again when one of them changes (a renamed item keeps its place in the row).

#include <optional>
#include <vector>

#include "platform/views/core/View.h"
#include "platform/views/screens/BarAppearance.h"
#include "platform/views/screens/BarButtonItem.h"

namespace platform {

class Toolbar : public View {
public:
    static constexpr double height = 44;
    static constexpr double margin = 12;
    static constexpr double spacing = 8;

    // Defaults every new bar starts from (set at launch for the whole app).
    static BarAppearance& appearance();

    Toolbar();
    explicit Toolbar(const Rect& frame);
    ~Toolbar() override;
    std::string className() const override { return "Toolbar"; }

    const std::vector<BarButtonItemRef>& items() const { return items_; }
    void setItems(std::vector<BarButtonItemRef> items, bool animated = false);

    // none: the platform's light grey, see-through when translucent.
    std::optional<Color> barTintColor() const { return look_.barTintColor; }
    void setBarTintColor(std::optional<Color> color) { look_.barTintColor = color; setNeedsDisplay(); }
    bool isTranslucent() const { return look_.translucent; }
    void setTranslucent(bool translucent) { look_.translucent = translucent; setNeedsDisplay(); }
    void setBackgroundImage(ImageRef image) { look_.backgroundImage = std::move(image); setNeedsDisplay(); }
    // The hairline along the top; none: a thin grey line.
    void setShadowImage(ImageRef image) { look_.shadowImage = std::move(image); setNeedsDisplay(); }

    Size sizeThatFits(Size size) const override { return {size.width, height}; }
    void layoutSubviews() override;
    void draw(cairo_t* cr, const Rect& rect) override;

private:
    // Puts the items' views in the bar, laid out.
    void rebuild();

    std::vector<BarButtonItemRef> items_;
    std::vector<ViewRef> itemViews_;
    BarAppearance look_;
};

}  // namespace platform
