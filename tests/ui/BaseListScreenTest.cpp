// The list base screen: its table and companions, the load-more row's state machine driven by
// a finger past the list's end (thresholds, letting go, dragging back), the row counts with and
// without paging and search, the empty hint, the search header and pull-to-refresh; and the
// swipe-menu list screen keeping one menu open at a time.

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/testing/ui/UIFixture.h"
#include "platform/views/controls/ImageView.h"
#include "platform/views/controls/Label.h"
#include "platform/views/controls/TextField.h"
#include "platform/views/lists/RefreshView.h"
#include "ui/lists/BaseTableViewController.h"
#include "ui/lists/LoadingView.h"
#include "ui/lists/PanMenuTableViewController.h"

using namespace muyou;
using platform::Color;
using platform::IndexPath;
using platform::Json;
using platform::Point;
using platform::Rect;
using platform::TouchPhase;

namespace {

// A list of numbered rows 60 high that pages when asked, recording its hooks.
class NumberList : public BaseTableViewController {
public:
    // The hooks only count. They change neither the rows nor the loading state, so whatever state
    // a test sees was set by the base class.
    int loadMores = 0, pullReloads = 0;

    // Twenty rows of 60 come to 1200 points, more than the 667-point screen, so the list can be
    // scrolled to an end.
    explicit NumberList(int rows = 20) {
        for (int i = 0; i < rows; ++i) dataArray.push_back(Json{{"n", i}});
    }

    // Rows come from the search results while searching and from the data otherwise. An index past
    // the chosen array is the load-more row: with 20 items and more pages to come, row 20 gets the
    // loading cell.
    std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView& table, IndexPath path) override {
        const auto& rows = isSearchModel ? searchResultArray : dataArray;
        if (std::size_t(path.row) >= rows.size()) return getLoadingViewCell();
        auto cell = table.dequeueReusableCell("row");
        if (!cell) cell = std::make_shared<platform::TableViewCell>(platform::TableViewCellStyle::Default, "row");
        // Set on reused cells as well as new ones, because a cell from the queue still shows the
        // text of its former row.
        cell->textLabel().setText("第" + std::to_string(rows[std::size_t(path.row)]["n"].get<int>()) + "行");
        return cell;
    }
    double heightForRow(platform::TableView&, IndexPath) override { return 60; }
    void loadMore() override { ++loadMores; }
    void pullReload() override { ++pullReloads; }

    // What the test reads of the base's fields.
    using BaseTableViewController::dataArray;
    using BaseTableViewController::emptyHintLabel;
    using BaseTableViewController::hasMore;
    using BaseTableViewController::hintTitleLabel;
    using BaseTableViewController::imgViewHint;
    using BaseTableViewController::isSearchModel;
    using BaseTableViewController::lastKeyword;
    using BaseTableViewController::lastScrollOffset;
    using BaseTableViewController::loadingView;
    using BaseTableViewController::loadingViewState;
    using BaseTableViewController::refreshHeaderView;
    using BaseTableViewController::searchResultArray;
    using BaseTableViewController::searchTextField;
    using BaseTableViewController::tableView;
};

class ListScreen : public platform::test::UIFixture {
protected:
    // Shows the list and lays it out at once, so frames can be read. Options that shape the
    // screen, such as the search bar, are set before this call.
    std::shared_ptr<NumberList> open(std::shared_ptr<NumberList> list) {
        show(list);
        window().layoutIfNeeded();
        return list;
    }

    // How far the list now is past its end.
    double pastEnd(NumberList& list) {
        const auto& t = *list.tableView;
        // Positive past the end, 0 at rest there, negative short of it. With content 1260 high in
        // a table of 667, an offset of 603 gives 10.
        return t.contentOffset().y + t.frame().height() - t.contentSize().height;
    }

