#pragma once
// The editable text behind every text input (the text field, the text view, a search bar's
// field): the text, the selection, the keyboard it asks for, and the keystrokes.
//
// A keystroke replaces the selection (or deletes the character before the caret) only when
// `shouldChange` agrees, exactly as a person's would; after an accepted change the caret stands
// after the new text and `didChange` is told. Setting the text in code asks and tells nothing
// and puts the caret at the end. Ranges count UTF-16 code units (TextPositions.h).

#include <cstddef>
#include <functional>
#include <string>

namespace platform {

// A range of a text in UTF-16 code units.
struct TextRange {
    std::size_t location = 0;
    std::size_t length = 0;
    std::size_t end() const { return location + length; }
    friend bool operator==(const TextRange&, const TextRange&) = default;
};

// What kind of keyboard a text input asks for, and what its return key says.
enum class KeyboardType {
    Default, ASCIICapable, NumbersAndPunctuation, URL, NumberPad, PhonePad, NamePhonePad, EmailAddress, DecimalPad
};
enum class ReturnKeyType { Default, Go, Join, Next, Route, Search, Send, Done };

// What the keyboard types into: a responder that takes keyboard input (a text field, a text
// view). Its keys arrive as insertText (a character, or "\n" for the return key) and
// deleteBackward.
class KeyInput {
public:
    virtual ~KeyInput() = default;
    virtual KeyboardType keyboardType() const = 0;
    virtual ReturnKeyType returnKeyType() const = 0;
    virtual void insertText(const std::string& text) = 0;
    virtual void deleteBackward() = 0;
};

class TextEditing {
public:
    // Asked before each keystroke's change: `range` of the present text is to become
    // `replacement` (empty: deleted). None: every change is accepted.
    std::function<bool(TextRange range, const std::string& replacement)> shouldChange;
    // Told after each accepted change.
    std::function<void()> didChange;

    const std::string& text() const { return text_; }
    void setText(std::string text);
    std::size_t length() const;  // in UTF-16 units
    bool isEmpty() const { return text_.empty(); }

    TextRange selectedRange() const { return selection_; }
    // Clamped to the text.
    void setSelectedRange(TextRange range);

    // Replaces `range` (clamped to the text) by `replacement` when shouldChange agrees.
    bool replace(TextRange range, const std::string& replacement);
    // A keystroke: replaces the selection.
    bool insertText(const std::string& text) { return replace(selection_, text); }
    // The delete key: the selection, or else the character before the caret (nothing at the start).
    bool deleteBackward();

    KeyboardType keyboardType = KeyboardType::Default;
    ReturnKeyType returnKeyType = ReturnKeyType::Default;

private:
    std::string text_;
    TextRange selection_;
};

}  // namespace platform
