// The map place picker as a person uses it, pushed by a form as its opener: the opening position
// (located or refused), the pins of the places around, the search within the chosen city, a pan,
// "定位", the bubbles and "确定", on a small gazetteer of the test's own.

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/AppDelegate.h"
#include "home/SelectCityViewController.h"
#include "net/UserPersonalInfo.h"
#include "platform/core/Settings.h"
#include "platform/http/HttpClient.h"
#include "platform/kits/KitJournal.h"
#include "platform/kits/MapKit.h"
#include "platform/kits/MapView.h"
#include "platform/testing/LoopbackServer.h"
#include "platform/testing/ui/UIFixture.h"
#include "platform/views/controls/Button.h"
#include "platform/views/lists/TableView.h"
#include "ui/base/BaseNavigationViewController.h"
#include "posts/RequirementMapViewController.h"

namespace muyou::test {

namespace {

using namespace platform::kits;

// Two groups of places in one city, about 650 metres apart from north to south, and a second city.
const char* kMapPickerGazetteer = R"({"cities":[
 {"name":"上海市","province":"上海市","center":[31.2304,121.4737],"radius":45000,"places":[
  {"name":"宜山路站","district":"徐汇区","address":"徐汇区宜山路700号","at":[31.1812,121.4305]},
  {"name":"桂林公园","district":"徐汇区","address":"徐汇区桂林路128号","at":[31.1791,121.4288]},
  {"name":"钦州北路站","district":"徐汇区","address":"徐汇区钦州北路818号","at":[31.1858,121.4298]},
  {"name":"田林公园","district":"徐汇区","address":"徐汇区田林路200号","at":[31.1862,121.4318]}]},
 {"name":"杭州市","province":"浙江省","center":[30.2741,120.1551],"radius":35000,"places":[
  {"name":"西湖","district":"西湖区","address":"杭州市西湖区龙井路1号","at":[30.2590,120.1480]}]}]})";

// Must stay equal to the position of 西湖 in the gazetteer above, as the search test compares the
// map's centre with it exactly.
const LocationCoordinate2D kMapPickerWestLake{30.2590, 120.1480};

// Stands for the form that opens the picker: it keeps what the picker hands back.
class MapPickerOpener : public platform::ViewController {
public:
    // A list rather than the last value, so a test can tell "handed over once" from "not at all"
    // and from "twice".
    std::vector<std::string> places;
};

// The opener is the root of the navigation stack and open() pushes a picker on top of it. Closing
// the picker therefore shows as the opener being on top again, and what was chosen shows in the
// opener's places.
class MapPicker : public platform::test::UIFixture {
protected:
    void SetUp() override {
        UIFixture::SetUp();
        // The kits and the city lists are shared by the whole process, so they are cleared before
        // and after each test. The tests count journal calls from zero, and a call left by an
        // earlier test would break those counts.
        resetAllKits();
        SelectCityViewController::resetSharedLists();
        // The city list is fetched from this address, so it has to point at the loopback server
        // before a test opens the city screen.
        platform::Settings::set("APIBaseURL", api.baseUrl());
        MapStandin::setGazetteer(*Gazetteer::fromJson(kMapPickerGazetteer));
        std::make_shared<AppDelegate>()->initAppearance();  // the app's bars
        opener = std::make_shared<MapPickerOpener>();
        nav = show(std::make_shared<BaseNavigationViewController>(opener));
    }

    void TearDown() override {
        // Requests are cancelled and the loop drained before the shared state is reset, so a late
        // answer cannot fill it again or reach a screen that is being taken down.
        platform::http::Client::shared().cancelAll();
        loop().runUntilIdle();
        SelectCityViewController::resetSharedLists();
        resetAllKits();
        UIFixture::TearDown();
    }

