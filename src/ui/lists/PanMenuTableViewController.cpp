/*
 * Tracks the one row with an open menu and keeps a clear overlay in front of the list meanwhile. A
 * row's shown message lays the overlay and sets activeCell; a touch then goes through the
 * overlay's hit test, which either reaches into that row or starts closing it. The row's hidden
 * message clears both again.
 */
#include "ui/lists/PanMenuTableViewController.h"

namespace muyou {

using platform::Point;
using platform::View;

View* OverLayView::hitTest(Point point) {
    if (isHidden() || !isUserInteractionEnabled() || alpha() < 0.01) return nullptr;
    const auto d = delegate.lock();
    return d ? d->overLayViewDidHitPoint(*this, point) : nullptr;
}

void PanMenuTableViewController::setIsMenuOpening(bool opening) {
    isMenuOpening_ = opening;
    if (opening) {
        if (overLayView) return;
        overLayView = View::make<OverLayView>(view()->bounds());
        overLayView->setBackgroundColor(platform::Color::clear());
        overLayView->delegate = std::dynamic_pointer_cast<PanMenuTableViewController>(sharedFromThis());
        view()->addSubview(overLayView);
        return;
    }
    activeCell.reset();
    if (overLayView) overLayView->removeFromSuperview();
    overLayView.reset();
}

void PanMenuTableViewController::hideMenuActive() {
    if (!activeCell) return;
    std::weak_ptr<PanMenuTableViewController> weak =
        std::dynamic_pointer_cast<PanMenuTableViewController>(sharedFromThis());
    // If the row reports to this screen, its hidden message has come before this block, which then
    // finds nothing left to remove.
    activeCell->setMenuHidden(true, true, [weak] {
        if (auto screen = weak.lock()) screen->setIsMenuOpening(false);
    });
}

View* PanMenuTableViewController::overLayViewDidHitPoint(OverLayView& overlay, Point point) {
    if (activeCell) {
        const Point inView = overlay.convertPointTo(point, view().get());
        const platform::Rect menu = activeCell->convertRectTo(activeCell->menuRect(), view().get());
        // The menu is compared in the screen's coordinates, but the row's hitTest() takes the
        // point in its own.
        if (menu.contains(inView)) return activeCell->hitTest(overlay.convertPointTo(point, activeCell.get()));
    }
    hideMenuActive();
    // Answering with the overlay keeps the touch from the list below.
    return &overlay;
}

void PanMenuTableViewController::panMenuDidShowInCell(PanMenuCell& cell) {
    setIsMenuOpening(true);
    activeCell = std::static_pointer_cast<PanMenuCell>(cell.sharedFromThis());
}

void PanMenuTableViewController::panMenuDidHideInCell(PanMenuCell& cell) {
    (void)cell;
    setIsMenuOpening(false);
}

}  // namespace muyou
