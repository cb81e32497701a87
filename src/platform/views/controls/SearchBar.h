#pragma once
// A search bar: a rounded search field on a grey bar, and a cancel button ("取消") at its right
// end when asked for. The field is a text field among the bar's own subviews, with the search
// key as its return key. Its keystrokes go through the bar's delegate (shouldChangeTextInRange),
// each accepted change (a key, the clear button) tells textDidChange, and the search key tells
// searchButtonClicked. The bar neither resigns nor clears by itself: its delegate decides what
// search and cancel do. Setting the text in code tells nobody.

#include <memory>
#include <optional>
#include <string>

#include "platform/views/controls/Button.h"
#include "platform/views/controls/TextField.h"

namespace platform {

class SearchBar;

class SearchBarDelegate {
public:
    virtual ~SearchBarDelegate() = default;
    virtual bool searchBarShouldBeginEditing(SearchBar& bar) { (void)bar; return true; }
    virtual void searchBarTextDidBeginEditing(SearchBar& bar) { (void)bar; }
    virtual bool searchBarShouldEndEditing(SearchBar& bar) { (void)bar; return true; }
    virtual void searchBarTextDidEndEditing(SearchBar& bar) { (void)bar; }
    // `range` (UTF-16) of the present text is to be replaced by `text` (empty: deleted).
    virtual bool shouldChangeTextInRange(SearchBar& bar, TextRange range, const std::string& text) {
        (void)bar, (void)range, (void)text;
        return true;
    }
    virtual void textDidChange(SearchBar& bar, const std::string& text) { (void)bar, (void)text; }
    virtual void searchButtonClicked(SearchBar& bar) { (void)bar; }
    virtual void cancelButtonClicked(SearchBar& bar) { (void)bar; }
};

class SearchBar : public View {
public:
    static constexpr double height = 44;

    SearchBar();
    explicit SearchBar(const Rect& frame);
    ~SearchBar() override;
    std::string className() const override { return "SearchBar"; }

    const std::string& text() const { return field_->text(); }
    void setText(std::string text) { field_->setText(std::move(text)); }
    const std::string& placeholder() const { return field_->placeholder(); }
    void setPlaceholder(std::string placeholder) { field_->setPlaceholder(std::move(placeholder)); }
    KeyboardType keyboardType() const { return field_->keyboardType(); }
    void setKeyboardType(KeyboardType type) { field_->setKeyboardType(type); }

    bool showsCancelButton() const { return showsCancel_; }
    void setShowsCancelButton(bool shows, bool animated = false);

    // none: the platform's grey.
    std::optional<Color> barTintColor() const { return barTint_; }
    void setBarTintColor(std::optional<Color> color) { barTint_ = color; setNeedsDisplay(); }

    std::shared_ptr<SearchBarDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<SearchBarDelegate> delegate) { delegate_ = std::move(delegate); }

    TextField& searchField() const { return *field_; }
    Button& cancelButton() const { return *cancel_; }

    // Editing is the search field's.
    bool becomeFirstResponder() override { return field_->becomeFirstResponder(); }
    bool resignFirstResponder() override { return field_->resignFirstResponder(); }

    Size sizeThatFits(Size size) const override { return {size.width, height}; }
    void layoutSubviews() override;
    void draw(cairo_t* cr, const Rect& rect) override;

private:
    class FieldDelegate;

    std::shared_ptr<TextField> field_;
    std::shared_ptr<Button> cancel_;
    std::shared_ptr<FieldDelegate> fieldDelegate_;
    std::weak_ptr<SearchBarDelegate> delegate_;
    std::optional<Color> barTint_;
    bool showsCancel_ = false;
};

}  // namespace platform
