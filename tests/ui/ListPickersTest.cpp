// The list picker (every tap reported, the list stays and never scrolls) and the choice pop-up
// (its list sized to the rows, its fades, what closes it and what a delegate hears).

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/views/controls/Button.h"
#include "platform/views/controls/Label.h"
#include "platform/views/core/Animation.h"
#include "platform/views/lists/TableView.h"
#include "PickerFixture.h"
#include "ui/overlays/MVChooseView.h"
#include "ui/pickers/YCJPickerView.h"

using namespace muyou;
using muyou::test::Heard;
using platform::IndexPath;
using platform::Rect;
using platform::View;

namespace {

// Keeps the reported texts in the order they come, in the messages taken from Heard, so that
// repeats and their order can be compared.
struct ListDelegate : YCJPickerViewDelegate, Heard {
    void transformAction(const std::string& text) override { messages.push_back(text); }
};

class ListPicker : public muyou::test::PickerFixture {
protected:
    std::shared_ptr<ListDelegate> delegate = std::make_shared<ListDelegate>();
};

TEST_F(ListPicker, everyTapReportsItsRowAndTheListStays) {
    // The profile editor's sex list: two thirds of the screen wide, 88 high.
    addCover();
    // Centred on the 375 by 667 screen: x = 62.5 leaves the same margin on both sides of 250, and
    // 88 is two rows of 44.
    auto list = add(View::make<YCJPickerView>(Rect(375 / 6.0, 667 / 2.0 - 44, 250, 88),
                                              std::vector<std::string>{"男", "女"}));
    list->setDelegate(delegate);
    ASSERT_TRUE(ui.tap("女"));
    // The second tap on the same row must be reported again; a row that is already selected may
    // not swallow it.
    ASSERT_TRUE(ui.tap("女"));
    ASSERT_TRUE(ui.tap("男"));
    EXPECT_EQ(delegate->messages, (std::vector<std::string>{"女", "女", "男"}));
    EXPECT_TRUE(ui.isOnScreen(*list));
    EXPECT_TRUE(ui.shows("男") && ui.shows("女"));

    auto& table = list->mainTableView();
    EXPECT_EQ(list->cornerRadius(), 5);
    EXPECT_TRUE(list->clipsToBounds());
    EXPECT_EQ(table.frame(), Rect(0, 0, 250, 88));
    EXPECT_EQ(table.separatorStyle(), platform::TableViewSeparatorStyle::None);
    auto* cell = dynamic_cast<YCJPickerViewCell*>(table.cellForRow(IndexPath{0, 1}));
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->string(), "女");
    EXPECT_EQ(cell->frame().height(), 44);
    EXPECT_EQ(cell->label().frame(), Rect(0, 0, 250, 44));
    EXPECT_EQ(cell->label().font().size, 20);
    EXPECT_EQ(cell->selectionStyle(), platform::TableViewCellSelectionStyle::None);

    delegate.reset();  // gone: a tap reaches nobody
    EXPECT_TRUE(ui.tap("男"));
}

TEST_F(ListPicker, itDoesNotScrollEvenWhenTheRowsExceedItsHeight) {
    // Four rows of 44 make 176 in a list 88 high, so only 不限 and 男 fit and a list that could
    // scroll would have 88 points to go.
    auto list = add(View::make<YCJPickerView>(Rect(50, 300, 275, 88),
                                              std::vector<std::string>{"不限", "男", "女", "保密"}));
    list->setDelegate(delegate);
    auto& table = list->mainTableView();
    // Drags upwards by 75 points inside the list, enough to bring 女 into view if the table
    // scrolled.
    ui.drag({187, 380}, {187, 305});
    ASSERT_TRUE(ui.settle());
    EXPECT_EQ(table.contentOffset().y, 0);
    EXPECT_FALSE(ui.shows("女"));  // clipped away below the list
    // Whatever the drag may have reported does not matter here, so it is dropped before the tap is
    // checked.
    delegate->messages.clear();
    ASSERT_TRUE(ui.tap("男"));
    EXPECT_EQ(delegate->messages, (std::vector<std::string>{"男"}));

    // A new array must also refresh the rows on screen, since the tap looks for 乙 by its text.
    list->setArray({"甲", "乙"});
    ASSERT_TRUE(ui.tap("乙"));
    EXPECT_EQ(delegate->last(), "乙");
}