    // The finger goes down in the middle of the list and moves up by `moves` in turn (the
    // content follows half-way past the end), staying down.
    Point fingerDown(NumberList& list) {
        // Taken from the table's position in the window, so the touch lands on the list even if
        // something stands above it.
        const Rect onScreen = list.tableView->convertRectTo(list.tableView->bounds(), nullptr);
        const Point at{onScreen.midX(), onScreen.midY()};
        window().sendTouch(TouchPhase::Began, at);
        return at;
    }
    // A positive distance moves the finger up the screen and the list towards its end; a negative
    // one drags it back. The point is updated in place, so successive moves add up, and the clock
    // advances so that they have different times.
    void moveFinger(Point& at, double up) {
        advance(0.05);
        at.y -= up;
        window().sendTouch(TouchPhase::Moved, at);
    }
    void lift(Point at) {
        advance(0.3);  // held still: no flick
        window().sendTouch(TouchPhase::Moved, at);
        window().sendTouch(TouchPhase::Ended, at);
        // Lets the work caused by letting go run before the test looks at the result.
        loop().runUntilIdle();
    }
    // Scrolls the list to its end, as a finger would, and lets it come to rest there.
    void scrollToEnd(NumberList& list) {
        const int rows = list.tableView->numberOfRows(0);
        // The last row may be the load-more row, since the count comes from the table and not from
        // the data.
        ASSERT_TRUE(ui.scrollToRow(*list.tableView, {0, rows - 1}));
        ui.settle();
        // The pull tests count on starting exactly at the end, because half the finger's travel is
        // then the distance past it.
        ASSERT_NEAR(pastEnd(list), 0, 1e-9);
    }
};

}  // namespace

// The rule is tried here without a screen; the tests further down drive it with a finger.
TEST(LoadMoreRule, aScrollChangesTheRowOnlyWhileDraggingPastTheEndAndNotLoading) {
    struct Case {
        int state;
        double pastEnd;
        bool dragging;
        // No value means that the scroll leaves the row as it is, which differs from being told to
        // become Normal.
        std::optional<int> next;
    };
    // The threshold is strict: 10 gives Normal and 10.5 gives Ready. From 0 to 10 a ready row goes
    // back to Normal, but below 0 no answer is given, so it stays ready.
    const Case cases[] = {
        {LoadingView::Normal, 10, true, LoadingView::Normal},
        {LoadingView::Normal, 10.5, true, LoadingView::Ready},
        {LoadingView::Ready, 10, true, LoadingView::Normal},
        {LoadingView::Ready, 0, true, LoadingView::Normal},
        {LoadingView::Ready, -0.5, true, std::nullopt},  // the end no longer passed: stays ready
        {LoadingView::Normal, 30, false, std::nullopt},  // scrolled without a finger
        {LoadingView::Loading, 30, true, std::nullopt},
        {LoadingView::Loading, 5, true, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "state " << c.state << ", " << c.pastEnd << " past the end"
                                        << (c.dragging ? ", dragging" : ""));
        EXPECT_EQ(loadMoreStateAfterScroll(c.state, c.pastEnd, c.dragging), c.next);
    }
}

// The list is opened without paging or search, so this is the state from which the other tests
// depart.
TEST_F(ListScreen, buildsAFullScreenTableWithAHiddenHintAndALoadMoreRowInWaiting) {
    auto list = open(std::make_shared<NumberList>());
    auto& table = *list->tableView;
    EXPECT_EQ(table.frame(), list->view()->bounds());
    EXPECT_EQ(table.separatorStyle(), platform::TableViewSeparatorStyle::None);
    EXPECT_EQ(table.backgroundColor(), Color::clear());
    ASSERT_TRUE(list->refreshHeaderView);
    EXPECT_EQ(list->refreshHeaderView->scrollView(), &table);
    // The loading view and its three texts are in place before any paging is asked for; only its
    // row is absent.
    EXPECT_EQ(list->loadingView->frame(), Rect(0, 0, 375, 44));
    EXPECT_EQ(list->loadingView->text(), "上拉显示更多");
    EXPECT_EQ(list->loadingView->textReady(), "松开显示更多");
    EXPECT_EQ(list->loadingView->textLoading(), "载入中");
    EXPECT_EQ(list->emptyHintLabel->text(), "暂无数据") << "prepared";
    EXPECT_TRUE(list->emptyHintLabel->isHidden());
    EXPECT_FALSE(ui.shows("暂无数据"));
    EXPECT_TRUE(list->imgViewHint->isHidden());
    EXPECT_EQ(list->imgViewHint->frame(), Rect(0, 0, 64, 64));
    EXPECT_EQ(table.numberOfRows(0), 20) << "no paging: no load-more row";
    EXPECT_TRUE(ui.shows("第0行"));
}

