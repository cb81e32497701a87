#pragma once
// Layouts of a collection view: where each item and each supplementary view (section headers
// and footers) goes, and how large the content is.
//
// A layout subclass prepares itself from the collection view's counts and bounds
// (prepareLayout, after every reload, update or change of width) and answers for a rectangle,
// an item or a supplementary view. A custom layout sets the content size and the item frames
// itself; a subclass of the flow layout may override just the content size.
//
// The flow layout, vertical: each section is its header (as wide as the collection view, as
// high as the header size), the section's top inset, lines of items, the bottom inset and the
// footer. Items fill a line, from the left inset, while they fit in the width between the insets
// with at least the minimum interitem spacing between them; a line is as high as its tallest
// item and items are centred vertically in it; lines are the minimum line spacing apart.
// Within a line:
//   - a line that is not the section's last is justified: its first item at the left inset, its
//     last at the right one, the gaps between them equal;
//   - the last line keeps the gap of the line above it (so its items stand in the columns
//     above), or the minimum interitem spacing when it is the only line; it starts at the left
//     inset;
//   - a line of one item has it at the left inset.
// An item wider than the space has a line of its own. Sizes, insets and spacings come from the
// collection view's delegate per section (or item) where it answers, else from the layout.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Geometry.h"
#include "platform/views/lists/IndexPath.h"

namespace platform {

class CollectionView;

// The kinds of supplementary view the flow layout places.
inline const std::string collectionElementKindSectionHeader = "SectionHeader";
inline const std::string collectionElementKindSectionFooter = "SectionFooter";

struct CollectionViewLayoutAttributes {
    IndexPath indexPath;
    std::string kind;  // empty for an item; the supplementary view's kind otherwise
    Rect frame;
    bool isItem() const { return kind.empty(); }
};

class CollectionViewLayout {
public:
    virtual ~CollectionViewLayout() = default;

    // The collection view using this layout (none before it is set on one).
    CollectionView* collectionView() const { return collectionView_; }

    virtual void prepareLayout() {}
    virtual Size collectionViewContentSize() = 0;
    // The items and supplementary views whose frames meet `rect` (content coordinates).
    virtual std::vector<CollectionViewLayoutAttributes> layoutAttributesForElementsInRect(const Rect& rect) = 0;
    virtual std::optional<CollectionViewLayoutAttributes> layoutAttributesForItem(IndexPath indexPath) = 0;
    virtual std::optional<CollectionViewLayoutAttributes> layoutAttributesForSupplementaryView(const std::string& kind,
                                                                                              IndexPath indexPath) {
        (void)kind, (void)indexPath;
        return std::nullopt;
    }
    // Asks the collection view to prepare and lay out again.
    void invalidateLayout();

private:
    friend class CollectionView;
    CollectionView* collectionView_ = nullptr;
};

class CollectionViewFlowLayout : public CollectionViewLayout {
public:
    Size itemSize{50, 50};
    double minimumLineSpacing = 10;
    double minimumInteritemSpacing = 10;
    EdgeInsets sectionInset;
    Size headerReferenceSize;  // the height counts; the width is the collection view's
    Size footerReferenceSize;

    void prepareLayout() override;
    Size collectionViewContentSize() override;
    std::vector<CollectionViewLayoutAttributes> layoutAttributesForElementsInRect(const Rect& rect) override;
    std::optional<CollectionViewLayoutAttributes> layoutAttributesForItem(IndexPath indexPath) override;
    std::optional<CollectionViewLayoutAttributes> layoutAttributesForSupplementaryView(const std::string& kind,
                                                                                      IndexPath indexPath) override;

private:
    struct Section {
        std::optional<Rect> header, footer;
        std::vector<Rect> items;
        double top = 0, bottom = 0;
    };
    std::vector<Section> sections_;
    Size contentSize_;
};

}  // namespace platform