// Answering true is what closes the pop-up after a choice. The base class's own answer, which
// SilentDelegate keeps, leaves it open.
struct ChooseDelegate : MVChooseDelegate, Heard {
    bool ChooseeItem(const std::string& item) override {
        messages.push_back(item);
        return true;
    }
};

// Answers nothing: the default.
struct SilentDelegate : MVChooseDelegate {};

// Numbers the texts from 1: rows(3) gives 第1项, 第2项 and 第3项.
std::vector<std::string> rows(int count) {
    std::vector<std::string> texts;
    for (int i = 1; i <= count; ++i) texts.push_back("第" + std::to_string(i) + "项");
    return texts;
}

class ChoosePopUp : public muyou::test::PickerFixture {
protected:
    // Returns the pop-up filled but still hidden, to be opened with showView. It holds its
    // delegate weakly, so the fixture's member is what keeps the delegate alive.
    std::shared_ptr<MVChooseView> build(int count, const std::string& title = "选择") {
        auto popUp = add(View::make<MVChooseView>());
        popUp->setSubViewsWithData(rows(count), title);
        popUp->setChooseDelegate(delegate);
        return popUp;
    }

    // A failed ASSERT here leaves only this helper: the failure is recorded, but the calling test
    // goes on.
    void showAndSettle(MVChooseView& popUp) {
        popUp.showView();
        ASSERT_TRUE(ui.settle());
    }

    std::shared_ptr<ChooseDelegate> delegate = std::make_shared<ChooseDelegate>();
};

TEST_F(ChoosePopUp, itWaitsHiddenAndFadesInOverItsDimmedLayer) {
    auto popUp = build(3, "性别");
    // The pop-up is made without a frame and takes the whole screen by itself.
    EXPECT_EQ(popUp->frame(), Rect(0, 0, 375, 667));
    EXPECT_TRUE(popUp->isHidden());
    EXPECT_EQ(popUp->alpha(), 0);
    EXPECT_FALSE(ui.shows("性别"));

    popUp->showView();
    EXPECT_FALSE(popUp->isHidden());
    // Alpha reads its end value as soon as the fade starts, so the fade itself has to be looked up
    // among the running animations.
    EXPECT_EQ(popUp->alpha(), 1);
    const auto running = platform::runningAnimations();
    ASSERT_EQ(running.size(), 1u);
    EXPECT_EQ(running[0].view.lock(), popUp);
    EXPECT_EQ(running[0].properties, unsigned(platform::AnimatesAlpha));
    EXPECT_DOUBLE_EQ(running[0].duration, 0.3);
    // 0.29 is just short of the 0.3-second fade and 0.29 + 0.02 = 0.31 just past it, so the two
    // steps enclose its end.
    advance(0.29);
    EXPECT_TRUE(platform::isAnimating(*popUp));
    advance(0.02);
    EXPECT_FALSE(platform::isAnimating(*popUp));
    EXPECT_TRUE(ui.shows("性别"));
    EXPECT_TRUE(ui.shows("第3项"));

    // The bar: the accent colour, rounded, its title and a framed "取消".
    auto* bar = popUp->headerView();
    EXPECT_EQ(bar->backgroundColor()->rgba8(), platform::Color::rgb(126, 206, 244).rgba8());
    EXPECT_EQ(bar->cornerRadius(), 6);
    // The bar is 0.8 of the screen, 300 wide; its middle at 150 less half the 80-point title puts
    // the title at x = 110.
    EXPECT_EQ(popUp->titleLabel()->frame(), Rect(375 * 0.8 / 2 - 40, 4, 80, 40));
    EXPECT_EQ(popUp->cancelButton()->frame(), Rect(10, 10, 50, 25));
    EXPECT_EQ(popUp->cancelButton()->borderWidth(), 1);
    EXPECT_EQ(popUp->layerView()->alpha(), 0.5);
}