namespace {
// A list with a 50-point header of its own above the table.
class HeadedList : public NumberList {
public:
    // The hook through which a subclass reserves room above the table.
    int getBeforeHeaderHeight() override { return 50; }
};
}  // namespace

TEST_F(ListScreen, aHeaderHeightKeepsRoomAboveTheTable) {
    auto list = open(std::make_shared<HeadedList>());
    // The table starts 50 lower and loses 50 in height, so its bottom edge stays at 667.
    EXPECT_EQ(list->tableView->frame(), Rect(0, 50, 375, 667 - 50));
}

TEST_F(ListScreen, pullingPastTheEndArmsTheLoadMoreRowAboveTenPoints) {
    auto list = open(std::make_shared<NumberList>());
    // Changed after the table was built, so the table has to be reloaded before it counts the
    // extra row.
    list->hasMore = true;
    list->tableView->reloadData();
    EXPECT_EQ(list->tableView->numberOfRows(0), 21) << "one load-more row after the data";
    scrollToEnd(*list);
    ASSERT_TRUE(ui.shows("上拉显示更多"));

    Point finger = fingerDown(*list);
    moveFinger(finger, 12);  // the pan begins: 12 points of finger, 6 past the end
    moveFinger(finger, 8);   // 20 points of finger: exactly 10 past the end
    EXPECT_DOUBLE_EQ(pastEnd(*list), 10);
    EXPECT_EQ(list->loadingView->state(), LoadingView::Normal) << "exactly 10 is not enough";
    moveFinger(finger, 1);  // 10.5 past the end
    EXPECT_EQ(list->loadingView->state(), LoadingView::Ready);
    // The state is kept both in the view and in the controller, and the two must agree after a
    // change.
    EXPECT_EQ(list->loadingViewState, LoadingView::Ready);
    EXPECT_TRUE(ui.shows("松开显示更多"));
    // The finger's total goes from 21 back to 20, which is exactly 10 past the end and so no
    // longer ready.
    moveFinger(finger, -1);  // back to 10
    EXPECT_EQ(list->loadingView->state(), LoadingView::Normal);
    moveFinger(finger, 1);
    EXPECT_EQ(list->loadingView->state(), LoadingView::Ready);
    EXPECT_EQ(list->loadMores, 0);

    // At this point the finger has moved 21 in all, 10.5 past the end. Loading starts on letting
    // go, not on becoming ready, which is why the count was still 0 just before.
    lift(finger);
    EXPECT_EQ(list->loadMores, 1);
    EXPECT_EQ(list->loadingView->state(), LoadingView::Loading);
    EXPECT_EQ(list->loadingViewState, LoadingView::Loading);
    EXPECT_TRUE(ui.shows("载入中"));
    ui.settle();

    finger = fingerDown(*list);  // loading: a second pull changes nothing
    moveFinger(finger, 12);
    // The finger moves 52 in all, 26 past the end. That is well over the threshold, but a row that
    // is loading ignores it, both during the drag and on release.
    moveFinger(finger, 40);
    lift(finger);
    EXPECT_EQ(list->loadMores, 1);
    EXPECT_EQ(list->loadingView->state(), LoadingView::Loading) << "until its owner changes it";
}

TEST_F(ListScreen, lettingGoAtTenPointsLoadsNothing) {
    auto list = open(std::make_shared<NumberList>());
    list->hasMore = true;
    list->tableView->reloadData();
    scrollToEnd(*list);
    Point finger = fingerDown(*list);
    moveFinger(finger, 12);
    // The total is 20, exactly 10 past the end, so the row is still Normal when the finger lifts.
    moveFinger(finger, 8);
    lift(finger);
    EXPECT_EQ(list->loadMores, 0);
    EXPECT_EQ(list->loadingView->state(), LoadingView::Normal);
}

