#include "platform/views/lists/TableView.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include <cairo.h>
#include <fmt/format.h>

#include "platform/views/controls/Button.h"
#include "platform/views/controls/Label.h"
#include "platform/views/core/Screen.h"
#include "platform/views/render/Render.h"

namespace platform {

namespace {

constexpr double updateDuration = 0.3;
constexpr double indexRowHeight = 14;
// How far a swipe must go to open (or close) a row's delete button.
constexpr double swipeDistance = 20;

const Color groupedBackground = Color::rgb(239, 239, 244);
const Color plainHeaderBackground = Color::rgb(247, 247, 247);

// Lets the table's swipe begin only on a row it can delete.
class SwipeGate : public GestureRecognizerDelegate {
public:
    explicit SwipeGate(std::function<bool(GestureRecognizer&)> allow) : allow_(std::move(allow)) {}
    bool shouldBegin(GestureRecognizer& recognizer) override { return allow_(recognizer); }

private:
    std::function<bool(GestureRecognizer&)> allow_;
};

}  // namespace

double TableViewDelegate::heightForRow(TableView& tableView, IndexPath) {
    return tableView.rowHeight();
}

// --- Header and footer views ---

TableViewHeaderFooterView::TableViewHeaderFooterView() {
    textLabel_ = View::make<Label>();
    textLabel_->setFont(Font::boldSystem(14));
    textLabel_->setTextColor(Color::rgb(51, 51, 51));
    addSubview(textLabel_);
}

void TableViewHeaderFooterView::layoutSubviews() {
    const Rect b = bounds();
    textLabel_->setFrame(Rect(15, 0, std::max(b.width() - 30, 0.0), b.height()));
}

// --- Index bar ---

void SectionIndexView::setTitles(const std::vector<std::string>& titles) {
    if (titles == titles_) return;
    titles_ = titles;
    for (auto& label : labels_) label->removeFromSuperview();
    labels_.clear();
    for (const std::string& title : titles_) {
        auto label = View::make<Label>();
        label->setText(title);
        label->setFont(Font::boldSystem(11));
        label->setTextColor(effectiveTintColor());
        label->setTextAlignment(TextAlignment::Center);
        addSubview(label);
        labels_.push_back(label);
    }
    setNeedsLayout();
}

double SectionIndexView::preferredWidth() const {
    double widest = 0;
    for (const auto& label : labels_) widest = std::max(widest, label->intrinsicContentSize().width);
    return std::max(width, std::ceil(widest) + 2 * margin);
}

Label* SectionIndexView::labelForTitle(const std::string& title) const {
    for (auto& label : labels_) {
        if (label->text() == title) return label.get();
    }
    return nullptr;
}

void SectionIndexView::layoutSubviews() {
    const Rect b = bounds();
    const double top = (b.height() - indexRowHeight * double(labels_.size())) / 2;
    for (std::size_t i = 0; i < labels_.size(); ++i) {
        labels_[i]->setFrame(Rect(0, top + indexRowHeight * double(i), b.width(), indexRowHeight));
    }
}

bool SectionIndexView::gestureRecognizerShouldBegin(const GestureRecognizer& recognizer) const {
    return recognizer.view() == this;  // the table does not scroll under a finger on the index
}

void SectionIndexView::touchAt(Point point) {
    if (titles_.empty()) return;
    const double top = (bounds().height() - indexRowHeight * double(titles_.size())) / 2;
    const int index = std::clamp(int(std::floor((point.y - top) / indexRowHeight)), 0, int(titles_.size()) - 1);
    if (index == lastIndex_) return;
    lastIndex_ = index;
    if (auto* table = dynamic_cast<TableView*>(superview())) table->scrollToSectionIndex(index);
}

void SectionIndexView::touchesBegan(const TouchEvent& event) {
    lastIndex_ = -1;
    touchAt(event.touch.locationIn(this));
}

void SectionIndexView::touchesMoved(const TouchEvent& event) {
    touchAt(event.touch.locationIn(this));
}

void SectionIndexView::touchesEnded(const TouchEvent&) {
    lastIndex_ = -1;
}

void SectionIndexView::touchesCancelled(const TouchEvent&) {
    lastIndex_ = -1;
}

// --- Table ---

TableView::TableView(const Rect& frame, TableViewStyle style)
    : ScrollView(frame),
      style_(style),
      sectionHeaderHeight_(style == TableViewStyle::Plain ? 22 : 18),
      sectionFooterHeight_(style == TableViewStyle::Plain ? 22 : 18) {
    setBackgroundColor(style == TableViewStyle::Grouped ? groupedBackground : Color::whiteColor());
    setAlwaysBounceVertical(true);
    swipe_ = std::make_shared<PanGestureRecognizer>();
    swipe_->setAllowedDirections(PanDirectionHorizontal);
    swipeGate_ = std::make_shared<SwipeGate>([this](GestureRecognizer& recognizer) {
        if (editing_ || !recognizer.view()) return false;
        auto& pan = static_cast<PanGestureRecognizer&>(recognizer);
        const Point now = pan.locationInView(this), moved = pan.translationInView(this);
        const auto row = indexPathForRowAtPoint({now.x - moved.x, now.y - moved.y});
        if (!row || !canDelete(*row)) return false;
        return moved.x < 0 || confirming_ == row;
    });
    swipe_->setDelegate(swipeGate_);
    swipe_->addTarget([this](GestureRecognizer& recognizer) {
        if (recognizer.view()) handleSwipe(static_cast<PanGestureRecognizer&>(recognizer));
    });
    addGestureRecognizer(swipe_);
}

TableView::~TableView() = default;

void TableView::setDataSource(std::weak_ptr<TableViewDataSource> dataSource) {
    dataSource_ = std::move(dataSource);
    if (loaded_) reloadData();
}

void TableView::setDelegate(std::weak_ptr<TableViewDelegate> delegate) {
    tableDelegate_ = delegate;
    ScrollView::setDelegate(std::weak_ptr<ScrollViewDelegate>(delegate));
    if (loaded_) reloadData();
}

void TableView::setRowHeight(double height) {
    rowHeight_ = height;
    if (loaded_) computeGeometry();
}

void TableView::setSectionHeaderHeight(double height) {
    sectionHeaderHeight_ = height;
    if (loaded_) computeGeometry();
}

void TableView::setSectionFooterHeight(double height) {
    sectionFooterHeight_ = height;
    if (loaded_) computeGeometry();
}

TableViewCell::TableLook TableView::look() const {
    return {separatorStyle_ == TableViewSeparatorStyle::SingleLine, separatorColor_, separatorInset_};
}

void TableView::setSeparatorStyle(TableViewSeparatorStyle style) {
    separatorStyle_ = style;
    for (auto& [path, cell] : visible_) cell->applyTableLook(look());
    setNeedsDisplay();
}

void TableView::setSeparatorColor(Color color) {
    separatorColor_ = color;
    for (auto& [path, cell] : visible_) cell->applyTableLook(look());
    setNeedsDisplay();
}

void TableView::setSeparatorInset(EdgeInsets insets) {
    separatorInset_ = insets;
    for (auto& [path, cell] : visible_) cell->applyTableLook(look());
    setNeedsDisplay();
}

void TableView::setTableHeaderView(ViewRef view) {
    if (tableHeaderView_) tableHeaderView_->removeFromSuperview();
    tableHeaderView_ = std::move(view);
    if (tableHeaderView_) addSubview(tableHeaderView_);
    if (loaded_) computeGeometry();
    setNeedsLayout();
}

void TableView::setTableFooterView(ViewRef view) {
    if (tableFooterView_) tableFooterView_->removeFromSuperview();
    tableFooterView_ = std::move(view);
    if (tableFooterView_) addSubview(tableFooterView_);
    if (loaded_) computeGeometry();
    setNeedsLayout();
    setNeedsDisplay();
}

// --- Cells ---

void TableView::registerCellFactory(const std::string& reuseIdentifier, CellFactory factory) {
    factories_[reuseIdentifier] = std::move(factory);
}

std::shared_ptr<TableViewCell> TableView::dequeueReusableCell(const std::string& reuseIdentifier) {
    auto& queue = reuseQueues_[reuseIdentifier];
    if (!queue.empty()) {
        auto cell = std::move(queue.back());
        queue.pop_back();
        cell->prepareForReuse();
        return cell;
    }
    auto factory = factories_.find(reuseIdentifier);
    return factory == factories_.end() ? nullptr : factory->second(reuseIdentifier);
}

std::shared_ptr<TableViewCell> TableView::dequeueReusableCell(const std::string& reuseIdentifier,
                                                              const std::function<bool(const TableViewCell&)>& showsAlready) {
    // Without one, the cell queued longest: a reload queues the shown cells last row first, so
    // that is a row's at the far end, the likeliest to have left the view, and not a cell
    // another row about to be asked for would take back.
    auto& queue = reuseQueues_[reuseIdentifier];
    if (!queue.empty()) {
        const auto same = std::find_if(queue.rbegin(), queue.rend(), [&](const auto& cell) { return showsAlready(*cell); });
        if (same != queue.rend()) {
            std::iter_swap(same, queue.rbegin());
        } else {
            std::rotate(queue.begin(), queue.begin() + 1, queue.end());
        }
    }
    return dequeueReusableCell(reuseIdentifier);
}

std::shared_ptr<TableViewCell> TableView::dequeueReusableCell(const std::string& reuseIdentifier, IndexPath indexPath) {
    auto cell = dequeueReusableCell(reuseIdentifier);
    if (!cell) {
        throw std::logic_error(fmt::format("no cell class is registered for the reuse identifier \"{}\" (row {})",
                                           reuseIdentifier, toString(indexPath)));
    }
    return cell;
}

std::shared_ptr<TableViewCell> TableView::makeCell(IndexPath indexPath) {
    auto source = dataSource();
    auto cell = source ? source->cellForRow(*this, indexPath) : nullptr;
    if (!cell) throw std::logic_error(fmt::format("the table's data source gave no cell for row {}", toString(indexPath)));
    configure(*cell, indexPath);
    if (cell->superview() != this) insertSubview(cell, 0);
    if (auto d = tableDelegate()) d->willDisplayCell(*this, *cell, indexPath);
    return cell;
}

void TableView::configure(TableViewCell& cell, IndexPath indexPath) {
    cell.setAlpha(1);
    cell.applyTableLook(look());
    const bool selected = selected_.count(indexPath) > 0;
    if (cell.isSelected() != selected) cell.setSelected(selected);
    cell.setEditing(editing_);
    if (editing_ && canDelete(indexPath)) {
        cell.setEditingControl(true, [weak = weakView(), cellRef = cell.weakView()] {
            auto table = std::static_pointer_cast<TableView>(weak.lock());
            auto shown = std::static_pointer_cast<TableViewCell>(cellRef.lock());
            if (!table || !shown) return;
            if (auto path = table->indexPathForCell(*shown)) table->showDeleteConfirmation(*path);
        });
    } else {
        cell.setEditingControl(false, {});
    }
    cell.setNeedsLayout();
}

void TableView::recycle(const std::shared_ptr<TableViewCell>& cell) {
    if (confirming_ && cell->showingDeleteConfirmation()) confirming_.reset();
    cell->removeFromSuperview();
    cell->setAlpha(1);
    cell->setTransform(AffineTransform());
    if (!cell->reuseIdentifier().empty()) reuseQueues_[cell->reuseIdentifier()].push_back(cell);
}

// --- Data ---

void TableView::ensureLoaded() {
    if (!loaded_) computeGeometry();
}

double TableView::headerHeight(int section) {
    const double asked = tableDelegate() ? tableDelegate()->heightForHeader(*this, section) : TableViewDelegate::automaticDimension;
    if (asked >= 0) return asked;
    if (style_ == TableViewStyle::Grouped) return sectionHeaderHeight_;
    auto source = dataSource();
    return source && source->titleForHeader(*this, section) ? sectionHeaderHeight_ : 0;
}

double TableView::footerHeight(int section) {
    const double asked = tableDelegate() ? tableDelegate()->heightForFooter(*this, section) : TableViewDelegate::automaticDimension;
    if (asked >= 0) return asked;
    if (style_ == TableViewStyle::Grouped) return sectionFooterHeight_;
    auto source = dataSource();
    return source && source->titleForFooter(*this, section) ? sectionFooterHeight_ : 0;
}

void TableView::computeGeometry() {
    loaded_ = true;
    auto source = dataSource();
    auto d = tableDelegate();
    const int count = source ? std::max(source->numberOfSections(*this), 0) : 0;
    double y = tableHeaderView_ ? tableHeaderView_->frame().height() : 0;
    sectionsTop_ = y;
    sections_.assign(std::size_t(count), Section{});
    for (int s = 0; s < count; ++s) {
        Section& section = sections_[std::size_t(s)];
        section.top = y;
        section.header = headerHeight(s);
        const int rows = std::max(source->numberOfRows(*this, s), 0);
        double rowY = y + section.header;
        section.rowTops.reserve(std::size_t(rows) + 1);
        for (int r = 0; r < rows; ++r) {
            section.rowTops.push_back(rowY);
            rowY += std::max(d ? d->heightForRow(*this, {s, r}) : rowHeight_, 0.0);
        }
        section.rowTops.push_back(rowY);
        section.footer = footerHeight(s);
        y = section.bottom();
    }
    sectionsBottom_ = y;
    if (tableFooterView_) y += tableFooterView_->frame().height();
    setContentSize({bounds().width(), y});

    const auto titles = source ? source->sectionIndexTitles(*this) : std::vector<std::string>{};
    if (titles.empty()) {
        if (indexView_) indexView_->removeFromSuperview();
        indexView_.reset();
    } else {
        if (!indexView_) {
            indexView_ = View::make<SectionIndexView>();
            addSubview(indexView_);
        }
        indexView_->setTitles(titles);
    }
    setNeedsLayout();
    setNeedsDisplay();
}

void TableView::reloadData() {
    const auto keep = weakView().lock();
    for (auto& cell : std::exchange(leaving_, {})) recycle(cell);
    // The shown cells last, the last row's first: the rows, asked for from the top, take back
    // the cells they showed (one of a kind each), and a cell given again what it shows has
    // nothing to lay out again.
    const auto shown = std::exchange(visible_, {});
    for (auto it = shown.rbegin(); it != shown.rend(); ++it) recycle(it->second);
    for (auto& [section, views] : std::exchange(supplementary_, {})) {
        if (views.header) views.header->removeFromSuperview();
        if (views.footer) views.footer->removeFromSuperview();
    }
    selected_.clear();
    confirming_.reset();
    touchedRow_.reset();
    arriving_.clear();
    pending_ = Update{};
    computeGeometry();
    // A shorter content leaves the offset within it.
    if (!isDragging()) {
        const Point max = maximumContentOffset();
        if (contentOffset().y > max.y) setContentOffset({contentOffset().x, max.y});
    }
}

int TableView::numberOfSections() {
    ensureLoaded();
    return int(sections_.size());
}

int TableView::numberOfRows(int section) {
    ensureLoaded();
    return section >= 0 && section < int(sections_.size()) ? sections_[std::size_t(section)].rows() : 0;
}

// --- Updates ---

void TableView::beginUpdates() {
    ensureLoaded();
    ++updateDepth_;
}

void TableView::endUpdates() {
    if (updateDepth_ > 0) --updateDepth_;
    if (updateDepth_ == 0 && pending_.any) applyUpdate(std::exchange(pending_, Update{}));
}

void TableView::noteUpdate(TableViewRowAnimation animation) {
    pending_.any = true;
    pending_.animation = animation;
    if (updateDepth_ == 0) applyUpdate(std::exchange(pending_, Update{}));
}

void TableView::insertRows(const std::vector<IndexPath>& indexPaths, TableViewRowAnimation animation) {
    ensureLoaded();
    pending_.changes.insertedItems.insert(indexPaths.begin(), indexPaths.end());
    noteUpdate(animation);
}

void TableView::deleteRows(const std::vector<IndexPath>& indexPaths, TableViewRowAnimation animation) {
    ensureLoaded();
    pending_.changes.deletedItems.insert(indexPaths.begin(), indexPaths.end());
    noteUpdate(animation);
}

void TableView::reloadRows(const std::vector<IndexPath>& indexPaths, TableViewRowAnimation animation) {
    ensureLoaded();
    pending_.changes.deletedItems.insert(indexPaths.begin(), indexPaths.end());
    pending_.changes.insertedItems.insert(indexPaths.begin(), indexPaths.end());
    noteUpdate(animation);
}

void TableView::insertSections(const std::set<int>& sections, TableViewRowAnimation animation) {
    ensureLoaded();
    pending_.changes.insertedSections.insert(sections.begin(), sections.end());
    noteUpdate(animation);
}

void TableView::deleteSections(const std::set<int>& sections, TableViewRowAnimation animation) {
    ensureLoaded();
    pending_.changes.deletedSections.insert(sections.begin(), sections.end());
    noteUpdate(animation);
}

void TableView::reloadSections(const std::set<int>& sections, TableViewRowAnimation animation) {
    ensureLoaded();
    pending_.changes.deletedSections.insert(sections.begin(), sections.end());
    pending_.changes.insertedSections.insert(sections.begin(), sections.end());
    noteUpdate(animation);
}

void TableView::applyUpdate(const Update& update) {
    const auto keep = weakView().lock();
    auto source = dataSource();
    std::vector<int> oldCounts, newCounts;
    for (const Section& section : sections_) oldCounts.push_back(section.rows());
    const int sectionCount = source ? std::max(source->numberOfSections(*this), 0) : 0;
    for (int s = 0; s < sectionCount; ++s) newCounts.push_back(std::max(source->numberOfRows(*this, s), 0));
    const ListUpdateResult result = mapListChanges(oldCounts, newCounts, update.changes, "row");
    if (!result.mapping) throw std::logic_error("invalid table update: " + result.error);
    const ListMapping& mapping = *result.mapping;

    hideDeleteConfirmation(false);
    touchedRow_.reset();
    std::set<IndexPath> selected;
    for (const IndexPath& p : selected_) {
        if (auto moved = mapping.newIndexPath(p)) selected.insert(*moved);
    }
    selected_ = std::move(selected);
    std::map<IndexPath, std::shared_ptr<TableViewCell>> staying;
    for (auto& [path, cell] : std::exchange(visible_, {})) {
        if (auto moved = mapping.newIndexPath(path)) {
            staying[*moved] = cell;
        } else {
            animateOut(cell, update.animation);
        }
    }
    visible_ = std::move(staying);
    for (auto& [section, views] : std::exchange(supplementary_, {})) {
        if (views.header) views.header->removeFromSuperview();
        if (views.footer) views.footer->removeFromSuperview();
    }
    computeGeometry();
    arriving_.clear();
    for (const IndexPath& p : update.changes.insertedItems) arriving_[p] = update.animation;
    for (int s : update.changes.insertedSections) {
        for (int r = 0; r < numberOfRows(s); ++r) arriving_[{s, r}] = update.animation;
    }
    if (!isDragging()) {
        const Point max = maximumContentOffset();
        if (contentOffset().y > max.y) setContentOffset({contentOffset().x, max.y});
    }
    animateLayout_ = update.animation != TableViewRowAnimation::None;
    setNeedsLayout();
    layoutIfNeeded();
}

void TableView::animateOut(const std::shared_ptr<TableViewCell>& cell, TableViewRowAnimation animation) {
    if (animation == TableViewRowAnimation::None) {
        recycle(cell);
        return;
    }
    leaving_.push_back(cell);
    sendSubviewToBack(cell.get());
    const Rect f = cell->frame();
    View::animate(updateDuration, [&] {
        switch (animation) {
            case TableViewRowAnimation::Left: cell->setFrame(f.offsetBy(-f.width(), 0)); break;
            case TableViewRowAnimation::Right: cell->setFrame(f.offsetBy(f.width(), 0)); break;
            case TableViewRowAnimation::Top: cell->setFrame(f.offsetBy(0, -f.height())); cell->setAlpha(0); break;
            case TableViewRowAnimation::Bottom: cell->setFrame(f.offsetBy(0, f.height())); cell->setAlpha(0); break;
            default: cell->setAlpha(0); break;
        }
    }, [weak = weakView(), cell](bool) {
        auto table = std::static_pointer_cast<TableView>(weak.lock());
        if (!table) return;
        auto it = std::find(table->leaving_.begin(), table->leaving_.end(), cell);
        if (it == table->leaving_.end()) return;  // reloaded meanwhile
        table->leaving_.erase(it);
        table->recycle(cell);
    });
}

// --- Geometry ---

Rect TableView::rectForSection(int section) {
    ensureLoaded();
    if (section < 0 || section >= int(sections_.size())) return {};
    const Section& s = sections_[std::size_t(section)];
    return Rect(0, s.top, bounds().width(), s.bottom() - s.top);
}

Rect TableView::rectForHeaderInSection(int section) {
    ensureLoaded();
    if (section < 0 || section >= int(sections_.size())) return {};
    const Section& s = sections_[std::size_t(section)];
    return Rect(0, s.top, bounds().width(), s.header);
}

Rect TableView::rectForFooterInSection(int section) {
    ensureLoaded();
    if (section < 0 || section >= int(sections_.size())) return {};
    const Section& s = sections_[std::size_t(section)];
    return Rect(0, s.rowsEnd(), bounds().width(), s.footer);
}

Rect TableView::rectForRow(IndexPath path) {
    ensureLoaded();
    if (path.section < 0 || path.section >= int(sections_.size())) return {};
    const Section& s = sections_[std::size_t(path.section)];
    if (path.row < 0 || path.row >= s.rows()) return {};
    const double top = s.rowTops[std::size_t(path.row)];
    return Rect(0, top, bounds().width(), s.rowTops[std::size_t(path.row) + 1] - top);
}

std::optional<IndexPath> TableView::indexPathForRowAtPoint(Point point) {
    ensureLoaded();
    if (point.x < 0 || point.x >= bounds().width()) return std::nullopt;
    // The last section that starts at or above the point (empty sections of no height before it
    // share its top), then the row within it.
    auto it = std::upper_bound(sections_.begin(), sections_.end(), point.y,
                               [](double y, const Section& s) { return y < s.top; });
    if (it == sections_.begin()) return std::nullopt;
    --it;
    if (point.y < it->rowsTop() || point.y >= it->rowsEnd()) return std::nullopt;
    auto row = std::upper_bound(it->rowTops.begin() + 1, it->rowTops.end(), point.y);
    return IndexPath{int(it - sections_.begin()), int(row - (it->rowTops.begin() + 1))};
}

std::vector<IndexPath> TableView::indexPathsForRowsInRect(const Rect& rect) {
    ensureLoaded();
    std::vector<IndexPath> paths;
    const double top = rect.minY(), bottom = rect.maxY();
    for (std::size_t si = 0; si < sections_.size(); ++si) {
        const Section& s = sections_[si];
        if (s.rowsTop() >= bottom) break;
        if (s.rowsEnd() <= top || s.rows() == 0) continue;
        // From the first row whose bottom is below the rectangle's top; rows of no height have
        // nothing to show.
        auto first = std::upper_bound(s.rowTops.begin() + 1, s.rowTops.end(), top);
        for (auto r = std::size_t(first - (s.rowTops.begin() + 1)); r < std::size_t(s.rows()) && s.rowTops[r] < bottom; ++r) {
            if (s.rowTops[r + 1] > s.rowTops[r]) paths.push_back({int(si), int(r)});
        }
    }
    return paths;
}

bool TableView::hasRow(IndexPath path) {
    ensureLoaded();
    return path.section >= 0 && path.section < int(sections_.size()) && path.row >= 0 &&
           path.row < sections_[std::size_t(path.section)].rows();
}

std::optional<IndexPath> TableView::indexPathForCell(const TableViewCell& cell) {
    for (auto& [path, shown] : visible_) {
        if (shown.get() == &cell) return path;
    }
    return std::nullopt;
}

std::vector<TableViewCell*> TableView::visibleCells() {
    layoutIfNeeded();
    std::vector<TableViewCell*> cells;
    for (auto& [path, cell] : visible_) cells.push_back(cell.get());
    return cells;
}

std::vector<IndexPath> TableView::indexPathsForVisibleRows() {
    layoutIfNeeded();
    std::vector<IndexPath> paths;
    for (auto& [path, cell] : visible_) paths.push_back(path);
    return paths;
}

TableViewCell* TableView::cellForRow(IndexPath indexPath) {
    layoutIfNeeded();
    auto it = visible_.find(indexPath);
    return it == visible_.end() ? nullptr : it->second.get();
}

View* TableView::headerViewForSection(int section) {
    layoutIfNeeded();
    auto it = supplementary_.find(section);
    return it == supplementary_.end() ? nullptr : it->second.header.get();
}

View* TableView::footerViewForSection(int section) {
    layoutIfNeeded();
    auto it = supplementary_.find(section);
    return it == supplementary_.end() ? nullptr : it->second.footer.get();
}

void TableView::scrollToRow(IndexPath indexPath, TableViewScrollPosition position, bool animated) {
    if (!hasRow(indexPath)) return;
    const Rect row = rectForRow(indexPath);
    const Rect b = bounds();
    const EdgeInsets in = contentInset();
    const double visibleTop = b.y() + in.top, visibleBottom = b.maxY() - in.bottom;
    if (position == TableViewScrollPosition::None) {
        if (row.minY() >= visibleTop && row.maxY() <= visibleBottom) return;
        position = row.minY() < visibleTop ? TableViewScrollPosition::Top : TableViewScrollPosition::Bottom;
    }
    double y = b.y();
    switch (position) {
        case TableViewScrollPosition::Top: y = row.minY() - in.top; break;
        case TableViewScrollPosition::Middle: y = row.midY() - in.top - (b.height() - in.top - in.bottom) / 2; break;
        case TableViewScrollPosition::Bottom: y = row.maxY() - b.height() + in.bottom; break;
        case TableViewScrollPosition::None: break;
    }
    y = std::clamp(y, minimumContentOffset().y, maximumContentOffset().y);
    setContentOffset({b.x(), y}, animated);
}

// --- Selection ---

void TableView::setAllowsSelection(bool on) {
    allowsSelection_ = on;
    if (!on) selectRow(std::nullopt, false, TableViewScrollPosition::None);
}

void TableView::setAllowsMultipleSelection(bool on) {
    allowsMultipleSelection_ = on;
}

std::optional<IndexPath> TableView::indexPathForSelectedRow() const {
    if (selected_.empty()) return std::nullopt;
    return *selected_.begin();
}

std::vector<IndexPath> TableView::indexPathsForSelectedRows() const {
    return {selected_.begin(), selected_.end()};
}

void TableView::selectRow(std::optional<IndexPath> indexPath, bool animated, TableViewScrollPosition position) {
    ensureLoaded();
    if (!indexPath || !allowsMultipleSelection_) {
        for (const IndexPath& p : std::exchange(selected_, {})) {
            if (auto it = visible_.find(p); it != visible_.end()) it->second->setSelected(false, animated);
        }
    }
    if (!indexPath || !hasRow(*indexPath)) return;
    selected_.insert(*indexPath);
    if (auto it = visible_.find(*indexPath); it != visible_.end()) it->second->setSelected(true, animated);
    if (position != TableViewScrollPosition::None) scrollToRow(*indexPath, position, animated);
}

void TableView::deselectRow(IndexPath indexPath, bool animated) {
    selected_.erase(indexPath);
    if (auto it = visible_.find(indexPath); it != visible_.end()) it->second->setSelected(false, animated);
}

void TableView::userSelect(IndexPath indexPath) {
    const auto keep = weakView().lock();
    auto d = tableDelegate();
    const auto target = d ? d->willSelectRow(*this, indexPath) : indexPath;
    if (!target) return;
    if (allowsMultipleSelection_ && selected_.count(*target)) {
        deselectRow(*target, false);
        if (d) d->didDeselectRow(*this, *target);
        return;
    }
    if (!allowsMultipleSelection_) {
        for (const IndexPath& other : std::vector(selected_.begin(), selected_.end())) {
            if (other == *target) continue;
            deselectRow(other, false);
            if (d) d->didDeselectRow(*this, other);
        }
    }
    selected_.insert(*target);
    if (auto it = visible_.find(*target); it != visible_.end()) it->second->setSelected(true, false);
    if (d) d->didSelectRow(*this, *target);
}

// --- Editing ---

bool TableView::canDelete(IndexPath indexPath) {
    auto source = dataSource();
    if (!source || !source->canEditRow(*this, indexPath)) return false;
    auto d = tableDelegate();
    return (d ? d->editingStyleForRow(*this, indexPath) : TableViewCellEditingStyle::Delete) ==
           TableViewCellEditingStyle::Delete;
}

void TableView::setEditing(bool editing, bool animated) {
    if (editing == editing_) return;
    editing_ = editing;
    hideDeleteConfirmation(animated);
    for (auto& [path, cell] : visible_) {
        cell->setEditing(editing, animated);
        configure(*cell, path);
    }
}

bool TableView::showDeleteConfirmation(IndexPath indexPath, bool animated) {
    ensureLoaded();
    if (!canDelete(indexPath)) return false;
    if (confirming_ && *confirming_ != indexPath) hideDeleteConfirmation(animated);
    TableViewCell* cell = cellForRow(indexPath);
    if (!cell) return false;
    auto d = tableDelegate();
    const std::string title = d ? d->titleForDeleteConfirmationButton(*this, indexPath) : "删除";
    cell->showDeleteConfirmation(title, [weak = weakView(), cellRef = cell->weakView()] {
        auto table = std::static_pointer_cast<TableView>(weak.lock());
        auto shown = std::static_pointer_cast<TableViewCell>(cellRef.lock());
        if (!table || !shown) return;
        if (auto path = table->indexPathForCell(*shown)) table->commitDeletion(*path);
    }, animated);
    confirming_ = indexPath;
    return true;
}

void TableView::hideDeleteConfirmation(bool animated) {
    if (!confirming_) return;
    if (auto it = visible_.find(*confirming_); it != visible_.end()) it->second->hideDeleteConfirmation(animated);
    confirming_.reset();
}

void TableView::commitDeletion(IndexPath indexPath) {
    const auto keep = weakView().lock();
    auto source = dataSource();
    const auto cell = visible_.count(indexPath) ? visible_[indexPath] : nullptr;
    confirming_.reset();
    if (source) source->commitEditingStyle(*this, TableViewCellEditingStyle::Delete, indexPath);
    // A row the data source kept closes its button.
    if (cell && cell->showingDeleteConfirmation() && indexPathForCell(*cell)) cell->hideDeleteConfirmation(true);
}

void TableView::handleSwipe(PanGestureRecognizer& swipe) {
    const auto keep = weakView().lock();
    const Point moved = swipe.translationInView(this);
    switch (swipe.state()) {
        case GestureState::Began: {
            const Point now = swipe.locationInView(this);
            swipedRow_ = indexPathForRowAtPoint({now.x - moved.x, now.y - moved.y});
            if (confirming_ && confirming_ != swipedRow_) hideDeleteConfirmation(true);
            break;
        }
        case GestureState::Ended:
            if (!swipedRow_) break;
            if (moved.x <= -swipeDistance && confirming_ != swipedRow_) {
                showDeleteConfirmation(*swipedRow_);
            } else if (moved.x >= swipeDistance && confirming_ == swipedRow_) {
                hideDeleteConfirmation(true);
            }
            swipedRow_.reset();
            break;
        case GestureState::Cancelled: swipedRow_.reset(); break;
        default: break;
    }
}

// --- Index bar ---

void TableView::scrollToSectionIndex(int index) {
    auto source = dataSource();
    if (!source || !indexView_ || index < 0 || index >= int(indexView_->titles().size())) return;
    const auto keep = weakView().lock();
    const int section = source->sectionForSectionIndexTitle(*this, indexView_->titles()[std::size_t(index)], index);
    if (section < 0 || section >= numberOfSections()) return;
    const double y = std::clamp(rectForSection(section).y() - contentInset().top, minimumContentOffset().y,
                                maximumContentOffset().y);
    setContentOffset({contentOffset().x, y});
}

// --- Layout and drawing ---

void TableView::setFrame(const Rect& frame) {
    const double width = bounds().width();
    ScrollView::setFrame(frame);
    if (loaded_ && width != frame.width()) setContentSize({frame.width(), contentSize().height});
}

void TableView::setBounds(const Rect& b) {
    const double width = bounds().width();
    ScrollView::setBounds(b);
    if (loaded_ && width != b.width()) setContentSize({b.width(), contentSize().height});
}

void TableView::layoutSubviews() {
    const auto keep = weakView().lock();
    ensureLoaded();
    layoutTableHeaderFooter();
    layoutCells();
    layoutSupplementaryViews();
    layoutIndexBar();
    ScrollView::layoutSubviews();
}

void TableView::layoutTableHeaderFooter() {
    const double width = bounds().width();
    if (tableHeaderView_) tableHeaderView_->setFrame(Rect(0, 0, width, tableHeaderView_->frame().height()));
    if (tableFooterView_) tableFooterView_->setFrame(Rect(0, sectionsBottom_, width, tableFooterView_->frame().height()));
}

void TableView::layoutCells() {
    const auto wanted = indexPathsForRowsInRect(bounds());
    const std::set<IndexPath> wantedSet(wanted.begin(), wanted.end());
    for (auto it = visible_.begin(); it != visible_.end();) {
        if (wantedSet.count(it->first)) {
            ++it;
            continue;
        }
        if (touchedRow_ == it->first) touchedRow_.reset();
        const auto cell = it->second;
        it = visible_.erase(it);
        recycle(cell);
    }
    const bool animated = std::exchange(animateLayout_, false);
    const auto arriving = std::exchange(arriving_, {});
    for (const IndexPath& path : wanted) {
        const Rect frame = rectForRow(path);
        auto it = visible_.find(path);
        if (it != visible_.end()) {
            TableViewCell& cell = *it->second;
            if (cell.frame() == frame) continue;
            if (animated) {
                View::animate(updateDuration, [&] { cell.setFrame(frame); });
            } else {
                cell.setFrame(frame);
            }
            continue;
        }
        auto cell = makeCell(path);
        visible_[path] = cell;
        auto comes = arriving.find(path);
        if (!animated || comes == arriving.end() || comes->second == TableViewRowAnimation::None) {
            cell->setFrame(frame);
            continue;
        }
        // Comes in from where its animation says, on the clock.
        switch (comes->second) {
            case TableViewRowAnimation::Left: cell->setFrame(frame.offsetBy(-frame.width(), 0)); break;
            case TableViewRowAnimation::Right: cell->setFrame(frame.offsetBy(frame.width(), 0)); break;
            case TableViewRowAnimation::Top: cell->setFrame(frame.offsetBy(0, -frame.height())); break;
            case TableViewRowAnimation::Bottom: cell->setFrame(frame.offsetBy(0, frame.height())); break;
            default:
                cell->setFrame(frame);
                cell->setAlpha(0);
                break;
        }
        View::animate(updateDuration, [&] {
            cell->setFrame(frame);
            cell->setAlpha(1);
        });
    }
}

void TableView::layoutSupplementaryViews() {
    const Rect b = bounds();
    const double visibleTop = b.y() + contentInset().top;
    auto d = tableDelegate();
    auto source = dataSource();
    for (int s = 0; s < int(sections_.size()); ++s) {
        const Section& section = sections_[std::size_t(s)];
        const bool inView = section.bottom() > b.minY() && section.top < b.maxY() && section.bottom() > section.top;
        if (!inView) {
            if (auto it = supplementary_.find(s); it != supplementary_.end()) {
                if (it->second.header) it->second.header->removeFromSuperview();
                if (it->second.footer) it->second.footer->removeFromSuperview();
                supplementary_.erase(it);
            }
            continue;
        }
        auto [entry, added] = supplementary_.try_emplace(s);
        SupplementaryViews& views = entry->second;
        if (added) {
            auto standard = [&](const std::optional<std::string>& title) -> ViewRef {
                if (!title) return nullptr;
                auto view = View::make<TableViewHeaderFooterView>();
                view->textLabel().setText(*title);
                if (style_ == TableViewStyle::Plain) {
                    view->setBackgroundColor(plainHeaderBackground);
                } else {
                    view->textLabel().setFont(Font::system(13));
                    view->textLabel().setTextColor(Color::rgb(109, 109, 114));
                }
                return view;
            };
            if (section.header > 0) {
                views.header = d ? d->viewForHeader(*this, s) : nullptr;
                if (!views.header && source) views.header = standard(source->titleForHeader(*this, s));
            }
            if (section.footer > 0) {
                views.footer = d ? d->viewForFooter(*this, s) : nullptr;
                if (!views.footer && source) views.footer = standard(source->titleForFooter(*this, s));
            }
            if (views.footer) addSubview(views.footer);
            if (views.header) addSubview(views.header);
        }
        if (views.header) {
            double y = section.top;
            if (style_ == TableViewStyle::Plain) {
                y = std::min(std::max(section.top, visibleTop), section.rowsEnd() - section.header);
                bringSubviewToFront(views.header.get());
            }
            views.header->setFrame(Rect(0, y, b.width(), section.header));
        }
        if (views.footer) views.footer->setFrame(Rect(0, section.rowsEnd(), b.width(), section.footer));
    }
}

void TableView::layoutIndexBar() {
    if (!indexView_) return;
    const Rect b = bounds();
    const EdgeInsets in = contentInset();
    const double indexWidth = indexView_->preferredWidth();
    indexView_->setFrame(Rect(b.maxX() - indexWidth, b.y() + in.top, indexWidth,
                              std::max(b.height() - in.top - in.bottom, 0.0)));
    bringSubviewToFront(indexView_.get());
}

void TableView::draw(cairo_t* cr, const Rect&) {
    // Separators of the empty rows below the content, in plain tables without a footer view.
    if (style_ != TableViewStyle::Plain || separatorStyle_ == TableViewSeparatorStyle::None || tableFooterView_ ||
        rowHeight_ <= 0) {
        return;
    }
    const Rect b = bounds();
    const double line = 1.0 / Screen::main().scale;
    setSourceColor(cr, separatorColor_);
    for (double y = sectionsBottom_ + rowHeight_; y - line < b.maxY(); y += rowHeight_) {
        if (y < b.minY()) continue;
        cairo_rectangle(cr, separatorInset_.left, y - line, b.width() - separatorInset_.left - separatorInset_.right, line);
    }
    cairo_fill(cr);
}

// --- Touches ---

View* TableView::hitTest(Point point) {
    View* hit = ScrollView::hitTest(point);
    if (!hit || !confirming_) return hit;
    // While a delete button is open, the table takes every other touch (to close it).
    auto it = visible_.find(*confirming_);
    Button* button = it == visible_.end() ? nullptr : it->second->deleteConfirmationButton();
    if (button && (hit == button || hit->isDescendantOf(button))) return hit;
    return this;
}

void TableView::touchesBegan(const TouchEvent& event) {
    if (confirming_) {
        touchClosesConfirmation_ = true;
        return;
    }
    const auto path = indexPathForRowAtPoint(event.touch.locationIn(this));
    auto d = tableDelegate();
    if (!path || !allowsSelection_ || (d && !d->shouldHighlightRow(*this, *path))) return;
    touchedRow_ = path;
    if (auto it = visible_.find(*path); it != visible_.end()) it->second->setHighlighted(true);
}

void TableView::touchesMoved(const TouchEvent& event) {
    if (!touchedRow_ || indexPathForRowAtPoint(event.touch.locationIn(this)) == touchedRow_) return;
    if (auto it = visible_.find(*touchedRow_); it != visible_.end()) it->second->setHighlighted(false);
    touchedRow_.reset();
}

void TableView::touchesEnded(const TouchEvent& event) {
    if (std::exchange(touchClosesConfirmation_, false)) {
        hideDeleteConfirmation(true);
        return;
    }
    if (!touchedRow_) return;
    const IndexPath path = *std::exchange(touchedRow_, std::nullopt);
    if (auto it = visible_.find(path); it != visible_.end()) it->second->setHighlighted(false);
    if (indexPathForRowAtPoint(event.touch.locationIn(this)) == path) userSelect(path);
}

void TableView::touchesCancelled(const TouchEvent&) {
    if (std::exchange(touchClosesConfirmation_, false)) hideDeleteConfirmation(true);
    if (!touchedRow_) return;
    if (auto it = visible_.find(*touchedRow_); it != visible_.end()) it->second->setHighlighted(false);
    touchedRow_.reset();
}

}  // namespace platform
