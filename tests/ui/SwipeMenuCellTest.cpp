// The list cell base (own highlight, separator paddings) and the swipe-menu row: the menu's
// buttons, the pan thresholds that open and close it, and what its delegate hears, worked with
// a finger on a table.

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/testing/ui/UIFixture.h"
#include "platform/views/controls/Button.h"
#include "platform/views/core/Animation.h"
#include "platform/views/lists/TableView.h"
#include "ui/lists/BaseTableViewCell.h"
#include "ui/lists/PanMenuCell.h"

using namespace muyou;
using platform::Color;
using platform::IndexPath;
using platform::Point;
using platform::Rect;
using platform::TableViewCellSelectionStyle;
using platform::TouchPhase;

namespace {

// The last field is the button's width. 0 falls back to 60, so the menu is 60 + 80 = 140 wide; the
// -140 used as the open position throughout the tests comes from here and changes with these
// widths.
const std::vector<CellMenuModel> twoButtons{
    {"删除", nullptr, Color::rgb(255, 59, 48), 0},
    {"置顶", nullptr, Color::rgb(199, 199, 204), 80},
};

// Rows of swipe-menu cells 60 high, with what their menus told it.
class MenuRows : public platform::TableViewDataSource,
                 public platform::TableViewDelegate,
                 public PanMenuCellDelegate,
                 public std::enable_shared_from_this<MenuRows> {
public:
    int rows = 6;
    std::vector<std::string> heard;
    // Not owned; the fixture holds the table and sets this before any cell can report, since row()
    // uses it unchecked.
    platform::TableView* table = nullptr;

    int numberOfRows(platform::TableView&, int) override { return rows; }
    std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView& t, IndexPath path) override {
        // The cast is unchecked and holds because the factory registered under "menu" makes
        // nothing but PanMenuCell.
        auto cell = std::static_pointer_cast<PanMenuCell>(t.dequeueReusableCell("menu", path));
        // weak_from_this() yields an empty pointer unless a shared_ptr owns this object, so
        // MenuRows has to be made with make_shared, as the fixture does. The delegate is set at
        // each request because the cell may be new or reused.
        cell->setPanMenuDelegate(weak_from_this());
        return cell;
    }
    double heightForRow(platform::TableView&, IndexPath) override { return 60; }

    void panMenuDidShowInCell(PanMenuCell& cell) override { heard.push_back("show " + row(cell)); }
    void panMenuDidHideInCell(PanMenuCell& cell) override { heard.push_back("hide " + row(cell)); }
    void panMenuCell(PanMenuCell& cell, int index) override {
        heard.push_back("click " + row(cell) + " " + std::to_string(index));
    }

private:
    // Looks the row up when the event arrives, since a reused cell can change rows. A cell the
    // table has no path for gives "?", which shows up in the comparison instead of crashing.
    std::string row(PanMenuCell& cell) const {
        const auto path = table->indexPathForCell(cell);
        return path ? std::to_string(path->row) : "?";
    }
};

// Puts a table of menu rows on the screen with MenuRows as data source, delegate and listener for
// the menus. A test moves a row by finger or by call, lets the clock run through the slide and
// then reads rows->heard.
class SwipeMenuCell : public platform::test::ScreenFixture {
protected:
    void SetUp() override {
        ScreenFixture::SetUp();
        table = add(std::make_shared<platform::TableView>(screen->view()->bounds()));
        table->registerCellFactory("menu", [](const std::string& id) {
            return std::make_shared<PanMenuCell>(platform::TableViewCellStyle::Default, id, twoButtons);
        });
        rows->table = table.get();
        table->setDataSource(rows);
        table->setDelegate(rows);
        table->setSeparatorStyle(platform::TableViewSeparatorStyle::None);
        // Lays the table out now, so that its rows exist before a test asks for them.
        window().layoutIfNeeded();
    }

    // Dereferences without a check, so the row must be one the table currently has a cell for.
    PanMenuCell& cell(int row) { return *dynamic_cast<PanMenuCell*>(table->cellForRow({0, row})); }
    double containerX(int row) { return cell(row).containerView()->frame().minX(); }

    // Drags a finger from the row's middle by twice (dx, dy) in two equal moves: the pan begins
    // at the first (each is at least its 10 points), so the row follows the second, (dx, dy).
    void panRow(int row, double dx, double dy = 0) {
        // Converted to window coordinates, in which the finger moves.
        const Rect frame = cell(row).convertRectTo(cell(row).bounds(), nullptr);
        const Point from{frame.midX(), frame.midY()};
        ui.drag(from, {from.x + 2 * dx, from.y + 2 * dy}, 0.2, 2);
    }