TEST_F(ListScreen, aReadyRowDraggedBackInOneStepStaysReadyAndStillLoads) {
    auto list = open(std::make_shared<NumberList>());
    list->hasMore = true;
    list->tableView->reloadData();
    scrollToEnd(*list);
    Point finger = fingerDown(*list);
    moveFinger(finger, 12);
    // The total is 42, or 21 past the end, so the row is ready.
    moveFinger(finger, 30);
    ASSERT_EQ(list->loadingView->state(), LoadingView::Ready);
    // A single move jumps over the range from 0 to 10 where the row would return to Normal.
    // Smaller steps would touch that range and disarm it.
    moveFinger(finger, -100);  // one step back, well short of the end
    EXPECT_LT(pastEnd(*list), 0);
    EXPECT_EQ(list->loadingView->state(), LoadingView::Ready);
    // Letting go looks at the row's state and not at the position, so the load still happens short
    // of the end.
    lift(finger);
    EXPECT_EQ(list->loadMores, 1);
}

TEST_F(ListScreen, withoutMorePagesTheRowNeverChangesAndNothingLoads) {
    // The flag for more pages is left off, so the pull below goes 36 past the end without arming
    // anything.
    auto list = open(std::make_shared<NumberList>(19));
    scrollToEnd(*list);
    Point finger = fingerDown(*list);
    moveFinger(finger, 12);
    moveFinger(finger, 60);
    EXPECT_GT(pastEnd(*list), 10);
    lift(finger);
    EXPECT_EQ(list->loadMores, 0);
    EXPECT_EQ(list->loadingView->state(), LoadingView::Normal);
    EXPECT_EQ(list->loadingViewState, LoadingView::Normal);
    EXPECT_EQ(list->tableView->numberOfRows(0), 19);
}

TEST_F(ListScreen, aSearchShowsOnlyItsResultsAndTheClearButtonEndsIt) {
    auto list = std::make_shared<NumberList>();
    // Set before the list is shown, because the header is built with the screen.
    list->needSearchBar = true;
    open(list);
    list->hasMore = true;
    // The results are put in by hand; the search hook itself fetches nothing here.
    list->searchResultArray = {Json{{"n", 7}}, Json{{"n", 17}}};

    const auto& header = list->tableView->tableHeaderView();
    ASSERT_TRUE(header);
    EXPECT_EQ(header->frame().height(), 70);
    EXPECT_EQ(header->borderWidth(), 0.5);
    auto& field = *list->searchTextField;
    EXPECT_EQ(field.placeholder(), "搜索");
    // The left edge is at 43.8, with a tolerance for the rounding of the sum.
    EXPECT_DOUBLE_EQ(field.frame().minX(), 25 + 8.8 + 10);
    EXPECT_EQ(field.frame().height(), 50);

    ASSERT_TRUE(ui.typeInto(ui.find("搜索"), "7"));
    EXPECT_TRUE(list->isSearchModel);
    EXPECT_EQ(list->lastKeyword, "7");
    list->tableView->reloadData();
    // The flag for more pages is on, yet the count is 2 and not 3: the extra row belongs to the
    // full list only.
    EXPECT_EQ(list->tableView->numberOfRows(0), 2) << "the results alone, no load-more row";
    window().layoutIfNeeded();
    EXPECT_TRUE(ui.shows("第17行"));

    list->search("7");  // the same text again does nothing
    EXPECT_TRUE(list->isSearchModel);

    // The button's rectangle is in the field's coordinates and has to be converted to the window's
    // before it can be tapped.
    const Rect clear = field.convertRectTo(field.clearButtonRectForBounds(field.bounds()), nullptr);
    ui.tapAt({clear.midX(), clear.midY()});
    EXPECT_EQ(field.text(), "");
    EXPECT_FALSE(list->isSearchModel);
    EXPECT_EQ(list->lastKeyword, "");
    list->tableView->reloadData();
    // The 20 rows of data and the load-more row are back.
    EXPECT_EQ(list->tableView->numberOfRows(0), 21);
}

TEST_F(ListScreen, draggingTheListEndsTyping) {
    auto list = std::make_shared<NumberList>();
    list->needSearchBar = true;
    open(list);
    // Typing makes the field first responder, which is checked before the drag so that losing it
    // means something.
    ASSERT_TRUE(ui.typeInto(ui.find("搜索"), "张"));
    ASSERT_TRUE(list->searchTextField->isFirstResponder());
    Point finger = fingerDown(*list);
    moveFinger(finger, 40);
    lift(finger);
    EXPECT_FALSE(list->searchTextField->isFirstResponder());
    // The base also records how far the list was scrolled.
    EXPECT_GT(list->lastScrollOffset, 0);
}

