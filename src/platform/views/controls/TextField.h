#pragma once
// A one-line text field. It becomes first responder (showing the keyboard) when tapped;
// insertText() and deleteBackward() are the keystrokes, and they go through the delegate
// exactly as a person's would: a refusing shouldChangeCharactersInRange keeps the text. Each
// accepted change sends EditingChanged and posts "UITextFieldTextDidChangeNotification" (object:
// the field). Setting the text in code does neither. Ranges count UTF-16 code units.
//
// The caret (selectedRange) stays where the last edit left it; setText puts it at the end.
// Inserting "\n" presses the return key: shouldReturn is asked and EditingDidEndOnExit sent, which
// ends editing when a target listens for it. The text and the keystrokes are a TextEditing
// model, as in the text view.
//
// Drawn: the text on one line (truncated at the tail, or while editing laid out whole and
// moved so that its end shows), secure entry as one bullet per character, close together; the
// placeholder while the text is empty, editing or not, truncated at its tail; the caret, while
// editing, where Pango puts it.

#include <memory>
#include <optional>
#include <string>

#include "platform/media/Image.h"
#include "platform/views/controls/Control.h"
#include "platform/views/controls/TextEditing.h"
#include "platform/views/text/TextLayout.h"

namespace platform {

class TextField;

inline constexpr const char* TextFieldTextDidBeginEditingNotification = "UITextFieldTextDidBeginEditingNotification";
inline constexpr const char* TextFieldTextDidChangeNotification = "UITextFieldTextDidChangeNotification";
inline constexpr const char* TextFieldTextDidEndEditingNotification = "UITextFieldTextDidEndEditingNotification";

class TextFieldDelegate {
public:
    virtual ~TextFieldDelegate() = default;
    virtual bool textFieldShouldBeginEditing(TextField& field) { (void)field; return true; }
    virtual void textFieldDidBeginEditing(TextField& field) { (void)field; }
    virtual bool textFieldShouldEndEditing(TextField& field) { (void)field; return true; }
    virtual void textFieldDidEndEditing(TextField& field) { (void)field; }
    // `range` (UTF-16) of the present text is to be replaced by `replacement` (empty: deleted).
    virtual bool shouldChangeCharactersInRange(TextField& field, TextRange range, const std::string& replacement) {
        (void)field, (void)range, (void)replacement;
        return true;
    }
    virtual bool textFieldShouldReturn(TextField& field) { (void)field; return true; }
    virtual bool textFieldShouldClear(TextField& field) { (void)field; return true; }
};

enum class TextBorderStyle { None, Line, Bezel, RoundedRect };
enum class TextFieldViewMode { Never, WhileEditing, UnlessEditing, Always };

class TextField : public Control, public KeyInput {
public:
    TextField();
    explicit TextField(const Rect& frame);
    ~TextField() override;
    std::string className() const override { return "TextField"; }

    const std::string& text() const { return input_.text(); }
    void setText(std::string text);
    const std::string& placeholder() const { return placeholder_; }
    void setPlaceholder(std::string placeholder) { placeholder_ = std::move(placeholder); setNeedsDisplay(); }
    Color placeholderColor() const { return placeholderColor_; }
    void setPlaceholderColor(Color color) { placeholderColor_ = color; setNeedsDisplay(); }
    const Font& font() const { return font_; }
    void setFont(Font font) { font_ = font; setNeedsDisplay(); }
    Color textColor() const { return textColor_; }
    void setTextColor(Color color) { textColor_ = color; setNeedsDisplay(); }
    TextAlignment textAlignment() const { return alignment_; }
    void setTextAlignment(TextAlignment alignment) { alignment_ = alignment; setNeedsDisplay(); }

    bool isSecureTextEntry() const { return secure_; }
    void setSecureTextEntry(bool secure) { secure_ = secure; setNeedsDisplay(); }
    KeyboardType keyboardType() const override { return input_.keyboardType; }
    void setKeyboardType(KeyboardType type) { input_.keyboardType = type; }
    ReturnKeyType returnKeyType() const override { return input_.returnKeyType; }
    void setReturnKeyType(ReturnKeyType type) { input_.returnKeyType = type; }
    TextFieldViewMode clearButtonMode() const { return clearButtonMode_; }
    void setClearButtonMode(TextFieldViewMode mode) { clearButtonMode_ = mode; setNeedsDisplay(); }
    bool clearsOnBeginEditing() const { return clearsOnBeginEditing_; }
    void setClearsOnBeginEditing(bool on) { clearsOnBeginEditing_ = on; }

