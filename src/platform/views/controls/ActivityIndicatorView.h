#pragma once
// The spinning wait indicator: twelve spokes, 20 points across (37 for the large style). Hidden
// while stopped when hidesWhenStopped (the default).

#include <optional>

#include "platform/views/core/View.h"

namespace platform {

enum class ActivityIndicatorStyle { WhiteLarge, White, Gray };

class ActivityIndicatorView : public View {
public:
    explicit ActivityIndicatorView(ActivityIndicatorStyle style = ActivityIndicatorStyle::White);
    std::string className() const override { return "ActivityIndicatorView"; }

    ActivityIndicatorStyle style() const { return style_; }
    void setStyle(ActivityIndicatorStyle style);
    // none: white, or grey for the grey style.
    std::optional<Color> color() const { return color_; }
    void setColor(std::optional<Color> color) { color_ = color; setNeedsDisplay(); }

    void startAnimating();
    void stopAnimating();
    bool isAnimating() const { return animating_; }
    bool hidesWhenStopped() const { return hidesWhenStopped_; }
    void setHidesWhenStopped(bool hides);

    Size sizeThatFits(Size) const override;
    void draw(cairo_t* cr, const Rect& rect) override;

private:
    ActivityIndicatorStyle style_;
    std::optional<Color> color_;
    bool animating_ = false;
    bool hidesWhenStopped_ = true;
};

}  // namespace platform
