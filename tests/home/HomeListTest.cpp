// The home list against the loopback server: the exact "user/homepage" requests it sends (the
// city, the filters, the paging, the search flag), what a reply does to the rows, and a row tap.

#include <gtest/gtest.h>

#include "HomeAppFixture.h"
#include "account/LoginViewController.h"
#include "account/StoredCredentials.h"
#include "home/HomeFilters.h"
#include "home/HomeViewCell.h"
#include "net/ReferenceLists.h"
#include "home/UserViewController.h"
#include "net/UserPersonalInfo.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/PlistFile.h"
#include "platform/core/UserDefaults.h"
#include "platform/media/Image.h"
#include "platform/views/controls/Button.h"
#include "platform/views/controls/ImageView.h"
#include "platform/views/controls/Label.h"
#include "platform/views/core/Screen.h"
#include "platform/views/lists/RefreshView.h"
#include "platform/views/text/TextLayout.h"

namespace muyou::test {
namespace {

using platform::UserDefaults;

class HomeList : public HomeAppFixture {
protected:
    // The values go to the defaults unchecked, so a test can store numbers that the panel could
    // not. Storing starts no request: the list reads the filters at its next load, which is why a
    // pull follows.
    static void storeFilters(std::int64_t sex, std::int64_t age, std::int64_t type) {
        StoredFilters::write(UserDefaults::standard(), sex, age, type);
    }
    // The file maps a city's id, as text, to its name. A failed ASSERT here leaves only this
    // helper, and the calling test runs on.
    static void writeCities() {
        ASSERT_TRUE(platform::writePlistFile(ReferenceLists::cityFilePath(),
                                             platform::Json{{"110100", "北京市"}, {"310100", "上海市"}}));
    }
    // The ids come in row order and as text, so one comparison covers the content, the order and
    // the number of rows.
    std::vector<std::string> shownIds() const {
        std::vector<std::string> ids;
        for (const auto& row : home().dataSource()) ids.push_back(HomeViewModel::text(row->ID));
        return ids;
    }
};

// Nothing is stored yet, so this pins the defaults: the first page of ten, the class 999, and no
// key at all for a filter left at its first option.
TEST_F(HomeList, theFirstRequestAsksForEverybodyEverywhere) {
    launch();
    finishRequests();
    ASSERT_EQ(loads(), 1u);
    const auto first = lastLoad();
    EXPECT_EQ(first.field("from"), "0");
    EXPECT_EQ(first.field("pageSize"), "10");
    EXPECT_EQ(first.field("haveSearch"), "1");
    EXPECT_EQ(first.field("rentType"), "999");
    for (const char* absent : {"area", "gender", "ageRange", "type", "orderByDist", "lat", "lon"}) {
        EXPECT_FALSE(first.hasField(absent)) << absent;
    }
    // The name for all cities is also written to the defaults, although nobody chose a city.
    EXPECT_EQ(UserDefaults::standard().stringForKey("MVArea"), "全国");
    EXPECT_EQ(home().cityButton()->currentTitle(), "全国");
}

TEST_F(HomeList, theStoredCityGivesTheAreaThatTheCityFileLists) {
    const struct {
        const char* stored;
        const char* shown;
        // An empty optional means that the request must lack the "area" key, not that it carries
        // an empty text.
        std::optional<std::string> area;
    } cases[] = {
        {"上海市", "上海市", "310100"},
        {"拉萨市", "拉萨市", std::nullopt},  // not in the file: all cities
        {"  ", "全国", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        writeCities();
        UserDefaults::standard().setString(std::string(c.stored), "MVArea");
        // The record is emptied before the relaunch, so the load looked at below can only come
        // from this round.
        api.clearRecord();
        relaunch();
        finishRequests();
        EXPECT_EQ(home().cityButton()->currentTitle(), c.shown);
        // A name that the file lacks stays on the button but sends no area. A name of blanks
        // counts as none stored and shows the name for all cities.
        EXPECT_EQ(lastLoad().field("area"), c.area);
    }
}

// The drop-down arrow ("sanjiao" draws it in the button's right 11 points) follows the city's
// name, whatever its length: it never covers the name, a name of up to five characters shows
// whole, and a longer one is cut short rather than pushed under the bar's title.
TEST_F(HomeList, theCityArrowFollowsTheNameWithoutCoveringIt) {
    const struct {
        const char* name;
        // Tells whether the name must fit in full; the last name is the one that is expected to be
        // cut.
        bool whole;
    } cases[] = {
        {"全国", true}, {"上海市", true}, {"乌鲁木齐市", true}, {"克孜勒苏柯尔克孜自治州", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        UserDefaults::standard().setString(std::string(c.name), "MVArea");
        relaunch();
        finishRequests();
        ASSERT_TRUE(ui.settle());
        platform::Button& button = *home().cityButton();
        ASSERT_EQ(button.currentTitle(), c.name);
        const platform::Rect text = button.titleLabel().frame();
        // The arrow takes the last 11 points of the button, so this is its left edge in the
        // button's own coordinates, the same ones that the label's frame uses.
        const double arrowLeft = button.bounds().width() - 11;
        // At least 3 points stay free between the name and the arrow.
        EXPECT_LE(text.maxX() + 3, arrowLeft);
        EXPECT_GE(button.bounds().width(), 54);
        // The width that the name would need on one line, taken with the label's own font, is the
        // measure for both branches.
        const double measured = platform::textSize(c.name, button.titleLabel().font()).width;
        if (c.whole) {
            // The hundredth of a point absorbs rounding between the layout and the measurement.
            EXPECT_GE(text.width() + 0.01, measured);
            // The button is at least 54 points wide, so a short name leaves slack before the
            // arrow. A name 30 points wide may have a gap of 54 - 11 - 30 = 13 points; one 40
            // points wide would get 3, so the limit of 5 applies instead.
            EXPECT_LE(arrowLeft - text.maxX(), std::max(5.0, 54 - 11 - measured)) << "the arrow stays by the name";
        } else {
            EXPECT_LT(text.width(), measured);
        }
        const auto& title = *home().navigationItem().titleView();
        // The button and the title have different parents, so the button's bounds are converted
        // into the title's coordinates before the edges are compared.
        const platform::Rect inBar = button.convertRectTo(button.bounds(), title.superview());
        EXPECT_LE(inBar.maxX(), title.frame().x()) << "reaches under the title";
        // The title has to stay centred on the screen, within half a point, however wide the city
        // button grows.
        EXPECT_NEAR(title.frame().midX(), platform::Screen::main().points.width / 2, 0.5);
    }
}

TEST_F(HomeList, theStoredFiltersFillTheRequestAtEveryLoad) {
    launch();
    finishRequests();
    const struct {
        const char* name;
        std::int64_t sex, age, type;
        // Each row names only the keys it is about, and an empty optional means that the key must
        // be absent. The rows run in one launch, so a later row also shows that a key set by an
        // earlier one is gone: "verified only" sends a type and "everybody again" must drop it.
        std::vector<std::pair<const char*, std::optional<std::string>>> fields;
    } cases[] = {
        {"any sex", -1, 0, 0, {{"gender", std::nullopt}, {"ageRange", std::nullopt}}},
        {"women", 0, 0, 0, {{"gender", "1"}}},
        {"men", 1, 0, 0, {{"gender", "2"}}},
        {"the third age band", -1, 3, 0, {{"ageRange", "2"}, {"gender", std::nullopt}}},
        {"nearest first before the position is known", -1, 0, 1,
         {{"orderByDist", std::nullopt}, {"type", std::nullopt}, {"lat", std::nullopt}, {"lon", std::nullopt}}},
        {"verified only", -1, 0, 2, {{"type", "2"}, {"orderByDist", std::nullopt}}},
        {"everybody again", -1, 0, 0, {{"type", std::nullopt}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The stored numbers are not the sent ones. Sex 0 is sent as "1" and 1 as "2", while -1
        // sends nothing. An age band is sent as one less, so 3 becomes "2", and 0 sends nothing.
        storeFilters(c.sex, c.age, c.type);
        pullDown();
        for (const auto& [key, value] : c.fields) EXPECT_EQ(lastLoad().field(key), value) << key;
    }
}

TEST_F(HomeList, storedFiltersOutsideThePanelsOptionsAskForEverybodyAsThePanelShows) {
    launch();
    finishRequests();
    const struct {
        const char* name;
        std::int64_t sex, age, type;
    } cases[] = {
        {"the largest numbers", INT64_MAX, INT64_MAX, INT64_MAX},
        {"the smallest numbers", INT64_MIN, INT64_MIN, INT64_MIN},
        {"one past the last option", 2, 6, 3},
        {"below the first option", -5, -1, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Valid filters are loaded first in each round, so the keys missing afterwards were
        // removed from the request and not merely never set.
        storeFilters(1, 3, 2);  // men, the third age band, verified only
        pullDown();
        ASSERT_EQ(lastLoad().field("gender"), "2");
        ASSERT_EQ(lastLoad().field("ageRange"), "2");
        ASSERT_EQ(lastLoad().field("type"), "2");

        storeFilters(c.sex, c.age, c.type);
        pullDown();
        // The position keys are in the list because a type read as 1 would ask for the nearest
        // first.
        for (const char* key : {"gender", "ageRange", "type", "orderByDist", "lat", "lon"}) {
            EXPECT_FALSE(lastLoad().hasField(key)) << key << " = " << lastLoad().field(key).value_or("");
        }
        // With the sex read as any, the search flag is "1" again.
        EXPECT_EQ(lastLoad().field("haveSearch"), "1");
    }
}

TEST_F(HomeList, nearestFirstSendsThePositionOnceItIsKnown) {
    launch();
    finishRequests();
    storeFilters(-1, 0, 1);
    // The count is taken before the position arrives, so the reload that it causes can be told
    // from the loads of the launch.
    const auto before = loads();
    home().locationFound(39.9042, 116.4074);  // the location check reports the position
    finishRequests();
    ASSERT_EQ(loads(), before + 1);  // nearest first reloads at once
    const auto load = lastLoad();
    EXPECT_EQ(load.field("orderByDist"), "true");
    // The position is sent as text with six decimals, so 39.9042 becomes "39.904200".
    EXPECT_EQ(load.field("lat"), "39.904200");
    EXPECT_EQ(load.field("lon"), "116.407400");
    // Nearest first is expressed by the order and the position alone; the stored type 1 is not
    // sent as a type.
    EXPECT_FALSE(load.hasField("type"));

    storeFilters(-1, 0, 2);
    // The position is still known here, yet choosing verified only has to take all three position
    // keys out of the request again.
    pullDown();
    EXPECT_EQ(lastLoad().field("type"), "2");
    for (const char* gone : {"orderByDist", "lat", "lon"}) EXPECT_FALSE(lastLoad().hasField(gone)) << gone;
}

TEST_F(HomeList, aLoadMoreAfterAStarredLastRowSendsOneAndTheOffsetStillAdvances) {
    // The replies are used in the order of the loads: ids 1 to 10 with the last one starred, then
    // 11 to 20, then the three from 21.
    scriptLoads({accepted(page(1, 10, /*lastStar=*/1)), accepted(page(11, 10, 0)),
                                        accepted(page(21, 3, 0))});
    launch();
    finishRequests();
    ASSERT_EQ(home().dataSource().size(), 10u);

    pullUp();
    // The starred last row changes only the number sent. The offset itself moves from 0 to 10, so
    // the next load more sends 20 and not 11.
    EXPECT_EQ(lastLoad().field("from"), "1");
    ASSERT_EQ(home().dataSource().size(), 20u);
    // The second page is appended, so its first person stands right after the ten rows of the
    // first page.
    EXPECT_EQ(shownIds()[10], "11");

    pullUp();
    EXPECT_EQ(lastLoad().field("from"), "20");
    EXPECT_EQ(home().dataSource().size(), 23u);

    pullDown();  // back to the first page, replacing the list
    EXPECT_EQ(lastLoad().field("from"), "0");
    // The list is replaced and not added to: 23 rows become 3, the size of the last scripted page.
    EXPECT_EQ(home().dataSource().size(), 3u);
}

TEST_F(HomeList, aLoadMoreOnAnEmptyListSendsTheNextOffset) {
    launch();
    finishRequests();
    ASSERT_TRUE(home().dataSource().empty());
    // An empty page comes back at once: held, the footer is seen refreshing.
    auto held = holdNext("user/homepage", accepted("[]"), accepted("[]"));
    // The footer can be pulled even when the list has no rows.
    ASSERT_TRUE(ui.pullToLoadMore(table()));
    held->release();
    finishRequests();
    // The offset grows by the page size and not by the number of rows received, so an empty list
    // still goes from 0 to 10.
    EXPECT_EQ(lastLoad().field("from"), "10");
}

TEST_F(HomeList, aFailedLoadKeepsTheRowsAndThePagingAndShowsTheServiceText) {
    // In order, these answer the launch, the failing load more, the pull down and the load more
    // after it.
    scriptLoads({accepted(page(1, 10)), refused("服务器忙"), accepted(page(1, 10)),
                                        accepted(page(11, 10))});
    launch();
    finishRequests();
    pullUp();
    ui.expectToast("服务器忙");
    EXPECT_EQ(home().dataSource().size(), 10u);
    // A failure does not take the offset back to 0, although no rows were added.
    EXPECT_EQ(home().from(), 10);  // the offset stays advanced
    advance(1.0);
    EXPECT_TRUE(ui.toasts().empty());  // shown for one second
    // The footer keeps refreshing until a load succeeds; the pull down does, and ends both.
    auto& footer = *ui.findAll<platform::RefreshFooter>().at(0);
    EXPECT_TRUE(footer.isRefreshing());
    pullDown();
    EXPECT_FALSE(footer.isRefreshing());
    pullUp();
    // The pull down put the offset back to 0, so this load asks from 10 again. Had the offset only
    // moved on from the failed load, it would ask from 20 and leave out ten people.
    EXPECT_EQ(lastLoad().field("from"), "10");
    EXPECT_EQ(home().dataSource().size(), 20u);
}

TEST_F(HomeList, aLateReplyOfASupersededLoadChangesNothing) {
    scriptLoads({accepted(page(1, 10))});
    launch();
    finishRequests();
    struct Case {
        const char* name;
        bool loadMore;  // the superseded load: a load-more, else a pull
    };
    for (const Case c : {Case{"a late page appends nothing", true}, Case{"a late first page replaces nothing", false}}) {
        SCOPED_TRACE(c.name);
        // The first reply, ids from 100, belongs to the load about to be superseded and is held
        // back. The second, ids 50 and 51, answers the reload.
        auto held = holdNext("user/homepage", accepted(page(100, 10)), accepted(page(50, 2)));
        ASSERT_TRUE(c.loadMore ? ui.pullToLoadMore(table()) : ui.pullToRefresh(table()));
        // The server must hold the first request before the reload is posted, or the reload could
        // be given the wrong one of the two replies.
        ASSERT_TRUE(waitFor([&] { return held->holding(); }));
        // A reload that no touch starts while the wait covers the screen: an offer was published.
        platform::NotificationCenter::defaultCenter().post("RemindHomeViewReloadData");
        ASSERT_TRUE(waitFor([&] { return home().dataSource().size() == 2; }));
        held->release();
        finishRequests();
        // A late page that was still appended would leave twelve rows, and a late first page that
        // still replaced the list would leave the ids 100 to 109.
        EXPECT_EQ(shownIds(), (std::vector<std::string>{"50", "51"}));
    }
}

TEST_F(HomeList, theSearchFlagFollowsRuleAOnAPullAndACityChoice) {
    launch();
    finishRequests();
    const struct {
        const char* name;
        std::optional<std::int64_t> sex;
        std::string rentType;
        // Rule A gives "0" for one combination only, men in class 2. The other rows change either
        // the sex or the class and get "1".
        const char* haveSearch;
    } cases[] = {
        {"men in class 2", 1, "2", "0"},
        {"women in class 2", 0, "2", "1"},
        {"any sex in class 2", -1, "2", "1"},
        {"men in every class", 1, "999", "1"},
        {"men in class 4", 1, "4", "1"},
        {"men in class 1", 1, "1", "1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        storeFilters(*c.sex, 0, 0);
        // The class in the request, as a tap on the strip would have put it.
        const_cast<platform::Json&>(home().saveDic())["rentType"] = c.rentType;
        pullDown();
        EXPECT_EQ(lastLoad().field("haveSearch"), c.haveSearch);
        // Choosing a city starts a load without a pull, and it has to work out the flag from the
        // same sex and class.
        home().CitySelect(CityInfo::all());
        finishRequests();
        EXPECT_EQ(lastLoad().field("haveSearch"), c.haveSearch);
    }
}

TEST_F(HomeList, aClassTapLooksAtTheClassBeforeItAndTheNextPullAtTheTappedOne) {
    // The classes are routed before the launch so that the strip has them to show. The ids fix the
    // positions used below: item 1 is class 2, and item 7 is class 999, which stands for all
    // classes.
    api.route("cacheData/getHomePageSkillClassList",
              accepted(R"([{"_id":1,"classes":"陪聊"},{"_id":2,"classes":"运动"},{"_id":3,"classes":"逛街"},
                           {"_id":4,"classes":"美食"},{"_id":5,"classes":"旅行"},{"_id":6,"classes":"电影"},
                           {"_id":7,"classes":"游戏"},{"_id":999,"classes":"全部"}])"));
    launch();
    finishRequests();

    // Men only, through the filter panel that the bar button opens.
    const auto filterButtons = ui.findAll([](const platform::View& view) {
        // The bar button is looked up by the name of its image. The cast gives null for a view
        // that is no button, and such a view is passed over.
        const auto* button = dynamic_cast<const platform::Button*>(&view);
        const auto image = button ? button->imageForState(platform::ControlStateNormal) : nullptr;
        return image && image->name() == "筛选-4";
    });
    // Exactly one match is required, so the tap cannot land on some other button with the same
    // image.
    ASSERT_EQ(filterButtons.size(), 1u);
    ASSERT_TRUE(ui.tap(*filterButtons[0]));
    ASSERT_TRUE(ui.settle());
    // Picking the option alone is not enough: the confirming tap follows, and the request is
    // checked only after that.
    ASSERT_TRUE(ui.tap("男生"));
    ASSERT_TRUE(ui.tap("确定"));
    finishRequests();
    EXPECT_EQ(home().filterMenuView(), nullptr);  // the panel closed
    EXPECT_EQ(lastLoad().field("gender"), "2");
    EXPECT_EQ(lastLoad().field("haveSearch"), "1");  // rule A: every class

    auto& strip = home().headView()->mainCollectionView();
    ASSERT_TRUE(ui.tapItem(strip, platform::IndexPath::item(1, 0)));
    finishRequests();
    // The request already carries the tapped class while its search flag still follows the class
    // before it. For one load the two fields therefore do not belong together, and this is
    // expected.
    EXPECT_EQ(lastLoad().field("rentType"), "2");
    EXPECT_EQ(lastLoad().field("haveSearch"), "1");  // rule B looked at 999
    // The selection moves with the tap: class 2 is marked and the item for all classes loses its
    // mark.
    EXPECT_TRUE(home().headView()->dataSource()->at(1)->isSelected);
    EXPECT_FALSE(home().headView()->dataSource()->at(7)->isSelected);

    pullDown();
    // Nothing was stored or tapped since the last load. The flag changes only because the pull
    // looks at the class now in the request.
    EXPECT_EQ(lastLoad().field("haveSearch"), "0");  // rule A: men in class 2

    const auto before = loads();
    ASSERT_TRUE(ui.tapItem(strip, platform::IndexPath::item(1, 0)));  // the class already asked for
    finishRequests();
    // Tapping the class that is already asked for sends nothing, so the number of loads stays the
    // same.
    EXPECT_EQ(loads(), before);
}

TEST_F(HomeList, thePublishResetShowsTheOwnCityInEveryClassWithoutFilters) {
    writeCities();
    launch();
    finishRequests();
    // The filters are loaded into the request first, so their absence after the notification
    // proves that the reset cleared them.
    storeFilters(1, 3, 2);
    pullDown();
    // The id of the user's own city. The city file written above turns it into the name that the
    // button and the defaults must show.
    UserPersonalInfo::instance()->area = 310100;
    UserDefaults::standard().setString(std::string("1"), "isShowMe");

    platform::NotificationCenter::defaultCenter().post("RemindHomeViewReloadData");
    finishRequests();

    const auto load = lastLoad();
    EXPECT_EQ(load.field("area"), "310100");
    // The reset sends "0" as the flag, although neither men nor class 2 is asked for any more, so
    // this value does not come from rule A.
    EXPECT_EQ(load.field("haveSearch"), "0");
    EXPECT_EQ(load.field("from"), "0");
    // The class key disappears altogether here, whereas the first request of a launch sends "999".
    for (const char* gone : {"rentType", "gender", "ageRange", "type"}) EXPECT_FALSE(load.hasField(gone)) << gone;
    EXPECT_EQ(home().cityButton()->currentTitle(), "上海市");
    EXPECT_EQ(UserDefaults::standard().stringForKey("MVArea"), "上海市");
    // The flag moves from "1" to "2" with the reset. The second notification below comes with "2"
    // stored and still takes the city anew.
    EXPECT_EQ(UserDefaults::standard().stringForKey("isShowMe"), "2");
    const auto stored = StoredFilters::read(UserDefaults::standard());
    // The reset reaches the stored filters too, not only the request. Otherwise the next load
    // would read men, the third age band and verified only again.
    EXPECT_EQ(stored.sex, -1);
    EXPECT_EQ(stored.age, 0);
    EXPECT_EQ(stored.type, 0);

    UserPersonalInfo::instance()->area.reset();  // no city of one's own: all cities
    platform::NotificationCenter::defaultCenter().post("RemindHomeViewReloadData");
    finishRequests();
    EXPECT_FALSE(lastLoad().hasField("area"));
    EXPECT_EQ(home().cityButton()->currentTitle(), "全国");
}

TEST_F(HomeList, aReplyThatIsNoListOfPeopleShowsAnEmptyList) {
    // The second reply is an object where a list is expected. The third is a list in which only
    // the last entry is an object.
    scriptLoads({accepted(page(1, 3)), accepted(R"({"id":1})"),
                                        accepted(R"([7, "x", null, {"id":9}])")});
    launch();
    finishRequests();
    ASSERT_EQ(home().dataSource().size(), 3u);
    pullDown();
    // A reply of the wrong shape counts as an empty page and clears the three rows; it is not
    // treated as a failed load, which would keep them.
    EXPECT_TRUE(home().dataSource().empty());
    pullDown();
    // The number, the text and the null are passed over one by one, and the valid entry behind
    // them still becomes a row.
    EXPECT_EQ(shownIds(), std::vector<std::string>{"9"});
}

TEST_F(HomeList, aReplyWithoutRowsShowsNoLoadMoreTextUnderTheStrip) {
    launch();
    finishRequests();
    ASSERT_TRUE(home().dataSource().empty());
    auto footers = ui.findAll<platform::RefreshFooter>();
    ASSERT_EQ(footers.size(), 1u);
    // The same footer object is watched through the pulls below, so its text has to follow each
    // reply.
    platform::RefreshFooter& footer = *footers.front();
    // With no rows the footer lies in view, so its text would be seen if it were not emptied.
    EXPECT_TRUE(ui.isOnScreen(footer));  // right under the strip
    EXPECT_FALSE(ui.shows("上拉加载更多"));

    // A new script for the two pulls that follow: first three rows, so that the text appears, then
    // none, so that it must go again.
    scriptLoads({accepted(page(1, 3)), accepted("[]")});
    pullDown();
    ASSERT_EQ(home().dataSource().size(), 3u);
    EXPECT_EQ(footer.statusLabel().text(), "上拉加载更多");  // under the rows

    pullDown();
    ASSERT_TRUE(home().dataSource().empty());
    EXPECT_FALSE(ui.shows("上拉加载更多"));
    // The label itself is emptied, so the text is gone and not just out of view.
    EXPECT_EQ(footer.statusLabel().text(), "");
}

// --- A row ---

TEST_F(HomeList, aRowShowsThePersonWithBadgesAndCity) {
    writeCities();
    // The reply holds both "id" and "_id" and the row must take the first, 7. The key "extra" has
    // no place in the model and must do no harm.
    scriptLoads({accepted(R"([{"id":7,"_id":99,"age":25,"gender":1,"type":2,"area":110100,"nickname":"小柚","extra":true}])")});
    launch();
    finishRequests();
    auto* cell = dynamic_cast<HomeViewCell*>(ui.scrollToRow(table(), {0, 0}));
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(HomeViewModel::text(cell->model()->ID), "7");
    EXPECT_EQ(cell->nameLabel().text(), "小柚");
    ASSERT_NE(cell->sexImg().image(), nullptr);
    // Gender 1 gives the women's icon, and 2 the men's, as the next test shows.
    EXPECT_EQ(cell->sexImg().image()->name(), "icon_women");
    EXPECT_EQ(cell->ageLabel().text(), "25");
    // Type 2 marks a verified person, which must show both in the cell's state and as text on the
    // screen.
    EXPECT_TRUE(cell->showsVerified());
    EXPECT_TRUE(ui.within(*cell).shows("身份已认证"));
    EXPECT_EQ(cell->addressLabel().text(), "北京市");
    // The city ends 10 points from the right edge, the place icon 3 points before it.
    const double width = platform::Screen::main().points.width;
    EXPECT_DOUBLE_EQ(cell->addressLabel().frame().maxX(), width - 10);
    EXPECT_DOUBLE_EQ(cell->address().frame().maxX(), cell->addressLabel().frame().minX() - 3);
}

TEST_F(HomeList, aReusedRowKeepsNothingOfThePersonBefore) {
    writeCities();
    launch();
    finishRequests();
    // The cell is made without a table, so reuse is simply a second call of setModel on the same
    // object.
    auto cell = std::make_shared<HomeViewCell>(platform::TableViewCellStyle::Default, HomeViewCell::reuseIdentifier);
    const auto model = [](const std::string& json) { return HomeViewModel::fromReply(platform::Json::parse(json)); };
    cell->setModel(model(R"({"id":1,"gender":2,"type":2,"area":110100,"nickname":"甲"})"));
    // The icon and the city are confirmed first; without them the empty fields checked later would
    // prove nothing.
    ASSERT_EQ(cell->sexImg().image()->name(), "icon_men");
    ASSERT_EQ(cell->addressLabel().text(), "北京市");

    const struct {
        const char* name;
        const char* json;
    } cases[] = {
        {"no sex, a city the file lacks, unverified", R"({"id":2,"gender":0,"type":1,"area":999,"nickname":"乙"})"},
        {"nothing at all", R"({})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each round fills the cell completely again before the poorer model follows, so every
        // case starts from a cell with something to clear.
        cell->setModel(model(R"({"id":1,"gender":2,"type":2,"area":110100,"nickname":"甲"})"));
        cell->setModel(model(c.json));
        EXPECT_EQ(cell->sexImg().image(), nullptr);
        EXPECT_EQ(cell->addressLabel().text(), "");
        EXPECT_FALSE(cell->showsVerified());
    }

    // With the file gone the city waits for the fetch: the old one does not stay meanwhile.
    std::filesystem::remove(ReferenceLists::cityFilePath());
    auto slow = accepted("[]");
    // The delay keeps the city list from arriving during the check, so the label is seen in the
    // state between asking and knowing.
    slow.delay = platform::Duration(60);
    api.route("city/findcitylist", slow);
    cell->setModel(model(R"({"id":3,"gender":1,"area":310100})"));
    // Blank is the only right text here. The city of the person before, 北京市, would be wrong for
    // the area 310100.
    EXPECT_EQ(cell->addressLabel().text(), "");
}

TEST_F(HomeList, aRowReusedForAPersonWithoutAPhotoNeverShowsTheLatePhotoOfThePersonBefore) {
    writeCities();
    launch();
    finishRequests();
    const std::string photoPath = "photos/a.png@!p640x";  // the 640-pixel thumbnail of "photos/a.png"
    const auto bytes = platform::Image::solid(platform::Color::rgb(255, 0, 0), {40, 40})->pngData();
    const auto photo = platform::test::Reply::text(std::string(bytes.begin(), bytes.end()), "image/png");
    // The first request for the photo is held and a later one would be answered at once, both with
    // the same bytes.
    auto held = holdNext(photoPath, photo, photo);
    const auto model = [](const std::string& json) { return HomeViewModel::fromReply(platform::Json::parse(json)); };
    // The model carries the address of the full photo, while the request recorded by the server is
    // for the thumbnail path above.
    const std::string withPhoto = R"({"id":1,"nickname":"甲","personalImage":")" + api.baseUrl() + R"(photos/a.png"})";

    auto cell = std::make_shared<HomeViewCell>(platform::TableViewCellStyle::Default, HomeViewCell::reuseIdentifier);
    cell->setModel(model(withPhoto));
    // The request must have gone out before the cell is reused. Otherwise there would be no late
    // photo to refuse.
    ASSERT_TRUE(waitFor([&] { return api.requestsTo(photoPath).size() == 1; }));
    cell->setModel(model(R"({"id":2,"nickname":"乙"})"));  // reused before the photo came
    held->release();
    finishRequests();
    EXPECT_EQ(cell->nameLabel().text(), "乙");
    // The photo arrived after the cell had passed to another person, so it must not be set. The
    // image stays null because this person has none.
    EXPECT_EQ(cell->headImageView().image(), nullptr);

    // The row shows the photo when it is the person's own.
    cell->setModel(model(withPhoto));
    finishRequests();
    EXPECT_NE(cell->headImageView().image(), nullptr);
}

TEST_F(HomeList, withTheCityFileMissingEachRowFetchesTheCitiesAndFillsItsOwnCity) {
    launch();
    finishRequests();
    // The file is removed after the launch has finished, so that no request of the launch can
    // write it again before the rows look for it.
    std::filesystem::remove(ReferenceLists::cityFilePath());
    // From here on the record counts only what the rows send.
    api.clearRecord();
    std::vector<std::shared_ptr<HomeViewCell>> rows;
    for (int i = 0; i < 10; ++i) {
        auto cell = std::make_shared<HomeViewCell>(platform::TableViewCellStyle::Default, HomeViewCell::reuseIdentifier);
        // The areas alternate, so a reply that filled the wrong row would show the wrong name:
        // even rows get Beijing and odd ones Shanghai.
        const int area = i % 2 ? 310100 : 110100;
        cell->setModel(HomeViewModel::fromReply(platform::Json{{"id", i}, {"area", area}}));
        // The vector keeps the cells alive until their replies have come.
        rows.push_back(cell);
    }
    finishRequests();
    // The loop never waits for a reply, so each row finds the file missing and asks for itself:
    // ten rows, ten requests.
    EXPECT_EQ(api.requestsTo("city/findcitylist").size(), 10u);
    EXPECT_EQ(api.last("city/findcitylist").field("level"), "2");
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i]->addressLabel().text(), i % 2 ? "上海市" : "北京市") << i;
    }
    // The replies also leave the file behind, so rows filled later can read the names from it.
    EXPECT_TRUE(std::filesystem::exists(ReferenceLists::cityFilePath()));
}

TEST_F(HomeList, aNullCityNameIsLeftOutOfTheWrittenFileSoLaterRowsAskForNoList) {
    launch();
    finishRequests();
    std::filesystem::remove(ReferenceLists::cityFilePath());
    // A property list has no null value, so an entry without a name must be dropped before the
    // file is written.
    api.route("city/findcitylist", accepted(R"([{"_id":110100,"areaName":"北京市"},{"_id":1,"areaName":null}])"));
    api.clearRecord();
    auto first = std::make_shared<HomeViewCell>(platform::TableViewCellStyle::Default, HomeViewCell::reuseIdentifier);
    first->setModel(HomeViewModel::fromReply(platform::Json{{"id", 1}, {"area", 110100}}));
    finishRequests();
    EXPECT_EQ(first->addressLabel().text(), "北京市");
    // The unusable entry must not keep the whole file from being written.
    ASSERT_TRUE(std::filesystem::exists(ReferenceLists::cityFilePath()));

    for (int i = 2; i < 5; ++i) {
        auto row = std::make_shared<HomeViewCell>(platform::TableViewCellStyle::Default, HomeViewCell::reuseIdentifier);
        // Rows 2 and 4 ask for the listed city and row 3 for the id whose name was null.
        row->setModel(HomeViewModel::fromReply(platform::Json{{"id", i}, {"area", i % 2 ? 1 : 110100}}));
        // The text is checked without waiting for requests, since the file can answer at once. The
        // unnamed city is blank here.
        EXPECT_EQ(row->addressLabel().text(), i % 2 ? "" : "北京市") << i;
    }
    finishRequests();
    // The one request is the first row's. An id that the file lacks does not start another fetch,
    // or row 3 would have made it two.
    EXPECT_EQ(api.requestsTo("city/findcitylist").size(), 1u);
}

TEST_F(HomeList, aCityListOfAnotherShapeWritesNoCityFileSoTheNextRowFetchesAgain) {
    launch();
    finishRequests();
    std::filesystem::remove(ReferenceLists::cityFilePath());
    // The reply is accepted, but its data is a single text instead of a list.
    api.route("city/findcitylist", accepted(R"("北京市")"));
    api.clearRecord();
    auto cell = std::make_shared<HomeViewCell>(platform::TableViewCellStyle::Default, HomeViewCell::reuseIdentifier);
    cell->setModel(HomeViewModel::fromReply(platform::Json{{"id", 1}, {"area", 110100}}));
    finishRequests();
    EXPECT_EQ(api.requestsTo("city/findcitylist").size(), 1u);
    // Writing an empty file here would be harmful: a file that exists is taken as the answer, and
    // the cities would stay blank from then on.
    EXPECT_FALSE(std::filesystem::exists(ReferenceLists::cityFilePath()));
    EXPECT_EQ(cell->addressLabel().text(), "");

    api.route("city/findcitylist", accepted(R"([{"_id":110100,"areaName":"北京市"}])"));
    cell->setModel(HomeViewModel::fromReply(platform::Json{{"id", 1}, {"area", 110100}}));
    finishRequests();
    // The record was not cleared in between, so this counts the fetch that gave nothing and the
    // new one.
    EXPECT_EQ(api.requestsTo("city/findcitylist").size(), 2u);
    EXPECT_EQ(cell->addressLabel().text(), "北京市");
    EXPECT_TRUE(std::filesystem::exists(ReferenceLists::cityFilePath()));
}

TEST_F(HomeList, aTapWhileSignedInOpensThePersonsPage) {
    scriptLoads({accepted(page(1, 3))});
    launch();
    finishRequests();
    // A token is what makes the user count as signed in, so no login page comes between.
    UserPersonalInfo::instance()->token = "tok";
    ASSERT_TRUE(ui.tapRow(table(), {0, 1}));
    ASSERT_TRUE(ui.settle());
    auto* page = ui.top<UserViewController>();
    ASSERT_NE(page, nullptr);
    // Row 1 is the second row, and the page numbers its people from 1, so the id is "2".
    EXPECT_EQ(page->userId(), "2");
    EXPECT_TRUE(page->hidesBottomBarWhenPushed());
}

TEST_F(HomeList, aTapWhileSignedOutAsksForTheLoginAndThenOpensTheRowStillThere) {
    int signals = 0;
    // Counts the notifications for the tab bar, so that a second one for the same login would be
    // noticed.
    platform::NotificationCenter::defaultCenter().addObserver(this, "changeTabBarLastItemColor",
                                                              [&](const platform::Notification&) { ++signals; });
    api.route("user/login", accepted(R"({"_id":1234,"token":"tok-1234","phone":13800000000})"));
    struct Case {
        const char* name;
        std::string pageAfterTap;  // what a reload between the tap and the login leaves
        const char* opened;        // none: the home list stays on top
    };
    const Case cases[] = {
        {"the row is still there", page(1, 3), "3"},
        {"a reload left fewer rows", page(1, 1), nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        signals = 0;
        // The round before ended signed in. The account, the password and the phone number are all
        // removed, or the relaunch would not start signed out.
        UserPersonalInfo::instance()->clearData();
        StoredCredentials::removePassword();  // no automatic sign-in at the launch
        UserDefaults::standard().setObject(std::nullopt, StoredCredentials::phoneKey);
        scriptLoads({accepted(page(1, 3))});
        relaunch();
        finishRequests();
        // The third row is tapped, the person with id "3". The second case reloads to a list that
        // no longer has this row.
        ASSERT_TRUE(ui.tapRow(table(), {0, 2}));
        EXPECT_EQ(ui.huds(), std::vector<std::string>{"请先登录"});
        ASSERT_TRUE(ui.settle());
        auto* login = ui.top<LoginViewController>();
        ASSERT_NE(login, nullptr);
        // The login page is told that the home list opened it.
        EXPECT_TRUE(login->isHome);

        scriptLoads({accepted(c.pageAfterTap)});
        // The list reloads under the login page, so the tapped row may be gone by the time the
        // login succeeds.
        platform::NotificationCenter::defaultCenter().post("RemindHomeViewReloadData");
        finishRequests(1.0);
        ASSERT_TRUE(ui.typeInto(ui.find("请输入手机号码"), "13800000000"));
        ASSERT_TRUE(ui.typeInto(ui.find("请输入6-12位密码"), "pass123"));
        ASSERT_TRUE(ui.tap("登录"));
        finishRequests(1.0);
        ASSERT_TRUE(ui.settle());

        if (c.opened) {
            auto* page = ui.top<UserViewController>();
            ASSERT_NE(page, nullptr);
            EXPECT_EQ(page->userId(), c.opened);
        } else {
            // With one row left there is no third row to open, so the login just returns to the
            // list instead of reading past its end.
            EXPECT_EQ(ui.topController(), &home());
        }
        // One login gives one notification, whether or not a page is opened after it.
        EXPECT_EQ(signals, 1);
    }
    // The observer refers to the local counter, so it is taken out while the counter still exists.
    platform::NotificationCenter::defaultCenter().removeObserver(this);
}

}  // namespace
}  // namespace muyou::test