TEST_F(ChoosePopUp, aChosenRowIsReportedAndClosesThePopUp) {
    auto popUp = build(3);
    showAndSettle(*popUp);
    ASSERT_TRUE(ui.tap("第2项"));
    EXPECT_EQ(delegate->messages, (std::vector<std::string>{"第2项"}));
    EXPECT_FALSE(popUp->isHidden());  // fading out
    EXPECT_TRUE(platform::isAnimating(*popUp));
    // The pop-up may be hidden only when the fade-out ends, or the fade would not be seen: still
    // there at 0.29, gone at 0.31.
    advance(0.29);
    EXPECT_FALSE(popUp->isHidden());
    advance(0.02);
    EXPECT_TRUE(popUp->isHidden());
    EXPECT_EQ(popUp->alpha(), 0);
    EXPECT_FALSE(ui.shows("第2项"));

    // Shown again: the same rows, a new title through reloadData.
    popUp->reloadData({"男", "女"}, "性别");
    showAndSettle(*popUp);
    EXPECT_TRUE(ui.shows("性别"));
    ASSERT_TRUE(ui.tap("女"));
    EXPECT_EQ(delegate->last(), "女");
}

TEST_F(ChoosePopUp, aDelegateThatDoesNotAnswerLeavesItOpen) {
    auto popUp = build(3);
    auto silent = std::make_shared<SilentDelegate>();
    // Takes the place of the delegate that build() set, so nobody answers the choice.
    popUp->setChooseDelegate(silent);
    showAndSettle(*popUp);
    ASSERT_TRUE(ui.tap("第1项"));
    ASSERT_TRUE(ui.settle());
    EXPECT_FALSE(popUp->isHidden());
    EXPECT_EQ(popUp->alpha(), 1);

    silent.reset();  // held weakly: cleared with its owner
    EXPECT_EQ(popUp->chooseDelegate(), nullptr);
    // Without a delegate there is no answer either, so the pop-up stays open just as it does with
    // the default one.
    ASSERT_TRUE(ui.tap("第1项"));
    ASSERT_TRUE(ui.settle());
    EXPECT_FALSE(popUp->isHidden());
}

TEST_F(ChoosePopUp, theCoverAndCancelCloseItWithoutAWord) {
    auto popUp = build(3);
    showAndSettle(*popUp);
    // The list and its bar start at x = (375 - 300) / 2 = 37.5, so this point is beside them.
    ui.tapAt({20, 20});  // the dimmed layer
    ASSERT_TRUE(ui.settle());
    EXPECT_TRUE(popUp->isHidden());

    showAndSettle(*popUp);
    ASSERT_TRUE(ui.tap("取消"));
    ASSERT_TRUE(ui.settle());
    EXPECT_TRUE(popUp->isHidden());
    // Checked once after both ways of closing, so neither may have reported anything.
    EXPECT_TRUE(delegate->messages.empty());
}

// The list's height on a 568-point screen: 40 a row while the rows and the bar stay under 0.6 of
// the screen (340.8), else int(340.8 - 50).
class ChoosePopUpOnA568PointScreen : public ChoosePopUp {
protected:
    platform::Screen device() const override { return platform::Screen{{320, 568}, 2, std::nullopt, "iPhone6,1", "9.3"}; }
};

TEST_F(ChoosePopUpOnA568PointScreen, theListTakesItsRowsUpToItsLimit) {
    // 7 rows take 280, and with the 50-point bar 330, under 340.8, so they keep their height. 8
    // rows would take 320 + 50 = 370, so the list stops at int(290.8) = 290, and 20 rows get the
    // same.
    struct Case {
        int rows;
        double height;
    } cases[] = {{1, 40}, {5, 200}, {7, 280}, {8, 290}, {20, 290}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.rows) + " rows");
        auto popUp = build(c.rows);
        showAndSettle(*popUp);
        const Rect list = popUp->tableView()->frame(), bar = popUp->headerView()->frame();
        // 0.8 of 320 is 256, which leaves 32 on each side. The list is centred on the screen's
        // height by itself, without counting the bar.
        EXPECT_EQ(list, Rect(32, (568 - c.height) / 2, 256, c.height));
        EXPECT_EQ(bar, Rect(32, list.minY() - 45, 256, 50));  // centred 20 above the list's top
        // Taken away so that the next case's pop-up is the only one on screen.
        popUp->removeFromSuperview();
    }
}

}  // namespace