TEST_F(ListScreen, theEmptyHintShowsFortyPointsAboveTheMiddleWithItsTitleAbove) {
    auto list = open(std::make_shared<NumberList>(0));
    const Rect table = list->tableView->bounds();
    list->setEmptyHintText("还没有好友");
    ASSERT_TRUE(ui.shows("还没有好友"));
    const auto& hint = *list->emptyHintLabel;
    // On a table of 375 by 667 this is the point 187.5, 293.5.
    EXPECT_EQ(hint.center(), (Point{table.width() / 2, table.height() / 2 - 40}));
    EXPECT_EQ(hint.font().size, 15);
    EXPECT_EQ(hint.textColor(), Color::rgb(156, 156, 156));

    list->setEmptyHintText("去首页看看吧", "还没有好友");
    EXPECT_TRUE(ui.shows("还没有好友"));
    EXPECT_EQ(list->hintTitleLabel->superview(), &hint) << "it moves with the hint";
    // In the hint's own coordinates, so the title's centre is 20 above the hint's top edge
    // wherever the hint is placed.
    EXPECT_EQ(list->hintTitleLabel->center(), (Point{hint.bounds().width() / 2, -20}));
    EXPECT_TRUE(list->hintTitleLabel->font().bold);

    list->setEmptyHintText("暂无数据");
    EXPECT_EQ(list->hintTitleLabel->text(), "") << "a plain hint clears the title";

    list->setHintImage(platform::Image::solid(Color::gray(), {100, 80}), 100, 80);
    EXPECT_FALSE(list->imgViewHint->isHidden());
    // Centred across the width, (375 - 100) / 2 = 137.5 from the left, with its top at 50.
    EXPECT_EQ(list->imgViewHint->frame(), Rect((375 - 100) / 2.0, 50, 100, 80));
}

TEST_F(ListScreen, pullingDownAsksForAReload) {
    auto list = open(std::make_shared<NumberList>());
    ASSERT_TRUE(ui.pullToRefresh(*list->tableView));
    EXPECT_EQ(list->pullReloads, 1);
    EXPECT_TRUE(list->refreshHeaderView->isRefreshing()) << "the subclass ends it, not the base";
}

TEST_F(ListScreen, aListWithoutRefreshHeaderHasNone) {
    auto list = std::make_shared<NumberList>();
    list->hideRefreshHeader = true;
    open(list);
    EXPECT_EQ(list->refreshHeaderView, nullptr);
}

// ----- The swipe-menu list screen -----

namespace {

// One button of 70, the distance by which an open row is shifted in the tests below.
const std::vector<CellMenuModel> oneButton{{"删除", nullptr, Color::rgb(255, 59, 48), 70}};

// A menu list that only records what reaches it. It neither closes the menu nor removes a row, so
// the tests see what the base class does by itself.
class MenuList : public PanMenuTableViewController {
public:
    std::vector<std::string> clicks;
    std::vector<int> selected;

    MenuList() {
        // Eight rows of 60 take 480 points and fit on the screen, so the tests can get at a row's
        // cell without scrolling.
        for (int i = 0; i < 8; ++i) dataArray.push_back(Json{{"n", i}});
    }
    std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView& table, IndexPath path) override {
        // The cast gives null both for an empty queue and for a cell of another type, and a new
        // cell is made in either case.
        auto cell = std::dynamic_pointer_cast<PanMenuCell>(table.dequeueReusableCell("menu"));
        if (!cell) cell = std::make_shared<PanMenuCell>(platform::TableViewCellStyle::Default, "menu", oneButton);
        cell->setPanMenuDelegate(std::dynamic_pointer_cast<PanMenuCellDelegate>(sharedFromThis()));
        // The tag is the row plus one, renewed on reuse; panMenuCell takes the one off again to
        // name the row.
        cell->setTag(path.row + 1);
        return cell;
    }
    double heightForRow(platform::TableView&, IndexPath) override { return 60; }
    void didSelectRow(platform::TableView&, IndexPath path) override { selected.push_back(path.row); }
    void panMenuCell(PanMenuCell& cell, int index) override {
        clicks.push_back(std::to_string(cell.tag() - 1) + ":" + std::to_string(index));
    }

