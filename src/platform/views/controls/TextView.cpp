#include "platform/views/controls/TextView.h"

#include <algorithm>
#include <cmath>

#include "platform/core/NotificationCenter.h"

namespace platform {

TextView::TextView() : TextView(Rect()) {}

TextView::TextView(const Rect& frame) : ScrollView(frame) {
    setBackgroundColor(Color::whiteColor());
    input_.shouldChange = [this](TextRange range, const std::string& replacement) {
        auto d = delegate();
        return !d || d->shouldChangeTextInRange(*this, range, replacement);
    };
    input_.didChange = [this] { textDidChange(); };
}

void TextView::setText(std::string text) {
    input_.setText(std::move(text));
    updateContentSize();
    setNeedsDisplay();
    // An input whose text is set (by a panel of emoji beside it, say) shows where the caret went,
    // as a keystroke does; a text only shown keeps its place. One not laid out yet has nothing in
    // sight to keep.
    if (editable_ && bounds().height() > 0) keepCaretInSight();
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
    input_.setSelectedRange(range);
    if (isEditing_) keepCaretInSight();
}

TextLayout TextView::layout(double width) const {
    TextStyle style{font_, textColor_, alignment_, LineBreakMode::WordWrap, 0};
    const double textWidth = width - inset_.left - inset_.right - 2 * lineFragmentPadding;
    return TextLayout(text(), style, {std::max(textWidth, 1.0), 0});
}

double TextView::contentHeight() const {
    const double textHeight = input_.isEmpty() ? font_.lineHeight() : layout(bounds().width()).size().height;
    return inset_.top + textHeight + inset_.bottom;
}

void TextView::updateContentSize() {
    setContentSize({bounds().width(), contentHeight()});
}

Size TextView::sizeThatFits(Size size) const {
    const double width = size.width > 0 ? size.width : bounds().width();
    const double textHeight = input_.isEmpty() ? font_.lineHeight() : layout(width).size().height;
    return {width, std::ceil(inset_.top + textHeight + inset_.bottom)};
}

void TextView::setFrame(const Rect& frame) {
    if (frame.size != bounds().size) resized_ = true;
    ScrollView::setFrame(frame);
}

void TextView::setBounds(const Rect& bounds) {
    if (bounds.size != this->bounds().size) resized_ = true;
    ScrollView::setBounds(bounds);
}

void TextView::layoutSubviews() {
    ScrollView::layoutSubviews();
    updateContentSize();
    if (!resized_) return;
    resized_ = false;
    // Resized (an input growing with its text, or shrinking back), the view keeps its offset
    // within the content: grown, it shows more of the text above instead of room past the end.
    const Point min = minimumContentOffset(), max = maximumContentOffset();
    setContentOffset({std::clamp(contentOffset().x, min.x, max.x), std::clamp(contentOffset().y, min.y, max.y)});
    if (isEditing_) keepCaretInSight();
}

void TextView::keepCaretInSight() {
    if (input_.isEmpty()) {
        setContentOffset(minimumContentOffset());
        return;
    }
    // The caret's line with the insets above and below it, in content coordinates.
    const Rect caret = layout(bounds().width()).caretRect(input_.selectedRange().end());
    scrollRectToVisible(Rect(contentOffset().x, caret.y(), 0, inset_.top + caret.height() + inset_.bottom), false);
}

void TextView::draw(cairo_t* cr, const Rect&) {
    if (input_.isEmpty()) return;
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
    isEditing_ = true;
    if (auto d = delegate()) d->textViewDidBeginEditing(*this);
    NotificationCenter::defaultCenter().post(TextViewTextDidBeginEditingNotification, this);
}

void TextView::didResignFirstResponder() {
    isEditing_ = false;
    if (auto d = delegate()) d->textViewDidEndEditing(*this);
    NotificationCenter::defaultCenter().post(TextViewTextDidEndEditingNotification, this);
}

void TextView::textDidChange() {
    updateContentSize();
    setNeedsDisplay();
    // Typing or pasting keeps the caret's line in sight (typing at the end: the end).
    keepCaretInSight();
    if (auto d = delegate()) d->textViewDidChange(*this);
    NotificationCenter::defaultCenter().post(TextViewTextDidChangeNotification, this);
}

void TextView::insertText(const std::string& text) {
    const auto keep = weakView().lock();
    if (!text.empty()) input_.insertText(text);
}

void TextView::deleteBackward() {
    const auto keep = weakView().lock();
    input_.deleteBackward();
}

}  // namespace platform
