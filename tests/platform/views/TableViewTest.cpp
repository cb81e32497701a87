// A table screen worked through the UI driver: rows from a data source, cells reused on scroll,
// selection by tap, swipe to delete with the screen's title, updates with animations keeping
// data and rows in step, the index bar, pull-to-refresh and load-more, a pager inside the list,
// and the table drawn.

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/testing/ui/UIFixture.h"
#include "platform/views/controls/Button.h"
#include "platform/views/controls/ImageView.h"
#include "platform/views/controls/Label.h"
#include "platform/views/core/Animation.h"
#include "platform/views/lists/DragRefreshControl.h"
#include "platform/views/lists/RefreshView.h"
#include "platform/views/lists/TableView.h"
#include "platform/views/render/Render.h"

using namespace platform;

namespace {

using Log = std::vector<std::string>;

// Counts how often it was made and reused.
class PersonCell : public TableViewCell {
public:
    static inline int made = 0;
    PersonCell(TableViewCellStyle style, std::string id) : TableViewCell(style, std::move(id)) { ++made; }
    std::string className() const override { return "PersonCell"; }
    int reuses = 0;
    void prepareForReuse() override {
        TableViewCell::prepareForReuse();
        ++reuses;
    }
};

// People in sections by initial: the rows of the screen, with what the table told it.
class PeopleScreen : public ViewController, public TableViewDataSource, public TableViewDelegate {
public:
    static constexpr double rowHeight = 50;
    static constexpr double headerHeight = 22;

    std::vector<std::string> initials{"A", "B", "C", "D", "E", "F"};
    std::vector<std::vector<std::string>> people;
    std::shared_ptr<TableView> table;
    std::shared_ptr<RefreshHeader> header;
    std::shared_ptr<RefreshFooter> footer;
    Log log;
    int refreshes = 0, loads = 0;
    std::set<std::string> locked{"F"};  // sections whose rows cannot be deleted

    PeopleScreen() {
        for (const std::string& initial : initials) {
            people.emplace_back();
            for (int i = 0; i < 10; ++i) people.back().push_back(initial + std::to_string(i));
        }
    }
    std::string className() const override { return "PeopleScreen"; }

    std::shared_ptr<PeopleScreen> self() { return std::static_pointer_cast<PeopleScreen>(shared_from_this()); }

    // The texts of the cells in view, by row.
    std::vector<std::pair<IndexPath, std::string>> shownRows() {
        std::vector<std::pair<IndexPath, std::string>> rows;
        for (TableViewCell* cell : table->visibleCells()) rows.emplace_back(*table->indexPathForCell(*cell), cell->textLabel().text());
        return rows;
    }
    // What the data says those rows hold.
    std::vector<std::pair<IndexPath, std::string>> expectedRows() {
        std::vector<std::pair<IndexPath, std::string>> rows;
        for (TableViewCell* cell : table->visibleCells()) {
            const IndexPath p = *table->indexPathForCell(*cell);
            rows.emplace_back(p, people[std::size_t(p.section)][std::size_t(p.row)]);
        }
        return rows;
    }

    // --- Data source ---
    int numberOfSections(TableView&) override { return int(people.size()); }
    int numberOfRows(TableView&, int section) override { return int(people[std::size_t(section)].size()); }
    std::shared_ptr<TableViewCell> cellForRow(TableView& t, IndexPath p) override {
        const std::string& person = people[std::size_t(p.section)][std::size_t(p.row)];
        auto cell = keepCells ? t.dequeueReusableCell("person", [&](const TableViewCell& queued) {
            return queued.textLabel().text() == person;
        })
                              : t.dequeueReusableCell("person", p);
        cell->textLabel().setText(person);
        return cell;
    }
    bool keepCells = false;  // a person's row takes the cell that showed the person, where queued
    std::optional<std::string> titleForHeader(TableView&, int section) override { return initials[std::size_t(section)]; }
    std::vector<std::string> sectionIndexTitles(TableView&) override {
        auto titles = initials;
        titles.push_back("#");
        return titles;
    }
    int sectionForSectionIndexTitle(TableView&, const std::string& title, int) override {
        auto it = std::find(initials.begin(), initials.end(), title);
        return it == initials.end() ? -1 : int(it - initials.begin());
    }
    bool canEditRow(TableView&, IndexPath p) override { return !locked.count(initials[std::size_t(p.section)]); }
    void commitEditingStyle(TableView& t, TableViewCellEditingStyle, IndexPath p) override {
        log.push_back("delete " + people[std::size_t(p.section)][std::size_t(p.row)]);
        people[std::size_t(p.section)].erase(people[std::size_t(p.section)].begin() + p.row);
        t.deleteRows({p}, TableViewRowAnimation::Fade);
    }