    std::shared_ptr<MenuRows> rows = std::make_shared<MenuRows>();
    std::shared_ptr<platform::TableView> table;
};

}  // namespace

// The bottom line is placed from the cell's size and both paddings: x is the left padding, the
// width loses both, and y is the height minus 0.5. For the last frame that gives 320 - 15 - 10 =
// 295 and 44 - 0.5 = 43.5; the frame's own y of 120 plays no part. The paddings outlive a change
// of frame.
TEST(BaseTableViewCell, separatorFollowsTheFrameAndItsPaddings) {
    BaseTableViewCell cell;
    EXPECT_EQ(cell.frame().width(), 375) << "as wide as the main screen";
    EXPECT_TRUE(cell.topSeparator()->isHidden());
    EXPECT_EQ(cell.topSeparator()->frame(), Rect(0, 0, 375, 0.5));
    EXPECT_EQ(cell.separator()->backgroundColor(), Color::rgb(220, 220, 220));
    EXPECT_EQ(cell.selectedView()->alpha(), 0);

    cell.setFrame(Rect(0, 0, 375, 60));
    EXPECT_EQ(cell.separator()->frame(), Rect(0, 59.5, 375, 0.5));
    cell.setSeparatorLeftPadding(15);
    EXPECT_EQ(cell.separator()->frame(), Rect(15, 59.5, 360, 0.5));
    cell.setSeparatorRightPadding(10);
    EXPECT_EQ(cell.separator()->frame(), Rect(15, 59.5, 350, 0.5));
    cell.setFrame(Rect(0, 120, 320, 44));
    EXPECT_EQ(cell.separator()->frame(), Rect(15, 43.5, 295, 0.5)) << "in the cell's own coordinates";
    EXPECT_EQ(cell.selectedView()->frame().height(), 44) << "the highlight covers the whole cell";

    cell.setSeparatorHidden(true);
    EXPECT_TRUE(cell.separator()->isHidden());
    cell.setSeparatorHidden(false);
    EXPECT_FALSE(cell.separator()->isHidden());
}

// The given style is turned into the cell's own highlightStyle and then reads back as None, so
// callers must ask highlightStyle() to learn what was chosen. Any style but None leads to the same
// highlight.
TEST(BaseTableViewCell, selectionStyleChoosesTheOwnHighlightOrNone) {
    struct Case {
        TableViewCellSelectionStyle style;
        long highlightStyle;
        double alphaWhileHighlighted;
    };
    const Case cases[] = {
        {TableViewCellSelectionStyle::None, BaseTableViewCell::HighlightNone, 0},
        {TableViewCellSelectionStyle::Gray, BaseTableViewCell::HighlightOwn, 1},
        {TableViewCellSelectionStyle::Blue, BaseTableViewCell::HighlightOwn, 1},
        {TableViewCellSelectionStyle::Default, BaseTableViewCell::HighlightOwn, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.style));
        BaseTableViewCell cell;
        cell.setSelectionStyle(c.style);
        EXPECT_EQ(cell.selectionStyle(), TableViewCellSelectionStyle::None) << "the platform's look stays off";
        EXPECT_EQ(cell.highlightStyle(), c.highlightStyle);
        cell.setHighlighted(true);
        EXPECT_EQ(cell.selectedView()->alpha(), c.alphaWhileHighlighted);
        if (c.highlightStyle == BaseTableViewCell::HighlightOwn) {
            // Subviews are drawn in order, so the first one lies lowest.
            EXPECT_EQ(cell.subviews().front(), cell.selectedView()) << "the highlight lies behind everything";
        }
        cell.setHighlighted(false);
        EXPECT_EQ(cell.selectedView()->alpha(), 0);
    }
}

TEST_F(SwipeMenuCell, aFingerOnARowShowsTheGreyHighlightUntilItLifts) {
    const Rect frame = cell(1).convertRectTo(cell(1).bounds(), nullptr);
    // The touch is sent in two separate phases, as the highlight can only be seen while the finger
    // is still down.
    window().sendTouch(TouchPhase::Began, {frame.midX(), frame.midY()});
    EXPECT_EQ(cell(1).selectedView()->alpha(), 1);
    EXPECT_EQ(cell(1).containerView()->backgroundColor(), BaseTableViewCell::highlightColor())
        << "the front layer turns grey too, or the highlight would not show";
    window().sendTouch(TouchPhase::Ended, {frame.midX(), frame.midY()});
    EXPECT_EQ(cell(1).selectedView()->alpha(), 0);
    EXPECT_EQ(cell(1).containerView()->backgroundColor(), Color::whiteColor());
}

