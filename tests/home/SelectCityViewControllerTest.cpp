// The city picker as a person uses it: the hot grid, the letter sections and their index, the
// search with its title and its ids from "city.plist", what the presenter gets, the list fetched
// once per run, and a failed fetch.

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "HomePiecesFixture.h"
#include "home/CityList.h"
#include "home/SelectCityViewController.h"
#include "platform/views/controls/Button.h"
#include "platform/views/controls/Label.h"
#include "platform/views/controls/SearchBar.h"
#include "platform/views/lists/SearchDisplayController.h"
#include "platform/views/lists/TableView.h"
#include "platform/views/lists/TableViewCell.h"
#include "platform/views/render/Render.h"
#include "platform/views/screens/NavigationController.h"

using namespace muyou;
using platform::IndexPath;
using platform::Json;

namespace {

// Each record covers a case. Hot is given as 1, as 0 and not at all; only 北京市 has an areaId; "xa"
// is in small letters and so falls into no section; one record has a key the list does not know.
// 鞍山市 comes last here but leads the letters, so the sections cannot simply follow the order of the
// answer.
const char* kCities = R"([
    {"_id":1,"areaName":"北京市","shortpinyin":"BJ","isHot":1,"areaId":110100},
    {"_id":2,"areaName":"上海市","shortpinyin":"SH","isHot":1},
    {"_id":3,"areaName":"广州市","shortpinyin":"GZ","isHot":1,"pinyin":"guangzhou"},
    {"_id":4,"areaName":"深圳市","shortpinyin":"SZ","isHot":1},
    {"_id":5,"areaName":"广元市","shortpinyin":"GY","isHot":0},
    {"_id":6,"areaName":"西安市","shortpinyin":"xa"},
    {"_id":7,"areaName":"鞍山市","shortpinyin":"AS","unknown":true}])";

// Serves as both the screen below the picker and its delegate, so finding it on top again means
// that the picker has closed.
class Presenter : public platform::ViewController, public CitySelectDelegate {
public:
    // Choices add up over several openings within one test, so the latest is at the back.
    std::vector<CityInfo> chosen;
    void CitySelect(const CityInfo& city) override { chosen.push_back(city); }
};

class CityPicker : public muyou::test::HomePiecesFixture {
protected:
    void SetUp() override {
        HomePiecesFixture::SetUp();
        presenter = std::make_shared<Presenter>();
        nav = show(std::make_shared<platform::NavigationController>(presenter));
        // The route has to stand before a picker opens, as opening it may send the request. A test
        // that needs another answer sets the route again before it calls open.
        api.route("city/findcitylist", ok(kCities));
    }

    // Opens a picker and returns once its list is filled and laid out. The navigation controller
    // keeps the picker alive after the local pointer ends, so the reference is good only until the
    // picker is popped.
    SelectCityViewController& open() {
        auto picker = std::make_shared<SelectCityViewController>();
        picker->setDelegate(presenter);
        // Puts 全国 at the head of the hot grid. It is set, like the delegate, before the push
        // brings the picker's view up.
        picker->isAll = true;
        nav->pushViewController(picker, true);
        ui.settle();
        // EXPECT and not ASSERT, because an ASSERT needs a function that returns nothing. The wait
        // also succeeds when the list is already known and no request goes out.
        EXPECT_TRUE(waitForRequests());
        advance(0.1);
        window().layoutIfNeeded();
        return *picker;
    }

    // The whole hot grid is one row, the only one addressed in section 0. It needs a filled list:
    // after a failed fetch there are no sections to scroll to.
    platform::TableViewCell& hotRow(SelectCityViewController& picker) {
        return *ui.scrollToRow(picker.cityTableView(), {0, 0});
    }

    std::vector<std::string> titles(platform::View& within) {
        // In reading order: line by line, from the left.
        auto buttons = ui.within(within).findAll<platform::Button>();
        // Compares the top edge first and the left edge second, so the order does not depend on
        // how the buttons were added.
        std::sort(buttons.begin(), buttons.end(), [](const platform::Button* a, const platform::Button* b) {
            return std::pair(a->frame().minY(), a->frame().minX()) < std::pair(b->frame().minY(), b->frame().minX());
        });
        std::vector<std::string> out;
        for (auto* button : buttons) out.push_back(button->titleForState(platform::ControlStateNormal).value_or(""));
        return out;
    }

    // Lets the closing animation finish before it looks at the top screen.
    bool pickerGone() {
        ui.settle();
        return ui.top<Presenter>() != nullptr;
    }