    // --- Delegate ---
    double heightForRow(TableView&, IndexPath) override { return rowHeight; }
    double heightForHeader(TableView&, int) override { return headerHeight; }
    void didSelectRow(TableView&, IndexPath p) override { log.push_back("select " + toString(p)); }
    void didDeselectRow(TableView&, IndexPath p) override { log.push_back("deselect " + toString(p)); }
    std::string titleForDeleteConfirmationButton(TableView&, IndexPath) override { return "解除关注"; }

    // --- Refresh targets ---
    void refresh(RefreshView& sender) {
        ++refreshes;
        log.push_back(&sender == header.get() ? "refresh by header" : "refresh by another");
    }
    void loadMore(RefreshView& sender) {
        ++loads;
        log.push_back(&sender == footer.get() ? "load by footer" : "load by another");
    }

protected:
    void viewDidLoad() override {
        table = View::make<TableView>(view()->bounds());
        table->registerClass<PersonCell>("person");
        table->setDataSource(self());
        table->setDelegate(self());
        view()->addSubview(table);
        header = RefreshHeader::attach(*table);
        header->setRefreshingTarget(std::weak_ptr<PeopleScreen>(self()), &PeopleScreen::refresh);
        footer = RefreshFooter::attach(*table);
        footer->setRefreshingTarget(std::weak_ptr<PeopleScreen>(self()), &PeopleScreen::loadMore);
    }
};

class TableScreen : public test::UIFixture {
protected:
    std::shared_ptr<PeopleScreen> screen;
    TableView* table = nullptr;

    void SetUp() override {
        UIFixture::SetUp();
        PersonCell::made = 0;
        screen = show(std::make_shared<PeopleScreen>());
        table = screen->table.get();
        window().layoutIfNeeded();
    }
    void TearDown() override {
        screen.reset();
        UIFixture::TearDown();
    }

    // The rows whose rectangles meet the table's bounds.
    int rowsInView() { return int(table->indexPathsForRowsInRect(table->bounds()).size()); }
};

// --- Rows and cells ---

TEST_F(TableScreen, rowsComeFromTheDataSourceAndOnlyRowsInViewHaveCells) {
    EXPECT_EQ(table->numberOfSections(), 6);
    EXPECT_EQ(table->numberOfRows(2), 10);
    EXPECT_EQ(screen->shownRows(), screen->expectedRows());
    // 667 points: a header and 10 rows of A, then B's header and the top of its rows.
    EXPECT_EQ(rowsInView(), 13);
    EXPECT_EQ(int(table->visibleCells().size()), 13);
    EXPECT_EQ(ui.findAll<TableViewCell>(true).size(), 13u);
    EXPECT_EQ(PersonCell::made, 13);
    EXPECT_TRUE(ui.shows("A0"));
    EXPECT_TRUE(ui.shows("B2"));
    EXPECT_FALSE(ui.shows("C0"));
    EXPECT_EQ(table->contentSize().height, 6 * (PeopleScreen::headerHeight + 10 * PeopleScreen::rowHeight));
}

TEST_F(TableScreen, aCellThatScrollsOutComesBackForARowThatScrollsIn) {
    TableViewCell* first = table->cellForRow({0, 0});
    ASSERT_NE(first, nullptr);
    ASSERT_NE(ui.scrollToRow(*table, {3, 4}), nullptr);
    EXPECT_EQ(screen->shownRows(), screen->expectedRows());
    EXPECT_EQ(table->cellForRow({0, 0}), nullptr);  // scrolled away
    // The first cell went back to the queue and serves a row now in view, prepared for reuse.
    const auto cells = table->visibleCells();
    ASSERT_NE(std::find(cells.begin(), cells.end(), first), cells.end());
    EXPECT_GE(static_cast<PersonCell*>(first)->reuses, 1);
    EXPECT_EQ(first->textLabel().text(), screen->people[std::size_t(table->indexPathForCell(*first)->section)]
                                                       [std::size_t(table->indexPathForCell(*first)->row)]);
    // Only enough cells for a screenful (and the rows half in view at either edge) were made.
    EXPECT_LE(PersonCell::made, rowsInView() + 2);
    EXPECT_EQ(int(table->visibleCells().size()), rowsInView());
}

TEST_F(TableScreen, aReloadThatMovesTheRowsGivesEachTheCellThatShowedItWhenTheDataSourceAsks) {
    screen->keepCells = true;
    const auto cellsOf = [&] {
        std::map<std::string, TableViewCell*> cells;
        for (TableViewCell* cell : table->visibleCells()) cells[cell->textLabel().text()] = cell;
        return cells;
    };
    const auto before = cellsOf();
    // Someone new at the top: every row below moves down one.
    screen->people[0].insert(screen->people[0].begin(), "A-new");
    table->reloadData();
    window().layoutIfNeeded();
    EXPECT_EQ(screen->shownRows(), screen->expectedRows());
    const auto after = cellsOf();
    ASSERT_TRUE(after.contains("A-new"));
    int kept = 0;
    for (const auto& [person, cell] : after) {
        if (!before.contains(person)) continue;
        SCOPED_TRACE(person);
        EXPECT_EQ(cell, before.at(person));
        ++kept;
    }
    EXPECT_GE(kept, 10);
}

TEST_F(TableScreen, plainHeadersFloatAtTheTopWhileTheirSectionScrolls) {
    table->setContentOffset({0, 100});
    window().layoutIfNeeded();
    View* a = table->headerViewForSection(0);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->frame().y(), 100);  // held at the top of the view
    // Near the end of A the next header pushes it up.
    const double aEnd = PeopleScreen::headerHeight + 10 * PeopleScreen::rowHeight;
    table->setContentOffset({0, aEnd - 10});
    window().layoutIfNeeded();
    EXPECT_EQ(table->headerViewForSection(0)->frame().y(), aEnd - PeopleScreen::headerHeight);
    EXPECT_EQ(table->headerViewForSection(1)->frame().y(), aEnd);
}