// Buttons are placed from the right: the first model starts at 375 - 60 = 315, the second at 315 -
// 80 = 235. They are 59.5 high, half a point less than the row, like the front layer.
TEST_F(SwipeMenuCell, menuButtonsLineUpFromTheRightEdgeInModelOrder) {
    PanMenuCell& row = cell(0);
    EXPECT_EQ(row.menuWidth(), 140) << "a width of 0 counts as 60";
    EXPECT_EQ(row.menuRect(), Rect(375 - 140, 0, 140, 60));
    ASSERT_TRUE(row.menuView());
    ASSERT_EQ(row.menuView()->subviews().size(), 2u);
    auto& first = dynamic_cast<platform::Button&>(*row.menuView()->subviews()[0]);
    auto& second = dynamic_cast<platform::Button&>(*row.menuView()->subviews()[1]);
    EXPECT_EQ(first.currentTitle(), "删除");
    EXPECT_EQ(first.frame(), Rect(315, 0, 60, 59.5));
    EXPECT_EQ(second.currentTitle(), "置顶");
    EXPECT_EQ(second.frame(), Rect(235, 0, 80, 59.5));
    ASSERT_EQ(first.subviews().size(), 3u) << "a white line at the first button's left edge";
    EXPECT_EQ(first.subviews().back()->frame(), Rect(0, 0, 0.5, 59.5));
    EXPECT_EQ(first.subviews().back()->backgroundColor(), Color::whiteColor());
    EXPECT_EQ(second.subviews().size(), 2u) << "the last button has no line";
    EXPECT_EQ(row.containerView()->frame(), Rect(0, 0, 375, 59.5)) << "the separator shows below the front layer";
}

// Without models neither the menu nor its recognizer is built, but the front layer is. Hiding the
// missing menu returns without running the completion, so nothing may rely on it being called.
TEST(PanMenuCellWithoutModels, hasNoMenuAndNoPan) {
    PanMenuCell cell;
    EXPECT_EQ(cell.menuView(), nullptr);
    EXPECT_EQ(cell.panGestureRecognizer(), nullptr);
    EXPECT_TRUE(cell.gestureRecognizers().empty());
    ASSERT_TRUE(cell.containerView());
    bool ran = false;
    cell.setMenuHidden(true, true, [&] { ran = true; });
    EXPECT_FALSE(ran);
}

