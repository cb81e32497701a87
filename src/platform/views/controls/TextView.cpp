#include "platform/views/controls/TextView.h"

#include <algorithm>
#include <cmath>

#include "platform/core/NotificationCenter.h"

namespace platform {

TextView::TextView() : TextView(Rect()) {}

TextView::TextView(const Rect& frame) : ScrollView(frame) {
    setBackgroundColor(Color::whiteColor());
}

void TextView::setText(std::string text) {
    text_ = std::move(text);
    selection_ = {utf16Length(text_), 0};
    updateContentSize();
    setNeedsDisplay();
}

void TextView::setFont(Font font) {
    font_ = font;
    updateContentSize();
    setNeedsDisplay();
}

void TextView::setTextContainerInset(EdgeInsets inset) {
    inset_ = inset;
    updateContentSize();
    setNeedsDisplay();
}

void TextView::setEditable(bool editable) {
    editable_ = editable;
    if (!editable) resignFirstResponder();
}

void TextView::setDelegate(std::weak_ptr<TextViewDelegate> delegate) {
    delegate_ = delegate;
    ScrollView::setDelegate(std::move(delegate));
}

void TextView::setSelectedRange(TextRange range) {
    const std::size_t length = utf16Length(text_);
    range.location = std::min(range.location, length);
    range.length = std::min(range.length, length - range.location);
    selection_ = range;
}

TextLayout TextView::layout(double width) const {
    TextStyle style{font_, textColor_, alignment_, LineBreakMode::WordWrap, 0};
    const double textWidth = width - inset_.left - inset_.right - 2 * lineFragmentPadding;
    return TextLayout(text_, style, {std::max(textWidth, 1.0), 0});
}

double TextView::contentHeight() const {
    const double textHeight = text_.empty() ? font_.lineHeight() : layout(bounds().width()).size().height;
    return inset_.top + textHeight + inset_.bottom;
}

void TextView::updateContentSize() {
    setContentSize({bounds().width(), contentHeight()});
}

Size TextView::sizeThatFits(Size size) const {
    const double width = size.width > 0 ? size.width : bounds().width();
    const double textHeight = text_.empty() ? font_.lineHeight() : layout(width).size().height;
    return {width, std::ceil(inset_.top + textHeight + inset_.bottom)};
}

void TextView::layoutSubviews() {
    ScrollView::layoutSubviews();
    updateContentSize();
}

void TextView::draw(cairo_t* cr, const Rect&) {
    if (text_.empty()) return;
    layout(bounds().width()).draw(cr, {inset_.left + lineFragmentPadding, inset_.top});
}

// A text view keeps its touches: a tap starts editing, a drag scrolls (by its recognizer).
void TextView::touchesBegan(const TouchEvent&) {}
void TextView::touchesMoved(const TouchEvent&) {}
void TextView::touchesCancelled(const TouchEvent&) {}

void TextView::touchesEnded(const TouchEvent&) {
    if (editable_) becomeFirstResponder();
}

// --- Editing ---

bool TextView::canBecomeFirstResponder() const {
    auto d = delegate();
    return editable_ && (!d || d->textViewShouldBeginEditing(const_cast<TextView&>(*this)));
}

bool TextView::canResignFirstResponder() const {
    auto d = delegate();
    return !d || d->textViewShouldEndEditing(const_cast<TextView&>(*this));
}

void TextView::didBecomeFirstResponder() {
    editing_ = true;
    if (auto d = delegate()) d->textViewDidBeginEditing(*this);
    NotificationCenter::defaultCenter().post(TextViewTextDidBeginEditingNotification, this);
}

void TextView::didResignFirstResponder() {
    editing_ = false;
    if (auto d = delegate()) d->textViewDidEndEditing(*this);
    NotificationCenter::defaultCenter().post(TextViewTextDidEndEditingNotification, this);
}

bool TextView::replace(TextRange range, const std::string& replacement) {
    const auto keep = weakView().lock();
    setSelectedRange(range);
    range = selection_;
    if (auto d = delegate(); d && !d->shouldChangeTextInRange(*this, range, replacement)) return false;
    const std::size_t from = utf8Offset(text_, range.location), to = utf8Offset(text_, range.end());
    text_.replace(from, to - from, replacement);
    selection_ = {range.location + utf16Length(replacement), 0};
    updateContentSize();
    setNeedsDisplay();
    // Typing at the end keeps the end in sight.
    if (selection_.location == utf16Length(text_)) setContentOffset({contentOffset().x, maximumContentOffset().y});
    if (auto d = delegate()) d->textViewDidChange(*this);
    NotificationCenter::defaultCenter().post(TextViewTextDidChangeNotification, this);
    return true;
}

void TextView::insertText(const std::string& text) {
    if (!text.empty()) replace(selection_, text);
}

void TextView::deleteBackward() {
    if (selection_.length > 0) {
        replace(selection_, "");
        return;
    }
    if (selection_.location == 0) return;
    const std::size_t units = utf16LengthBefore(text_, selection_.location);
    replace({selection_.location - units, units}, "");
}

}  // namespace platform
