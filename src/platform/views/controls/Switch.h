#pragma once
// An on/off switch, 51 x 31 points. A tap flips it and sends ValueChanged.

#include <optional>

#include "platform/views/controls/Control.h"

namespace platform {

class Switch : public Control {
public:
    static constexpr Size size{51, 31};

    Switch();
    explicit Switch(const Rect& frame);
    std::string className() const override { return "Switch"; }

    bool isOn() const { return on_; }
    // Sends nothing: only a tap does.
    void setOn(bool on, bool animated = false);

    std::optional<Color> onTintColor() const { return onTintColor_; }
    void setOnTintColor(std::optional<Color> color) { onTintColor_ = color; setNeedsDisplay(); }
    std::optional<Color> thumbTintColor() const { return thumbTintColor_; }
    void setThumbTintColor(std::optional<Color> color) { thumbTintColor_ = color; setNeedsDisplay(); }

    // The size is fixed.
    void setFrame(const Rect& frame) override;
    Size sizeThatFits(Size) const override { return size; }
    void draw(cairo_t* cr, const Rect& rect) override;

protected:
    void endTracking(const Touch& touch) override;

private:
    bool on_ = false;
    std::optional<Color> onTintColor_, thumbTintColor_;
};

}  // namespace platform
