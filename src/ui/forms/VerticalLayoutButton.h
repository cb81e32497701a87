#pragma once
// A button with its title under its image: the image centred horizontally with its top
// `verticalOffset` + 8 from the top, the title across the button's width, centred, starting
// `spacing` + 10 below where the image (plus the offset) ends.

#include <string>

#include "platform/views/controls/Button.h"

namespace muyou {

class VerticalLayoutButton : public platform::Button {
public:
    using Button::Button;
    std::string className() const override { return "VerticalLayoutButton"; }

    double verticalOffset() const { return verticalOffset_; }
    void setVerticalOffset(double offset) { verticalOffset_ = offset; setNeedsLayout(); }
    double spacing() const { return spacing_; }
    void setSpacing(double spacing) { spacing_ = spacing; setNeedsLayout(); }

    void layoutSubviews() override;

private:
    double verticalOffset_ = 0;
    double spacing_ = 0;
};

}  // namespace muyou
