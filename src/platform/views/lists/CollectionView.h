#pragma once
// A collection view: items in sections, placed by a layout (CollectionViewLayout.h), with
// supplementary views (section headers and footers) registered and dequeued by kind.
//
// As with tables: the counts are asked when the view loads (first layout, reloadData, an update)
// and kept; only the items and supplementary views in view have views, which go back to the
// reuse queue of their identifier when they leave it and come back, the same objects, after
// prepareForReuse. Inserts, deletes and reloads of items and sections, alone or inside
// performBatchUpdates, must agree with the data source's new counts (std::logic_error
// otherwise); the selection follows the items that stay (an item selected at 3 is selected at 4
// after an insert before it, and a deleted item leaves the selection).
//
// Selection by touch: a tap highlights the item while the finger is down and selects it when it
// lifts. Single selection (the default) moves the selection, telling the delegate of the
// deselection first; a tap on the selected item selects it again. With multiple selection a tap
// on a selected item deselects it. selectItem and deselectItem from code tell the delegate
// nothing.
//
// A collection view is black until given a background colour.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/views/controls/ScrollView.h"
#include "platform/views/lists/CollectionViewLayout.h"
#include "platform/views/lists/IndexPath.h"
#include "platform/views/lists/ListUpdate.h"

namespace platform {

class CollectionView;

// A view the collection view reuses: an item's cell or a supplementary view.
class CollectionReusableView : public View {
public:
    using View::View;
    std::string className() const override { return "CollectionReusableView"; }
    const std::string& reuseIdentifier() const { return reuseIdentifier_; }
    // Called before the view is handed out again.
    virtual void prepareForReuse() {}

private:
    friend class CollectionView;
    std::string reuseIdentifier_;
};

// An item's view: a content view for the caller's subviews, over a background view; the
// selected background view shows while it is highlighted or selected.
class CollectionViewCell : public CollectionReusableView {
public:
    CollectionViewCell();
    explicit CollectionViewCell(const Rect& frame);
    std::string className() const override { return "CollectionViewCell"; }

    View& contentView() const { return *contentView_; }
    const ViewRef& backgroundView() const { return backgroundView_; }
    void setBackgroundView(ViewRef view);
    const ViewRef& selectedBackgroundView() const { return selectedBackgroundView_; }
    void setSelectedBackgroundView(ViewRef view);

    bool isSelected() const { return selected_; }
    virtual void setSelected(bool selected);
    bool isHighlighted() const { return highlighted_; }
    virtual void setHighlighted(bool highlighted);

    void prepareForReuse() override;
    void layoutSubviews() override;

private:
    void updateBackground();

    ViewRef contentView_, backgroundView_, selectedBackgroundView_;
    bool selected_ = false, highlighted_ = false;
};

class CollectionViewDataSource {
public:
    virtual ~CollectionViewDataSource() = default;
    virtual int numberOfSections(CollectionView& collectionView) {
        (void)collectionView;
        return 1;
    }
    virtual int numberOfItems(CollectionView& collectionView, int section) = 0;
    // A cell for the item, usually dequeued; never none.
    virtual std::shared_ptr<CollectionViewCell> cellForItem(CollectionView& collectionView, IndexPath indexPath) = 0;
    // A supplementary view of `kind` for the section (indexPath.row is 0), usually dequeued.
    virtual std::shared_ptr<CollectionReusableView> viewForSupplementaryElement(CollectionView& collectionView,
                                                                                const std::string& kind,
                                                                                IndexPath indexPath) {
        (void)collectionView, (void)kind, (void)indexPath;
        return nullptr;
    }
};

// Selection calls, and what the flow layout asks per section or item (none: the layout's own
// value).
class CollectionViewDelegate : public ScrollViewDelegate {
public:
    virtual bool shouldHighlightItem(CollectionView& collectionView, IndexPath indexPath) {
        (void)collectionView, (void)indexPath;
        return true;
    }
    virtual bool shouldSelectItem(CollectionView& collectionView, IndexPath indexPath) {
        (void)collectionView, (void)indexPath;
        return true;
    }
    virtual void didSelectItem(CollectionView& collectionView, IndexPath indexPath) {
        (void)collectionView, (void)indexPath;
    }
    virtual void didDeselectItem(CollectionView& collectionView, IndexPath indexPath) {
        (void)collectionView, (void)indexPath;
    }

