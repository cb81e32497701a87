/*
 * Shows a scrolling set of items, taking frames from a layout object and cells from a data source,
 * and holds views only for the elements the layout returns for the current bounds. Item counts are
 * loaded first, then the layout is prepared, then layoutSubviews compares the wanted elements with
 * the shown ones, recycles the surplus and asks for the rest. Edits collect in pending_ and are
 * applied together, which moves the shown cells and the selection to their new index paths before
 * the next layout pass. A touch highlights one item, and lifting the finger on it turns into a
 * selection.
 */
#include "platform/views/lists/CollectionView.h"

#include <algorithm>
#include <stdexcept>

#include <fmt/format.h>

#include "platform/core/RunLoop.h"

namespace platform {

// --- Cells ---

CollectionViewCell::CollectionViewCell() : CollectionViewCell(Rect()) {}

CollectionViewCell::CollectionViewCell(const Rect& frame) : CollectionReusableView(frame) {
    contentView_ = View::make(bounds());
    addSubview(contentView_);
}

void CollectionViewCell::setBackgroundView(ViewRef view) {
    if (backgroundView_) backgroundView_->removeFromSuperview();
    backgroundView_ = std::move(view);
    // Index 0 puts this view behind the selected background, which goes directly below the content
    // view. The order from the back is therefore background, selected background, content,
    // whichever setter runs first.
    if (backgroundView_) insertSubview(backgroundView_, 0);
    updateBackground();
    setNeedsLayout();
}

void CollectionViewCell::setSelectedBackgroundView(ViewRef view) {
    if (selectedBackgroundView_) selectedBackgroundView_->removeFromSuperview();
    selectedBackgroundView_ = std::move(view);
    if (selectedBackgroundView_) insertSubviewBelow(selectedBackgroundView_, contentView_.get());
    updateBackground();
    setNeedsLayout();
}

void CollectionViewCell::setSelected(bool selected) {
    selected_ = selected;
    updateBackground();
}

void CollectionViewCell::setHighlighted(bool highlighted) {
    highlighted_ = highlighted;
    updateBackground();
}

void CollectionViewCell::updateBackground() {
    // Either flag shows the view, so a selected cell keeps its selected background when the
    // highlight ends.
    if (selectedBackgroundView_) selectedBackgroundView_->setHidden(!(selected_ || highlighted_));
}

void CollectionViewCell::prepareForReuse() {
    // A queued cell may still carry the state of the item it last showed. The collection view sets
    // the selection again when it places the cell, but not the highlight, so that must be cleared
    // here.
    selected_ = highlighted_ = false;
    updateBackground();
}

void CollectionViewCell::layoutSubviews() {
    const Rect b = bounds();
    contentView_->setFrame(b);
    if (backgroundView_) backgroundView_->setFrame(b);
    if (selectedBackgroundView_) selectedBackgroundView_->setFrame(b);
}

// --- Collection view ---

namespace {
// Cells use an empty kind, so the identifier "a" gives "\na" for a cell and "header\na" for a view
// of kind "header". Keeping the two apart is what makes the static cast to CollectionViewCell in
// dequeueReusableCell valid.
std::string queueKey(const std::string& kind, const std::string& identifier) {
    return kind + "\n" + identifier;
}
}  // namespace

CollectionView::CollectionView(const Rect& frame, std::shared_ptr<CollectionViewLayout> layout) : ScrollView(frame) {
    setBackgroundColor(Color::black());
    setCollectionViewLayout(std::move(layout));
}

CollectionView::~CollectionView() {
    // The layout is shared and may outlive this view, so its back pointer has to be cleared.
    if (layout_) layout_->collectionView_ = nullptr;
}

void CollectionView::setCollectionViewLayout(std::shared_ptr<CollectionViewLayout> layout) {
    // Throws before anything changes, so the current layout stays attached. Past this point
    // layout_ is never null, and the other methods use it without a check.
    if (!layout) throw std::logic_error("a collection view needs a layout");
    if (layout_) layout_->collectionView_ = nullptr;
    layout_ = std::move(layout);
    layout_->collectionView_ = this;
    layoutInvalidated();
}

void CollectionView::setDataSource(std::weak_ptr<CollectionViewDataSource> dataSource) {
    dataSource_ = std::move(dataSource);
    // Before the first load there is nothing to refresh; ensureLoaded reads the counts from
    // whichever source is set when they are first needed.
    if (loaded_) reloadData();
}

void CollectionView::setDelegate(std::weak_ptr<CollectionViewDelegate> delegate) {
    collectionDelegate_ = delegate;
    ScrollView::setDelegate(std::weak_ptr<ScrollViewDelegate>(delegate));
    layoutInvalidated();
}

// Only marks the layout as stale. The work happens in prepare(), on the next layout pass or the
// next query that needs attributes, so several invalidations in a row cost one preparation.
void CollectionView::layoutInvalidated() {
    prepared_ = false;
    setNeedsLayout();
}

// --- Reuse ---

void CollectionView::registerCellFactory(const std::string& reuseIdentifier, CellFactory factory) {
    cellFactories_[reuseIdentifier] = std::move(factory);
}

void CollectionView::registerSupplementaryFactory(const std::string& kind, const std::string& reuseIdentifier,
                                                  SupplementaryFactory factory) {
    supplementaryFactories_[{kind, reuseIdentifier}] = std::move(factory);
}

std::shared_ptr<CollectionViewCell> CollectionView::dequeueReusableCell(const std::string& reuseIdentifier,
                                                                        IndexPath indexPath) {
    auto& queue = reuseQueues_[queueKey({}, reuseIdentifier)];
    // Takes the view queued last, if there is one, and resets it before the data source fills it
    // again. A factory runs only when the queue is empty.
    if (!queue.empty()) {
        auto cell = std::static_pointer_cast<CollectionViewCell>(std::move(queue.back()));
        queue.pop_back();
        cell->prepareForReuse();
        return cell;
    }
    auto factory = cellFactories_.find(reuseIdentifier);
    if (factory == cellFactories_.end()) {
        throw std::logic_error(fmt::format("no cell class is registered for the reuse identifier \"{}\" (item {})",
                                           reuseIdentifier, toString(indexPath)));
    }
    auto cell = factory->second();
    // The identifier stamped here is what recycle() later uses to find the queue, so it must match
    // the one the cell was asked for with.
    cell->reuseIdentifier_ = reuseIdentifier;
    return cell;
}

std::shared_ptr<CollectionReusableView> CollectionView::dequeueReusableSupplementaryView(const std::string& kind,
                                                                                        const std::string& reuseIdentifier,
                                                                                        IndexPath indexPath) {
    auto& queue = reuseQueues_[queueKey(kind, reuseIdentifier)];
    if (!queue.empty()) {
        auto view = std::move(queue.back());
        queue.pop_back();
        view->prepareForReuse();
        return view;
    }
    auto factory = supplementaryFactories_.find({kind, reuseIdentifier});
    if (factory == supplementaryFactories_.end()) {
        throw std::logic_error(fmt::format("no {} view class is registered for the reuse identifier \"{}\" (section {})",
                                           kind, reuseIdentifier, indexPath.section));
    }
    auto view = factory->second();
    view->reuseIdentifier_ = reuseIdentifier;
    return view;
}

void CollectionView::recycle(const std::shared_ptr<CollectionViewCell>& cell) {
    cell->removeFromSuperview();
    // A cell that faded out after a deletion arrives with alpha 0 and would be invisible on its
    // next use.
    cell->setAlpha(1);
    // A cell that was not made by dequeueReusableCell may have no identifier; it is not queued and
    // is simply let go.
    if (!cell->reuseIdentifier().empty()) reuseQueues_[queueKey({}, cell->reuseIdentifier())].push_back(cell);
}

// --- Data ---

void CollectionView::loadCounts() {
    auto source = dataSource();
    counts_.clear();
    // No data source means zero sections, and negative answers count as zero, so counts_ never
    // holds a negative number.
    const int sections = source ? std::max(source->numberOfSections(*this), 0) : 0;
    for (int s = 0; s < sections; ++s) counts_.push_back(std::max(source->numberOfItems(*this, s), 0));
    loaded_ = true;
    prepared_ = false;
}

void CollectionView::ensureLoaded() {
    if (!loaded_) loadCounts();
}

void CollectionView::prepare() {
    ensureLoaded();
    if (prepared_) return;
    // Set before the layout is called, so that a layout asking this view for something that leads
    // back to prepare() returns at once instead of recursing.
    prepared_ = true;
    layout_->prepareLayout();
    setContentSize(layout_->collectionViewContentSize());
}

void CollectionView::reloadData() {
    // Holds a strong reference for the whole call, since the data source and layout callbacks
    // below could release the last outside owner.
    const auto keep = weakView().lock();
    for (auto& [path, cell] : std::exchange(visible_, {})) recycle(cell);
    // Emptying leaving_ also disarms the fades still running: their completions no longer find the
    // cell there and return without recycling it a second time.
    for (auto& view : std::exchange(leaving_, {})) recycle(view);
    for (auto& [key, view] : visibleSupplementary_) {
        view->removeFromSuperview();
        if (!view->reuseIdentifier().empty()) reuseQueues_[queueKey(key.first, view->reuseIdentifier())].push_back(view);
    }
    visibleSupplementary_.clear();
    selected_.clear();
    touchedItem_.reset();
    arriving_.clear();
    loadCounts();
    prepare();
    // If the content got shorter, the offset is pulled back to the new end: at offset 900 with a
    // new maximum of 400 it becomes 400. A drag in progress is left to itself.
    if (!isDragging()) {
        const Point max = maximumContentOffset();
        if (contentOffset().y > max.y) setContentOffset({contentOffset().x, max.y});
    }
    setNeedsLayout();
}

int CollectionView::numberOfSections() {
    ensureLoaded();
    return int(counts_.size());
}

int CollectionView::numberOfItems(int section) {
    ensureLoaded();
    // A section out of range has zero items, so callers can probe with stale index paths.
    return section >= 0 && section < int(counts_.size()) ? counts_[std::size_t(section)] : 0;
}

bool CollectionView::hasItem(IndexPath path) {
    return path.section >= 0 && path.section < numberOfSections() && path.item() >= 0 &&
           path.item() < numberOfItems(path.section);
}

void CollectionView::noteChange() {
    // Outside a batch each edit is applied at once. Inside one it waits in pending_ until the
    // outermost performBatchUpdates ends.
    if (batchDepth_ == 0) applyChanges(std::exchange(pending_, ListChanges{}));
}

void CollectionView::insertItems(const std::vector<IndexPath>& indexPaths) {
    ensureLoaded();
    pending_.insertedItems.insert(indexPaths.begin(), indexPaths.end());
    noteChange();
}

void CollectionView::deleteItems(const std::vector<IndexPath>& indexPaths) {
    ensureLoaded();
    pending_.deletedItems.insert(indexPaths.begin(), indexPaths.end());
    noteChange();
}

void CollectionView::reloadItems(const std::vector<IndexPath>& indexPaths) {
    ensureLoaded();
    // A reload is recorded as a deletion and an insertion at the same index path, so the item goes
    // through the same path as the other edits.
    pending_.deletedItems.insert(indexPaths.begin(), indexPaths.end());
    pending_.insertedItems.insert(indexPaths.begin(), indexPaths.end());
    noteChange();
}

void CollectionView::insertSections(const std::set<int>& sections) {
    ensureLoaded();
    pending_.insertedSections.insert(sections.begin(), sections.end());
    noteChange();
}

void CollectionView::deleteSections(const std::set<int>& sections) {
    ensureLoaded();
    pending_.deletedSections.insert(sections.begin(), sections.end());
    noteChange();
}

void CollectionView::reloadSections(const std::set<int>& sections) {
    ensureLoaded();
    pending_.deletedSections.insert(sections.begin(), sections.end());
    pending_.insertedSections.insert(sections.begin(), sections.end());
    noteChange();
}

void CollectionView::performBatchUpdates(const std::function<void()>& updates, std::function<void(bool)> completion) {
    // The old counts must be read before updates() changes the data, because applyChanges compares
    // them with the counts it reads afterwards.
    ensureLoaded();
    const auto keep = weakView().lock();
    ++batchDepth_;
    try {
        if (updates) updates();
    } catch (...) {
        // The depth is restored and the collected edits dropped, so a failed batch neither blocks
        // later edits nor leaks into them.
        --batchDepth_;
        pending_ = ListChanges{};
        throw;
    }
    --batchDepth_;
    if (batchDepth_ == 0) applyChanges(std::exchange(pending_, ListChanges{}));
    if (completion) {
        // The completion is timed from the run loop rather than tied to the animations, so it is
        // called later with true even when the batch changed nothing.
        RunLoop::main().postAfter(Duration(updateDuration), [completion = std::move(completion)] { completion(true); });
    }
}

void CollectionView::applyChanges(const ListChanges& changes) {
    if (changes.empty()) return;
    const auto keep = weakView().lock();
    auto source = dataSource();
    std::vector<int> counts;
    const int sections = source ? std::max(source->numberOfSections(*this), 0) : 0;
    for (int s = 0; s < sections; ++s) counts.push_back(std::max(source->numberOfItems(*this, s), 0));
    // The mapping is worked out before any shown state is touched. If the edits and the counts
    // give no mapping, the throw leaves counts_, visible_ and selected_ as they were.
    const ListUpdateResult result = mapListChanges(counts_, counts, changes, "item");
    if (!result.mapping) throw std::logic_error("invalid collection view update: " + result.error);
    const ListMapping& mapping = *result.mapping;

    touchedItem_.reset();
    std::set<IndexPath> selected;
    // The selection follows its items to their new places, and items that are gone drop out of it.
    for (const IndexPath& p : selected_) {
        if (auto moved = mapping.newIndexPath(p)) selected.insert(*moved);
    }
    selected_ = std::move(selected);
    std::map<IndexPath, std::shared_ptr<CollectionViewCell>> staying;
    for (auto& [path, cell] : std::exchange(visible_, {})) {
        // When item 0 of a section is deleted, the cell shown for item 2 is filed under item 1. It
        // keeps its old frame for now, and the layout pass at the end moves it to the new one.
        if (auto moved = mapping.newIndexPath(path)) {
            staying[*moved] = cell;
            continue;
        }
        // Fades out on the clock, then back to its queue.
        leaving_.push_back(cell);
        // The completion holds the cell strongly but the collection view weakly, so a fade does
        // not keep the view alive. It looks the cell up in leaving_ first, because reloadData may
        // already have recycled it and a second recycle would queue the same cell twice.
        View::animate(updateDuration, [&cell = cell] { cell->setAlpha(0); }, [weak = weakView(), cell = cell](bool) {
            auto self = std::static_pointer_cast<CollectionView>(weak.lock());
            if (!self) return;
            auto it = std::find(self->leaving_.begin(), self->leaving_.end(), cell);
            if (it == self->leaving_.end()) return;
            self->leaving_.erase(it);
            self->recycle(cell);
        });
    }
    visible_ = std::move(staying);
    for (auto& [path, cell] : visible_) cell->setSelected(selected_.count(path) > 0);
    // Supplementary views are asked again for their sections' new places.
    for (auto& [key, view] : std::exchange(visibleSupplementary_, {})) {
        view->removeFromSuperview();
        if (!view->reuseIdentifier().empty()) reuseQueues_[queueKey(key.first, view->reuseIdentifier())].push_back(view);
    }
    // Must come before the loop over inserted sections, whose numbers index the new counts.
    counts_ = std::move(counts);
    arriving_ = changes.insertedItems;
    for (int s : changes.insertedSections) {
        // An inserted section brings all its items along: section 1 with 3 items adds items 0, 1
        // and 2 of section 1 to the set that fades in.
        for (int i = 0; i < counts_[std::size_t(s)]; ++i) arriving_.insert(IndexPath::item(i, s));
    }
    prepared_ = false;
    prepare();
    if (!isDragging()) {
        const Point max = maximumContentOffset();
        if (contentOffset().y > max.y) setContentOffset({contentOffset().x, max.y});
    }
    // The flag lasts for one pass, which layoutIfNeeded runs right away, so later scrolling does
    // not animate cells into place.
    animateLayout_ = true;
    setNeedsLayout();
    layoutIfNeeded();
}

// --- Layout ---

void CollectionView::setFrame(const Rect& frame) {
    const double width = bounds().width();
    ScrollView::setFrame(frame);
    // Only the width invalidates the layout. A change of height alone shows more or fewer elements
    // of the layout already prepared.
    if (width != frame.width()) layoutInvalidated();
}

void CollectionView::setBounds(const Rect& b) {
    const double width = bounds().width();
    ScrollView::setBounds(b);
    // Scrolling moves the origin of the bounds, so invalidating on any change here would prepare
    // the layout again at each scroll step.
    if (width != b.width()) layoutInvalidated();
}

// Works in three steps: collect what the layout wants within the bounds, recycle what is no longer
// wanted, then place or create the rest. Recycling comes first so that the data source can reuse
// those views for the new elements in the same pass.
void CollectionView::layoutSubviews() {
    const auto keep = weakView().lock();
    prepare();
    auto source = dataSource();
    const auto attributes = layout_->layoutAttributesForElementsInRect(bounds());
    std::set<IndexPath> wantedItems;
    std::set<SupplementaryKey> wantedSupplementary;
    for (const auto& a : attributes) {
        if (a.isItem()) {
            wantedItems.insert(a.indexPath);
        } else {
            wantedSupplementary.insert({a.kind, a.indexPath});
        }
    }
    for (auto it = visible_.begin(); it != visible_.end();) {
        if (wantedItems.count(it->first)) {
            ++it;
            continue;
        }
        // An item that leaves the screen under a finger is forgotten, so lifting the finger does
        // not select it.
        if (touchedItem_ == it->first) touchedItem_.reset();
        // The copy keeps the cell alive after erase drops the map's reference to it.
        const auto cell = it->second;
        it = visible_.erase(it);
        recycle(cell);
    }
    for (auto it = visibleSupplementary_.begin(); it != visibleSupplementary_.end();) {
        if (wantedSupplementary.count(it->first)) {
            ++it;
            continue;
        }
        const auto view = it->second;
        // The kind has to be copied too, as erase destroys the key it is read from.
        const std::string kind = it->first.first;
        it = visibleSupplementary_.erase(it);
        view->removeFromSuperview();
        if (!view->reuseIdentifier().empty()) reuseQueues_[queueKey(kind, view->reuseIdentifier())].push_back(view);
    }
    // Both are taken and cleared before the data source is called, so they apply to this pass
    // alone, even if a callback starts another one.
    const bool animated = std::exchange(animateLayout_, false);
    const auto arriving = std::exchange(arriving_, {});
    for (const auto& a : attributes) {
        if (!a.isItem()) {
            const SupplementaryKey key{a.kind, a.indexPath};
            auto found = visibleSupplementary_.find(key);
            if (found == visibleSupplementary_.end()) {
                auto view = source ? source->viewForSupplementaryElement(*this, a.kind, a.indexPath) : nullptr;
                // A supplementary view is optional. Nothing is stored when the source gives none,
                // so it is asked again on the next pass; a missing cell, in contrast, throws
                // below.
                if (!view) continue;
                visibleSupplementary_[key] = view;
                addSubview(view);
                found = visibleSupplementary_.find(key);
            }
            found->second->setFrame(a.frame);
            continue;
        }
        auto found = visible_.find(a.indexPath);
        if (found != visible_.end()) {
            CollectionViewCell& cell = *found->second;
            if (cell.frame() == a.frame) continue;
            // During an update the cells that stay slide to their new frames; otherwise they jump
            // there.
            if (animated) {
                View::animate(updateDuration, [&] { cell.setFrame(a.frame); });
            } else {
                cell.setFrame(a.frame);
            }
            continue;
        }
        auto cell = source ? source->cellForItem(*this, a.indexPath) : nullptr;
        if (!cell) {
            throw std::logic_error(fmt::format("the collection view's data source gave no cell for item {}",
                                               toString(a.indexPath)));
        }
        visible_[a.indexPath] = cell;
        cell->setSelected(selected_.count(a.indexPath) > 0);
        cell->setAlpha(1);
        cell->setFrame(a.frame);
        cell->setNeedsLayout();
        // Cells go in at the back while supplementary views are added at the front, so headers and
        // the like cover the cells.
        if (cell->superview() != this) insertSubview(cell, 0);
        // Only inserted items fade in. An existing item that the update brings into view is shown
        // at once, at its final frame.
        if (animated && arriving.count(a.indexPath)) {
            cell->setAlpha(0);
            View::animate(updateDuration, [&] { cell->setAlpha(1); });
        }
    }
    ScrollView::layoutSubviews();
}

// --- Finding ---

std::vector<CollectionViewCell*> CollectionView::visibleCells() {
    // Runs any pending layout first, so the answer matches the current data and offset. The cells
    // come in index path order, since visible_ is sorted by path.
    layoutIfNeeded();
    std::vector<CollectionViewCell*> cells;
    for (auto& [path, cell] : visible_) cells.push_back(cell.get());
    return cells;
}

std::vector<IndexPath> CollectionView::indexPathsForVisibleItems() {
    layoutIfNeeded();
    std::vector<IndexPath> paths;
    for (auto& [path, cell] : visible_) paths.push_back(path);
    return paths;
}

CollectionViewCell* CollectionView::cellForItem(IndexPath indexPath) {
    layoutIfNeeded();
    auto it = visible_.find(indexPath);
    return it == visible_.end() ? nullptr : it->second.get();
}

CollectionReusableView* CollectionView::supplementaryView(const std::string& kind, IndexPath indexPath) {
    layoutIfNeeded();
    // Views are looked up under item 0 of the section, whatever item the caller's path names.
    auto it = visibleSupplementary_.find({kind, {indexPath.section, 0}});
    return it == visibleSupplementary_.end() ? nullptr : it->second.get();
}

std::optional<IndexPath> CollectionView::indexPathForItemAtPoint(Point point) {
    prepare();
    for (const auto& a : layout_->layoutAttributesForElementsInRect(Rect(point.x, point.y, 1, 1))) {
        // The layout is asked about a 1 by 1 rectangle, which can also touch a neighbour: for a
        // point at x 10, an item starting at 10.5 overlaps the rectangle but does not contain the
        // point. The exact test settles it.
        if (a.isItem() && a.frame.contains(point)) return a.indexPath;
    }
    return std::nullopt;
}

std::optional<IndexPath> CollectionView::indexPathForCell(const CollectionViewCell& cell) {
    // Compares by identity among the shown cells, so a cell that is fading out after a deletion
    // has no index path.
    for (auto& [path, shown] : visible_) {
        if (shown.get() == &cell) return path;
    }
    return std::nullopt;
}

std::optional<CollectionViewLayoutAttributes> CollectionView::layoutAttributesForItem(IndexPath indexPath) {
    prepare();
    return layout_->layoutAttributesForItem(indexPath);
}

void CollectionView::scrollToItem(IndexPath indexPath, CollectionViewScrollPosition position, bool animated) {
    const auto attributes = layoutAttributesForItem(indexPath);
    if (!attributes) return;
    const Rect item = attributes->frame, b = bounds();
    const EdgeInsets in = contentInset();
    double y = b.y();
    switch (position) {
        case CollectionViewScrollPosition::None:
            scrollRectToVisible(item, animated);
            return;
        case CollectionViewScrollPosition::Top: y = item.minY() - in.top; break;
        case CollectionViewScrollPosition::CenteredVertically:
            // Centres the item in the part of the view the insets leave free. With a height of
            // 420, a top inset of 20, no bottom inset and an item centred at 500, y is 500 - 20 -
            // 200 = 280, and the free area then runs from 300 to 700.
            y = item.midY() - in.top - (b.height() - in.top - in.bottom) / 2;
            break;
        case CollectionViewScrollPosition::Bottom: y = item.maxY() - b.height() + in.bottom; break;
    }
    // Items near either end cannot reach the wanted position without scrolling past the content,
    // so the offset stops at the limit.
    setContentOffset({b.x(), std::clamp(y, minimumContentOffset().y, maximumContentOffset().y)}, animated);
}

// --- Selection ---

void CollectionView::selectItem(std::optional<IndexPath> indexPath, bool animated, CollectionViewScrollPosition position) {
    ensureLoaded();
    // Passing no index path clears the selection. In single selection the old one is cleared
    // before the new path is checked, so a path without an item also leaves nothing selected. The
    // delegate is not told of changes made here.
    if (!indexPath || !allowsMultipleSelection_) {
        for (const IndexPath& p : std::exchange(selected_, {})) {
            if (auto it = visible_.find(p); it != visible_.end()) it->second->setSelected(false);
        }
    }
    if (!indexPath || !hasItem(*indexPath)) return;
    selected_.insert(*indexPath);
    if (auto it = visible_.find(*indexPath); it != visible_.end()) it->second->setSelected(true);
    if (position != CollectionViewScrollPosition::None) scrollToItem(*indexPath, position, animated);
}

void CollectionView::deselectItem(IndexPath indexPath, bool) {
    selected_.erase(indexPath);
    if (auto it = visible_.find(indexPath); it != visible_.end()) it->second->setSelected(false);
}

void CollectionView::userSelect(IndexPath indexPath) {
    const auto keep = weakView().lock();
    auto d = collectionDelegate();
    // In multiple selection a tap on a selected item takes it out again, without asking
    // shouldSelectItem.
    if (allowsMultipleSelection_ && selected_.count(indexPath)) {
        deselectItem(indexPath, false);
        if (d) d->didDeselectItem(*this, indexPath);
        return;
    }
    if (d && !d->shouldSelectItem(*this, indexPath)) return;
    if (!allowsMultipleSelection_) {
        // Walks a copy, because deselectItem erases from selected_ and the delegate may change it
        // as well.
        for (const IndexPath& other : std::vector(selected_.begin(), selected_.end())) {
            if (other == indexPath) continue;
            deselectItem(other, false);
            if (d) d->didDeselectItem(*this, other);
        }
    }
    selected_.insert(indexPath);
    if (auto it = visible_.find(indexPath); it != visible_.end()) it->second->setSelected(true);
    // In single selection a tap on the item already selected keeps it selected and still reports
    // didSelectItem.
    if (d) d->didSelectItem(*this, indexPath);
}

// --- Touches ---

void CollectionView::touchesBegan(const TouchEvent& event) {
    const auto path = indexPathForItemAtPoint(event.touch.locationIn(this));
    auto d = collectionDelegate();
    if (!path || !allowsSelection_ || (d && !d->shouldHighlightItem(*this, *path))) return;
    // A refused or missed touch leaves touchedItem_ empty, which makes the other touch methods
    // return early.
    touchedItem_ = path;
    if (auto it = visible_.find(*path); it != visible_.end()) it->second->setHighlighted(true);
}

void CollectionView::touchesMoved(const TouchEvent& event) {
    // Leaving the item ends the tap for good; sliding back onto it does not highlight it again.
    if (!touchedItem_ || indexPathForItemAtPoint(event.touch.locationIn(this)) == touchedItem_) return;
    if (auto it = visible_.find(*touchedItem_); it != visible_.end()) it->second->setHighlighted(false);
    touchedItem_.reset();
}

void CollectionView::touchesEnded(const TouchEvent& event) {
    if (!touchedItem_) return;
    // Cleared before userSelect runs, so a delegate that reloads or edits the view finds no touch
    // in progress.
    const IndexPath path = *std::exchange(touchedItem_, std::nullopt);
    if (auto it = visible_.find(path); it != visible_.end()) it->second->setHighlighted(false);
    // The position is tested again on lifting, so a finger that ends outside the item selects
    // nothing even if no move was reported.
    if (indexPathForItemAtPoint(event.touch.locationIn(this)) == path) userSelect(path);
}

void CollectionView::touchesCancelled(const TouchEvent&) {
    if (!touchedItem_) return;
    if (auto it = visible_.find(*touchedItem_); it != visible_.end()) it->second->setHighlighted(false);
    touchedItem_.reset();
}

}  // namespace platform