    // Drawn stretched over the bounds, in place of the border style.
    const ImageRef& background() const { return background_; }
    void setBackground(ImageRef image) { background_ = std::move(image); setNeedsDisplay(); }
    TextBorderStyle borderStyle() const { return borderStyle_; }
    void setBorderStyle(TextBorderStyle style) { borderStyle_ = style; setNeedsDisplay(); }

    // Views at the left and right ends, shown by their modes.
    const ViewRef& leftView() const { return leftView_; }
    void setLeftView(ViewRef view);
    TextFieldViewMode leftViewMode() const { return leftViewMode_; }
    void setLeftViewMode(TextFieldViewMode mode) { leftViewMode_ = mode; setNeedsLayout(); }
    const ViewRef& rightView() const { return rightView_; }
    void setRightView(ViewRef view);
    TextFieldViewMode rightViewMode() const { return rightViewMode_; }
    void setRightViewMode(TextFieldViewMode mode) { rightViewMode_ = mode; setNeedsLayout(); }

    // Shown in place of the keyboard, and above it, while editing.
    void setInputView(ViewRef view) { inputView_ = std::move(view); }
    void setInputAccessoryView(ViewRef view) { inputAccessoryView_ = std::move(view); }
    View* inputView() const override { return inputView_.get(); }
    View* inputAccessoryView() const override { return inputAccessoryView_.get(); }

    std::shared_ptr<TextFieldDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<TextFieldDelegate> delegate) { delegate_ = std::move(delegate); }

    bool isEditing() const { return isEditing_; }
    TextRange selectedRange() const { return input_.selectedRange(); }
    void setSelectedRange(TextRange range);

    // Keystrokes: they replace the selection (or delete the character before the caret).
    void insertText(const std::string& text) override;
    void deleteBackward() override;
    // The clear button: asks shouldClear, then empties the text.
    void clear();

    // Layout rectangles, overridable (all in bounds coordinates).
    virtual Rect borderRectForBounds(const Rect& bounds) const { return bounds; }
    virtual Rect textRectForBounds(const Rect& bounds) const;
    virtual Rect editingRectForBounds(const Rect& bounds) const { return textRectForBounds(bounds); }
    virtual Rect placeholderRectForBounds(const Rect& bounds) const { return textRectForBounds(bounds); }
    virtual Rect clearButtonRectForBounds(const Rect& bounds) const;
    virtual Rect leftViewRectForBounds(const Rect& bounds) const;
    virtual Rect rightViewRectForBounds(const Rect& bounds) const;

    // What is drawn: the text, or one dot per character for secure entry.
    std::string displayedText() const;
    bool isClearButtonShown() const;

    bool canBecomeFirstResponder() const override;
    bool canResignFirstResponder() const override;
    bool acceptsKeyboardInput() const override { return true; }

    Size sizeThatFits(Size size) const override;
    void layoutSubviews() override;
    void draw(cairo_t* cr, const Rect& rect) override;

protected:
    void didBecomeFirstResponder() override;
    void didResignFirstResponder() override;
    void endTracking(const Touch& touch) override;

private:
    bool shows(TextFieldViewMode mode) const;
    // Told of each accepted keystroke.
    void textDidChange();

    TextEditing input_;
    std::string placeholder_;
    Color placeholderColor_ = Color::rgb(199, 199, 205);
    Font font_ = Font::system(17);
    Color textColor_ = Color::black();
    TextAlignment alignment_ = TextAlignment::Left;
    bool secure_ = false;
    TextFieldViewMode clearButtonMode_ = TextFieldViewMode::Never;
    bool clearsOnBeginEditing_ = false;
    ImageRef background_;
    TextBorderStyle borderStyle_ = TextBorderStyle::None;
    ViewRef leftView_, rightView_;
    TextFieldViewMode leftViewMode_ = TextFieldViewMode::Never, rightViewMode_ = TextFieldViewMode::Never;
    ViewRef inputView_, inputAccessoryView_;
    std::weak_ptr<TextFieldDelegate> delegate_;
    bool isEditing_ = false;
};

}  // namespace platform
