#pragma once
// A scrolling multi-line text. Editable ones become first responder when tapped and take
// keystrokes through the delegate as the text field does ("\n" is a new line there); each
// accepted change tells the delegate (textViewDidChange) and posts
// "UITextViewTextDidChangeNotification". The content height follows the text, wrapped by word
// to the width inside the text container inset (and 5 points of padding at each side). The text
// and the keystrokes are a TextEditing model, as in the text field.
//
// The caret's line stays in sight: each accepted change, a text set on an editable view and,
// while editing, each move of the selection scroll the least needed to show it whole. Resized, the view keeps its offset within
// the content (then the caret's line in sight, while editing): an input that grows with its text
// shows the lines above the caret's, not room past the end. What it draws is clipped to its
// bounds, as a scroll view's is.

#include <memory>
#include <string>

#include "platform/views/controls/ScrollView.h"
#include "platform/views/controls/TextEditing.h"
#include "platform/views/text/TextLayout.h"

namespace platform {

class TextView;

inline constexpr const char* TextViewTextDidBeginEditingNotification = "UITextViewTextDidBeginEditingNotification";
inline constexpr const char* TextViewTextDidChangeNotification = "UITextViewTextDidChangeNotification";
inline constexpr const char* TextViewTextDidEndEditingNotification = "UITextViewTextDidEndEditingNotification";

class TextViewDelegate : public ScrollViewDelegate {
public:
    virtual bool textViewShouldBeginEditing(TextView& view) { (void)view; return true; }
    virtual void textViewDidBeginEditing(TextView& view) { (void)view; }
    virtual bool textViewShouldEndEditing(TextView& view) { (void)view; return true; }
    virtual void textViewDidEndEditing(TextView& view) { (void)view; }
    // `range` (UTF-16) of the present text is to be replaced by `text` (empty: deleted).
    virtual bool shouldChangeTextInRange(TextView& view, TextRange range, const std::string& text) {
        (void)view, (void)range, (void)text;
        return true;
    }
    virtual void textViewDidChange(TextView& view) { (void)view; }
};

class TextView : public ScrollView, public KeyInput {
public:
    static constexpr double lineFragmentPadding = 5;

    TextView();
    explicit TextView(const Rect& frame);
    std::string className() const override { return "TextView"; }

    const std::string& text() const { return input_.text(); }
    void setText(std::string text);
    const Font& font() const { return font_; }
    void setFont(Font font);
    Color textColor() const { return textColor_; }
    void setTextColor(Color color) { textColor_ = color; setNeedsDisplay(); }
    TextAlignment textAlignment() const { return alignment_; }
    void setTextAlignment(TextAlignment alignment) { alignment_ = alignment; setNeedsDisplay(); }
    EdgeInsets textContainerInset() const { return inset_; }
    void setTextContainerInset(EdgeInsets inset);
    bool isEditable() const { return editable_; }
    void setEditable(bool editable);

    KeyboardType keyboardType() const override { return input_.keyboardType; }
    void setKeyboardType(KeyboardType type) { input_.keyboardType = type; }
    ReturnKeyType returnKeyType() const override { return input_.returnKeyType; }
    void setReturnKeyType(ReturnKeyType type) { input_.returnKeyType = type; }
    void setInputView(ViewRef view) { inputView_ = std::move(view); }
    void setInputAccessoryView(ViewRef view) { inputAccessoryView_ = std::move(view); }
    View* inputView() const override { return inputView_.get(); }
    View* inputAccessoryView() const override { return inputAccessoryView_.get(); }

    // Also the scroll view's delegate.
    std::shared_ptr<TextViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<TextViewDelegate> delegate);

    bool isEditing() const { return isEditing_; }
    TextRange selectedRange() const { return input_.selectedRange(); }
    void setSelectedRange(TextRange range);

    void insertText(const std::string& text) override;
    void deleteBackward() override;

    // The height the text needs at the present width, insets included.
    double contentHeight() const;

    bool canBecomeFirstResponder() const override;
    bool canResignFirstResponder() const override;
    bool acceptsKeyboardInput() const override { return editable_; }

    Size sizeThatFits(Size size) const override;
    void setFrame(const Rect& frame) override;
    void setBounds(const Rect& bounds) override;
    void layoutSubviews() override;
    void draw(cairo_t* cr, const Rect& rect) override;
    void touchesBegan(const TouchEvent& event) override;
    void touchesMoved(const TouchEvent& event) override;
    void touchesEnded(const TouchEvent& event) override;
    void touchesCancelled(const TouchEvent& event) override;

protected:
    void didBecomeFirstResponder() override;
    void didResignFirstResponder() override;

private:
    TextLayout layout(double width) const;
    void updateContentSize();
    // Scrolls the least needed to show the caret's line whole, with the insets about it.
    void keepCaretInSight();
    // Told of each accepted keystroke.
    void textDidChange();

    TextEditing input_;
    Font font_ = Font::system(12);
    Color textColor_ = Color::black();
    TextAlignment alignment_ = TextAlignment::Left;
    EdgeInsets inset_{8, 0, 8, 0};
    bool editable_ = true;
    ViewRef inputView_, inputAccessoryView_;
    std::weak_ptr<TextViewDelegate> delegate_;
    bool isEditing_ = false;
    bool resized_ = true;  // since the last layout
};

}  // namespace platform
