// The skill management views as a person meets them: the custom tag editor on a screen (typing,
// adding, ticking, deleting, saving), the collapsible section header, and the skill summary row
// filled from records.

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/testing/ui/UIFixture.h"
#include "rentout/CustomTagsView.h"
#include "rentout/TagSettingViews.h"
#include "posts/MySkillFooterView.h"
#include "posts/MySkillTableSectionHeader.h"
#include "posts/SkillManagementTableViewCell.h"

namespace muyou::test {
namespace {

using platform::CollectionView;
using platform::IndexPath;
using platform::Rect;

// Hears the editor: its keyboard and save notices.
struct EditorListener : MySkillFooterViewDelegate {
    int begins = 0, ends = 0, saves = 0;
    void keyBoardBeginAction() override { ++begins; }
    void keyBoardEndAction() override { ++ends; }
    void transformAction() override { ++saves; }
};

// Drives one editor that fills the screen. Tests call start() first, act through the input header
// and the grid, then compare what the grid shows, what saveLabelArray() would save, and which
// heights were reported.
class SkillTagEditor : public platform::test::ScreenFixture {
protected:
    void SetUp() override {
        ScreenFixture::SetUp();
        editor = add(platform::View::make<MySkillFooterView>(screen->view()->bounds()));
        editor->setDelegate(listener);
        // The editor reports the height it needs through this block; each report is kept, so tests
        // can check how many came as well as their values.
        editor->successBlock = [this](double height) { heights.push_back(height); };
        window().layoutIfNeeded();
    }
    // Hands the editor its tags as an owner does, and lays it out.
    void start(std::vector<std::string> custom, std::vector<std::vector<std::string>> hot = {}) {
        editor->setCustomArray(std::move(custom));
        editor->setHotLableString(std::move(hot));
        window().layoutIfNeeded();
        ASSERT_TRUE(ui.settle());
        // Handing over the tags reports a height by itself. Clearing here leaves only the reports
        // caused by the test's own steps.
        heights.clear();
    }
    // Looked up at each use rather than stored, so a reload of the grid cannot leave a test with
    // an old header. It throws because a gtest ASSERT cannot be used in a function that returns a
    // value.
    PersonalCustomLabelHeaderView& header() const {
        auto* view = dynamic_cast<PersonalCustomLabelHeaderView*>(editor->collectionView().supplementaryView(
            platform::collectionElementKindSectionHeader, IndexPath{0, 0}));
        if (!view) throw platform::test::DriverFailure("the editor shows no input header");
        return *view;
    }
    void typeAndAdd(const std::string& text) {
        // Replaces the whole text. The field keeps its text after an add, so typing at the end
        // would join the new tag to the last one.
        ASSERT_TRUE(ui.replaceText(*header().textField, text));
        ASSERT_TRUE(ui.tap(*header().addButton));
        ui.settle();
    }
    // The texts the grid shows, in order.
    std::vector<std::string> shown() const {
        std::vector<std::string> texts;
        auto& grid = editor->collectionView();
        for (int i = 0; i < grid.numberOfItems(0); ++i) {
            auto* cell = dynamic_cast<PersonalCustomLabelSettingCell*>(grid.cellForItem(IndexPath{0, i}));
            // An item without a cell of the expected kind shows as "?", which fails the comparison
            // with a readable list instead of crashing.
            texts.push_back(cell ? cell->label->text() : "?");
        }
        return texts;
    }

