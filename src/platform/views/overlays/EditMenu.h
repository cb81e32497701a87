#pragma once
// The edit menu: one shared menu of items (titles with actions) in a dark bubble whose arrow
// points at a target rectangle: above it where there is room below the status bar, else below
// it, kept inside the window. It shows over the key window until an item is tapped (the menu goes,
// then the item's action runs), a touch begins anywhere else (the touch goes on to what it
// touched) or it is hidden in code. Setting the items of a shown menu shows the new ones; a
// menu without items does not show.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Geometry.h"

namespace platform {

class View;
class EditMenuView;

struct MenuItem {
    std::string title;
    std::function<void()> action;
};

enum class MenuArrowDirection { Down, Up };  // Down: the menu is above its target

class EditMenu {
public:
    static constexpr double menuHeight = 36;
    static constexpr double arrowHeight = 9;

    static EditMenu& shared();

    const std::vector<MenuItem>& menuItems() const { return items_; }
    void setMenuItems(std::vector<MenuItem> items);

    // `rect` in `view`'s coordinates; the view's window is where the menu shows.
    void setTargetRect(const Rect& rect, View* view);
    bool isMenuVisible() const;
    void setMenuVisible(bool visible, bool animated = false);

    // While visible: the bubble with its arrow, in window coordinates, and where the arrow points.
    Rect menuFrame() const;
    MenuArrowDirection arrowDirection() const { return arrow_; }
    // The menu's view while visible (its items are buttons titled as the items).
    View* menuView() const;

    // Hides it and forgets items and target. The test fixtures call this.
    void reset();

private:
    EditMenu() = default;
    void show(bool animated);
    void hide();
    void perform(std::size_t index);

    std::vector<MenuItem> items_;
    Rect targetRect_;
    std::weak_ptr<View> targetView_;
    std::shared_ptr<EditMenuView> view_;
    MenuArrowDirection arrow_ = MenuArrowDirection::Down;
};

}  // namespace platform
