#include "platform/views/controls/TextField.h"

#include <algorithm>
#include <cmath>

#include <cairo.h>

#include "platform/core/NotificationCenter.h"
#include "platform/views/render/Render.h"
#include "platform/views/core/Touch.h"

namespace platform {

namespace {

constexpr double clearButtonSize = 19;
constexpr double clearButtonMargin = 5;

double borderPadding(TextBorderStyle style) {
    return style == TextBorderStyle::None ? 0 : style == TextBorderStyle::RoundedRect ? 7 : 2;
}

}  // namespace

TextField::TextField() : TextField(Rect()) {}

TextField::TextField(const Rect& frame) : Control(frame) {
    input_.shouldChange = [this](TextRange range, const std::string& replacement) {
        auto d = delegate();
        return !d || d->shouldChangeCharactersInRange(*this, range, replacement);
    };
    input_.didChange = [this] { textDidChange(); };
}

TextField::~TextField() = default;

void TextField::setText(std::string text) {
    input_.setText(std::move(text));
    setNeedsDisplay();
}

void TextField::setLeftView(ViewRef view) {
    if (leftView_) leftView_->removeFromSuperview();
    leftView_ = std::move(view);
    if (leftView_) addSubview(leftView_);
    setNeedsLayout();
}

void TextField::setRightView(ViewRef view) {
    if (rightView_) rightView_->removeFromSuperview();
    rightView_ = std::move(view);
    if (rightView_) addSubview(rightView_);
    setNeedsLayout();
}

void TextField::setSelectedRange(TextRange range) {
    input_.setSelectedRange(range);
    setNeedsDisplay();
}

bool TextField::shows(TextFieldViewMode mode) const {
    switch (mode) {
        case TextFieldViewMode::Never: return false;
        case TextFieldViewMode::WhileEditing: return isEditing_;
        case TextFieldViewMode::UnlessEditing: return !isEditing_;
        case TextFieldViewMode::Always: return true;
    }
    return false;
}

bool TextField::isClearButtonShown() const {
    return shows(clearButtonMode_) && !input_.isEmpty();
}

std::string TextField::displayedText() const {
    if (!secure_) return text();
    std::string dots;
    for (std::size_t i = 0, n = characterCount(text()); i < n; ++i) dots += "\u2022";
    return dots;
}

// --- Editing ---

bool TextField::canBecomeFirstResponder() const {
    // Asking the delegate does not change the field, though the delegate gets it to look at.
    auto d = delegate();
    return isEnabled() && (!d || d->textFieldShouldBeginEditing(const_cast<TextField&>(*this)));
}

bool TextField::canResignFirstResponder() const {
    auto d = delegate();
    return !d || d->textFieldShouldEndEditing(const_cast<TextField&>(*this));
}

void TextField::didBecomeFirstResponder() {
    isEditing_ = true;
    if (clearsOnBeginEditing_) setText("");
    setNeedsLayout();
    setNeedsDisplay();
    if (auto d = delegate()) d->textFieldDidBeginEditing(*this);
    sendActionsForControlEvents(ControlEventEditingDidBegin);
    NotificationCenter::defaultCenter().post(TextFieldTextDidBeginEditingNotification, this);
}

void TextField::didResignFirstResponder() {
    isEditing_ = false;
    setNeedsLayout();
    setNeedsDisplay();
    if (auto d = delegate()) d->textFieldDidEndEditing(*this);
    sendActionsForControlEvents(ControlEventEditingDidEnd);
    NotificationCenter::defaultCenter().post(TextFieldTextDidEndEditingNotification, this);
}

void TextField::textDidChange() {
    setNeedsDisplay();
    sendActionsForControlEvents(ControlEventEditingChanged);
    NotificationCenter::defaultCenter().post(TextFieldTextDidChangeNotification, this);
}

void TextField::insertText(const std::string& text) {
    const auto keep = weakView().lock();
    std::size_t start = 0;
    for (;;) {
        const std::size_t newline = text.find('\n', start);
        const std::string piece = text.substr(start, newline == std::string::npos ? std::string::npos : newline - start);
        if (!piece.empty()) input_.insertText(piece);
        if (newline == std::string::npos) return;
        // The return key.
        auto d = delegate();
        if (!d || d->textFieldShouldReturn(*this)) {
            sendActionsForControlEvents(ControlEventEditingDidEndOnExit);
            if (hasActions(ControlEventEditingDidEndOnExit)) resignFirstResponder();
        }
        start = newline + 1;
    }
}

void TextField::deleteBackward() {
    const auto keep = weakView().lock();
    input_.deleteBackward();
}

void TextField::clear() {
    if (auto d = delegate(); d && !d->textFieldShouldClear(*this)) return;
    const auto keep = weakView().lock();
    setText("");
    sendActionsForControlEvents(ControlEventEditingChanged);
    NotificationCenter::defaultCenter().post(TextFieldTextDidChangeNotification, this);
}

void TextField::endTracking(const Touch& touch) {
    const Point p = touch.locationIn(this);
    if (!bounds().contains(p)) return;
    if (isClearButtonShown() && clearButtonRectForBounds(bounds()).contains(p)) {
        clear();
    } else {
        becomeFirstResponder();
    }
}

// --- Layout ---

Rect TextField::leftViewRectForBounds(const Rect& b) const {
    const Size s = leftView_ ? leftView_->bounds().size : Size{};
    return Rect(b.x(), b.y() + (b.height() - s.height) / 2, s.width, s.height);
}

Rect TextField::rightViewRectForBounds(const Rect& b) const {
    const Size s = rightView_ ? rightView_->bounds().size : Size{};
    return Rect(b.maxX() - s.width, b.y() + (b.height() - s.height) / 2, s.width, s.height);
}

Rect TextField::clearButtonRectForBounds(const Rect& b) const {
    double right = b.maxX() - clearButtonMargin;
    if (rightView_ && shows(rightViewMode_)) right = rightViewRectForBounds(b).minX() - clearButtonMargin;
    return Rect(right - clearButtonSize, b.y() + (b.height() - clearButtonSize) / 2, clearButtonSize, clearButtonSize);
}

Rect TextField::textRectForBounds(const Rect& b) const {
    const double pad = borderPadding(borderStyle_);
    double left = b.minX() + pad, right = b.maxX() - pad;
    if (leftView_ && shows(leftViewMode_)) left = leftViewRectForBounds(b).maxX();
    if (rightView_ && shows(rightViewMode_)) right = rightViewRectForBounds(b).minX();
    if (isClearButtonShown()) right = clearButtonRectForBounds(b).minX() - clearButtonMargin;
    return Rect(left, b.y(), std::max(0.0, right - left), b.height());
}

Size TextField::sizeThatFits(Size) const {
    const bool empty = input_.isEmpty();
    const TextStyle style{font_, textColor_, alignment_, LineBreakMode::Clip, 1, secure_ && !empty};
    double width = TextLayout(empty ? placeholder_ : text(), style).size().width + 2 * borderPadding(borderStyle_);
    if (leftView_ && shows(leftViewMode_)) width += leftView_->bounds().width();
    if (rightView_ && shows(rightViewMode_)) width += rightView_->bounds().width();
    const double height = font_.lineHeight() + (borderStyle_ == TextBorderStyle::RoundedRect ? 12 : 0);
    return {std::ceil(width), std::ceil(height)};
}

void TextField::layoutSubviews() {
    const Rect b = bounds();
    if (leftView_) {
        leftView_->setFrame(leftViewRectForBounds(b));
        leftView_->setHidden(!shows(leftViewMode_));
    }
    if (rightView_) {
        rightView_->setFrame(rightViewRectForBounds(b));
        rightView_->setHidden(!shows(rightViewMode_));
    }
}

void TextField::draw(cairo_t* cr, const Rect&) {
    const Rect b = bounds();
    const Rect border = borderRectForBounds(b);
    if (background_) {
        background_->draw(cr, border);
    } else if (borderStyle_ != TextBorderStyle::None) {
        const bool rounded = borderStyle_ == TextBorderStyle::RoundedRect;
        if (rounded) {
            addRoundedRectPath(cr, border.insetBy(0.5, 0.5), 5);
            setSourceColor(cr, Color::whiteColor());
            cairo_fill_preserve(cr);
        } else {
            cairo_rectangle(cr, border.x() + 0.5, border.y() + 0.5, border.width() - 1, border.height() - 1);
        }
        setSourceColor(cr, borderStyle_ == TextBorderStyle::Line ? Color::black() : Color::white(0.8));
        cairo_set_line_width(cr, 1);
        cairo_stroke(cr);
    }

    const bool empty = input_.isEmpty();
    const double factor = alignment_ == TextAlignment::Center ? 0.5 : alignment_ == TextAlignment::Right ? 1 : 0;
    const Rect r = empty ? placeholderRectForBounds(b) : isEditing_ ? editingRectForBounds(b) : textRectForBounds(b);
    const double lineHeight = font_.lineHeight();
    double y = r.y() + (r.height() - lineHeight) / 2;
    if (contentVerticalAlignment() == ContentVerticalAlignment::Top) y = r.y();
    if (contentVerticalAlignment() == ContentVerticalAlignment::Bottom) y = r.maxY() - lineHeight;
    cairo_save(cr);
    cairo_rectangle(cr, r.x(), b.y(), r.width(), b.height());
    cairo_clip(cr);
    double caretX = r.x() + r.width() * factor;
    if (empty) {
        // The placeholder keeps its head, editing or not.
        const TextStyle style{font_, placeholderColor_, alignment_, LineBreakMode::TruncateTail, 1};
        TextLayout(placeholder_, style, {r.width(), 0}).draw(cr, {r.x(), y});
    } else {
        // While editing, the line is laid out whole and placed so that its end, where the caret
        // is, shows; otherwise it is truncated at the tail within its rectangle, which also
        // aligns it.
        const TextStyle style{font_, textColor_, alignment_,
                              isEditing_ ? LineBreakMode::Clip : LineBreakMode::TruncateTail, 1, secure_};
        const TextLayout layout(text(), style, {isEditing_ ? 0 : r.width(), 0});
        double x = r.x();
        if (isEditing_) {
            const double spare = r.width() - layout.size().width;
            x += spare < 0 ? spare : spare * factor;
        }
        layout.draw(cr, {x, y});
        caretX = x + layout.caretRect(input_.selectedRange().location).x();
    }
    if (isEditing_) {
        setSourceColor(cr, effectiveTintColor());
        cairo_rectangle(cr, std::max(r.x(), std::min(caretX, r.maxX() - 2)), y, 2, lineHeight);
        cairo_fill(cr);
    }
    cairo_restore(cr);

    if (isClearButtonShown()) {
        const Rect c = clearButtonRectForBounds(b);
        setSourceColor(cr, Color::white(0.7));
        cairo_arc(cr, c.midX(), c.midY(), c.width() / 2, 0, 2 * M_PI);
        cairo_fill(cr);
        setSourceColor(cr, Color::whiteColor());
        cairo_set_line_width(cr, 1.5);
        const double d = c.width() / 5;
        cairo_move_to(cr, c.midX() - d, c.midY() - d);
        cairo_line_to(cr, c.midX() + d, c.midY() + d);
        cairo_move_to(cr, c.midX() + d, c.midY() - d);
        cairo_line_to(cr, c.midX() - d, c.midY() + d);
        cairo_stroke(cr);
    }
}

}  // namespace platform