    virtual std::optional<Size> sizeForItem(CollectionView& collectionView, IndexPath indexPath) {
        (void)collectionView, (void)indexPath;
        return std::nullopt;
    }
    virtual std::optional<EdgeInsets> insetForSection(CollectionView& collectionView, int section) {
        (void)collectionView, (void)section;
        return std::nullopt;
    }
    virtual std::optional<double> minimumLineSpacingForSection(CollectionView& collectionView, int section) {
        (void)collectionView, (void)section;
        return std::nullopt;
    }
    virtual std::optional<double> minimumInteritemSpacingForSection(CollectionView& collectionView, int section) {
        (void)collectionView, (void)section;
        return std::nullopt;
    }
    virtual std::optional<Size> referenceSizeForHeader(CollectionView& collectionView, int section) {
        (void)collectionView, (void)section;
        return std::nullopt;
    }
    virtual std::optional<Size> referenceSizeForFooter(CollectionView& collectionView, int section) {
        (void)collectionView, (void)section;
        return std::nullopt;
    }
};

enum class CollectionViewScrollPosition { None, Top, CenteredVertically, Bottom };

class CollectionView : public ScrollView {
public:
    using CellFactory = std::function<std::shared_ptr<CollectionViewCell>()>;
    using SupplementaryFactory = std::function<std::shared_ptr<CollectionReusableView>()>;
    static constexpr double updateDuration = 0.3;

    CollectionView(const Rect& frame, std::shared_ptr<CollectionViewLayout> layout);
    ~CollectionView() override;
    std::string className() const override { return "CollectionView"; }

    const std::shared_ptr<CollectionViewLayout>& collectionViewLayout() const { return layout_; }
    void setCollectionViewLayout(std::shared_ptr<CollectionViewLayout> layout);

    std::shared_ptr<CollectionViewDataSource> dataSource() const { return dataSource_.lock(); }
    void setDataSource(std::weak_ptr<CollectionViewDataSource> dataSource);
    std::shared_ptr<CollectionViewDelegate> collectionDelegate() const { return collectionDelegate_.lock(); }
    // Also the scroll view's delegate.
    void setDelegate(std::weak_ptr<CollectionViewDelegate> delegate);

    // --- Reuse ---
    void registerCellFactory(const std::string& reuseIdentifier, CellFactory factory);
    template <typename Cell>
    void registerClass(const std::string& reuseIdentifier) {
        registerCellFactory(reuseIdentifier, [] { return std::static_pointer_cast<CollectionViewCell>(std::make_shared<Cell>()); });
    }
    void registerSupplementaryFactory(const std::string& kind, const std::string& reuseIdentifier,
                                      SupplementaryFactory factory);
    template <typename Supplementary>
    void registerSupplementaryClass(const std::string& kind, const std::string& reuseIdentifier) {
        registerSupplementaryFactory(kind, reuseIdentifier, [] {
            return std::static_pointer_cast<CollectionReusableView>(std::make_shared<Supplementary>());
        });
    }
    // From the reuse queue (prepared for reuse) or new; std::logic_error for an identifier with
    // no class.
    std::shared_ptr<CollectionViewCell> dequeueReusableCell(const std::string& reuseIdentifier, IndexPath indexPath);
    std::shared_ptr<CollectionReusableView> dequeueReusableSupplementaryView(const std::string& kind,
                                                                            const std::string& reuseIdentifier,
                                                                            IndexPath indexPath);

