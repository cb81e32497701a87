// Collection views: the flow layout's frames for given widths, insets and spacings; headers and
// footers dequeued by kind; a custom layout; selection by tap, and the selection kept right
// through inserts and deletes.

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/testing/ui/UIFixture.h"
#include "platform/views/controls/Label.h"
#include "platform/views/lists/CollectionView.h"

using namespace platform;

namespace {

using Log = std::vector<std::string>;

class TagCell : public CollectionViewCell {
public:
    TagCell() {
        label = View::make<Label>();
        contentView().addSubview(label);
    }
    std::string className() const override { return "TagCell"; }
    void layoutSubviews() override {
        CollectionViewCell::layoutSubviews();
        label->setFrame(contentView().bounds());
    }
    std::shared_ptr<Label> label;
};

class TitleView : public CollectionReusableView {
public:
    TitleView() {
        label = View::make<Label>(Rect(10, 0, 200, 20));
        addSubview(label);
    }
    std::string className() const override { return "TitleView"; }
    std::shared_ptr<Label> label;
};

// Sections of tags; optional per-section sizes for the flow layout.
class Tags : public CollectionViewDataSource, public CollectionViewDelegate {
public:
    std::vector<std::vector<std::string>> sections;
    std::vector<Size> itemSizes;  // per section, when set
    Log log;

    int numberOfSections(CollectionView&) override { return int(sections.size()); }
    int numberOfItems(CollectionView&, int section) override { return int(sections[std::size_t(section)].size()); }
    std::shared_ptr<CollectionViewCell> cellForItem(CollectionView& view, IndexPath p) override {
        auto cell = std::static_pointer_cast<TagCell>(view.dequeueReusableCell("tag", p));
        cell->label->setText(sections[std::size_t(p.section)][std::size_t(p.item())]);
        return cell;
    }
    std::shared_ptr<CollectionReusableView> viewForSupplementaryElement(CollectionView& view, const std::string& kind,
                                                                        IndexPath p) override {
        auto title = std::static_pointer_cast<TitleView>(view.dequeueReusableSupplementaryView(kind, "title", p));
        title->label->setText((kind == collectionElementKindSectionHeader ? "header " : "footer ") +
                              std::to_string(p.section));
        return title;
    }
    std::optional<Size> sizeForItem(CollectionView&, IndexPath p) override {
        if (std::size_t(p.section) < itemSizes.size()) return itemSizes[std::size_t(p.section)];
        return std::nullopt;
    }
    void didSelectItem(CollectionView&, IndexPath p) override { log.push_back("select " + toString(p)); }
    void didDeselectItem(CollectionView&, IndexPath p) override { log.push_back("deselect " + toString(p)); }
};

std::vector<std::string> names(int count, const std::string& prefix = "t") {
    std::vector<std::string> out;
    for (int i = 0; i < count; ++i) out.push_back(prefix + std::to_string(i));
    return out;
}

class Collections : public test::UIFixture {
protected:
    std::shared_ptr<Tags> tags = std::make_shared<Tags>();
    std::shared_ptr<CollectionViewFlowLayout> layout = std::make_shared<CollectionViewFlowLayout>();
    std::shared_ptr<CollectionView> collection;

    void SetUp() override {
        UIFixture::SetUp();
        collection = View::make<CollectionView>(Rect(0, 0, 375, 667), layout);
        collection->registerClass<TagCell>("tag");
        collection->registerSupplementaryClass<TitleView>(collectionElementKindSectionHeader, "title");
        collection->registerSupplementaryClass<TitleView>(collectionElementKindSectionFooter, "title");
        collection->setDataSource(tags);
        collection->setDelegate(tags);
        window().addSubview(collection);
    }