// --- Selection ---

TEST_F(TableScreen, aTapSelectsTheRowAndASecondMovesTheSelection) {
    ASSERT_TRUE(ui.tapRow(*table, {0, 3}));
    EXPECT_EQ(screen->log, (Log{"select [0, 3]"}));
    EXPECT_EQ(table->indexPathForSelectedRow(), (IndexPath{0, 3}));
    EXPECT_TRUE(table->cellForRow({0, 3})->isSelected());

    ASSERT_TRUE(ui.tapRow(*table, {1, 1}));
    EXPECT_EQ(screen->log, (Log{"select [0, 3]", "deselect [0, 3]", "select [1, 1]"}));
    EXPECT_FALSE(table->cellForRow({0, 3})->isSelected());
    EXPECT_EQ(table->indexPathsForSelectedRows(), (std::vector<IndexPath>{{1, 1}}));

    table->deselectRow({1, 1}, true);  // from code: the delegate hears nothing
    EXPECT_EQ(screen->log.size(), 3u);
    EXPECT_FALSE(table->indexPathForSelectedRow());
}

TEST_F(TableScreen, theRowIsHighlightedWhileTheFingerIsDownAndADragSelectsNothing) {
    TableViewCell* cell = table->cellForRow({0, 2});
    const Rect shown = ui.visibleRect(*cell);
    const Point middle{shown.midX(), shown.midY()};
    window().sendTouch(TouchPhase::Began, middle);
    EXPECT_TRUE(cell->isHighlighted());
    window().sendTouch(TouchPhase::Moved, {middle.x, middle.y - 40});  // the table's pan takes the touch
    EXPECT_FALSE(cell->isHighlighted());
    window().sendTouch(TouchPhase::Ended, {middle.x, middle.y - 40});
    EXPECT_TRUE(screen->log.empty());
    EXPECT_FALSE(table->indexPathForSelectedRow());
}

// --- Deleting ---

TEST_F(TableScreen, aSwipeShowsTheScreensDeleteTitleAndItsTapCommits) {
    Button* button = ui.swipeToDelete(*table, {0, 2});
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->currentTitle(), "解除关注");
    EXPECT_TRUE(ui.shows("解除关注"));
    // The content slid left by the button's width.
    TableViewCell* cell = table->cellForRow({0, 2});
    EXPECT_EQ(cell->contentView().frame().x(), -button->frame().width());

    ASSERT_TRUE(ui.tap(*button));
    EXPECT_EQ(screen->log, (Log{"delete A2"}));
    EXPECT_EQ(table->numberOfRows(0), 9);
    EXPECT_FALSE(table->deleteConfirmationIndexPath());
    EXPECT_EQ(screen->shownRows(), screen->expectedRows());
    ui.advance(0.3);
    EXPECT_FALSE(ui.shows("A2"));
    EXPECT_FALSE(ui.shows("解除关注"));
}

