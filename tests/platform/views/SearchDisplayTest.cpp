// A city list with a search bar worked through the UI driver: typing filters the results table
// shown over the list, a result row reaches the screen, the delegate decides when the results
// reload, and cancel puts the list back.

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/testing/ui/UIFixture.h"
#include "platform/views/controls/Label.h"
#include "platform/views/lists/SearchDisplayController.h"
#include "platform/views/screens/ViewController.h"

using namespace platform;

namespace {

using Log = std::vector<std::string>;

// Cities in a table under a search bar; the results table lists the cities whose name holds
// the search text.
class CityScreen : public ViewController,
                   public TableViewDataSource,
                   public TableViewDelegate,
                   public SearchDisplayDelegate {
public:
    const std::vector<std::string> cities{"北京", "广州", "上海", "广元", "深圳", "广安"};
    std::shared_ptr<SearchBar> bar;
    std::shared_ptr<TableView> list;
    std::unique_ptr<SearchDisplayController> search;
    Log log;
    bool reloads = true;  // what shouldReloadTableForSearchString answers

    std::string className() const override { return "CityScreen"; }

    void viewDidLoad() override {
        bar = View::make<SearchBar>(Rect(0, 64, 375, 44));
        bar->setPlaceholder("搜索城市");
        view()->addSubview(bar);
        list = View::make<TableView>(Rect(0, 108, 375, view()->bounds().height() - 108));
        list->registerClass<TableViewCell>("city");
        const auto self = std::static_pointer_cast<CityScreen>(shared_from_this());
        list->setDataSource(self);
        list->setDelegate(self);
        view()->addSubview(list);

        search = std::make_unique<SearchDisplayController>(bar, self);
        search->setDelegate(self);
        search->setSearchResultsDataSource(self);
        search->setSearchResultsDelegate(self);
        search->searchResultsTableView().registerClass<TableViewCell>("city");
    }

    std::vector<std::string> matches() const {
        std::vector<std::string> found;
        for (const std::string& city : cities) {
            if (city.find(bar->text()) != std::string::npos) found.push_back(city);
        }
        return found;
    }
    const std::vector<std::string> rowsOf(TableView& table) const {
        return &table == list.get() ? cities : matches();
    }

    int numberOfRows(TableView& table, int) override { return int(rowsOf(table).size()); }
    std::shared_ptr<TableViewCell> cellForRow(TableView& table, IndexPath indexPath) override {
        auto cell = table.dequeueReusableCell("city", indexPath);
        cell->textLabel().setText(rowsOf(table)[std::size_t(indexPath.row)]);
        return cell;
    }
    void didSelectRow(TableView& table, IndexPath indexPath) override {
        log.push_back("selected " + rowsOf(table)[std::size_t(indexPath.row)]);
    }

    void willBeginSearch(SearchDisplayController&) override { log.push_back("will begin"); }
    void didBeginSearch(SearchDisplayController&) override { log.push_back("did begin"); }
    void willEndSearch(SearchDisplayController&) override { log.push_back("will end"); }
    void didEndSearch(SearchDisplayController&) override { log.push_back("did end"); }
    bool shouldReloadTableForSearchString(SearchDisplayController&, const std::string& text) override {
        log.push_back("reload? " + text);
        return reloads;
    }
};

class SearchDisplay : public test::UIFixture {
protected:
    std::shared_ptr<CityScreen> screen;
    SearchDisplayController* search = nullptr;
    TableView* results = nullptr;

    void SetUp() override {
        UIFixture::SetUp();
        screen = show(std::make_shared<CityScreen>());
        search = screen->search.get();
        results = &search->searchResultsTableView();
    }
    void TearDown() override {
        screen.reset();
        UIFixture::TearDown();
    }