    std::vector<Rect> itemFrames(int section) {
        std::vector<Rect> frames;
        for (int i = 0; i < collection->numberOfItems(section); ++i) {
            frames.push_back(collection->layoutAttributesForItem(IndexPath::item(i, section))->frame);
        }
        return frames;
    }
    std::vector<std::string> shownItems() {
        std::vector<std::string> shown;
        for (CollectionViewCell* cell : collection->visibleCells()) shown.push_back(static_cast<TagCell*>(cell)->label->text());
        return shown;
    }
    std::vector<IndexPath> selectedCells() {
        std::vector<IndexPath> selected;
        for (CollectionViewCell* cell : collection->visibleCells()) {
            if (cell->isSelected()) selected.push_back(*collection->indexPathForCell(*cell));
        }
        return selected;
    }
};

// --- Flow layout ---

TEST_F(Collections, flowLayoutFramesFollowTheFlowRules) {
    const double photo = (375.0 - 60) / 3, tag = (375.0 - 50) / 3;
    struct Case {
        const char* name;
        Size item;
        EdgeInsets inset;
        Size header;
        int count;
        std::vector<Rect> frames;
        double contentHeight;
    } cases[] = {
        {"three columns justified, the last line under the columns", {photo, photo}, {16.67, 10, 10, 10}, {375, 40}, 5,
         {Rect(10, 56.67, photo, photo), Rect(10 + photo + 20, 56.67, photo, photo), Rect(365 - photo, 56.67, photo, photo),
          Rect(10, 56.67 + photo + 10, photo, photo), Rect(10 + photo + 20, 56.67 + photo + 10, photo, photo)},
         40 + 16.67 + 2 * photo + 10 + 10},
        {"tags with a wider right inset: gaps share what is left", {tag, 30}, {0, 10, 10, 15}, {375, 100}, 4,
         {Rect(10, 100, tag, 30), Rect(10 + tag + 12.5, 100, tag, 30), Rect(360 - tag, 100, tag, 30),
          Rect(10, 140, tag, 30)},
         100 + 30 + 10 + 30 + 10},
        {"one line only keeps the minimum spacing", {100, 40}, {0, 0, 0, 0}, {}, 2,
         {Rect(0, 0, 100, 40), Rect(110, 0, 100, 40)}, 40},
        {"an item wider than the space has its own line", {400, 20}, {5, 5, 5, 5}, {}, 2,
         {Rect(5, 5, 400, 20), Rect(5, 35, 400, 20)}, 60},
        {"an empty section is its header and insets", {50, 50}, {10, 0, 10, 0}, {375, 30}, 0, {}, 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tags->sections = {names(c.count)};
        layout->itemSize = c.item;
        layout->sectionInset = c.inset;
        layout->headerReferenceSize = c.header;
        collection->reloadData();
        const auto frames = itemFrames(0);
        ASSERT_EQ(frames.size(), c.frames.size());
        for (std::size_t i = 0; i < frames.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_NEAR(frames[i].x(), c.frames[i].x(), 1e-9);
            EXPECT_NEAR(frames[i].y(), c.frames[i].y(), 1e-9);
            EXPECT_EQ(frames[i].size, c.frames[i].size);
        }
        EXPECT_NEAR(collection->contentSize().height, c.contentHeight, 1e-9);
    }
}

TEST_F(Collections, sizesFromTheDelegateGoPerSectionAndShorterItemsCentreInTheirLine) {
    tags->sections = {names(2, "a"), names(3, "b")};
    tags->itemSizes = {{100, 60}, {50, 20}};
    layout->headerReferenceSize = {375, 30};
    layout->footerReferenceSize = {375, 10};
    collection->reloadData();
    EXPECT_EQ(itemFrames(0), (std::vector<Rect>{Rect(0, 30, 100, 60), Rect(110, 30, 100, 60)}));
    // Section 1 starts below section 0's footer.
    EXPECT_EQ(collection->layoutAttributesForItem(IndexPath::item(0, 1))->frame, Rect(0, 30 + 60 + 10 + 30, 50, 20));
    EXPECT_EQ(layout->layoutAttributesForSupplementaryView(collectionElementKindSectionFooter, {0, 0})->frame,
              Rect(0, 90, 375, 10));

    // Mixed heights in one line: the shorter item sits in the middle of the line.
    layout->headerReferenceSize = layout->footerReferenceSize = {};
    class Mixed : public Tags {
    public:
        std::optional<Size> sizeForItem(CollectionView&, IndexPath p) override {
            return p.item() == 0 ? Size{50, 60} : Size{50, 20};
        }
    };
    auto mixed = std::make_shared<Mixed>();
    mixed->sections = {names(2)};
    collection->setDataSource(mixed);
    collection->setDelegate(mixed);
    collection->reloadData();
    EXPECT_EQ(itemFrames(0), (std::vector<Rect>{Rect(0, 0, 50, 60), Rect(60, 20, 50, 20)}));
}

TEST_F(Collections, headersAndFootersAreDequeuedByKindAndReused) {
    tags->sections = {names(30, "a"), names(30, "b"), names(30, "c")};
    layout->headerReferenceSize = {375, 30};
    layout->footerReferenceSize = {375, 20};
    collection->reloadData();
    window().layoutIfNeeded();
    auto* header = collection->supplementaryView(collectionElementKindSectionHeader, {0, 0});
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->frame(), Rect(0, 0, 375, 30));
    EXPECT_TRUE(ui.shows("header 0"));
    EXPECT_FALSE(ui.shows("header 2"));
    // Only the items in view have cells.
    EXPECT_EQ(collection->visibleCells().size(), collection->indexPathsForVisibleItems().size());
    EXPECT_LT(collection->visibleCells().size(), 90u);

    ASSERT_NE(ui.scrollToItem(*collection, IndexPath::item(29, 2)), nullptr);
    EXPECT_EQ(collection->supplementaryView(collectionElementKindSectionHeader, {0, 0}), nullptr);
    EXPECT_EQ(collection->supplementaryView(collectionElementKindSectionFooter, {2, 0}), nullptr);  // below
    auto* footer = collection->supplementaryView(collectionElementKindSectionFooter, {1, 0});
    ASSERT_NE(footer, nullptr);
    EXPECT_EQ(static_cast<TitleView*>(footer)->label->text(), "footer 1");
    // The first header left the view and came back as a later section's header.
    auto* later1 = collection->supplementaryView(collectionElementKindSectionHeader, {1, 0});
    auto* later2 = collection->supplementaryView(collectionElementKindSectionHeader, {2, 0});
    EXPECT_TRUE(later1 == header || later2 == header);
    EXPECT_EQ(static_cast<TitleView*>(header)->label->text(), later1 == header ? "header 1" : "header 2");
}

TEST_F(Collections, aCustomLayoutSetsTheContentSizeAndItemFrames) {
    // The flow layout with a fixed content size, as a strip of tiles does.
    class FixedHeight : public CollectionViewFlowLayout {
    public:
        Size collectionViewContentSize() override { return {375, 200}; }
    };
    tags->sections = {names(3)};
    collection->setCollectionViewLayout(std::make_shared<FixedHeight>());
    collection->reloadData();
    EXPECT_EQ(collection->contentSize(), (Size{375, 200}));

    // A layout of its own: items down a diagonal.
    class Diagonal : public CollectionViewLayout {
    public:
        Size collectionViewContentSize() override { return {1000, 1000}; }
        std::vector<CollectionViewLayoutAttributes> layoutAttributesForElementsInRect(const Rect& rect) override {
            std::vector<CollectionViewLayoutAttributes> found;
            for (int i = 0; i < collectionView()->numberOfItems(0); ++i) {
                auto a = *layoutAttributesForItem(IndexPath::item(i, 0));
                if (a.frame.intersects(rect)) found.push_back(a);
            }
            return found;
        }
        std::optional<CollectionViewLayoutAttributes> layoutAttributesForItem(IndexPath p) override {
            return CollectionViewLayoutAttributes{p, {}, Rect(p.item() * 100.0, p.item() * 100.0, 80, 80)};
        }
    };
    collection->setCollectionViewLayout(std::make_shared<Diagonal>());
    window().layoutIfNeeded();
    EXPECT_EQ(collection->contentSize(), (Size{1000, 1000}));
    ASSERT_NE(collection->cellForItem(IndexPath::item(2, 0)), nullptr);
    EXPECT_EQ(collection->cellForItem(IndexPath::item(2, 0))->frame(), Rect(200, 200, 80, 80));
    EXPECT_EQ(collection->indexPathForItemAtPoint({150, 150}), IndexPath::item(1, 0));
    EXPECT_FALSE(collection->indexPathForItemAtPoint({90, 90}));
}

// --- Selection ---

TEST_F(Collections, tapsSelectOneItemAtATimeAndTellTheDelegateOfTheDeselection) {
    tags->sections = {names(8)};
    collection->reloadData();
    ASSERT_TRUE(ui.tapItem(*collection, IndexPath::item(3, 0)));
    ASSERT_TRUE(ui.tapItem(*collection, IndexPath::item(5, 0)));
    ASSERT_TRUE(ui.tapItem(*collection, IndexPath::item(5, 0)));  // again: selected again
    EXPECT_EQ(tags->log, (Log{"select [0, 3]", "deselect [0, 3]", "select [0, 5]", "select [0, 5]"}));
    EXPECT_EQ(selectedCells(), (std::vector<IndexPath>{IndexPath::item(5, 0)}));

    tags->log.clear();
    collection->setAllowsMultipleSelection(true);
    ASSERT_TRUE(ui.tapItem(*collection, IndexPath::item(1, 0)));
    ASSERT_TRUE(ui.tapItem(*collection, IndexPath::item(5, 0)));  // a selected item: deselected
    EXPECT_EQ(tags->log, (Log{"select [0, 1]", "deselect [0, 5]"}));
    EXPECT_EQ(collection->indexPathsForSelectedItems(), (std::vector<IndexPath>{IndexPath::item(1, 0)}));
}

TEST_F(Collections, insertingAndDeletingItemsKeepsTheSelectionRight) {
    tags->sections = {names(6)};
    collection->setAllowsMultipleSelection(true);
    collection->reloadData();
    ASSERT_TRUE(ui.tapItem(*collection, IndexPath::item(2, 0)));
    ASSERT_TRUE(ui.tapItem(*collection, IndexPath::item(4, 0)));
    auto& items = tags->sections[0];

    struct Step {
        const char* name;
        std::function<void()> change;
        std::vector<IndexPath> selected;
    } steps[] = {
        {"insert before both",
         [&] {
             items.insert(items.begin(), "new");
             collection->insertItems({IndexPath::item(0, 0)});
         },
         {IndexPath::item(3, 0), IndexPath::item(5, 0)}},
        {"insert between",
         [&] {
             items.insert(items.begin() + 4, "between");
             collection->insertItems({IndexPath::item(4, 0)});
         },
         {IndexPath::item(3, 0), IndexPath::item(6, 0)}},
        {"delete before both",
         [&] {
             items.erase(items.begin() + 1);
             collection->deleteItems({IndexPath::item(1, 0)});
         },
         {IndexPath::item(2, 0), IndexPath::item(5, 0)}},
        {"delete a selected one",
         [&] {
             items.erase(items.begin() + 2);
             collection->deleteItems({IndexPath::item(2, 0)});
         },
         {IndexPath::item(4, 0)}},
        {"delete and insert in one batch",
         [&] {
             collection->performBatchUpdates([&] {
                 items.erase(items.begin());
                 items.insert(items.begin() + 1, "x");
                 items.insert(items.begin() + 2, "y");
                 collection->deleteItems({IndexPath::item(0, 0)});
                 collection->insertItems({IndexPath::item(1, 0), IndexPath::item(2, 0)});
             });
         },
         {IndexPath::item(5, 0)}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.change();
        EXPECT_EQ(collection->indexPathsForSelectedItems(), step.selected);
        EXPECT_EQ(selectedCells(), step.selected);  // the cells show it too
        EXPECT_EQ(shownItems(), items);
        ui.advance(CollectionView::updateDuration);
        EXPECT_EQ(shownItems(), items);
    }
    EXPECT_EQ(items[5], "t4");  // the item tapped second is still the selected one

    // An update the data does not match is refused and changes nothing.
    EXPECT_THROW(collection->deleteItems({IndexPath::item(0, 0)}), std::logic_error);
    EXPECT_EQ(collection->indexPathsForSelectedItems(), (std::vector<IndexPath>{IndexPath::item(5, 0)}));
    EXPECT_EQ(collection->numberOfItems(0), int(items.size()));
}

TEST_F(Collections, deletingASectionLeavesTheOthersWithTheirOwnData) {
    tags->sections = {names(2, "a"), names(2, "b"), names(2, "c")};
    layout->headerReferenceSize = {375, 30};
    collection->reloadData();
    collection->selectItem(IndexPath::item(1, 2), false, CollectionViewScrollPosition::None);
    tags->sections.erase(tags->sections.begin() + 1);
    collection->deleteSections({1});
    ui.advance(CollectionView::updateDuration);
    EXPECT_EQ(shownItems(), (std::vector<std::string>{"a0", "a1", "c0", "c1"}));
    EXPECT_EQ(collection->indexPathsForSelectedItems(), (std::vector<IndexPath>{IndexPath::item(1, 1)}));
    EXPECT_EQ(static_cast<TitleView*>(collection->supplementaryView(collectionElementKindSectionHeader, {1, 0}))->label->text(),
              "header 1");
    EXPECT_FALSE(ui.shows("b0"));
}

}  // namespace
