#pragma once
// The list screen of swipe-menu rows: it keeps track of the one row whose menu is open.
//
// A row's cells tell the screen (as their PanMenuCellDelegate, which a subclass sets in
// cellForRow) when their menu settles open or closes. While a menu is open, a transparent
// OverLayView lies over the whole screen: a touch inside the open menu goes on to the button
// under it, any other touch only closes the menu, so no two menus are ever open. A subclass
// supplies the rows' buttons (the cells' models) and acts on a tapped button in
// panMenuCell(cell, didClickAtIndex).

#include <memory>
#include <string>

#include "ui/lists/BaseTableViewController.h"
#include "ui/lists/PanMenuCell.h"

namespace muyou {

class OverLayView;

class OverLayViewDelegate {
public:
    virtual ~OverLayViewDelegate() = default;
    // The view that takes a touch at `point` (overlay coordinates) over the overlay.
    virtual platform::View* overLayViewDidHitPoint(OverLayView& overlay, platform::Point point) = 0;
};

// A clear view that hands its hit testing to its delegate (none: it takes no touches).
class OverLayView : public platform::View {
public:
    using View::View;
    std::string className() const override { return "OverLayView"; }
    std::weak_ptr<OverLayViewDelegate> delegate;
    platform::View* hitTest(platform::Point point) override;
};

class PanMenuTableViewController : public BaseTableViewController,
                                   public OverLayViewDelegate,
                                   public PanMenuCellDelegate {
public:
    std::string className() const override { return "PanMenuTableViewController"; }

    bool isMenuOpening() const { return isMenuOpening_; }
    // On: lays the overlay over the screen (once). Off: forgets the active row, takes the
    // overlay away.
    void setIsMenuOpening(bool opening);
    // Closes the open menu, animated, and then sets isMenuOpening off.
    void hideMenuActive();

    platform::View* overLayViewDidHitPoint(OverLayView& overlay, platform::Point point) override;
    void panMenuDidShowInCell(PanMenuCell& cell) override;
    void panMenuDidHideInCell(PanMenuCell& cell) override;

protected:
    std::shared_ptr<PanMenuCell> activeCell;
    std::shared_ptr<OverLayView> overLayView;

private:
    bool isMenuOpening_ = false;
};

}  // namespace muyou
