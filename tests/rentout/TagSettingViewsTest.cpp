// The tag-setting views as a grid that shows them sees them: registered under their reuse
// identifiers and supplied by a data source, as the skill-post form's custom-tag grid supplies
// its header and footer; their parts where a person finds them, their controls reached by a
// tap, and the boxed tag's selected look.

#include "rentout/TagSettingViews.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/testing/ui/UIFixture.h"
#include "platform/views/lists/CollectionViewLayout.h"
#include "rentout/CustomTagsView.h"
#include "ui/base/ColorUtil.h"
#include "ui/texts/StringExtension.h"

namespace muyou::test {
namespace {

using platform::Color;
using platform::CollectionView;
using platform::IndexPath;
using platform::Rect;
using platform::Size;

// Both the sizes the grid hands out and the frames the tests expect are worked out from this
// width, so a change here moves both together.
constexpr double kW = 375;

// Section 0: the custom tags under the input header and over the save footer; section 1: the
// hot tags, boxed, under their title. A tap on a hot tag selects it or takes the selection off.
class TagSettingGrid : public platform::CollectionViewDataSource, public platform::CollectionViewDelegate {
public:
    // Held by pointer, as are the tags in it. A change made to a tag through the grid is what the
    // next configuration of its cell reads.
    LabelList custom = std::make_shared<std::vector<LabelRef>>();
    std::vector<LabelRef> hot;
    // Raised by the button targets set in viewForSupplementaryElement. Each test gets its own
    // fixture and so its own grid, and the counts start from zero.
    int adds = 0, deletes = 0, saves = 0;