    // Pushes the picker as a form does, with the device seeing `script`, and lets the location
    // and the lookup of the places around answer.
    RequirementMapViewController& open(MapScript script, bool withBlock = true) {
        // The script is set before the picker exists, so that the picker's first request for a
        // location already meets it.
        MapStandin::setScript(std::move(script));
        picker = std::make_shared<RequirementMapViewController>();
        if (withBlock) {
            // The block holds the opener weakly: the picker does not keep the form alive, and a
            // place chosen after the form is gone is dropped.
            picker->mapBlock = [weak = std::weak_ptr(opener)](const std::string& place) {
                if (auto o = weak.lock()) o->places.push_back(place);
            };
        }
        nav->pushViewController(picker, true);
        settle();
        return *picker;
    }

    // The loop runs first so that waiting answers arrive, then the interface settles whatever
    // those answers set in motion.
    void settle() {
        loop().runUntilIdle();
        ui.settle();
    }

    // Titles come in the map's own order, which the tests rely on: the address pin first, then the
    // places from the nearest outwards.
    std::vector<std::string> pinTitles() const {
        std::vector<std::string> titles;
        for (const auto& pin : picker->mapView().annotations()) titles.push_back(pin->title);
        return titles;
    }

    bool pickerClosed() {
        settle();
        return ui.top<MapPickerOpener>() != nullptr;
    }

    // A failed ASSERT in a void helper leaves only the helper, not the test that called it; the
    // same goes for tapBubbleOf.
    void type(const std::string& text) {
        ASSERT_TRUE(ui.typeInSearchBar(picker->searchBar(), text));
        settle();
    }

    // Taps the pin, then its bubble.
    void tapBubbleOf(const std::shared_ptr<PointAnnotation>& pin) {
        // The order matters: the bubble belongs to a selected pin, so the first tap has to select
        // the pin before the second can land on its bubble.
        auto* pinView = picker->mapView().viewForAnnotation(pin);
        ASSERT_NE(pinView, nullptr);
        ASSERT_TRUE(ui.tap(*pinView));
        ASSERT_TRUE(pinView->isSelected());
        ASSERT_TRUE(ui.tap(pinView->paopaoView()));
    }

    // Returns the first match. The address pin can share its title with the nearest place, and
    // then the address pin is the one returned, so callers that want a place should ask for a
    // title that occurs once.
    std::shared_ptr<PointAnnotation> pinTitled(const std::string& title) const {
        for (const auto& pin : picker->mapView().annotations()) {
            if (pin->title == title) return pin;
        }
        ADD_FAILURE() << "no pin titled " << title;
        return nullptr;
    }

    // Members are destroyed in reverse order, so the server outlives the fixture's hold on the
    // three controllers below it.
    platform::test::LoopbackServer api;
    std::shared_ptr<MapPickerOpener> opener;
    std::shared_ptr<BaseNavigationViewController> nav;
    // Replaced by each open(), so a reference returned by an earlier open() should not be used
    // after the next one.
    std::shared_ptr<RequirementMapViewController> picker;
};

const MapScript kMapPickerRefused{.authorization = AuthorizationStatus::Denied};

}  // namespace

TEST_F(MapPicker, aRefusedLocationOpensOnTheFallbackPointWithThePlacesAroundIt) {
    auto& screen = open(kMapPickerRefused);
    EXPECT_EQ(screen.mapView().centerCoordinate(), RequirementMapViewController::kFallbackPoint);
    // Two separate points are checked: the map's centre is what is on screen now, while centerPt
    // is the point "定位" goes back to. They agree on opening and part once the map is panned.
    EXPECT_EQ(screen.centerPt(), RequirementMapViewController::kFallbackPoint);
    EXPECT_NEAR(screen.mapView().zoomLevel(), 20, 1e-9);
    // The address pin stands where the last fix was (none yet) and names the looked-up point.
    EXPECT_EQ(pinTitles(), (std::vector<std::string>{"徐汇区宜山路700号", "徐汇区宜山路700号", "徐汇区桂林路128号"}));
    EXPECT_EQ(screen.myAddressItem()->coordinate, (LocationCoordinate2D{0, 0}));
    EXPECT_FALSE(ui.shows("我的位置"));
}