TEST_F(TableScreen, anOpenDeleteButtonClosesOnAnyOtherTouchAndLockedRowsHaveNone) {
    ASSERT_NE(ui.swipeToDelete(*table, {0, 1}), nullptr);
    // While the button is open the table takes every other touch: it closes the button and
    // selects nothing.
    const Rect other = ui.visibleRect(*table->cellForRow({0, 5}));
    EXPECT_EQ(ui.tapAt({other.midX(), other.midY()}), table);
    EXPECT_FALSE(table->deleteConfirmationIndexPath());
    EXPECT_FALSE(table->indexPathForSelectedRow());
    EXPECT_TRUE(screen->log.empty());

    // Rows the data source cannot edit open no button, by swipe or from code.
    TableViewCell* locked = ui.scrollToRow(*table, {5, 0});
    ASSERT_NE(locked, nullptr);
    const Rect shown = ui.visibleRect(*locked);
    ui.dragAndHold({shown.maxX() - 20, shown.midY()}, {shown.maxX() - 200, shown.midY()});
    EXPECT_FALSE(table->deleteConfirmationIndexPath());
    EXPECT_FALSE(table->showDeleteConfirmation({5, 0}));
}

TEST_F(TableScreen, editingModeShowsControlsThatOpenTheDeleteButton) {
    table->setEditing(true);
    window().layoutIfNeeded();
    TableViewCell* cell = table->cellForRow({0, 0});
    ASSERT_NE(cell->editingControl(), nullptr);
    EXPECT_EQ(cell->contentView().frame().x(), 38);
    ASSERT_TRUE(ui.tap(*cell->editingControl()));
    EXPECT_EQ(table->deleteConfirmationIndexPath(), (IndexPath{0, 0}));
    ASSERT_TRUE(ui.tap(*cell->deleteConfirmationButton()));
    EXPECT_EQ(screen->log, (Log{"delete A0"}));
    table->setEditing(false);
    window().layoutIfNeeded();
    EXPECT_EQ(table->cellForRow({0, 0})->contentView().frame().x(), 0);
}