    int numberOfSections(CollectionView&) override { return 2; }
    int numberOfItems(CollectionView&, int section) override {
        return int(section == 0 ? custom->size() : hot.size());
    }
    std::shared_ptr<platform::CollectionViewCell> cellForItem(CollectionView& grid, IndexPath path) override {
        if (path.section == 0) {
            // The cast is unchecked. It holds because SetUp registers this very class under this
            // identifier; registering another class there would give undefined behaviour here, not
            // a null.
            auto cell = std::static_pointer_cast<PersonalCustomLabelSettingCell>(
                grid.dequeueReusableCell(PersonalCustomLabelSettingCell::reuseIdentifier, path));
            cell->setModel((*custom)[std::size_t(path.row)]);
            return cell;
        }
        auto cell = std::static_pointer_cast<PersonalLabelSettingCell>(
            grid.dequeueReusableCell(PersonalLabelSettingCell::reuseIdentifier, path));
        cell->setModel(hot[std::size_t(path.row)]);
        return cell;
    }
    std::shared_ptr<platform::CollectionReusableView> viewForSupplementaryElement(CollectionView& grid,
                                                                                  const std::string& kind,
                                                                                  IndexPath path) override {
        // Section 1 answers with its title whatever the kind. The title is registered for the
        // header kind only, so the section's footer height has to stay 0 unless a footer class is
        // registered too.
        if (path.section == 1) {
            return grid.dequeueReusableSupplementaryView(kind, PersonalLabelSettingHeaderView::reuseIdentifier, path);
        }
        if (kind == platform::collectionElementKindSectionFooter) {
            auto footer = std::static_pointer_cast<PersonalCustomLabelFooterView>(
                grid.dequeueReusableSupplementaryView(kind, PersonalCustomLabelFooterView::reuseIdentifier, path));
            // A dequeued footer may have been supplied before and still carry its target. Taking
            // off what this grid added first keeps one tap at one count. The closure holds a plain
            // this, so the grid must be alive whenever the button fires.
            footer->saveButton->removeTarget(this);
            footer->saveButton->addTarget(platform::ControlEventTouchUpInside, [this](platform::Control&) { ++saves; }, this);
            return footer;
        }
        auto header = std::static_pointer_cast<PersonalCustomLabelHeaderView>(
            grid.dequeueReusableSupplementaryView(kind, PersonalCustomLabelHeaderView::reuseIdentifier, path));
        // Same order as for the footer: the old targets come off both buttons before new ones go
        // on, or a header supplied twice would count each tap twice.
        header->addButton->removeTarget(this);
        header->delButton->removeTarget(this);
        header->addButton->addTarget(platform::ControlEventTouchUpInside, [this](platform::Control&) { ++adds; }, this);
        header->delButton->addTarget(platform::ControlEventTouchUpInside, [this](platform::Control&) { ++deletes; }, this);
        return header;
    }
    std::optional<Size> sizeForItem(CollectionView&, IndexPath path) override {
        // The custom tags come out (375 - 60) / 3 = 105 wide and the hot ones (375 - 50) / 3,
        // about 108.33. The hot height of 30.5 is just enough for the box, whose bottom line
        // starts at 30 and is 0.5 thick.
        return path.section == 0 ? Size{(kW - 60) / 3, 32} : Size{(kW - 50) / 3, 30.5};
    }
    std::optional<platform::EdgeInsets> insetForSection(CollectionView&, int) override {
        return platform::EdgeInsets{0, 10, 10, 15};
    }
    std::optional<Size> referenceSizeForHeader(CollectionView&, int section) override {
        // The 110 has to hold both input rows and the tags label: the first test fails if a part
        // of the header ends lower than that.
        return Size{kW, section == 0 ? 110.0 : 50.0};
    }
    std::optional<Size> referenceSizeForFooter(CollectionView&, int section) override {
        // The save button ends at 40 + 40 = 80, inside the 90 given here. Section 1 gets no footer
        // height.
        return Size{kW, section == 0 ? 90.0 : 0.0};
    }
    void didSelectItem(CollectionView& grid, IndexPath path) override {
        // Taps on custom tags change nothing.
        if (path.section != 1) return;
        auto& tag = hot[std::size_t(path.row)];
        // The tag changes before the cell is configured, since setModel takes its colours from the
        // tag's state at that moment.
        tag->isSelected = !tag->isSelected;
        // If the grid has no cell for the path the cast gives null and only the tag changes;
        // cellForItem then shows the new state when it next supplies that row.
        if (auto* cell = dynamic_cast<PersonalLabelSettingCell*>(grid.cellForItem(path))) cell->setModel(tag);
    }
};

LabelRef hotTag(const std::string& text, bool selected = false) {
    auto tag = PersonalLabelSettingModel::custom(text);
    // Set outright, so a hot tag's starting state does not hang on what the custom factory leaves
    // in it.
    tag->isSelected = selected;
    return tag;
}

// Each test starts from a freshly filled grid that is already laid out, so the helpers below can
// look up its views at once.
class TagSettingViews : public platform::test::ScreenFixture {
protected:
    void SetUp() override {
        // The base goes first because the lines below use its screen and window.
        ScreenFixture::SetUp();
        // The two custom tags, the second handed in with two leading spaces, are compared by the
        // snapshot.
        grid->custom->push_back(PersonalLabelSettingModel::custom("遛狗"));
        grid->custom->push_back(PersonalLabelSettingModel::custom("  画画"));
        for (const char* text : {"唱歌", "跑步", "看电影", "摄影", "桌游"}) grid->hot.push_back(hotTag(text));
        // Row 1 is the one tag that starts selected. The case table of the state test and its
        // reset between cases both count on this.
        grid->hot[1]->isSelected = true;
        auto layout = std::make_shared<platform::CollectionViewFlowLayout>();
        collection = add(platform::View::make<CollectionView>(screen->view()->bounds(), layout));
        collection->setBackgroundColor(Color::whiteColor());
        // The classes are registered before the data source is set and laid out, because the grid
        // dequeues by these identifiers. Two of them share the header kind and are told apart by
        // identifier alone.
        collection->registerClass<PersonalCustomLabelSettingCell>(PersonalCustomLabelSettingCell::reuseIdentifier);
        collection->registerClass<PersonalLabelSettingCell>(PersonalLabelSettingCell::reuseIdentifier);
        collection->registerSupplementaryClass<PersonalCustomLabelHeaderView>(
            platform::collectionElementKindSectionHeader, PersonalCustomLabelHeaderView::reuseIdentifier);
        collection->registerSupplementaryClass<PersonalCustomLabelFooterView>(
            platform::collectionElementKindSectionFooter, PersonalCustomLabelFooterView::reuseIdentifier);
        collection->registerSupplementaryClass<PersonalLabelSettingHeaderView>(
            platform::collectionElementKindSectionHeader, PersonalLabelSettingHeaderView::reuseIdentifier);
        collection->setDataSource(grid);
        collection->setDelegate(grid);
        // Layout makes the grid ask for its cells and supplementary views. If settling then fails,
        // the fatal assertion keeps the test body from running.
        window().layoutIfNeeded();
        ASSERT_TRUE(ui.settle());
    }

    // Looks up the view the grid is showing for a section and checks its type. A missing view and
    // one of another class both give null from the cast and end the test by the throw; a function
    // returning a reference has no null to hand back, and ASSERT works only in functions returning
    // void.
    template <typename T>
    T& supplied(const std::string& kind, int section) const {
        auto* view = dynamic_cast<T*>(collection->supplementaryView(kind, IndexPath{section, 0}));
        if (!view) throw platform::test::DriverFailure("no supplementary view");
        return *view;
    }
    PersonalCustomLabelHeaderView& inputHeader() const {
        return supplied<PersonalCustomLabelHeaderView>(platform::collectionElementKindSectionHeader, 0);
    }
    // Works like supplied, for a row of section 1. Ask again after a reload, as the row may then
    // be shown by another cell.
    PersonalLabelSettingCell& hotCell(int row) const {
        auto* cell = dynamic_cast<PersonalLabelSettingCell*>(collection->cellForItem(IndexPath{1, row}));
        if (!cell) throw platform::test::DriverFailure("no hot tag cell");
        return *cell;
    }