TEST_F(MapPicker, aFixCentresTheMapStopsLocatingAndPinsTheAddressThere) {
    const LocationCoordinate2D fix{31.1860, 121.4315};
    auto& screen = open({.fix = fix});
    EXPECT_EQ(screen.mapView().centerCoordinate(), fix);
    EXPECT_EQ(screen.centerPt(), fix);
    EXPECT_EQ(screen.myAddressItem()->coordinate, fix);
    // The fix is about 36 metres from 田林公园 and 160 from 钦州北路站, hence that order, with the nearest
    // address also naming the address pin. The southern pair is over 500 metres away and gets no
    // pins.
    EXPECT_EQ(pinTitles(), (std::vector<std::string>{"徐汇区田林路200号", "徐汇区田林路200号", "徐汇区钦州北路818号"}));
    // The first fix ends the locating and leads to a single lookup; further fixes would pull the
    // map away from the user again.
    EXPECT_EQ(KitJournal::shared().callsNamed("map.stopUserLocationService").size(), 1u);
    EXPECT_EQ(KitJournal::shared().callsNamed("map.reverseGeoCode").size(), 1u);

    // Moving the map stops it following the user: it stays where the finger left it.
    ASSERT_EQ(screen.mapView().userTrackingMode(), platform::kits::UserTrackingMode::Follow);
    // Converting to a null view gives window coordinates, which the drag's points are given in.
    const platform::Rect map = screen.mapView().convertRectTo(screen.mapView().bounds(), nullptr);
    ui.drag({map.midX(), map.minY() + 60}, {map.midX(), map.minY() + 560});
    settle();
    EXPECT_EQ(screen.mapView().userTrackingMode(), platform::kits::UserTrackingMode::None);
}

