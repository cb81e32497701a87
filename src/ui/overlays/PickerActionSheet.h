#pragma once
// A bottom sheet with a grid of icon buttons and captions (the layout of a share-target sheet)
// above a "取消" bar, sliding up over a dimmed key window.
//
// show() builds the sheet afresh on the key window: a dimming layer over the whole window (a tap
// on it cancels) and the sheet with its white panel, which rises from the bottom edge over
// 0.3 s. The panel is rows x 90 + 100 high with a title and rows x 90 + 70 without, rows being
// the items divided by `lineCount`, rounded up. A tap on an item slides the sheet out and then
// tells the delegate the item's index; a cancel (the dimming layer, "取消") tells the delegate
// at once and then slides the sheet out. Once out, the sheet and its layer leave the window.
//
// Both constructors give 4 items a row; a `lineCount` below 1 lays out 4 a row as well.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/views/core/View.h"

namespace platform {
class Button;
class Label;
}  // namespace platform

namespace muyou {

class PickerActionSheet;
class NHBottomView;

// Told of the sheet's outcome; each message does nothing unless overridden.
class PickerActionSheetDelegate {
public:
    virtual ~PickerActionSheetDelegate() = default;
    virtual void actionSheet(PickerActionSheet& sheet, int clickedAtIndex) { (void)sheet, (void)clickedAtIndex; }
    virtual void actionSheetDidCancel(PickerActionSheet& sheet) { (void)sheet; }
};

class PickerActionSheet : public platform::View {
public:
    static constexpr int defaultLineCount = 4;
    static constexpr double rowHeight = 90;
    static constexpr double iconSize = 48;
    static constexpr double barHeight = 50;
    static constexpr double slideDuration = 0.3;
    static constexpr double dimmedAlpha = 0.4;
    // The sheet's height while it is below the window (before it rises and after it falls).
    static constexpr double hiddenHeight = 161;

    // The panel's height for `items` items.
    static double panelHeight(std::size_t items, int lineCount, bool titled);

    PickerActionSheet();
    explicit PickerActionSheet(std::weak_ptr<PickerActionSheetDelegate> delegate);
    std::string className() const override { return "PickerActionSheet"; }

    std::vector<std::string> nameArray;  // each item's caption
    std::vector<std::string> iconArray;  // each item's image name, same order
    int lineCount = defaultLineCount;    // items a row
    std::weak_ptr<PickerActionSheetDelegate> pickerDelegate;
    std::string title;                   // the title line; empty: none

    void show();
    // Tells the delegate of the cancel, then slides the sheet out.
    void dismiss();
    // Slides the sheet out, removes it and its dimming layer, then runs `completion`.
    void dismissWithCompletion(std::function<void()> completion);
    // An item's action: slides out, then reports the item (the button's tag).
    void touchedButton(platform::Button& button);

    // Made by show(); none before.
    const platform::ViewRef& backgroundView() const { return backgroundView_; }
    const platform::ViewRef& sheetView() const { return sheetView_; }
    const std::shared_ptr<platform::Label>& lbSheetTitle() const { return title_; }
    const std::shared_ptr<NHBottomView>& bottomView() const { return bottom_; }

private:
    int itemsPerRow() const { return lineCount >= 1 ? lineCount : defaultLineCount; }

    platform::ViewRef backgroundView_, sheetView_;
    std::shared_ptr<platform::Label> title_;
    std::shared_ptr<NHBottomView> bottom_;
};

}  // namespace muyou