    std::shared_ptr<TagSettingGrid> grid = std::make_shared<TagSettingGrid>();
    std::shared_ptr<CollectionView> collection;
};

TEST_F(TagSettingViews, theInputHeaderStacksItsRowsUnderTheBand) {
    auto& header = inputHeader();
    // The expected frames are built from the measured text, so they follow the font's metrics
    // instead of fixed numbers.
    const Size L = sizeWithFont("自定义", platform::Font::system(16), {0, 0});
    EXPECT_EQ(header.band->frame(), Rect(0, 0, kW, 10));
    EXPECT_EQ(header.band->backgroundColor(), Color::rgb(245, 245, 245));

    // "自定义" keeps the size of the 16-point text though it is drawn in 18 points.
    EXPECT_EQ(header.customLabel->frame(), Rect(10, 25, L.width, L.height));
    EXPECT_EQ(header.customLabel->font(), platform::Font::system(18));
    // The field starts 10 after the label and ends 20 short of the right edge: (L.width + 20) +
    // (kW - L.width - 40) = kW - 20.
    EXPECT_EQ(header.textField->frame(), Rect(L.width + 20, 25, kW - L.width - 40, L.height));
    EXPECT_EQ(header.textField->placeholder(), "请输入标签");

    // Centres a 26-high button on a text row that starts 15 below the band: 15 + (h - 26) / 2 = (h
    // + 4) / 2. With h = 20 this is 12, so the add button runs from 22 to 48 and its middle, 35,
    // is that of the text running from 25 to 45.
    const double belowBand = (L.height + 4) / 2;
    EXPECT_EQ(header.addButton->frame(), Rect(kW - 70, 10 + belowBand, 60, 26));
    EXPECT_EQ(header.line->frame(), Rect(0, 25 + L.height + 10, kW, 0.5));
    EXPECT_EQ(header.line->backgroundColor(), hexColor("#969696"));
    // The delete button uses the same offset under the line, still worked out from the 16-point
    // height and not from the height of the tags label beside it.
    EXPECT_EQ(header.delButton->frame(), Rect(kW - 70, header.line->frame().maxY() + belowBand, 60, 26));
    for (const auto* button : {header.addButton.get(), header.delButton.get()}) {
        EXPECT_EQ(button->cornerRadius(), 3);
        EXPECT_TRUE(button->clipsToBounds());
        EXPECT_NE(button->currentImage(), nullptr);
    }

    // Unlike the label above, this one is measured in the font it is drawn in.
    const Size tags = sizeWithFont("自定义标签", platform::Font::system(18), {0, 0});
    EXPECT_EQ(header.tagsLabel->frame(), Rect(10, header.line->frame().maxY() + 15, tags.width, tags.height));
    EXPECT_EQ(header.tagsLabel->font(), platform::Font::system(18));
    // Everything lies inside the header the grid gives it, so a person reaches every control.
    for (const auto& part : header.subviews()) EXPECT_LE(part->frame().maxY(), header.bounds().height());
}

TEST_F(TagSettingViews, aPersonTypesATagAndReachesAddDeleteAndSave) {
    auto& header = inputHeader();
    // The steps are fatal assertions because the counts below mean nothing once one of them has
    // failed.
    ASSERT_TRUE(ui.replaceText(*header.textField, "遛猫"));
    EXPECT_EQ(header.textField->text(), "遛猫");
    ASSERT_TRUE(ui.tap(*header.addButton));
    ASSERT_TRUE(ui.tap(*header.delButton));
    // Save is found by its shown title, which ties the tap to what a person reads.
    ASSERT_TRUE(ui.tap("保存"));
    // Exactly one count for each tap also shows that supplying a view again has not stacked its
    // targets.
    EXPECT_EQ(grid->adds, 1);
    EXPECT_EQ(grid->deletes, 1);
    EXPECT_EQ(grid->saves, 1);

    auto& footer = supplied<PersonalCustomLabelFooterView>(platform::collectionElementKindSectionFooter, 0);
    EXPECT_EQ(footer.saveButton->frame(), Rect(20, 40, kW - 40, 40));
    EXPECT_EQ(footer.saveButton->backgroundColor(), Color::rgb(126, 206, 244));
    EXPECT_EQ(footer.saveButton->cornerRadius(), 6);
    EXPECT_EQ(footer.saveButton->currentTitle(), "保存");
}

TEST_F(TagSettingViews, theHotTagsTitleAndTheirBoxes) {
    auto& title = supplied<PersonalLabelSettingHeaderView>(platform::collectionElementKindSectionHeader, 1);
    // Measured at 16 points and drawn at 18, like the input header's first label.
    const Size size = sizeWithFont("热门标签", platform::Font::system(16), {0, 0});
    EXPECT_EQ(title.label->frame(), Rect(10, 20, size.width, size.height));
    EXPECT_EQ(title.label->font(), platform::Font::system(18));
    EXPECT_TRUE(ui.shows("热门标签"));

    const double w = (kW - 50) / 3;
    auto& cell = hotCell(0);
    // Four half-point lines form the box, and the label fills the inside from 0.5 to 29.5. The
    // side lines are not mirror images: the left one runs down to 30.5, the right one stops at
    // 29.5 with the label.
    EXPECT_EQ(cell.line1->frame(), Rect(0, 0, w, 0.5));
    EXPECT_EQ(cell.line2->frame(), Rect(0, 30, w, 0.5));
    EXPECT_EQ(cell.line3->frame(), Rect(0, 0.5, 0.5, 30));
    EXPECT_EQ(cell.line4->frame(), Rect(w - 0.5, 0.5, 0.5, 29));
    EXPECT_EQ(cell.label->frame(), Rect(0.5, 0.5, w - 1, 29));
    EXPECT_EQ(cell.label->font(), platform::Font::system(14));
    EXPECT_EQ(cell.label->textAlignment(), platform::TextAlignment::Center);
}

// The box and its text take the colour of the tag's state, on every configuration of a cell
// (a reused cell shows its new tag's state, not its last one's).
TEST_F(TagSettingViews, aBoxedTagShowsItsStateAndATapTurnsIt) {
    const auto blue = hexColor("#54c4f1"), grey = hexColor("#969696");
    // A cell that has had no tag yet is in a third colour, so neither state's colour can come from
    // the default.
    const auto fresh = platform::View::make<PersonalLabelSettingCell>();
    EXPECT_EQ(fresh->label->textColor(), hexColor("#646464"));
    EXPECT_TRUE(fresh->label->text().empty());
    struct Case {
        const char* what;
        int row;
        int taps;
        Color expected;
    };
    // Rows are chosen by their starting state. Row 1 starts selected, so one tap makes it grey;
    // row 3 goes from unselected to selected and back in two taps, ending grey.
    const Case cases[] = {
        {"untouched, unselected", 0, 0, grey},
        {"untouched, selected", 1, 0, blue},
        {"tapped once", 2, 1, blue},
        {"selected, tapped once", 1, 1, grey},
        {"tapped twice", 3, 2, grey},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (int i = 0; i < c.taps; ++i) ASSERT_TRUE(ui.tapItem(*collection, IndexPath{1, c.row}));
        ASSERT_TRUE(ui.settle());
        // Fetched anew in each case, because the case before ended with a reload.
        auto& cell = hotCell(c.row);
        EXPECT_EQ(cell.label->text(), grid->hot[std::size_t(c.row)]->tag);
        EXPECT_EQ(cell.label->textColor(), c.expected);
        for (const auto* line : {cell.line1.get(), cell.line2.get(), cell.line3.get(), cell.line4.get()}) {
            EXPECT_EQ(line->backgroundColor(), c.expected);
        }
        // Back to where the grid began, for the next case.
        grid->hot[std::size_t(c.row)]->isSelected = c.row == 1;
        // The reset writes to the tag directly, and only a tap configures the cell by itself, so
        // the grid must reload for the cells to follow.
        collection->reloadData();
        ASSERT_TRUE(ui.settle());
    }
    // A cell handed another tag shows that tag's state.
    auto& cell = hotCell(1);
    // The same cell object goes from blue to grey and back to blue, so setModel must set the
    // colours for both states and not only for the selected one.
    cell.setModel(grid->hot[0]);
    EXPECT_EQ(cell.label->textColor(), grey);
    cell.setModel(grid->hot[1]);
    EXPECT_EQ(cell.label->textColor(), blue);
}

TEST_F(TagSettingViews, snapshot) {
    ASSERT_TRUE(ui.replaceText(*inputHeader().textField, "遛猫"));
    // Editing ends first, so the picture is taken without the field in use.
    window().endEditing(true);
    ASSERT_TRUE(ui.settle());
    EXPECT_TRUE(ui.matchesReference("rentout-tag-setting"));
}

}  // namespace
}  // namespace muyou::test