TEST_F(TableScreen, deletingWithEachAnimationKeepsDataAndRowsInStep) {
    struct Case {
        const char* name;
        TableViewRowAnimation animation;
        bool leavesAtOnce;
    } cases[] = {
        {"fade", TableViewRowAnimation::Fade, false},   {"left", TableViewRowAnimation::Left, false},
        {"right", TableViewRowAnimation::Right, false}, {"top", TableViewRowAnimation::Top, false},
        {"bottom", TableViewRowAnimation::Bottom, false}, {"none", TableViewRowAnimation::None, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        table->selectRow(IndexPath{0, 3}, false, TableViewScrollPosition::None);
        TableViewCell* leaving = table->cellForRow({0, 1});
        const std::string gone = leaving->textLabel().text();
        auto& rows = screen->people[0];
        rows.erase(rows.begin() + 1);
        table->deleteRows({{0, 1}}, c.animation);

        EXPECT_EQ(table->numberOfRows(0), int(rows.size()));
        EXPECT_EQ(screen->shownRows(), screen->expectedRows());
        EXPECT_EQ(table->indexPathForSelectedRow(), (IndexPath{0, 2}));  // the selected row moved up
        ASSERT_NE(table->cellForRow({0, 2}), nullptr);
        EXPECT_TRUE(table->cellForRow({0, 2})->isSelected());
        if (c.leavesAtOnce) {
            EXPECT_FALSE(ui.shows(gone));  // its cell may already serve the row that came into view
        } else {
            EXPECT_TRUE(isAnimating(*leaving));  // still there, on its way out
            EXPECT_EQ(leaving->superview(), table);
        }
        ui.advance(0.3);
        if (!c.leavesAtOnce) {
            EXPECT_EQ(leaving->superview(), nullptr);
        }
        EXPECT_FALSE(ui.shows(gone));
        // The row below took the deleted one's place.
        EXPECT_EQ(table->cellForRow({0, 1})->frame().y(), PeopleScreen::headerHeight + PeopleScreen::rowHeight);
    }
}

TEST_F(TableScreen, updatesThatDisagreeWithTheDataAreRefusedAndChangeNothing) {
    const auto before = screen->shownRows();
    // The record was not removed: the counts no longer add up.
    EXPECT_THROW(table->deleteRows({{0, 1}}, TableViewRowAnimation::Fade), std::logic_error);
    EXPECT_EQ(table->numberOfRows(0), 10);
    EXPECT_EQ(screen->shownRows(), before);
    EXPECT_THROW(table->deleteRows({{0, 10}}, TableViewRowAnimation::Fade), std::logic_error);  // no such row

    // Inserting and deleting together in one update, numbered before and after.
    auto& rows = screen->people[0];
    rows.erase(rows.begin());
    rows.insert(rows.begin() + 3, "Anna");
    rows.insert(rows.begin() + 4, "Anton");
    table->beginUpdates();
    table->deleteRows({{0, 0}}, TableViewRowAnimation::Fade);
    table->insertRows({{0, 3}, {0, 4}}, TableViewRowAnimation::Fade);
    table->endUpdates();
    EXPECT_EQ(table->numberOfRows(0), 11);
    EXPECT_EQ(screen->shownRows(), screen->expectedRows());
    EXPECT_TRUE(ui.shows("Anna"));
    EXPECT_EQ(table->cellForRow({0, 3})->alpha(), 1);  // comes in on the clock: its target applies at once
    EXPECT_TRUE(isAnimating(*table->cellForRow({0, 3})));

    // A section goes with its header.
    screen->people.erase(screen->people.begin() + 1);
    screen->initials.erase(screen->initials.begin() + 1);
    table->deleteSections({1}, TableViewRowAnimation::Fade);
    EXPECT_EQ(table->numberOfSections(), 5);
    ui.advance(0.3);
    EXPECT_FALSE(ui.shows("B0"));
    EXPECT_EQ(screen->shownRows(), screen->expectedRows());
}

TEST_F(TableScreen, reloadingRowsAsksTheDataSourceAgainForThoseRowsOnly) {
    TableViewCell* kept = table->cellForRow({0, 0});
    TableViewCell* old = table->cellForRow({0, 2});
    screen->people[0][2] = "Alice";
    table->reloadRows({{0, 2}}, TableViewRowAnimation::Fade);
    EXPECT_EQ(table->cellForRow({0, 0}), kept);
    EXPECT_NE(table->cellForRow({0, 2}), old);  // a fresh cell while the old one fades out
    EXPECT_EQ(table->cellForRow({0, 2})->textLabel().text(), "Alice");
    ui.advance(0.3);
    EXPECT_TRUE(ui.shows("Alice"));
    EXPECT_FALSE(ui.shows("A2"));
    EXPECT_EQ(screen->shownRows(), screen->expectedRows());
}

TEST(GroupedTables, headersScrollWithTheContentAndTitledSectionsGetTheirHeight) {
    class Settings : public TableViewDataSource {
    public:
        int numberOfSections(TableView&) override { return 2; }
        int numberOfRows(TableView&, int section) override { return section == 0 ? 2 : 3; }
        std::shared_ptr<TableViewCell> cellForRow(TableView&, IndexPath) override {
            return View::make<TableViewCell>(TableViewCellStyle::Value1, "");
        }
        std::optional<std::string> titleForHeader(TableView&, int section) override {
            return section == 1 ? std::optional<std::string>("通知") : std::nullopt;
        }
    };
    auto settings = std::make_shared<Settings>();
    auto table = View::make<TableView>(Rect(0, 0, 375, 200), TableViewStyle::Grouped);
    table->setDataSource(settings);
    table->setSectionHeaderHeight(30);
    table->setSectionFooterHeight(10);
    table->layoutIfNeeded();
    EXPECT_EQ(table->backgroundColor(), Color::rgb(239, 239, 244));
    // Grouped: every section has its header and footer band, titled or not.
    EXPECT_EQ(table->rectForSection(0), Rect(0, 0, 375, 30 + 2 * 44 + 10));
    EXPECT_EQ(table->rectForRow({1, 0}), Rect(0, 128 + 30, 375, 44));
    table->setContentOffset({0, 150});
    table->layoutIfNeeded();
    ASSERT_NE(table->headerViewForSection(1), nullptr);
    EXPECT_EQ(table->headerViewForSection(1)->frame().y(), 128);  // not held at the top
    EXPECT_EQ(static_cast<TableViewHeaderFooterView*>(table->headerViewForSection(1))->textLabel().text(), "通知");
}

// --- Index bar and scrolling ---

TEST_F(TableScreen, sectionIndexTitlesJumpToTheirSection) {
    ASSERT_NE(table->sectionIndexView(), nullptr);
    EXPECT_EQ(table->sectionIndexView()->titles().size(), 7u);
    ASSERT_TRUE(ui.tapSectionIndex(*table, "D"));
    EXPECT_EQ(table->contentOffset().y, table->rectForSection(3).y());
    window().layoutIfNeeded();
    EXPECT_TRUE(ui.shows("D0"));
    EXPECT_EQ(screen->shownRows(), screen->expectedRows());

    // A title the data source maps to no section leaves the table where it is.
    ASSERT_TRUE(ui.tapSectionIndex(*table, "#"));
    EXPECT_EQ(table->contentOffset().y, table->rectForSection(3).y());
    // The last section cannot come to the top: the table stops at its end.
    ASSERT_TRUE(ui.tapSectionIndex(*table, "F"));
    EXPECT_EQ(table->contentOffset().y, table->maximumContentOffset().y);
    EXPECT_TRUE(screen->log.empty());  // touches on the index bar select nothing
}

TEST_F(TableScreen, scrollToRowPutsTheRowWhereAsked) {
    const Rect row = table->rectForRow({2, 4});
    const double height = table->bounds().height();
    struct Case {
        const char* name;
        TableViewScrollPosition position;
        double offset;
    } cases[] = {
        {"top", TableViewScrollPosition::Top, row.y()},
        {"middle", TableViewScrollPosition::Middle, row.midY() - height / 2},
        {"bottom", TableViewScrollPosition::Bottom, row.maxY() - height},
        {"none, from above: the least move", TableViewScrollPosition::None, row.maxY() - height},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        table->setContentOffset({0, 0});
        table->scrollToRow({2, 4}, c.position, false);
        EXPECT_EQ(table->contentOffset().y, c.offset);
        EXPECT_NE(table->cellForRow({2, 4}), nullptr);
    }
}

// --- Refreshing ---

TEST_F(TableScreen, pullToRefreshAndLoadMoreCallTheirTargetsAndStopOnEndRefreshing) {
    ASSERT_TRUE(ui.pullToRefresh(*table));
    EXPECT_EQ(screen->log, (Log{"refresh by header"}));
    EXPECT_TRUE(screen->header->isRefreshing());
    EXPECT_TRUE(ui.shows("正在刷新..."));
    EXPECT_EQ(table->contentInset().top, RefreshView::height);  // the header stays in sight
    EXPECT_EQ(table->contentOffset().y, -RefreshView::height);
    screen->header->endRefreshing();
    EXPECT_EQ(screen->header->state(), RefreshState::Idle);
    EXPECT_EQ(table->contentInset().top, 0);
    EXPECT_EQ(table->contentOffset().y, 0);

    // A pull that does not go far enough refreshes nothing.
    const Rect shown = ui.visibleRect(*table);
    ui.dragAndHold({100, shown.minY() + 20}, {100, shown.minY() + 20 + RefreshView::height});
    ui.advance(0.3);
    EXPECT_EQ(screen->refreshes, 1);

    ASSERT_TRUE(ui.pullToLoadMore(*table));
    EXPECT_EQ(screen->loads, 1);
    EXPECT_EQ(screen->log.back(), "load by footer");
    EXPECT_EQ(table->contentInset().bottom, RefreshView::height);
    // The page arrives: more rows, the footer stops and moves below them.
    screen->people.back().push_back("F10");
    table->reloadData();
    screen->footer->endRefreshing();
    EXPECT_EQ(table->contentInset().bottom, 0);
    EXPECT_EQ(screen->footer->frame().y(), table->contentSize().height);
    ASSERT_NE(ui.scrollToRow(*table, {5, 10}), nullptr);
    EXPECT_TRUE(ui.shows("F10"));

    // Taken off, the header hears no more pulls.
    screen->header->removeFromScrollView();
    table->setContentOffset({0, 0});
    ui.dragAndHold({100, shown.minY() + 20}, {100, shown.minY() + 300});
    ui.advance(0.3);
    EXPECT_EQ(screen->refreshes, 1);
    EXPECT_EQ(table->contentInset().top, 0);
}

TEST_F(TableScreen, beginRefreshingFromCodeCallsTheTargetOnce) {
    screen->header->beginRefreshing();
    screen->header->beginRefreshing();  // already refreshing
    EXPECT_EQ(screen->refreshes, 1);
    EXPECT_EQ(table->contentOffset().y, -RefreshView::height);
    screen->header.reset();  // the screen lets go of it; the table still holds it
    EXPECT_EQ(ui.findAll<RefreshHeader>().size(), 1u);
}

using RefreshViews = test::Fixture;

TEST_F(RefreshViews, aHeaderMeasuresItsTitleOnlyOnceItCanBeSeen) {
    auto table = View::make<TableView>(Rect(0, 0, 375, 667));
    auto header = RefreshHeader::attach(*table);
    table->layoutIfNeeded();
    EXPECT_TRUE(header->statusLabel().frame().isEmpty());  // above the content, out of sight
    table->setContentOffset({0, -30});                     // pulled halfway into sight
    table->layoutIfNeeded();
    const Size title = header->statusLabel().sizeThatFits({0, 0});
    EXPECT_EQ(header->statusLabel().frame(), Rect((375 - title.width) / 2, (RefreshView::height - title.height) / 2,
                                                  title.width, title.height));
}

TEST_F(RefreshViews, aHeaderThatOutlivesItsTableIsDetachedAndHarmless) {
    auto table = View::make<TableView>(Rect(0, 0, 375, 667));
    auto header = RefreshHeader::attach(*table);
    int calls = 0;
    header->setRefreshingTarget([&](RefreshView&) { ++calls; });
    header->beginRefreshing();
    EXPECT_EQ(header->scrollView(), table.get());
    table.reset();
    EXPECT_EQ(header->scrollView(), nullptr);
    header->endRefreshing();
    header->removeFromScrollView();
    header->beginRefreshing();  // attached to nothing: no refresh
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(header->state(), RefreshState::Idle);
}

// --- A pager in the list ---

TEST_F(TableScreen, aHorizontalPagerInsideTheListPagesSidewaysAndLeavesVerticalDragsToTheList) {
    auto pager = View::make<ScrollView>(Rect(0, 0, 375, 150));
    pager->setContentSize({375 * 3, 150});
    pager->setPagingEnabled(true);
    table->setTableHeaderView(pager);
    window().layoutIfNeeded();
    const Rect shown = ui.visibleRect(*pager);
    ASSERT_FALSE(shown.isEmpty());

    // Up the screen from the pager: the list scrolls, the pager stays.
    ui.dragAndHold({200, shown.maxY() - 10}, {200, shown.maxY() - 110});
    EXPECT_EQ(table->contentOffset().y, 100);
    EXPECT_EQ(pager->contentOffset().x, 0);

    table->setContentOffset({0, 0});
    window().layoutIfNeeded();
    // Across the pager: it turns a page, the list stays.
    ui.dragAndHold({300, shown.midY()}, {100, shown.midY()});
    EXPECT_EQ(pager->contentOffset().x, 375);
    EXPECT_EQ(table->contentOffset().y, 0);
}

// --- The chat's drag refresh control ---

struct PullLog : DragRefreshControlDelegate {
    std::shared_ptr<DragRefreshControl> control;
    int pulls = 0;
    bool endAtOnce = true;
    void dragRefreshControlDidBeginRefreshing(DragRefreshControl& c) override {
        ++pulls;
        if (endAtOnce) c.endRefresh();
    }
};

class DragForwarder : public TableViewDelegate {
public:
    DragRefreshControl* control = nullptr;
    void scrollViewDidScroll(ScrollView&) override { control->scrollViewDidScroll(); }
    void scrollViewDidEndDragging(ScrollView&, bool) override { control->scrollViewDidEndDragging(); }
};

TEST_F(TableScreen, theChatsDragControlRefreshesWhilePulledAndEndsAtOnceWhenTold) {
    auto chat = View::make<TableView>(window().bounds());
    chat->registerClass<PersonCell>("person");
    chat->setDataSource(std::static_pointer_cast<TableViewDataSource>(screen));
    auto forwarder = std::make_shared<DragForwarder>();
    auto control = View::make<DragRefreshControl>();
    control->disappearsWhenDraggedBack = true;
    forwarder->control = control.get();
    chat->setDelegate(forwarder);
    chat->addSubview(control);
    auto pulls = std::make_shared<PullLog>();
    control->setDelegate(pulls);
    window().addSubview(chat);
    window().layoutIfNeeded();

    // Pulled far enough, it begins while the finger is still down.
    window().sendTouch(TouchPhase::Began, {100, 100});
    window().sendTouch(TouchPhase::Moved, {100, 200});
    EXPECT_GT(control->stretch(), 0);
    EXPECT_EQ(pulls->pulls, 0);
    window().sendTouch(TouchPhase::Moved, {100, 100 + 2 * DragRefreshControl::breakDistance + 20});
    EXPECT_EQ(pulls->pulls, 1);
    EXPECT_FALSE(control->isRefreshing());  // its delegate ended it at once
    window().sendTouch(TouchPhase::Ended, {100, 300});
    ui.advance(0.3);
    EXPECT_EQ(chat->contentInset().top, 0);

    // Dragged back before it broke, the drop goes and this pull refreshes nothing.
    window().sendTouch(TouchPhase::Began, {100, 100});
    window().sendTouch(TouchPhase::Moved, {100, 200});
    window().sendTouch(TouchPhase::Moved, {100, 180});
    EXPECT_EQ(control->stretch(), 0);
    window().sendTouch(TouchPhase::Moved, {100, 100 + 2 * DragRefreshControl::breakDistance + 20});
    window().sendTouch(TouchPhase::Ended, {100, 300});
    ui.advance(0.3);
    EXPECT_EQ(pulls->pulls, 1);

    // Refreshing past the end of the drag keeps it in sight until it is ended.
    pulls->endAtOnce = false;
    ASSERT_TRUE(ui.pullToRefresh(*chat));
    EXPECT_EQ(pulls->pulls, 2);
    EXPECT_TRUE(control->isRefreshing());
    EXPECT_EQ(chat->contentInset().top, DragRefreshControl::restingHeight);
    control->endRefresh();
    EXPECT_EQ(chat->contentInset().top, 0);
    chat->removeFromSuperview();
}

// --- Cells and drawing ---

TEST(TableCells, standardStylesLayOutTheirLabelsInTheContentView) {
    struct Case {
        const char* name;
        TableViewCellStyle style;
        TableViewCellAccessory accessory;
        Rect text, detail;
        double contentWidth;
    } cases[] = {
        {"default", TableViewCellStyle::Default, TableViewCellAccessory::None, Rect(15, 0, 345, 43.5), {}, 375},
        {"default with a chevron", TableViewCellStyle::Default, TableViewCellAccessory::DisclosureIndicator,
         Rect(15, 0, 312, 43.5), {}, 342},
        {"value 2", TableViewCellStyle::Value2, TableViewCellAccessory::None, Rect(15, 0, 67, 43.5),
         Rect(88, 0, 272, 43.5), 375},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto cell = View::make<TableViewCell>(c.style, "cell");
        cell->setFrame(Rect(0, 0, 375, 44));
        cell->setAccessoryType(c.accessory);
        cell->textLabel().setText("标题");
        if (cell->detailTextLabel()) cell->detailTextLabel()->setText("详情");
        cell->layoutIfNeeded();
        EXPECT_EQ(cell->contentView().frame().width(), c.contentWidth);
        EXPECT_EQ(cell->textLabel().frame(), c.text);
        if (cell->detailTextLabel()) {
            EXPECT_EQ(cell->detailTextLabel()->frame(), c.detail);
        }
    }
    // Value 1: the detail right-aligned at the right margin, as wide as its text.
    auto value1 = View::make<TableViewCell>(TableViewCellStyle::Value1, "cell");
    value1->setFrame(Rect(0, 0, 375, 44));
    value1->textLabel().setText("余额");
    value1->detailTextLabel()->setText("12.50");
    value1->layoutIfNeeded();
    EXPECT_EQ(value1->detailTextLabel()->frame().maxX(), 360);
    EXPECT_EQ(value1->detailTextLabel()->frame().width(), value1->detailTextLabel()->sizeThatFits({0, 0}).width);
    // Subtitle: the two lines centred together; an empty detail takes no room.
    auto subtitle = View::make<TableViewCell>(TableViewCellStyle::Subtitle, "cell");
    subtitle->setFrame(Rect(0, 0, 375, 60));
    subtitle->textLabel().setText("昵称");
    subtitle->layoutIfNeeded();
    EXPECT_DOUBLE_EQ(subtitle->textLabel().frame().midY(), subtitle->contentView().bounds().midY());
}

TEST_F(TableScreen, theTableDrawsRowsSeparatorsAndTheSelection) {
    table->selectRow(IndexPath{0, 1}, false, TableViewScrollPosition::None);
    const auto png = home() / "table.png";
    ASSERT_TRUE(ui.snapshot(png));
    const ImageRef image = renderToImage(window());
    ASSERT_TRUE(image);
    // The header band, a white row, the selected row in grey, a separator under row 0.
    const double row0 = PeopleScreen::headerHeight, row1 = row0 + PeopleScreen::rowHeight;
    EXPECT_EQ(pixelAt(*image, {300, 10}).rgba8(), Color::rgb(247, 247, 247).rgba8());
    EXPECT_EQ(pixelAt(*image, {300, row0 + 10}).rgba8(), Color::whiteColor().rgba8());
    EXPECT_EQ(pixelAt(*image, {300, row1 + 10}).rgba8(), Color::rgb(217, 217, 217).rgba8());
    EXPECT_EQ(pixelAt(*image, {100, row1 - 0.25}).rgba8(), Color::rgb(200, 199, 204).rgba8());
    EXPECT_EQ(pixelAt(*image, {5, row1 - 0.25}).rgba8(), Color::whiteColor().rgba8());  // inset from the left
}

}  // namespace