    std::shared_ptr<Presenter> presenter;
    std::shared_ptr<platform::NavigationController> nav;
};

TEST_F(CityPicker, theHotGridLeadsWithAllCitiesAndItsEmptyThirdChoosesThem) {
    auto& picker = open();
    EXPECT_EQ(api.last("city/findcitylist").field("level"), "2");
    // Five entries, three to a line, need two lines of 45 points.
    EXPECT_EQ(picker.cityTableView().rectForRow({0, 0}).height(), 90);
    auto& row = hotRow(picker);
    EXPECT_EQ(titles(row), (std::vector<std::string>{"全国", "北京市", "上海市", "广州市", "深圳市"}));
    auto& shanghai = ui.within(row).find<platform::Button>("上海市");
    // 上海市 is the third entry, so its left edge is at 2 * 125 = 250.
    EXPECT_EQ(shanghai.frame(), platform::Rect(250, 0, 125, 45));

    const platform::Rect shown = ui.visibleRect(row);
    // 2.5 * 125 = 312.5 is the middle of the third column, and 45 + 22 = 67 the middle of the
    // second line. No button lies there, since the five entries end in the second column.
    ui.tapAt({shown.minX() + 2.5 * 125, shown.minY() + 45 + 22});  // the second line's empty third
    ASSERT_TRUE(pickerGone());
    ASSERT_EQ(presenter->chosen.size(), 1u);
    EXPECT_EQ(presenter->chosen[0].areaName, "全国");
    // The entry for the whole country is a name without ids, so a presenter must be ready for a
    // city that has neither.
    EXPECT_FALSE(presenter->chosen[0]._id);
    EXPECT_FALSE(presenter->chosen[0].areaId);
}

TEST_F(CityPicker, aHotButtonAndALetterRowHandTheFullRecord) {
    auto& picker = open();
    ui.within(hotRow(picker)).tap("北京市");
    ASSERT_TRUE(pickerGone());
    ASSERT_EQ(presenter->chosen.size(), 1u);
    EXPECT_EQ(presenter->chosen[0]._id, 1);
    EXPECT_EQ(presenter->chosen[0].areaId, 110100);

    auto& again = open();
    std::vector<std::string> sections;
    for (const auto& s : again.afterSort()) sections.push_back(s.cityType);
    EXPECT_EQ(sections, (std::vector<std::string>{"热门", "A", "B", "G", "S"}));  // 西安市 ("xa") is in none
    ui.tapSectionIndex(again.cityTableView(), "G");
    // Section 3 is G, after 热门, A and B. Row 1 is its second city, as 广州市 comes before 广元市 in the
    // answer.
    ui.tapRow(again.cityTableView(), {3, 1});
    ASSERT_TRUE(pickerGone());
    ASSERT_EQ(presenter->chosen.size(), 2u);
    EXPECT_EQ(presenter->chosen[1].areaName, "广元市");
    EXPECT_EQ(presenter->chosen[1]._id, 5);
    EXPECT_EQ(presenter->chosen[1].shortpinyin, "GY");
}

TEST_F(CityPicker, searchFindsCitiesBeginningWithTheTextAndTakesTheirIdsFromTheFile) {
    // The file leaves out 广元市 on purpose. The fetched list does have an id for it, 5, so the test
    // can tell which of the two sources a search result takes its id from.
    writeCityFile(Json::parse(R"([{"_id":3,"areaName":"广州市"},{"_id":6,"areaName":"西安市"}])"));
    auto& picker = open();
    ui.typeInSearchBar(picker.searchBar(), "广");
    auto& results = picker.searchController().searchResultsTableView();
    ASSERT_TRUE(picker.searchController().showsResults());
    EXPECT_EQ(results.numberOfRows(0), 2);
    EXPECT_TRUE(ui.within(results).shows("广州市"));
    EXPECT_TRUE(ui.within(results).shows("广元市"));
    EXPECT_TRUE(ui.within(results).shows("G"));  // the section title

    ui.tapRow(results, {0, 1});  // 广元市: not in the file
    ASSERT_TRUE(pickerGone());
    EXPECT_EQ(presenter->chosen.back().areaName, "广元市");
    // The fetched id 5 is not used as a fallback: a city found by search but absent from the file
    // arrives without an id.
    EXPECT_FALSE(presenter->chosen.back()._id);

    auto& again = open();
    ui.typeInSearchBar(again.searchBar(), "西");  // in no section, and still found
    ui.tapRow(again.searchController().searchResultsTableView(), {0, 0});
    ASSERT_TRUE(pickerGone());
    EXPECT_EQ(presenter->chosen.back().areaName, "西安市");
    EXPECT_EQ(presenter->chosen.back()._id, 6);
    EXPECT_FALSE(presenter->chosen.back().areaId);  // a new record: only the name and the file's id
}