TEST_F(MapPicker, confirmHandsOverTheTextAsTypedOrAsksForOne) {
    struct Case {
        const char* typed;
        bool handedOver;
    };
    // Text of blanks alone is refused like empty text, but blanks around or inside real text are
    // handed over untrimmed.
    const Case cases[] = {{"", false}, {"   ", false}, {"  宜山路 700号 ", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        open(kMapPickerRefused);
        if (*c.typed) type(c.typed);
        // Counted after the typing, so that the comparison covers the tap on "确定" alone.
        const auto searchesBefore = KitJournal::shared().callsNamed("map.geoCode").size();
        ASSERT_TRUE(ui.tap("确定"));
        if (c.handedOver) {
            EXPECT_TRUE(pickerClosed());
            EXPECT_EQ(opener->places, std::vector<std::string>{c.typed});
            EXPECT_EQ(KitJournal::shared().callsNamed("map.geoCode").size(), searchesBefore);  // no search
        } else {
            EXPECT_TRUE(ui.shows("请填写内容"));
            ui.advance(1.5);
            EXPECT_FALSE(ui.shows("请填写内容"));
            EXPECT_EQ(ui.top<RequirementMapViewController>(), picker.get());
            EXPECT_TRUE(opener->places.empty());
            // A refused confirm leaves the picker open, so it is closed by hand; the next case
            // then pushes its picker straight onto the opener.
            ui.tapBack();
            settle();
        }
        opener->places.clear();
    }
}

// The block is optional, so confirm has to check for one before calling it and close either way.
// The back button drops the typed text even when a block is set.
TEST_F(MapPicker, withoutABlockConfirmStillClosesAndTheBackButtonReturnsNothing) {
    open(kMapPickerRefused, false);
    type("宜山路");
    ASSERT_TRUE(ui.tap("确定"));
    EXPECT_TRUE(pickerClosed());

    open(kMapPickerRefused);
    type("宜山路");
    ASSERT_TRUE(ui.tapBack());
    EXPECT_TRUE(pickerClosed());
    EXPECT_TRUE(opener->places.empty());
}

TEST_F(MapPicker, theSearchLooksInShanghaiUntilACityIsChosen) {
    auto& screen = open(kMapPickerRefused);
    ASSERT_TRUE(ui.tap("搜索"));
    EXPECT_TRUE(ui.shows("请填写内容"));
    ui.advance(1.5);
    // The empty text is refused before the kit is asked, so no search is recorded.
    EXPECT_TRUE(KitJournal::shared().callsNamed("map.geoCode").empty());

    type("西湖");
    ASSERT_TRUE(ui.tap("搜索"));
    settle();
    EXPECT_EQ(KitJournal::shared().callsNamed("map.geoCode").back().args, (std::vector<std::string>{"上海", "西湖"}));
    // Not a place of Shanghai: the kit answers with the city's centre, and the map goes there.
    EXPECT_EQ(screen.centerPt(), (LocationCoordinate2D{31.2304, 121.4737}));

    // The route has to be in place before the city button is tapped, since opening the city screen
    // sends the request.
    api.route("city/findcitylist",
              platform::test::Reply::json(R"({"errorCode":0,"data":[{"_id":9,"areaName":"杭州市","shortpinyin":"HZ","isHot":1}]})"));
    ASSERT_TRUE(ui.tap(screen.cityBtn()));
    ASSERT_TRUE(waitForRequests());
    settle();
    ASSERT_TRUE(ui.tap("杭州市"));
    settle();
    ASSERT_EQ(ui.top<RequirementMapViewController>(), picker.get());
    EXPECT_EQ(screen.area(), "杭州市");
    EXPECT_EQ(screen.cityBtn().titleForState(platform::ControlStateNormal), "杭州市");

    // The field still holds 西湖 from the first search, so the chosen city is the only thing that
    // differs in this one.
    ASSERT_TRUE(ui.tap("搜索"));
    settle();
    EXPECT_EQ(KitJournal::shared().callsNamed("map.geoCode").back().args, (std::vector<std::string>{"杭州市", "西湖"}));
    EXPECT_EQ(screen.mapView().centerCoordinate(), kMapPickerWestLake);
    EXPECT_EQ(screen.centerPt(), kMapPickerWestLake);
    // One place lies around the new centre, so it appears twice: once as the address pin and once
    // as the place itself.
    EXPECT_EQ(pinTitles(), (std::vector<std::string>{"杭州市西湖区龙井路1号", "杭州市西湖区龙井路1号"}));

    // Away and back: "定位" returns to the point found.
    const platform::Rect map = screen.mapView().convertRectTo(screen.mapView().bounds(), nullptr);
    ui.drag({map.midX(), map.minY() + 100}, {map.midX() - 150, map.minY() + 400});
    settle();
    EXPECT_NE(screen.mapView().centerCoordinate(), kMapPickerWestLake);
    ASSERT_TRUE(ui.tap(screen.backCenterBtn()));
    EXPECT_EQ(screen.mapView().centerCoordinate(), kMapPickerWestLake);
}

TEST_F(MapPicker, aPanShowsThePlacesOfTheNewCentreAndLocateReturnsToTheLastPoint) {
    auto& screen = open(kMapPickerRefused);
    const platform::Rect map = screen.mapView().convertRectTo(screen.mapView().bounds(), nullptr);
    // The finger pulls the ground 500 points (metres) down: the centre moves north.
    ui.drag({map.midX(), map.minY() + 60}, {map.midX(), map.minY() + 560});
    settle();
    const LocationCoordinate2D moved = screen.mapView().centerCoordinate();
    // 500 metres are about 0.0045 degrees of latitude. The limit of 31.184 lies between the two
    // groups, whose nearest edges are at 31.1812 and 31.1858, so passing it means the northern
    // group is now the closer one.
    EXPECT_GT(moved.latitude, 31.184);
    EXPECT_EQ(pinTitles(), (std::vector<std::string>{"徐汇区钦州北路818号", "徐汇区钦州北路818号", "徐汇区田林路200号"}));
    // A pan looks up new places but leaves centerPt alone, which is why "定位" can still return to
    // the opening point.
    EXPECT_EQ(screen.centerPt(), RequirementMapViewController::kFallbackPoint);

    ASSERT_TRUE(ui.tap(screen.backCenterBtn()));
    EXPECT_EQ(screen.mapView().centerCoordinate(), RequirementMapViewController::kFallbackPoint);
}

TEST_F(MapPicker, aPlaceBubbleHandsItsTitleOverAndMyOwnPositionsDoesNot) {
    auto& screen = open({.fix = LocationCoordinate2D{31.1800, 121.4300}});
    const auto me = screen.mapView().userLocationAnnotation();
    ASSERT_NE(me, nullptr);
    tapBubbleOf(me);
    EXPECT_TRUE(ui.shows("我的位置"));
    settle();
    EXPECT_EQ(ui.top<RequirementMapViewController>(), picker.get());
    EXPECT_TRUE(opener->places.empty());

    // From this fix 宜山路站 is about 140 metres away and 桂林公园 about 150, so the address pin takes the
    // title of 宜山路站 and the park's title belongs to one pin only.
    const auto park = pinTitled("徐汇区桂林路128号");
    tapBubbleOf(park);
    EXPECT_TRUE(pickerClosed());
    EXPECT_EQ(opener->places, std::vector<std::string>{"徐汇区桂林路128号"});
}

TEST_F(MapPicker, theSelectedPinComesToTheFrontAndRemovedPinsAreReused) {
    auto& screen = open(kMapPickerRefused);
    const auto first = screen.mapView().annotations().at(1);  // the first, the address pin, stands at (0, 0)
    auto* firstView = screen.mapView().viewForAnnotation(first);
    ASSERT_TRUE(ui.tap(*firstView));
    // The last subview is drawn on top, so a selected pin and its bubble are not covered by
    // neighbouring pins.
    EXPECT_EQ(screen.mapView().subviews().back().get(), firstView);

    // The next lookup replaces every pin; their views come back from the reuse queue.
    std::vector<const AnnotationView*> before;
    for (const auto& pin : screen.mapView().annotations()) before.push_back(screen.mapView().viewForAnnotation(pin));
    // This copy keeps the old pins alive. No new pin can then be given an old one's address, which
    // makes the pointer comparison below reliable.
    const auto pinsBefore = screen.mapView().annotations();
    const auto lookups = KitJournal::shared().callsNamed("map.reverseGeoCode").size();
    // Back to the opening point first, then a drag of just 10 points: enough to start a new
    // lookup, yet close enough to find the same places again.
    ASSERT_TRUE(ui.tap(screen.backCenterBtn()));
    ui.drag({100, 300}, {100, 310});
    settle();
    // Without these three checks the loop below would pass trivially, on the old pins or on an
    // empty map.
    ASSERT_GT(KitJournal::shared().callsNamed("map.reverseGeoCode").size(), lookups) << "no new lookup ran";
    ASSERT_FALSE(screen.mapView().annotations().empty());
    EXPECT_NE(screen.mapView().annotations().front(), pinsBefore.front()) << "the pins were not replaced";
    for (const auto& pin : screen.mapView().annotations()) {
        EXPECT_NE(std::find(before.begin(), before.end(), screen.mapView().viewForAnnotation(pin)), before.end());
    }
}

TEST_F(MapPicker, snapshotWithPins) {
    // Has to come before open(), because the picker looks up its places as soon as it is located.
    MapStandin::reset();  // the app's own gazetteer
    auto& screen = open({.fix = LocationCoordinate2D{31.1806, 121.4302}});
    // Index 0 is the address pin, so the places start at 1.
    screen.mapView().selectAnnotation(screen.mapView().annotations().at(1));  // the nearest place
    settle();
    EXPECT_TRUE(ui.matchesReference("map-place-picker"));
}

}  // namespace muyou::test
