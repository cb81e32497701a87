#pragma once
// A list row that reveals a row of action buttons when swiped to the left.
//
// The row's content sits on `containerView`, a white front layer (subclasses add their views
// there); behind it, at the row's right edge, `menuView` holds one button per CellMenuModel, the
// first model rightmost. A horizontal pan drags the container: it follows the finger between 0
// and 20 points past the full menu width (and springs back to exactly the menu from there); when
// the finger lifts, a drag of more than 20 points opens a closed menu (leftwards) or closes an
// open one (rightwards), a shorter one goes back. The delegate hears when a menu settles open
// (panMenuDidShowInCell), whenever it closes or the finger moves the row (panMenuDidHideInCell),
// and of a tapped button (by its model's index). A mostly vertical pan is left to the list.
//
// A cell made without menu models has no menu layer and no pan. The models are given to the
// constructor: a subclass passes the buttons its rows show.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/media/Image.h"
#include "platform/views/core/GestureRecognizer.h"
#include "ui/lists/BaseTableViewCell.h"

namespace platform {
class Button;
}

namespace muyou {

class PanMenuCell;

// One menu button.
struct CellMenuModel {
    std::string title;
    platform::ImageRef image;
    platform::Color bgColor = platform::Color::clear();
    double width = 0;  // 0 or less: 60

    static constexpr double defaultWidth = 60;
    double buttonWidth() const { return width > 0 ? width : defaultWidth; }
};

// Told of a row's menu; each message does nothing unless overridden.
class PanMenuCellDelegate {
public:
    virtual ~PanMenuCellDelegate() = default;
    virtual void panMenuDidShowInCell(PanMenuCell& cell) { (void)cell; }
    virtual void panMenuDidHideInCell(PanMenuCell& cell) { (void)cell; }
    virtual void panMenuCell(PanMenuCell& cell, int didClickAtIndex) { (void)cell, (void)didClickAtIndex; }
};

class PanMenuCell : public BaseTableViewCell {
public:
    // How far the row follows the finger past the full menu, and the drag that flips it.
    static constexpr double overshoot = 20;
    static constexpr double snapDistance = 20;
    static constexpr double slideDuration = 0.2;

    explicit PanMenuCell(platform::TableViewCellStyle style = platform::TableViewCellStyle::Default,
                         std::string reuseIdentifier = {}, std::vector<CellMenuModel> menuModels = {});
    ~PanMenuCell() override;
    std::string className() const override { return "PanMenuCell"; }

    const std::vector<CellMenuModel>& panMenuModels() const { return models_; }

    const platform::ViewRef& containerView() const { return containerView_; }
    // None when the cell has no menu.
    const platform::ViewRef& menuView() const { return menuView_; }
    // The menu's area in the cell: (width - menuWidth, 0, menuWidth, height).
    platform::Rect menuRect() const { return menuRect_; }
    double menuWidth() const { return menuWidth_; }
    // None when the cell has no menu.
    const std::shared_ptr<platform::PanGestureRecognizer>& panGestureRecognizer() const { return pan_; }

    std::shared_ptr<PanMenuCellDelegate> panMenuDelegate() const { return delegate_.lock(); }
    void setPanMenuDelegate(std::weak_ptr<PanMenuCellDelegate> delegate) { delegate_ = std::move(delegate); }

    // Whether the pan may begin: only a movement more horizontal than vertical.
    bool panShouldBegin(const platform::PanGestureRecognizer& pan) const;
    // The pan's handler: x is the finger's x in the content view.
    void cellPanGes(platform::PanGestureRecognizer& pan);
    // Moves the container during a drag (see the class comment).
    void cellViewMoveToX(double x);
    // Settles the container when the drag of `distance` (negative: leftwards) ends.
    void cellReset(double distance);
    // Sets the container's x, keeping the rest of its frame.
    void initCellFrame(double x);
    // Closes an open menu (slides the container back over 0.2 s, animated or not), then tells
    // the delegate and runs `completion`. Nothing happens, and `completion` does not run, when
    // `hidden` is false or the menu is closed already.
    void setMenuHidden(bool hidden, bool animated, std::function<void()> completion = {});
    // A menu button's action.
    void menuButtonAction(platform::Button& button);

    void setFrame(const platform::Rect& frame) override;
    void setHighlighted(bool highlighted, bool animated = false) override;

private:
    void initMenuView();
    void setupLayout();
    // Slides the container to `x` over 0.2 s, then tells the delegate the menu is shown or hidden.
    void slideTo(double x, bool shown);
    void tellShown();
    void tellHidden();

    std::vector<CellMenuModel> models_;
    platform::ViewRef containerView_, menuView_;
    platform::Rect menuRect_;
    std::shared_ptr<platform::PanGestureRecognizer> pan_;
    std::shared_ptr<platform::GestureRecognizerDelegate> panGate_;
    std::weak_ptr<PanMenuCellDelegate> delegate_;
    double startX_ = 0, cellX_ = 0;
    double menuWidth_ = 0;
};

}  // namespace muyou
