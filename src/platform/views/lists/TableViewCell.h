#pragma once
// A table row's view. Callers put their views into the content view; the standard styles lay
// out an image view and one or two labels there:
//
//   Default   image, then the text label over the rest of the row
//   Subtitle  image, then the text label above a smaller detail label
//   Value1    text label on the left, grey detail label right-aligned
//   Value2    small blue text label right-aligned in a 67-point column, detail label after it
//
// The content view spans the cell less the accessory on the right (a disclosure chevron, a
// checkmark or a view of the caller's), less the editing control on the left while editing, and
// less the separator line at the bottom, which the table shows or hides for all its rows.
//
// Highlight and selection: a cell whose selection style is not None shows its selected
// background view (a grey one unless the caller sets another) while highlighted or selected,
// and highlights its labels. Subclasses may override setHighlighted and setSelected to draw
// their own look. The table calls prepareForReuse before handing a reused cell out again.
//
// Swipe to delete: the table opens a red delete button at the right edge, sliding the content
// view left by its width; a tap on it commits the deletion through the table's data source.

#include <functional>
#include <memory>
#include <string>

#include "platform/views/core/View.h"

namespace platform {

class Label;
class ImageView;
class Button;

enum class TableViewCellStyle { Default, Value1, Value2, Subtitle };
enum class TableViewCellSelectionStyle { None, Blue, Gray, Default };
enum class TableViewCellAccessory { None, DisclosureIndicator, Checkmark };
enum class TableViewCellEditingStyle { None, Delete, Insert };

class TableViewCell : public View {
public:
    explicit TableViewCell(TableViewCellStyle style = TableViewCellStyle::Default, std::string reuseIdentifier = {});
    ~TableViewCell() override;
    std::string className() const override { return "TableViewCell"; }

    TableViewCellStyle style() const { return style_; }
    const std::string& reuseIdentifier() const { return reuseIdentifier_; }

    // Holds the row's content; add subviews here.
    View& contentView() const { return *contentView_; }
    const ViewRef& contentViewRef() const { return contentView_; }
    // The standard views, inside the content view. There is no detail label in the Default
    // style. Empty labels and an image view without an image take no room.
    Label& textLabel() const { return *textLabel_; }
    Label* detailTextLabel() const { return detailTextLabel_.get(); }
    ImageView& imageView() const { return *imageView_; }

    TableViewCellAccessory accessoryType() const { return accessoryType_; }
    void setAccessoryType(TableViewCellAccessory type);
    // A view of the caller's in place of the standard accessory.
    const ViewRef& accessoryView() const { return accessoryView_; }
    void setAccessoryView(ViewRef view);

    TableViewCellSelectionStyle selectionStyle() const { return selectionStyle_; }
    void setSelectionStyle(TableViewCellSelectionStyle style);
    // Behind the content view; the selected one shows over it while highlighted or selected.
    const ViewRef& backgroundView() const { return backgroundView_; }
    void setBackgroundView(ViewRef view);
    // A grey view unless set.
    const ViewRef& selectedBackgroundView();
    void setSelectedBackgroundView(ViewRef view);

    bool isHighlighted() const { return highlighted_; }
    virtual void setHighlighted(bool highlighted, bool animated = false);
    bool isSelected() const { return selected_; }
    virtual void setSelected(bool selected, bool animated = false);

    // Called by the table before a reused cell is handed out: clears highlight, selection and
    // any open delete button. Subclasses reset their own content here.
    virtual void prepareForReuse();

    bool isEditing() const { return editing_; }
    virtual void setEditing(bool editing, bool animated = false);
    // The round control on the left of a deletable row in editing mode; none otherwise.
    Button* editingControl() const { return editingControl_.get(); }
    // The open delete button; none while closed.
    Button* deleteConfirmationButton() const { return deleteButton_.get(); }
    bool showingDeleteConfirmation() const { return deleteButton_ != nullptr; }

    // Left and right are used: the separator line's margins.
    EdgeInsets separatorInset() const { return separatorInset_; }
    void setSeparatorInset(EdgeInsets insets);
    // The separator at the bottom of the row, in window-independent cell coordinates; none when
    // the table shows no separators.
    std::optional<Rect> separatorFrame() const;

    void setFrame(const Rect& frame) override;
    void layoutSubviews() override;

    // --- Used by the table ---
    struct TableLook {
        bool separatorVisible = true;
        Color separatorColor;
        EdgeInsets separatorInset;
    };
    void applyTableLook(const TableLook& look);
    // Opens the delete button titled `title`; `commit` runs when it is tapped.
    void showDeleteConfirmation(const std::string& title, std::function<void()> commit, bool animated);
    void hideDeleteConfirmation(bool animated);
    // Shows the editing control; `tapped` runs when it is tapped (it opens the delete button).
    void setEditingControl(bool shown, std::function<void()> tapped);

protected:
    // Lays out the standard image view and labels inside the content view's bounds.
    virtual void layoutStandardViews(const Rect& content);

private:
    void updateHighlight(bool animated);
    double accessoryWidth() const;

    TableViewCellStyle style_;
    std::string reuseIdentifier_;
    ViewRef contentView_;
    std::shared_ptr<Label> textLabel_, detailTextLabel_;
    std::shared_ptr<ImageView> imageView_;
    TableViewCellAccessory accessoryType_ = TableViewCellAccessory::None;
    ViewRef accessoryView_, standardAccessory_;
    TableViewCellSelectionStyle selectionStyle_ = TableViewCellSelectionStyle::Default;
    ViewRef backgroundView_, selectedBackgroundView_;
    bool highlighted_ = false, selected_ = false, editing_ = false;
    std::shared_ptr<Button> editingControl_, deleteButton_;
    ViewRef separator_;
    EdgeInsets separatorInset_{0, 15, 0, 0};
    bool separatorInsetSet_ = false;  // the cell's own, over the table's
    TableLook look_;
};

}  // namespace platform