    using PanMenuTableViewController::activeCell;
    using PanMenuTableViewController::overLayView;
    using PanMenuTableViewController::tableView;
};

class MenuListScreen : public platform::test::UIFixture {
protected:
    void SetUp() override {
        UIFixture::SetUp();
        show(list);
        window().layoutIfNeeded();
    }
    // Only for rows on screen, as the table must have a cell to give. The cast throws if the cell
    // is of another type.
    PanMenuCell& row(int index) { return dynamic_cast<PanMenuCell&>(*list->tableView->cellForRow({0, index})); }
    Point middleOf(int index) {
        const Rect r = row(index).convertRectTo(row(index).bounds(), nullptr);
        return {r.midX(), r.midY()};
    }
    // A leftward drag on the row in two 40-point moves (the second moves the row), settled.
    void openMenu(int index) {
        const Point from = middleOf(index);
        ui.drag(from, {from.x - 80, from.y}, 0.2, 2);
        // Waits for the row to come to rest fully open or fully closed.
        ui.settle();
    }

    std::shared_ptr<MenuList> list = std::make_shared<MenuList>();
};

}  // namespace

TEST_F(MenuListScreen, anOpenMenuLaysTheOverlayOverTheScreen) {
    EXPECT_FALSE(list->isMenuOpening());
    openMenu(2);
    EXPECT_TRUE(list->isMenuOpening());
    EXPECT_EQ(list->activeCell.get(), &row(2));
    ASSERT_TRUE(list->overLayView);
    EXPECT_EQ(list->overLayView->superview(), list->view().get());
    // Being the last subview puts the overlay in front of the table, where it catches touches
    // meant for other rows.
    EXPECT_EQ(list->view()->subviews().back(), list->overLayView) << "on top";
    // The finger travelled 80, but the row rests at the width of its button.
    EXPECT_EQ(row(2).containerView()->frame().minX(), -70);
}

TEST_F(MenuListScreen, aTouchOnAnotherRowOnlyClosesTheOpenMenu) {
    openMenu(1);
    // Tapped by position, because the overlay covers the row and the touch must go to whatever is
    // in front.
    ui.tapAt(middleOf(4));
    EXPECT_TRUE(list->selected.empty()) << "the row under the touch is not selected";
    // The overlay and the active cell are gone only after the row has finished closing.
    ui.settle();
    EXPECT_FALSE(list->isMenuOpening());
    EXPECT_EQ(list->activeCell, nullptr);
    EXPECT_EQ(list->overLayView, nullptr);
    EXPECT_EQ(row(1).containerView()->frame().minX(), 0);

    ASSERT_TRUE(ui.tap(row(4)));
    EXPECT_EQ(list->selected, std::vector<int>{4}) << "with the menu closed rows take taps again";
}

TEST_F(MenuListScreen, onlyOneMenuIsOpenAtATime) {
    openMenu(1);
    openMenu(3);  // the swipe lands on the overlay: it closes row 1 and opens nothing
    EXPECT_FALSE(list->isMenuOpening());
    EXPECT_EQ(row(1).containerView()->frame().minX(), 0);
    EXPECT_EQ(row(3).containerView()->frame().minX(), 0);
    // With the overlay gone, the same swipe that did nothing a moment ago reaches row 3 and opens
    // it.
    openMenu(3);
    EXPECT_EQ(list->activeCell.get(), &row(3));
    EXPECT_EQ(row(1).containerView()->frame().minX(), 0);
}

TEST_F(MenuListScreen, aTouchOnTheOpenMenuReachesItsButton) {
    openMenu(5);
    // The search is confined to row 5's own menu, since the other rows have a button with the same
    // title.
    ASSERT_TRUE(ui.tap(ui.within(*row(5).menuView()).find("删除")));
    // Row 5 has tag 6, which is turned back into 5, and its only button has index 0.
    EXPECT_EQ(list->clicks, std::vector<std::string>{"5:0"});
    EXPECT_TRUE(list->isMenuOpening()) << "acting on the button is the subclass's business";
}
