// The driver's verbs for lists: scrolling tables and collections to a row or item as a finger
// would, tapping rows and items, swiping a row to delete, the index bar, pull-to-refresh and
// load-more, and pinching.

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>

#include "platform/core/RunLoop.h"
#include "platform/testing/driver/Driver.h"
#include "platform/views/controls/Button.h"
#include "platform/views/controls/Label.h"
#include "platform/views/core/Window.h"
#include "platform/views/lists/CollectionView.h"
#include "platform/views/lists/DragRefreshControl.h"
#include "platform/views/lists/RefreshView.h"
#include "platform/views/lists/TableView.h"

namespace platform::test {

namespace {

// At most this many drags to reach a row, the top or the end.
constexpr int maximumDrags = 200;

// The part of the scroll view the content shows through, in its bounds coordinates.
Rect visibleArea(const ScrollView& scroll) {
    return scroll.bounds().inset(scroll.contentInset());
}

template <typename T>
T* attached(ScrollView& scroll) {
    for (auto& sub : scroll.subviews()) {
        if (auto* found = dynamic_cast<T*>(sub.get())) return found;
    }
    return nullptr;
}

}  // namespace

namespace {

// Moves a held finger from `from` to `to` in `steps` even steps, 0.05 s apart.
void moveHeld(const std::function<void(Point)>& moveTo, const std::function<void()>& tick, Point from, Point to,
              int steps) {
    steps = std::max(steps, 1);
    for (int i = 1; i <= steps; ++i) {
        tick();
        const double t = double(i) / steps;
        moveTo({from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t});
    }
}

}  // namespace

void Driver::dragAndHold(Point from, Point to, int steps) {
    touch(TouchPhase::Began, from);
    moveHeld([&](Point p) { touch(TouchPhase::Moved, p); }, [&] { advance(0.05); }, from, to, steps);
    advance(0.2);
    touch(TouchPhase::Moved, to);  // still: no speed left to fly on with
    touch(TouchPhase::Ended, to);
    RunLoop::main().runUntilIdle();
}

void Driver::dragAndHold(Point from, Point via, Point to) {
    touch(TouchPhase::Began, from);
    moveHeld([&](Point p) { touch(TouchPhase::Moved, p); }, [&] { advance(0.05); }, from, via, 3);
    moveHeld([&](Point p) { touch(TouchPhase::Moved, p); }, [&] { advance(0.05); }, via, to, 3);
    advance(0.2);
    touch(TouchPhase::Moved, to);  // still: no speed left to fly on with
    touch(TouchPhase::Ended, to);
    RunLoop::main().runUntilIdle();
}

namespace {

// Drags `scroll` until `shown` (the target's rectangle in content coordinates, asked afresh
// each time) is wholly in view, or as much of it as fits. False when it stops short.
bool scrollUntilShown(Driver& ui, ScrollView& scroll, const std::function<Rect()>& shown) {
    for (int i = 0; i < maximumDrags; ++i) {
        const Rect target = shown(), area = visibleArea(scroll);
        double delta = 0;  // how far the content must move up (negative: down)
        if (target.minY() < area.minY()) {
            delta = target.minY() - area.minY();
        } else if (target.maxY() > area.maxY()) {
            delta = std::min(target.maxY() - area.maxY(), target.minY() - area.minY());
        }
        if (std::abs(delta) < 0.5) return true;
        const Rect onScreen = ui.visibleRect(scroll);
        if (onScreen.isEmpty()) return false;
        // A drag of at most most of the visible height, from the side it moves away from.
        const double reach = onScreen.height() * 0.8 - PanGestureRecognizer::hysteresis;
        const double move = std::clamp(delta, -reach, reach);
        const double x = onScreen.minX() + onScreen.width() * 0.4;
        const double fromY = move > 0 ? onScreen.maxY() - onScreen.height() * 0.1 : onScreen.minY() + onScreen.height() * 0.1;
        const Point before = scroll.contentOffset();
        if (std::abs(move) <= PanGestureRecognizer::hysteresis) {
            // Too short to start a pan: go past the start distance first, then back. The
            // content follows where the finger ends, not the way it went.
            const double past = fromY - move - std::copysign(PanGestureRecognizer::hysteresis + 2, move);
            ui.dragAndHold({x, fromY}, {x, past}, {x, fromY - move});
        } else {
            ui.dragAndHold({x, fromY}, {x, fromY - move});
        }
        ui.advance(ScrollView::scrollAnimationDuration);  // let a spring back end
        if (scroll.contentOffset() == before) return false;
    }
    return false;
}

}  // namespace

TableViewCell* Driver::scrollToRow(TableView& table, IndexPath row) {
    if (row.section < 0 || row.section >= table.numberOfSections() || row.row < 0 ||
        row.row >= table.numberOfRows(row.section)) {
        failure() << "the table has no row " << toString(row) << "\n" << dumpTree();
        return nullptr;
    }
    if (!scrollUntilShown(*this, table, [&] { return table.rectForRow(row); })) {
        failure() << "could not scroll row " << toString(row) << " into view\n" << dumpTree();
        return nullptr;
    }
    window().layoutIfNeeded();
    return table.cellForRow(row);
}

CollectionViewCell* Driver::scrollToItem(CollectionView& collection, IndexPath item) {
    if (!collection.layoutAttributesForItem(item)) {
        failure() << "the collection view has no item " << toString(item) << "\n" << dumpTree();
        return nullptr;
    }
    if (!scrollUntilShown(*this, collection, [&] { return collection.layoutAttributesForItem(item)->frame; })) {
        failure() << "could not scroll item " << toString(item) << " into view\n" << dumpTree();
        return nullptr;
    }
    window().layoutIfNeeded();
    return collection.cellForItem(item);
}

namespace {

// Whether all of `view` shows on the screen in front.
bool whollyInView(const Driver& ui, const View& view) {
    if (!ui.isOnScreen(view)) return false;
    const Rect shown = ui.visibleRect(view), whole = view.convertRectTo(view.bounds(), nullptr);
    return shown.width() >= whole.width() - 0.5 && shown.height() >= whole.height() - 0.5;
}

bool hiddenOrTransparent(const View& view) {
    for (const View* v = &view; v; v = v->superview()) {
        if (v->isHidden() || v->alpha() < 0.01) return true;
    }
    return false;
}

// Drags the list by most of its visible height, slowly, towards its end (`down`: the rows below
// come up) or its top. False when the content did not move: that end is reached.
bool dragPage(Driver& ui, ScrollView& list, bool down) {
    const Rect shown = ui.visibleRect(list);
    if (shown.isEmpty()) return false;
    const Point before = list.contentOffset();
    const double x = shown.minX() + shown.width() * 0.4;
    const Point high{x, shown.minY() + shown.height() * 0.15}, low{x, shown.maxY() - shown.height() * 0.15};
    if (down) ui.dragAndHold(low, high);
    else ui.dragAndHold(high, low);
    ui.advance(ScrollView::scrollAnimationDuration);  // let a spring back end
    return !(list.contentOffset() == before);
}

}  // namespace

ScrollView* Driver::mainVerticalScrollView() const {
    ScrollView* best = nullptr;
    double bestArea = 0;
    for (ScrollView* scroll : findAll<ScrollView>()) {  // front-most first: it wins a tie
        if (!scroll->isScrollEnabled() || !scroll->scrollsVertically()) continue;
        const Rect shown = visibleRect(*scroll);
        if (const double area = shown.width() * shown.height(); area > bestArea) {
            best = scroll;
            bestArea = area;
        }
    }
    return best;
}

View* Driver::scrollToText(const std::string& text, Where where) {
    const std::string call = "scrollTo(\"" + text + "\")";
    auto inView = [&]() -> View* {
        for (View* v : findByText(text)) {
            if (whollyInView(*this, *v)) return v;
        }
        return nullptr;
    };
    if (View* v = inView()) return v;
    ScrollView* list = mainVerticalScrollView();
    if (!list) {
        fail(where, call + ": nothing on screen scrolls up or down");
        return nullptr;
    }
    const auto keep = list->weak_from_this().lock();  // the drags must not drop it meanwhile
    // Down to the end first, as a person reads on; then back up to the top.
    bool down = true;
    for (int i = 0; i < maximumDrags; ++i) {
        window().layoutIfNeeded();
        // The list holds a view showing the text that is not wholly in view yet: bring it in.
        for (View* v : findByText(text, true)) {
            if (!v->isDescendantOf(list) || hiddenOrTransparent(*v) || screenBehind(*v)) continue;
            const Rect target = v->convertRectTo(v->bounds(), list);
            scrollUntilShown(*this, *list, [target] { return target; });
            break;
        }
        if (View* v = inView()) return v;
        if (!dragPage(*this, *list, down)) {
            if (!down) break;
            down = false;
        }
    }
    fail(where, call + ": scrolling the " + list->className() + " to its end and back to its top showed no view \"" +
                    text + "\"");
    return nullptr;
}

bool Driver::tapRow(TableView& table, IndexPath row) {
    TableViewCell* cell = scrollToRow(table, row);
    if (!cell) return false;
    if (tap(*cell)) return true;
    failure() << "the tap on row " << toString(row) << " did not land on its cell\n" << dumpTree();
    return false;
}

bool Driver::tapItem(CollectionView& collection, IndexPath item) {
    CollectionViewCell* cell = scrollToItem(collection, item);
    if (!cell) return false;
    if (tap(*cell)) return true;
    failure() << "the tap on item " << toString(item) << " did not land on its cell\n" << dumpTree();
    return false;
}

Button* Driver::swipeToDelete(TableView& table, IndexPath row) {
    TableViewCell* cell = scrollToRow(table, row);
    if (!cell) return nullptr;
    const Rect shown = visibleRect(*cell);
    const Point from{shown.maxX() - 20, shown.midY()};
    dragAndHold(from, {from.x - shown.width() * 0.4, from.y});
    if (table.deleteConfirmationIndexPath() != row || !cell->deleteConfirmationButton()) {
        failure() << "swiping row " << toString(row) << " opened no delete button\n" << dumpTree();
        return nullptr;
    }
    window().layoutIfNeeded();
    return cell->deleteConfirmationButton();
}

bool Driver::tapSectionIndex(TableView& table, const std::string& title) {
    window().layoutIfNeeded();
    SectionIndexView* bar = table.sectionIndexView();
    Label* label = bar ? bar->labelForTitle(title) : nullptr;
    if (!label) {
        failure() << "the table's index bar has no title \"" << title << "\"\n" << dumpTree();
        return false;
    }
    const Rect shown = visibleRect(*label);
    if (shown.isEmpty()) {
        failure() << "the index title \"" << title << "\" is not on screen\n" << dumpTree();
        return false;
    }
    const View* hit = tapAt({shown.midX(), shown.midY()});
    if (hit == bar) return true;
    failure() << "the tap on the index title \"" << title << "\" did not reach the index bar\n" << dumpTree();
    return false;
}

bool Driver::pullToRefresh(ScrollView& scroll) {
    auto* header = attached<RefreshHeader>(scroll);
    auto* control = attached<DragRefreshControl>(scroll);
    if (!header && !control) {
        failure() << "the " << scroll.className() << " has no refresh header\n" << dumpTree();
        return false;
    }
    if (!scrollUntilShown(*this, scroll, [&] { return Rect(0, 0, 1, 1); }) &&
        scroll.contentOffset().y > scroll.minimumContentOffset().y) {
        failure() << "could not scroll to the top to pull\n" << dumpTree();
        return false;
    }
    // Past the top the content follows the finger half-way.
    const double pull = 2 * (header ? RefreshView::height : DragRefreshControl::breakDistance) + 40;
    const Rect shown = visibleRect(scroll);
    // The finger goes down near the top of what it can touch of the list: a list that reaches
    // under a bar is covered there by the bar.
    Window& win = window();
    std::optional<Point> from;
    for (double y = shown.minY() + 20; y < shown.maxY() - pull / 2 && !from; y += 10) {
        const Point p{shown.minX() + shown.width() * 0.4, y};
        const View* hit = win.hitTest(win.convertPointFrom(p, nullptr));
        if (hit && hit->isDescendantOf(&scroll)) from = p;
    }
    if (!from) {
        failure() << "no part of the " << scroll.className() << " takes a finger to pull\n" << dumpTree();
        return false;
    }
    const int before = header ? header->refreshCount() : control->refreshCount();
    dragAndHold(*from, {from->x, from->y + pull}, 8);
    const int after = header ? header->refreshCount() : control->refreshCount();
    if (after > before) return true;
    failure() << "pulling did not start the " << (header ? "refresh header" : "pull control") << "\n" << dumpTree();
    return false;
}

bool Driver::pullToLoadMore(ScrollView& scroll) {
    auto* footer = attached<RefreshFooter>(scroll);
    if (!footer) {
        failure() << "the " << scroll.className() << " has no load-more footer\n" << dumpTree();
        return false;
    }
    const auto end = [&] {
        const double bottom = std::max(scroll.contentSize().height, 1.0);
        return Rect(0, bottom - 1, 1, 1);
    };
    scrollUntilShown(*this, scroll, end);
    if (scroll.contentOffset().y < scroll.maximumContentOffset().y - 0.5) {
        failure() << "could not scroll to the end to pull\n" << dumpTree();
        return false;
    }
    const double pull = 2 * RefreshView::height + 40;
    const Rect shown = visibleRect(scroll);
    const Point from{shown.minX() + shown.width() * 0.4, shown.maxY() - 20};
    // A quick server may answer while the finger still holds: a load that began counts even
    // when it has already ended.
    const int before = footer->refreshCount();
    dragAndHold(from, {from.x, from.y - pull}, 8);
    if (footer->refreshCount() > before) return true;
    failure() << "pulling did not start the load-more footer\n" << dumpTree();
    return false;
}

bool Driver::pinch(const View& view, double scale) {
    const Rect shown = visibleRect(view);
    if (shown.isEmpty()) {
        failure() << "the " << view.className() << " to pinch is not on screen\n" << dumpTree();
        return false;
    }
    const Point middle{shown.midX(), shown.midY()};
    window().sendPinch(TouchPhase::Began, middle, 1);
    constexpr int steps = 6;
    for (int i = 1; i <= steps; ++i) {
        advance(0.05);
        window().sendPinch(TouchPhase::Moved, middle, 1 + (scale - 1) * i / steps);
    }
    window().sendPinch(TouchPhase::Ended, middle, scale);
    RunLoop::main().runUntilIdle();
    return true;
}

}  // namespace platform::test