    std::shared_ptr<MySkillFooterView> editor;
    std::shared_ptr<EditorListener> listener = std::make_shared<EditorListener>();
    std::vector<double> heights;
};

TEST_F(SkillTagEditor, theHeightFollowsTheNumberOfCustomTags) {
    // Tags stand two to a row and each row takes 36: the height is 400 plus 36 for each row, with
    // room for at least one row. So 0 to 2 tags give 436, 3 tags need two rows and give 472, and 6
    // need three and give 508.
    const struct {
        std::vector<std::string> tags;
        double height;
    } cases[] = {
        {{}, 436},
        {{""}, 436},  // one empty text: no tags
        {{"a"}, 436},
        {{"a", "b"}, 436},
        {{"a", "b", "c"}, 472},
        {{"a", "b", "c", "d", "e", "f"}, 508},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tags.size());
        auto fresh = platform::View::make<MySkillFooterView>(Rect(0, 0, 375, 600));
        std::vector<double> told;
        fresh->successBlock = [&told](double height) { told.push_back(height); };
        fresh->setCustomArray(c.tags);
        fresh->setHotLableString({{"唱歌"}});
        // Comparing with a list of one value also checks that the two setters together lead to a
        // single report.
        EXPECT_EQ(told, std::vector<double>{c.height});
    }
}

TEST_F(SkillTagEditor, startingTagsShowUntickedAndAnEmptyOneStartsEmpty) {
    start({""});
    EXPECT_TRUE(shown().empty());
    EXPECT_TRUE(editor->saveLabelArray().empty());

    auto other = add(platform::View::make<MySkillFooterView>(screen->view()->bounds()));
    other->setCustomArray({"遛狗", "  画画"});
    window().layoutIfNeeded();
    // Both editors cover the same area, so the first is taken away; the tag found on screen below
    // can then only come from the second.
    editor->removeFromSuperview();
    ASSERT_TRUE(ui.settle());
    // Blanks at the start of a tag are kept, not trimmed.
    EXPECT_EQ(other->saveLabelArray(), (std::vector<std::string>{"遛狗", "  画画"}));
    ASSERT_EQ(other->itemsArray().size(), 2u);
    for (const auto& tag : other->itemsArray()) EXPECT_FALSE(tag->isSelected);
    EXPECT_TRUE(ui.shows("遛狗"));
}

TEST_F(SkillTagEditor, addingRefusesHotTagsOfAnyGroupDuplicatesAndTheEmptyText) {
    // Two hot groups, so that a check which looked at the first group alone would let 摄影 through.
    start({"遛狗"}, {{"唱歌", "跑步"}, {"看电影", "摄影"}});

    typeAndAdd("摄影");  // the last hot tag of the second group
    ui.expectToast("热门标签已包含,请勾选");
    EXPECT_TRUE(heights.empty()) << "a refused duplicate stops before the height";
    ui.advance(1);

    typeAndAdd("遛狗");
    ui.expectToast("您已填写");
    EXPECT_TRUE(heights.empty());
    ui.advance(1);

    typeAndAdd("");
    ui.expectToast("请填写添加内容");
    EXPECT_EQ(heights, std::vector<double>{436}) << "the empty text still reports the height";
    ui.advance(1);

    typeAndAdd(" 遛狗 ");  // as typed: blanks make another tag
    EXPECT_EQ(editor->saveLabelArray(), (std::vector<std::string>{"遛狗", " 遛狗 "}));
    EXPECT_EQ(shown(), (std::vector<std::string>{"遛狗", " 遛狗 "}));
    // Two tags still fit in one row, so the height stays at 436 after the add.
    EXPECT_EQ(heights.back(), 436);
    EXPECT_EQ(header().textField->text(), " 遛狗 ") << "the field keeps its text";
}

TEST_F(SkillTagEditor, tickedTagsGoOnDeleteAndTheNextTagGoesToTheEnd) {
    start({"一", "二", "三", "四"});
    auto& grid = editor->collectionView();
    ASSERT_TRUE(ui.tapItem(grid, IndexPath{0, 2}));
    ASSERT_TRUE(ui.tapItem(grid, IndexPath{0, 0}));
    ASSERT_TRUE(ui.tapItem(grid, IndexPath{0, 1}));
    ASSERT_TRUE(ui.tapItem(grid, IndexPath{0, 1}));  // ticked and unticked again
    // delArray holds the positions of the ticked tags in the order of ticking, and unticking takes
    // a position out: 2, then 0, then 1 added and removed again.
    EXPECT_EQ(editor->delArray(), (std::vector<int>{2, 0}));

    ASSERT_TRUE(ui.tap(*header().delButton));
    ui.settle();
    EXPECT_EQ(shown(), (std::vector<std::string>{"二", "四"}));
    EXPECT_EQ(editor->saveLabelArray(), (std::vector<std::string>{"二", "四"}));
    // The positions refer to the list as it was before the delete, so they have to be cleared with
    // it; kept, they would point at other tags.
    EXPECT_TRUE(editor->delArray().empty());
    // Ticking reports no height. The delete reports once, with 436 because four tags in two rows
    // became two in one.
    EXPECT_EQ(heights, std::vector<double>{436});

    typeAndAdd("五");
    EXPECT_EQ(shown(), (std::vector<std::string>{"二", "四", "五"}));
    EXPECT_EQ(editor->saveLabelArray(), (std::vector<std::string>{"二", "四", "五"}));
}

TEST_F(SkillTagEditor, theFieldTellsTheKeyboardAndSaveTellsTheDelegate) {
    start({"遛狗"});
    ASSERT_TRUE(ui.tap(*header().textField));
    EXPECT_EQ(listener->begins, 1);
    ASSERT_TRUE(ui.pressReturn());
    EXPECT_EQ(listener->ends, 1);
    ui.settle();
    ASSERT_TRUE(ui.tap("保存"));
    // The notice carries no tags: the delegate learns that "保存" was tapped and reads them from
    // saveLabelArray() itself.
    EXPECT_EQ(listener->saves, 1);
    EXPECT_EQ(editor->saveLabelArray(), std::vector<std::string>{"遛狗"});
}

// --- the section header ---

struct HeaderListener : SkillTableViewHeaderDelegate {
    // The states in the order they were told, so a test sees both how many taps arrived and what
    // each one said.
    std::vector<bool> told;
    void doClick(MySkillTableSectionHeader&, bool isSeparator) override { told.push_back(isSeparator); }
};

class SkillSectionHeader : public platform::test::ScreenFixture {};

TEST_F(SkillSectionHeader, eachTapFlipsTheArrowAndTellsTheNewState) {
    auto header = add(platform::View::make<MySkillTableSectionHeader>(Rect(0, 100, 375, 60)));
    auto listener = std::make_shared<HeaderListener>();
    header->setDelegate(listener);
    header->setSkillTitleLabelText("线下服务");
    header->setSkillSubItemLabelText("2个技能");
    // The icon gets the same picture as the closed arrow, but it sits in its own view; the arrow
    // is checked through operatorImageView alone.
    header->setSkillIconImage(platform::Image::named("右箭头"));
    EXPECT_EQ(header->iconImageView->frame(), Rect(16, 16, 28, 28));
    EXPECT_EQ(header->operatorImageView->image()->name(), "右箭头");
    EXPECT_FALSE(header->isSeparator());

    // The title and the subtitle are tapped in turn, as a tap on either has to count as a tap on
    // the header.
    ASSERT_TRUE(ui.tap("线下服务"));
    EXPECT_EQ(header->operatorImageView->image()->name(), "向下箭头");
    ASSERT_TRUE(ui.tap("2个技能"));
    EXPECT_EQ(header->operatorImageView->image()->name(), "右箭头");
    // The delegate hears the state after the flip: the first tap opens and tells true, the second
    // closes and tells false.
    EXPECT_EQ(listener->told, (std::vector<bool>{true, false}));
}

// --- the summary row ---

class SkillSummaryRow : public platform::test::ScreenFixture {};

TEST_F(SkillSummaryRow, showsTheRecordAndTheStateItsTypeNames) {
    // Type 1 reads "已下单"; type 0 or no type reads "已关闭"; type 2 leaves the label as it was. The
    // count may be a number or text, and a missing one shows as 0.
    const struct {
        const char* record;
        const char* state;  // after the row showed "—"
        const char* count;
    } cases[] = {
        {R"({"rentalrange":"唱歌","datetime":"周一 周三","count":3,"type":1})", "已下单", "3人"},
        {R"({"rentalrange":"唱歌","datetime":"周一","type":0})", "已关闭", "0人"},
        {R"({"rentalrange":"唱歌","datetime":"周一"})", "已关闭", "0人"},
        {R"({"rentalrange":"唱歌","datetime":"周一","type":2,"count":"5"})", "—", "5人"},  // kept
    };
    auto row = add(std::make_shared<SkillManagementTableViewCell>(platform::TableViewCellStyle::Default, "row"));
    row->setFrame(Rect(0, 100, 375, 70));
    // Before any record is set, the row shows its built-in sample texts.
    EXPECT_TRUE(ui.shows("逛街购物"));
    EXPECT_TRUE(ui.shows("档期:2015-09-20"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.record);
        // One row serves all cases, as a reused table row would. The dash is put in first so that
        // a state the row does not touch can be told from one it sets.
        row->state->setText("—");
        // A new model for each record, so a missing key falls back to the model's default and not
        // to the previous record's value.
        SkillManagementModel model;
        model.setValuesForKeysWithDictionary(platform::Json::parse(c.record));
        row->cellSetModel(model);
        EXPECT_EQ(row->state->text(), c.state);
        EXPECT_EQ(row->number->text(), c.count);
        EXPECT_EQ(row->serviceConter->text(), "唱歌");
        EXPECT_TRUE(row->endTime->text().starts_with("档期:周一"));
    }
}

}  // namespace
}  // namespace muyou::test
