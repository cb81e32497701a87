#pragma once
// A text view that shows a grey placeholder text where its text would start, while it is empty.

#include <string>

#include "platform/views/controls/TextView.h"

namespace platform {

class PlaceholderTextView : public TextView {
public:
    using TextView::TextView;
    std::string className() const override { return "PlaceholderTextView"; }

    const std::string& placeholder() const { return placeholder_; }
    void setPlaceholder(std::string placeholder) { placeholder_ = std::move(placeholder); setNeedsDisplay(); }
    Color placeholderColor() const { return placeholderColor_; }
    void setPlaceholderColor(Color color) { placeholderColor_ = color; setNeedsDisplay(); }
    // Whether the placeholder shows now.
    bool showsPlaceholder() const { return text().empty() && !placeholder_.empty(); }

    void draw(cairo_t* cr, const Rect& rect) override;

private:
    std::string placeholder_;
    Color placeholderColor_ = Color::rgb(199, 199, 205);
};

}  // namespace platform