    // The texts of the result rows in view, top to bottom.
    Log shownResults() {
        window().layoutIfNeeded();
        Log texts;
        for (TableViewCell* cell : results->visibleCells()) texts.push_back(cell->textLabel().text());
        return texts;
    }
};

TEST_F(SearchDisplay, typingFiltersTheResultsARowIsSelectedAndCancelPutsTheListBack) {
    EXPECT_FALSE(search->isActive());
    EXPECT_FALSE(ui.shows("取消"));

    ASSERT_TRUE(ui.typeInSearchBar(*screen->bar, "广"));
    ui.settle();
    EXPECT_TRUE(search->isActive());
    ASSERT_TRUE(search->showsResults());
    // Over the list, from the bar's bottom edge down.
    EXPECT_EQ(results->superview(), screen->view().get());
    EXPECT_EQ(results->frame(), Rect(0, 108, 375, screen->view()->bounds().height() - 108));
    EXPECT_EQ(shownResults(), (Log{"广州", "广元", "广安"}));

    ASSERT_TRUE(ui.typeText("州"));
    EXPECT_EQ(shownResults(), (Log{"广州"}));
    EXPECT_EQ(screen->log, (Log{"will begin", "did begin", "reload? 广", "reload? 广州"}));

    const auto png = home() / "search.png";
    ASSERT_TRUE(ui.snapshot(png));

    screen->log.clear();
    ASSERT_TRUE(ui.tapRow(*results, IndexPath{0, 0}));
    EXPECT_EQ(screen->log, (Log{"selected 广州"}));

    screen->log.clear();
    ASSERT_TRUE(ui.tap("取消"));
    ui.settle();
    EXPECT_EQ(screen->log, (Log{"will end", "did end"}));  // clearing the text tells nobody
    EXPECT_FALSE(search->isActive());
    EXPECT_FALSE(search->showsResults());
    EXPECT_EQ(screen->bar->text(), "");
    EXPECT_FALSE(screen->bar->searchField().isFirstResponder());
    EXPECT_FALSE(ui.shows("取消"));
    // The list is what a tap reaches again.
    screen->log.clear();
    ASSERT_TRUE(ui.tapRow(*screen->list, IndexPath{0, 4}));
    EXPECT_EQ(screen->log, (Log{"selected 深圳"}));
}

TEST_F(SearchDisplay, theResultsShowOnlyForATextAndReloadWhenTheDelegateSays) {
    // Active with no text yet: the cancel button, no results.
    ui.tap(screen->bar->searchField());
    ui.settle();
    EXPECT_TRUE(search->isActive());
    EXPECT_TRUE(ui.shows("取消"));
    EXPECT_FALSE(search->showsResults());

    ASSERT_TRUE(ui.typeText("广"));
    EXPECT_EQ(shownResults(), (Log{"广州", "广元", "广安"}));

    // Refused: the table keeps what it showed until its owner reloads it.
    screen->reloads = false;
    ASSERT_TRUE(ui.typeText("元"));
    EXPECT_EQ(shownResults(), (Log{"广州", "广元", "广安"}));
    results->reloadData();
    EXPECT_EQ(shownResults(), (Log{"广元"}));

    // Deleting the text takes the results away; the search stays active.
    screen->reloads = true;
    ASSERT_TRUE(ui.deleteBackward(2));
    EXPECT_FALSE(search->showsResults());
    EXPECT_TRUE(search->isActive());
    ASSERT_TRUE(ui.typeText("海"));
    EXPECT_EQ(shownResults(), (Log{"上海"}));

    // Ending editing (the keyboard goes) keeps the search and its results.
    screen->bar->resignFirstResponder();
    ui.settle();
    EXPECT_TRUE(search->isActive());
    EXPECT_TRUE(search->showsResults());

    // From code: ended as by cancel; again does nothing.
    screen->log.clear();
    search->setActive(false, false);
    search->setActive(false, false);
    EXPECT_EQ(screen->log, (Log{"will end", "did end"}));
    EXPECT_FALSE(search->showsResults());
    EXPECT_EQ(screen->bar->text(), "");
}

}  // namespace