// The search compares plain text from the start of the name and minds the case: "C+" finds "C++城"
// while "c++" does not. Signs such as "(" and "*" have no pattern meaning, and "州" finds nothing
// because it is the second character of 广州市.
TEST_F(CityPicker, typedSignsAreTextAndACharacterOnlyLaterInNamesFindsNothing) {
    api.route("city/findcitylist", ok(R"([{"_id":1,"areaName":"C++城","shortpinyin":"C"},
                                          {"_id":2,"areaName":"(新)城","shortpinyin":"X"},{"_id":3,"areaName":"广州市","shortpinyin":"GZ"}])"));
    auto& picker = open();
    auto& results = picker.searchController().searchResultsTableView();
    struct Case {
        std::string text;
        int rows;
    };
    for (const Case& c : {Case{"C+", 1}, Case{"c++", 0}, Case{"(", 1}, Case{"(新", 1}, Case{"州", 0}, Case{"*", 0}}) {
        SCOPED_TRACE(c.text);
        // Each case starts from an empty field, so that its text is not added to the one typed
        // before.
        picker.searchBar().setText("");
        ui.typeInSearchBar(picker.searchBar(), c.text);
        EXPECT_EQ(results.numberOfRows(0), c.rows);
    }
}

TEST_F(CityPicker, theListIsFetchedOncePerRun) {
    open();
    // Leaves without choosing a city; the fetched list is kept all the same.
    ui.tapBack();
    ui.settle();
    auto& second = open();
    EXPECT_EQ(api.requestsTo("city/findcitylist").size(), 1u);
    EXPECT_EQ(titles(hotRow(second)).front(), "全国");
    EXPECT_EQ(titles(hotRow(second)).size(), 5u);
}

TEST_F(CityPicker, aFailedFetchShowsTheToastAnEmptyListAndTheNextOpeningAsksAgain) {
    api.route("city/findcitylist", refused("系统错误"));
    auto& picker = open();
    // The space at the end belongs to the expected text.
    ui.expectToast("获取城市列表失败 ");
    EXPECT_EQ(picker.cityTableView().numberOfSections(), 0);
    // A picker without a waiting icon passes as well as one whose icon is hidden.
    EXPECT_EQ(picker.waitingIcon() ? picker.waitingIcon()->isHidden() : true, true);
    ui.tapBack();
    ui.settle();

    api.route("city/findcitylist", ok(kCities));
    auto& again = open();
    // One request per opening, 1 + 1 = 2: a failure is not remembered as an empty list, so the
    // picker recovers on the next visit.
    EXPECT_EQ(api.requestsTo("city/findcitylist").size(), 2u);
    EXPECT_EQ(titles(hotRow(again)).size(), 5u);
}

TEST_F(CityPicker, theIndexShowsHotInFullAtTheRightEdge) {
    auto& picker = open();
    platform::TableView& list = picker.cityTableView();
    const platform::SectionIndexView* bar = list.sectionIndexView();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->titles(), (std::vector<std::string>{"热门", "A", "B", "G", "S"}));
    // The bar must end exactly at the list's right edge, even though the two-character title 热门
    // makes it wider than single letters would.
    EXPECT_DOUBLE_EQ(bar->frame().maxX(), list.bounds().maxX());
    for (const char* title : {"热门", "A", "G"}) {
        SCOPED_TRACE(title);
        platform::Label* label = bar->labelForTitle(title);
        ASSERT_NE(label, nullptr);
        // Its whole text fits: nothing is cut to "…".
        EXPECT_GE(label->frame().width(), label->intrinsicContentSize().width);
        EXPECT_TRUE(ui.isOnScreen(*label));
    }
}

TEST_F(CityPicker, theSnapshotShowsTheBarTheHotGridAndTheSections) {
    open();
    const auto file = std::filesystem::path(::testing::TempDir()) / "CityPicker@2x.png";
    // Only checks that the screen can be drawn and written to the temporary folder. The picture is
    // not compared with another; what it should show is checked through the texts below.
    ASSERT_TRUE(ui.snapshot(file));
    EXPECT_TRUE(ui.shows("城市选择"));
    for (const char* text : {"热门", "全国", "北京市", "深圳市", "A", "鞍山市"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(ui.findByText(text).empty());
    }
}

}  // namespace
