#include "platform/views/controls/Label.h"

#include <algorithm>
#include <cmath>

namespace platform {

Label::Label() {
    setUserInteractionEnabled(false);
}

Label::Label(const Rect& frame) : View(frame) {
    setUserInteractionEnabled(false);
}

std::string Label::text() const {
    return attributedText_ ? attributedText_->text() : text_;
}

// (The same text again keeps the layout: a cell given its message again shows the same.)
void Label::setText(std::string text) {
    if (!attributedText_ && text == text_) return;
    text_ = std::move(text);
    attributedText_.reset();
    restyled();
}

void Label::setAttributedText(std::optional<AttributedString> text) {
    if (text && text == attributedText_) return;
    attributedText_ = std::move(text);
    text_.clear();
    restyled();
}

void Label::setFont(Font font) {
    font_ = font;
    restyled();
}

void Label::setNumberOfLines(int lines) {
    numberOfLines_ = std::max(lines, 0);
    restyled();
}

void Label::setLineBreakMode(LineBreakMode mode) {
    lineBreakMode_ = mode;
    restyled();
}

void Label::restyled() {
    drawn_.reset();
    setNeedsDisplay();
}

double Label::actualFontSize() const {
    if (!adjustsFontSize_ || numberOfLines_ != 1 || minimumScaleFactor_ <= 0 || bounds().width() <= 0) {
        return font_.size;
    }
    return fittingFontSize(text(), font_, bounds().width(), font_.size * minimumScaleFactor_);
}

TextStyle Label::style(double fontSize) const {
    TextStyle s;
    s.font = font_.withSize(fontSize);
    s.color = highlighted_ && highlightedTextColor_ ? *highlightedTextColor_ : textColor_;
    s.alignment = alignment_;
    s.lineBreakMode = lineBreakMode_;
    s.numberOfLines = numberOfLines_;
    return s;
}

TextLayout Label::layoutFor(Size bounds) const {
    const double fontSize = actualFontSize();
    if (drawn_ && drawn_->bounds == bounds && drawn_->fontSize == fontSize) return drawn_->layout;
    return layoutAt(bounds, fontSize);
}

TextLayout Label::layoutAt(Size bounds, double fontSize) const {
    const TextStyle s = style(fontSize);
    return attributedText_ ? TextLayout(*attributedText_, s, bounds) : TextLayout(text_, s, bounds);
}

Rect Label::textRectForBounds(const Rect& bounds, int lines) const {
    TextStyle s = style(actualFontSize());
    s.numberOfLines = lines;
    const Size size = attributedText_ ? TextLayout(*attributedText_, s, bounds.size).size()
                                      : TextLayout(text_, s, bounds.size).size();
    return Rect(bounds.origin, {std::min(size.width, bounds.width()), size.height});
}

bool Label::isEmpty() const {
    if (!attributedText_) return text_.empty();
    const auto& runs = attributedText_->runs;
    return std::all_of(runs.begin(), runs.end(), [](const TextRun& run) { return run.text.empty(); });
}

Size Label::sizeThatFits(Size size) const {
    if (isEmpty()) return {0, 0};
    const TextStyle s = style(font_.size);
    const Size within{numberOfLines_ == 1 ? 0 : size.width, 0};
    const Size fits = attributedText_ ? TextLayout(*attributedText_, s, within).size() : TextLayout(text_, s, within).size();
    return {std::ceil(fits.width), std::ceil(fits.height)};
}

void Label::draw(cairo_t* cr, const Rect&) {
    const Rect b = bounds();
    if (b.isEmpty() || isEmpty()) return;
    const double fontSize = actualFontSize();
    if (!drawn_ || drawn_->bounds != b.size || drawn_->fontSize != fontSize) {
        drawn_.emplace(Drawn{layoutAt(b.size, fontSize), b.size, fontSize});
    }
    const TextLayout& layout = drawn_->layout;
    layout.draw(cr, {b.x(), b.y() + (b.height() - layout.size().height) / 2});
}

}  // namespace platform