    // --- Data ---
    void reloadData();
    int numberOfSections();
    int numberOfItems(int section);
    void insertItems(const std::vector<IndexPath>& indexPaths);
    void deleteItems(const std::vector<IndexPath>& indexPaths);
    void reloadItems(const std::vector<IndexPath>& indexPaths);
    void insertSections(const std::set<int>& sections);
    void deleteSections(const std::set<int>& sections);
    void reloadSections(const std::set<int>& sections);
    // The updates made inside `updates` apply together at its end; `completion` runs with true
    // when their animation is over, on the clock.
    void performBatchUpdates(const std::function<void()>& updates, std::function<void(bool)> completion = {});

    // --- Finding ---
    std::vector<CollectionViewCell*> visibleCells();
    std::vector<IndexPath> indexPathsForVisibleItems();
    CollectionViewCell* cellForItem(IndexPath indexPath);
    // A supplementary view in view.
    CollectionReusableView* supplementaryView(const std::string& kind, IndexPath indexPath);
    std::optional<IndexPath> indexPathForItemAtPoint(Point point);
    std::optional<IndexPath> indexPathForCell(const CollectionViewCell& cell);
    std::optional<CollectionViewLayoutAttributes> layoutAttributesForItem(IndexPath indexPath);
    void scrollToItem(IndexPath indexPath, CollectionViewScrollPosition position, bool animated);

    // --- Selection ---
    bool allowsSelection() const { return allowsSelection_; }
    void setAllowsSelection(bool on) { allowsSelection_ = on; }
    bool allowsMultipleSelection() const { return allowsMultipleSelection_; }
    void setAllowsMultipleSelection(bool on) { allowsMultipleSelection_ = on; }
    std::vector<IndexPath> indexPathsForSelectedItems() const { return {selected_.begin(), selected_.end()}; }
    void selectItem(std::optional<IndexPath> indexPath, bool animated, CollectionViewScrollPosition position);
    void deselectItem(IndexPath indexPath, bool animated);

    // --- View ---
    void setFrame(const Rect& frame) override;
    void setBounds(const Rect& bounds) override;
    void layoutSubviews() override;
    void touchesBegan(const TouchEvent& event) override;
    void touchesMoved(const TouchEvent& event) override;
    void touchesEnded(const TouchEvent& event) override;
    void touchesCancelled(const TouchEvent& event) override;

    // Called by the layout's invalidateLayout().
    void layoutInvalidated();

private:
    using SupplementaryKey = std::pair<std::string, IndexPath>;

    void ensureLoaded();
    void loadCounts();
    void prepare();
    bool hasItem(IndexPath indexPath);
    void noteChange();
    void applyChanges(const ListChanges& changes);
    void recycle(const std::shared_ptr<CollectionViewCell>& cell);
    void userSelect(IndexPath indexPath);

    std::shared_ptr<CollectionViewLayout> layout_;
    std::weak_ptr<CollectionViewDataSource> dataSource_;
    std::weak_ptr<CollectionViewDelegate> collectionDelegate_;
    std::map<std::string, CellFactory> cellFactories_;
    std::map<std::pair<std::string, std::string>, SupplementaryFactory> supplementaryFactories_;  // kind, identifier
    std::map<std::string, std::vector<std::shared_ptr<CollectionReusableView>>> reuseQueues_;  // kind + identifier

    bool loaded_ = false, prepared_ = false;
    std::vector<int> counts_;
    std::map<IndexPath, std::shared_ptr<CollectionViewCell>> visible_;
    std::map<SupplementaryKey, std::shared_ptr<CollectionReusableView>> visibleSupplementary_;
    std::vector<std::shared_ptr<CollectionViewCell>> leaving_;
    std::set<IndexPath> arriving_;
    bool animateLayout_ = false;
    int batchDepth_ = 0;
    ListChanges pending_;

    std::set<IndexPath> selected_;
    bool allowsSelection_ = true, allowsMultipleSelection_ = false;
    std::optional<IndexPath> touchedItem_;
};

}  // namespace platform
