#pragma once
// A picker: spinning wheels (components) side by side, each a column of rows whose chosen row
// rests in the band across the middle; rows fade as they turn away from it. The data source gives the components and their rows; the
// delegate gives the widths, the row heights and what a row shows (a title, or a view; a view
// whose row has scrolled away is handed back for reuse), and hears when a person has chosen a
// row: a spin, or a tap on a row, has come to rest on it (didSelectRow, also when it rests on the
// row it started from). Choosing in code (selectRow) tells nobody.
//
// A wheel always comes to rest on a row, and what a person does rests at once, the picker told
// then: a drag ends on the row nearest where the content would stop (the scroll view's
// willEndDragging target: where the finger left it, or further on for a flick), a drag taken
// away on the row nearest the band, a tap on a row on that row, a mouse wheel's turn a row a
// notch on. Only selectRow(animated) moves over ScrollView::scrollAnimationDuration of the clock.
// Counts and heights are asked when the picker first needs them and again on reload; a reload
// keeps each wheel's row, cut back to its last row.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/views/controls/ScrollView.h"
#include "platform/views/core/View.h"
#include "platform/views/text/Font.h"

namespace platform {

class PickerView;

class PickerViewDataSource {
public:
    virtual ~PickerViewDataSource() = default;
    virtual int numberOfComponents(PickerView& picker) = 0;
    virtual int numberOfRowsInComponent(PickerView& picker, int component) = 0;
};

class PickerViewDelegate {
public:
    virtual ~PickerViewDelegate() = default;
    // None: the components share the picker's width.
    virtual std::optional<double> widthForComponent(PickerView& picker, int component) {
        (void)picker, (void)component;
        return std::nullopt;
    }
    // None: PickerView::defaultRowHeight.
    virtual std::optional<double> rowHeightForComponent(PickerView& picker, int component) {
        (void)picker, (void)component;
        return std::nullopt;
    }
    // Shown centred in the picker's font when viewForRow gives no view. None: an empty row.
    virtual std::optional<std::string> titleForRow(PickerView& picker, int row, int component) {
        (void)picker, (void)row, (void)component;
        return std::nullopt;
    }
    // The view of a row, sized to the row by the picker. `reusing` is a view of this wheel whose
    // row has scrolled away (none when there is no such view); it may be filled and returned.
    // None: the title is shown.
    virtual ViewRef viewForRow(PickerView& picker, int row, int component, ViewRef reusing) {
        (void)picker, (void)row, (void)component, (void)reusing;
        return nullptr;
    }
    virtual void didSelectRow(PickerView& picker, int row, int component) {
        (void)picker, (void)row, (void)component;
    }
};

// One wheel of a picker: a scroll view of rows that snaps to them.
class PickerWheel : public ScrollView, public ScrollViewDelegate {
public:
    PickerWheel(PickerView& picker, int component);
    ~PickerWheel() override;
    std::string className() const override { return "PickerWheel"; }

    int component() const { return component_; }
    int rowCount() const { return rowCount_; }
    double rowHeight() const { return rowHeight_; }
    // The row at rest in the band, or the one a spin is going to; -1 without rows.
    int selectedRow() const { return rowCount_ > 0 ? selected_ : -1; }
    // Whether a drag, a snap or an animated selection is under way.
    bool isMoving() const;
    // Rows a notch: a turn comes to rest on its row at once (parts of a notch add up).
    void scrollByWheel(Point notches) override;

    // New counts from the data source: rows go back to the reuse pool and are asked for again.
    void load(int rows, double rowHeight);
    // Moves the band to `row` (clamped); a person's choice (tap, spin) tells the picker on rest.
    void showRow(int row, bool animated);
    // The content offset that puts `row` in the band, and the row nearest the band at `offsetY`.
    double offsetForRow(int row) const;
    int rowNearOffset(double offsetY) const;
    // The view shown for `row`, while the row is on the wheel.
    View* viewForRow(int row) const;

    void layoutSubviews() override;

    // Its own scroll view delegate: the snapping.
    void scrollViewWillBeginDragging(ScrollView& scrollView) override;
    void scrollViewWillEndDragging(ScrollView& scrollView, Point velocity, Point& targetContentOffset) override;
    void scrollViewDidEndDragging(ScrollView& scrollView, bool willDecelerate) override;
    void scrollViewDidEndDecelerating(ScrollView& scrollView) override;
    void scrollViewDidEndScrollingAnimation(ScrollView& scrollView) override;

protected:
    void contentOffsetDidChange() override;

private:
    void placeRows();
    void recycleAll();
    ViewRef makeRow(int row);
    void comeToRest();
    void handleTap(Point point);

    std::weak_ptr<View> picker_;
    int component_ = 0;
    int rowCount_ = 0;
    double rowHeight_ = 0;
    int selected_ = 0;
    bool chosen_ = false;         // a person moved it: the picker is told when it rests
    bool animating_ = false;      // an animated move to a row is under way
    double wheelNotches_ = 0;     // the part of a notch turned but not yet a row
    std::map<int, ViewRef> shown_;
    std::vector<ViewRef> reusable_;
};

class PickerView : public View {
public:
    static constexpr double defaultHeight = 216;
    static constexpr double defaultRowHeight = 32;
    static constexpr double componentSpacing = 5;

    PickerView();
    explicit PickerView(const Rect& frame);
    ~PickerView() override;
    std::string className() const override { return "PickerView"; }

    std::shared_ptr<PickerViewDataSource> dataSource() const { return dataSource_.lock(); }
    void setDataSource(std::weak_ptr<PickerViewDataSource> dataSource);
    std::shared_ptr<PickerViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<PickerViewDelegate> delegate);

    // As last loaded from the data source.
    int numberOfComponents() const;
    int numberOfRowsInComponent(int component) const;
    // The width the component's rows get and their height.
    Size rowSizeForComponent(int component) const;

    // The row in the band of the component; -1 without rows or without such a component.
    int selectedRowInComponent(int component) const;
    void selectRow(int row, int component, bool animated);

    void reloadAllComponents();
    void reloadComponent(int component);

    // The view shown for a row while the row is on its wheel.
    View* viewForRow(int row, int component) const;
    // The wheel of a component (none for a component the picker does not have).
    PickerWheel* wheel(int component) const;

    bool showsSelectionIndicator() const { return showsSelectionIndicator_; }
    void setShowsSelectionIndicator(bool on) { showsSelectionIndicator_ = on; setNeedsDisplay(); }
    // Of the titles the picker draws itself.
    const Font& font() const { return font_; }
    void setFont(Font font) { font_ = font; }

    Size sizeThatFits(Size size) const override { return {size.width, defaultHeight}; }
    void layoutSubviews() override;
    void draw(cairo_t* cr, const Rect& rect) override;

private:
    friend class PickerWheel;
    void ensureLoaded() const;
    void loadComponent(int component);
    // From a wheel that a person brought to rest.
    void wheelDidSelect(int component, int row);

    std::weak_ptr<PickerViewDataSource> dataSource_;
    std::weak_ptr<PickerViewDelegate> delegate_;
    std::vector<std::shared_ptr<PickerWheel>> wheels_;
    bool loaded_ = false;
    bool showsSelectionIndicator_ = true;
    Font font_ = Font::system(21);
};

}  // namespace platform