// The row has to travel more than 20 points from where it started to change state: 21 is enough,
// 20 goes back. The report names the state in which the slide ends, so a closed row that snaps
// back still says "hide".
TEST_F(SwipeMenuCell, dragThresholdsOpenAndCloseTheMenu) {
    struct Case {
        const char* what;
        bool startsOpen;
        double dx;
        double endsAt;
        const char* lastHeard;
    };
    const Case cases[] = {
        {"30 left on a closed row opens it", false, -30, -140, "show 2"},
        {"21 left on a closed row opens it", false, -21, -140, "show 2"},
        {"20 left on a closed row snaps back", false, -20, 0, "hide 2"},
        {"15 left on a closed row snaps back", false, -15, 0, "hide 2"},
        {"30 right on an open row closes it", true, 30, 0, "hide 2"},
        {"21 right on an open row closes it", true, 21, 0, "hide 2"},
        {"20 right on an open row re-opens it", true, 20, -140, "show 2"},
        {"10 right on an open row re-opens it", true, 10, -140, "show 2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Puts row 2 straight into the case's starting position, so the cases do not depend on how
        // the one before ended. The list is cleared after this, leaving only what the drag itself
        // reports.
        cell(2).initCellFrame(c.startsOpen ? -140 : 0);
        rows->heard.clear();
        panRow(2, c.dx);
        // The frame already holds the final position while the slide is still being shown, so this
        // can be read before the clock moves.
        EXPECT_EQ(containerX(2), c.endsAt);
        EXPECT_TRUE(platform::isAnimating(*cell(2).containerView())) << "it slides there";
        // The moves of the finger have reported by now, so the check counts from here and not from
        // zero.
        const std::size_t beforeTheEnd = rows->heard.size();
        ui.advance(PanMenuCell::slideDuration - 0.01);
        EXPECT_EQ(rows->heard.size(), beforeTheEnd) << "nothing until the slide has ended";
        ui.advance(0.01);
        ASSERT_EQ(rows->heard.size(), beforeTheEnd + 1);
        EXPECT_EQ(rows->heard.back(), c.lastHeard);
    }
}

TEST_F(SwipeMenuCell, everyMoveOfTheFingerReportsTheMenuHidden) {
    const Rect frame = cell(0).convertRectTo(cell(0).bounds(), nullptr);
    const Point from{frame.midX(), frame.midY()};
    // Six moves of 10 points: the first begins the pan and the other five each report "hide 0".
    // The row has then followed 50 points, more than the 20 needed, so it opens.
    ui.drag(from, {from.x - 60, from.y}, 0.3, 6);  // the first 10-point move begins the pan
    EXPECT_EQ(rows->heard, std::vector<std::string>(5, "hide 0"));
    ui.advance(PanMenuCell::slideDuration);
    EXPECT_EQ(rows->heard.back(), "show 0");
    EXPECT_EQ(containerX(0), -140);
}

TEST_F(SwipeMenuCell, aClosedRowDoesNotMoveRightAndALongDragSpringsBackToTheMenu) {
    panRow(3, 60);
    EXPECT_EQ(containerX(3), 0);
    EXPECT_FALSE(platform::isAnimating(*cell(3).containerView()));

    rows->heard.clear();
    // The row follows to at most 140 + 20 = 160 points left, then slides back to the menu's 140.
    panRow(3, -300);
    EXPECT_EQ(containerX(3), -140) << "never more than 20 points past the menu, then back to it";
    ui.advance(PanMenuCell::slideDuration);
    EXPECT_EQ(rows->heard.back(), "show 3");
    EXPECT_EQ(containerX(3), -140);
}

TEST_F(SwipeMenuCell, aMostlyVerticalPanScrollsTheListAndLeavesTheRowAlone) {
    // Thirty rows of 60 are 1800 high, more than the screen, so the list has something to scroll;
    // reloadData makes the table ask for the new count. The finger goes 10 across and 240 up,
    // which the rows leave to the list.
    rows->rows = 30;
    table->reloadData();
    window().layoutIfNeeded();
    panRow(4, 5, -120);
    EXPECT_GT(table->contentOffset().y, 0) << "the list scrolled instead";
    for (auto* visible : table->visibleCells()) {
        EXPECT_EQ(dynamic_cast<PanMenuCell&>(*visible).containerView()->frame().minX(), 0);
    }
    EXPECT_TRUE(rows->heard.empty());
}

TEST_F(SwipeMenuCell, aMenuButtonReportsItsIndex) {
    panRow(1, -40);
    ui.advance(PanMenuCell::slideDuration);
    rows->heard.clear();
    // The search stays within row 1's menu, because every row has buttons with these titles. The
    // taps run against the model order, which shows that the index is the model's and not the
    // order of tapping, and neither tap reports a "hide".
    ASSERT_TRUE(ui.tap(ui.within(*cell(1).menuView()).find("置顶")));
    ASSERT_TRUE(ui.tap(ui.within(*cell(1).menuView()).find("删除")));
    EXPECT_EQ(rows->heard, (std::vector<std::string>{"click 1 1", "click 1 0"}));
}

TEST_F(SwipeMenuCell, closingAnOpenRowSlidesBackThenReportsAndCompletes) {
    panRow(5, -40);
    ui.advance(PanMenuCell::slideDuration);
    rows->heard.clear();
    int completions = 0;
    // The completion and the "hide" report both wait for the end of the slide, even with the
    // animated flag off, so callers cannot count on the row being closed when the call returns.
    cell(5).setMenuHidden(true, false, [&] { ++completions; });
    EXPECT_EQ(completions, 0) << "slides even when not animated";
    ui.advance(PanMenuCell::slideDuration);
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(rows->heard, std::vector<std::string>{"hide 5"});
    EXPECT_EQ(containerX(5), 0);

    cell(5).setMenuHidden(true, true, [&] { ++completions; });
    cell(5).setMenuHidden(false, true, [&] { ++completions; });
    // Time passes so that a completion that came late would be counted as well.
    ui.advance(1);
    EXPECT_EQ(completions, 1) << "a closed row, or hidden NO, runs no completion";
}
