/*
 * Drives the map kit's location service, location manager and geocoder against a scripted device
 * and a small gazetteer, and checks what their delegates are told. A test sets the script first,
 * then makes the call, then drains the main loop; fixes, failures and geocoder answers arrive only
 * in that drain, so the state before and after it can be compared. Script, gazetteer and journal
 * are shared by the process, which is why the fixture resets the kits around every test. The later
 * tests swap in a gazetteer of one city so that the expected names and distances are known.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/core/Settings.h"
#include "platform/kits/KitJournal.h"
#include "platform/kits/MapKit.h"
#include "platform/testing/Fixture.h"

using namespace platform::kits;

namespace {

// Writes down what the location service and the geocoder tell it.
class Recorder : public LocationServiceDelegate, public GeoCodeSearchDelegate, public LocationManagerDelegate {
public:
    std::vector<std::string> events;
    std::vector<LocationCoordinate2D> fixes;
    std::vector<LocationError> errors;
    std::vector<ReverseGeoCodeResult> results;
    std::vector<SearchErrorCode> codes;
    std::vector<AuthorizationStatus> answers;
    // Runs inside didUpdateUserLocation, after the fix is recorded, so a test can call back into
    // the service while it is still reporting. Left empty, it is skipped.
    std::function<void()> onFix;

    void willStartLocatingUser() override { events.push_back("start"); }
    void didUpdateUserLocation(const UserLocation& user) override {
        events.push_back("fix");
        // The event is recorded even when the update carries no location, so "fix" in events does
        // not by itself prove an entry in fixes; tests check both.
        if (user.location) fixes.push_back(user.location->coordinate);
        if (onFix) onFix();
    }
    void didFailToLocateUserWithError(LocationError error) override {
        events.push_back("fail");
        errors.push_back(error);
    }
    void didStopLocatingUser() override { events.push_back("stop"); }
    void onGetReverseGeoCodeResult(GeoCodeSearch&, const ReverseGeoCodeResult& result, SearchErrorCode error) override {
        results.push_back(result);
        codes.push_back(error);
    }
    void didChangeAuthorizationStatus(LocationManager&, AuthorizationStatus status) override {
        answers.push_back(status);
    }
    // Kept apart from fixes: these come straight from a LocationManager and hold the whole
    // Location, because the accuracy is checked as well as the coordinate.
    std::vector<Location> managerFixes;
    void didUpdateLocation(LocationManager&, const Location& location) override { managerFixes.push_back(location); }
    std::vector<GeoCodeResult> found;
    std::vector<SearchErrorCode> foundCodes;
    void onGetGeoCodeResult(GeoCodeSearch&, const GeoCodeResult& result, SearchErrorCode error) override {
        found.push_back(result);
        foundCodes.push_back(error);
    }
};

// One city with three places: two within 300 metres of kNearSquare, one about a kilometre off.
const char* kKitGazetteer = R"({"cities":[
 {"name":"上海市","province":"上海市","center":[31.2304,121.4737],"radius":45000,"places":[
  {"name":"人民广场","district":"黄浦区","address":"黄浦区人民大道200号","at":[31.2304,121.4737]},
  {"name":"上海博物馆","district":"黄浦区","address":"黄浦区人民大道201号","at":[31.2290,121.4750]},
  {"name":"上海火车站","district":"静安区","address":"静安区秣陵路303号","at":[31.2395,121.4737]}]}]})";
// About 53 metres from 人民广场 and 146 metres from 上海博物馆, which fixes their order when places are
// listed nearest first; 上海火车站 lies some 1,060 metres north and must not be listed.
const LocationCoordinate2D kNearSquare{31.2300, 121.4740};

class MapKitTest : public platform::test::Fixture {
protected:
    void SetUp() override {
        Fixture::SetUp();
        resetAllKits();
    }
    // One test writes the location setting, and MapStandin::reset reads it, so it is removed here
    // to keep it from scripting a later test's device. The base fixture is torn down last, after
    // the kits and the setting have been dealt with.
    void TearDown() override {
        resetAllKits();
        platform::Settings::set(kStandinLocationSetting, std::nullopt);
        Fixture::TearDown();
    }
    // Runs the main loop until nothing is queued. Checks placed before this call see only what
    // happened inside the kit call itself.
    void drain() { loop().runUntilIdle(); }

    // The fixture owns the recorder for the whole test, and a new fixture object is made for each
    // test, so it starts empty. Tests that loop over cases make their own recorder per case
    // instead, or events of one case would be counted in the next.
    std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
    const LocationCoordinate2D beijing{39.9042, 116.4074};
};

// Only an undetermined status leads to a question, and then the answer decides. In the other rows
// the scripted answer is the opposite of the status: a denied device would answer "when in use",
// so a question asked by mistake would show up as a changed status and a fix instead of a failure.
TEST_F(MapKitTest, theServiceReportsTheFixOnlyWithAuthorisation) {
    using S = AuthorizationStatus;
    struct Case {
        const char* name;
        S status, answer;
        std::vector<std::string> events;
        S after;
        bool asked;
    };
    const Case cases[] = {
        {"not determined, allowed", S::NotDetermined, S::AuthorizedWhenInUse, {"start", "fix"}, S::AuthorizedWhenInUse, true},
        {"not determined, refused", S::NotDetermined, S::Denied, {"start", "fail"}, S::Denied, true},
        {"restricted", S::Restricted, S::AuthorizedWhenInUse, {"start", "fail"}, S::Restricted, false},
        {"denied", S::Denied, S::AuthorizedWhenInUse, {"start", "fail"}, S::Denied, false},
        {"always", S::AuthorizedAlways, S::Denied, {"start", "fix"}, S::AuthorizedAlways, false},
        {"when in use", S::AuthorizedWhenInUse, S::Denied, {"start", "fix"}, S::AuthorizedWhenInUse, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Also empties the journal, so the check for an authorisation request at the end of the
        // loop sees this case's calls and not those of the case before.
        resetAllKits();
        MapStandin::setScript({.fix = beijing, .authorization = c.status, .answer = c.answer});
        auto seen = std::make_shared<Recorder>();
        auto service = LocationService::create();
        service->setDelegate(seen);
        service->startUserLocationService();
        EXPECT_EQ(seen->events, std::vector<std::string>{"start"});  // nothing inside the call
        drain();
        EXPECT_EQ(seen->events, c.events);
        // The last expected event tells which list to look in: after "fix" there must be exactly
        // one coordinate, otherwise exactly one error, Denied, which is the same for a restricted,
        // a denied and a just refused device.
        if (c.events.back() == "fix") {
            ASSERT_EQ(seen->fixes.size(), 1u);
            EXPECT_EQ(seen->fixes[0], beijing);
        } else {
            EXPECT_EQ(seen->errors, std::vector<LocationError>{LocationError::Denied});
        }
        EXPECT_EQ(LocationManager::authorizationStatus(), c.after);
        EXPECT_EQ(!KitJournal::shared().callsNamed("map.requestWhenInUseAuthorization").empty(), c.asked);
    }
}

TEST_F(MapKitTest, theManagerTellsItsDelegateTheAnswerOnce) {
    MapStandin::setScript({.authorization = AuthorizationStatus::NotDetermined, .answer = AuthorizationStatus::Denied});
    auto manager = LocationManager::create();
    manager->setDelegate(recorder);
    manager->requestWhenInUseAuthorization();
    // The second request is made while the first is still waiting for the loop, and the two
    // together must give one answer, not two.
    manager->requestWhenInUseAuthorization();
    drain();
    EXPECT_EQ(recorder->answers, std::vector<AuthorizationStatus>{AuthorizationStatus::Denied});
    manager->requestWhenInUseAuthorization();  // answered already: no second question
    drain();
    EXPECT_EQ(recorder->answers.size(), 1u);
}

// The start has already queued its report when the stop comes, so the stop has to cancel work
// under way: after the drain there is neither a fix nor a failure, just the start and the stop.
TEST_F(MapKitTest, aStopBeforeTheReportDropsIt) {
    MapStandin::setScript({.fix = beijing});
    auto service = LocationService::create();
    service->setDelegate(recorder);
    service->startUserLocationService();
    service->stopUserLocationService();
    drain();
    EXPECT_EQ(recorder->events, (std::vector<std::string>{"start", "stop"}));
}

TEST_F(MapKitTest, aDelegateMayStopTheServiceAtItsFirstFix) {
    MapStandin::setScript({.fix = beijing});
    auto service = LocationService::create();
    service->setDelegate(recorder);
    // The service is stopped from within its own callback, so its state may change under it while
    // it reports. The stop must be told after the fix, and no further fix may follow.
    recorder->onFix = [&] { service->stopUserLocationService(); };
    service->startUserLocationService();
    drain();
    EXPECT_EQ(recorder->events, (std::vector<std::string>{"start", "fix", "stop"}));
    EXPECT_FALSE(service->isRunning());
}

// The script holds both a fix and an error; the error wins, and the fix must not be delivered
// beside it.
TEST_F(MapKitTest, aScriptedLocationErrorIsReportedInsteadOfTheFix) {
    MapStandin::setScript({.fix = beijing, .locationError = LocationError::Network});
    auto service = LocationService::create();
    service->setDelegate(recorder);
    service->startUserLocationService();
    drain();
    EXPECT_EQ(recorder->errors, std::vector<LocationError>{LocationError::Network});
    EXPECT_TRUE(recorder->fixes.empty());
}

TEST_F(MapKitTest, theGeocoderAnswersWithTheCityOrAnErrorWithoutCoordinate) {
    struct Case {
        const char* name;
        std::optional<std::string> city;
        SearchErrorCode error;
        std::string expectedCity;
        LocationCoordinate2D expectedLocation;
        bool errorNamesCity = false;
    };
    // A point without a city is a successful answer with an empty name, not an error. The last row
    // is the awkward one: an error that still names the city but has location {0, 0}, so a caller
    // cannot take a filled-in city as proof of success or of a usable coordinate.
    const Case cases[] = {
        {"a city", "北京市", SearchErrorCode::NoError, "北京市", beijing},
        {"no city there", std::nullopt, SearchErrorCode::NoError, "", beijing},
        {"network error", "北京市", SearchErrorCode::NetworkError, "", {0, 0}},
        {"a partial answer", "北京市", SearchErrorCode::ResultNotFound, "北京市", {0, 0}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MapStandin::setScript(
            {.fix = beijing, .city = c.city, .geocodeError = c.error, .geocodeErrorNamesCity = c.errorNamesCity});
        auto seen = std::make_shared<Recorder>();
        auto search = GeoCodeSearch::create();
        search->setDelegate(seen);
        EXPECT_TRUE(search->reverseGeoCode({beijing}));
        // The refused question must leave no trace: the drain below brings one result, the first
        // question's.
        EXPECT_FALSE(search->reverseGeoCode({beijing}));  // one question at a time
        EXPECT_TRUE(seen->results.empty());
        drain();
        ASSERT_EQ(seen->results.size(), 1u);
        EXPECT_EQ(seen->codes[0], c.error);
        EXPECT_EQ(seen->results[0].addressDetail.city, c.expectedCity);
        EXPECT_EQ(seen->results[0].location, c.expectedLocation);
    }
}

TEST_F(MapKitTest, theDesktopSettingGivesTheFixAndTheCity) {
    struct Case {
        std::string text;
        std::optional<LocationCoordinate2D> fix;
        std::optional<std::string> city;
    };
    // The form is latitude, longitude and an optional city. Spaces around the parts are dropped,
    // and a trailing comma with nothing after it means no city. A text whose coordinate cannot be
    // used gives no script at all rather than a script without a fix: 91 is beyond the latitude
    // limit of 90, and "39.9x" is not a number to its end.
    const Case cases[] = {
        {"39.9042,116.4074,北京市", LocationCoordinate2D{39.9042, 116.4074}, "北京市"},
        {" 23.1291 , 113.2644 , 广州市 ", LocationCoordinate2D{23.1291, 113.2644}, "广州市"},
        {"23.1291,113.2644", LocationCoordinate2D{23.1291, 113.2644}, std::nullopt},
        {"23.1291,113.2644,", LocationCoordinate2D{23.1291, 113.2644}, std::nullopt},
        {"", std::nullopt, std::nullopt},
        {"北京市", std::nullopt, std::nullopt},
        {"91,10,北极", std::nullopt, std::nullopt},
        {"39.9x,116.4", std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto script = MapStandin::parseSetting(c.text);
        EXPECT_EQ(script.has_value(), c.fix.has_value());
        if (script) {
            EXPECT_EQ(script->fix, c.fix);
            EXPECT_EQ(script->city, c.city);
        }
    }

    platform::Settings::set(kStandinLocationSetting, "22.5431,114.0579,深圳市");
    // The setting takes effect at a reset, so each change of it is followed by one. An empty
    // setting leaves a script whose fix is absent.
    MapStandin::reset();
    EXPECT_EQ(MapStandin::script().city, "深圳市");
    platform::Settings::set(kStandinLocationSetting, "");
    MapStandin::reset();
    EXPECT_FALSE(MapStandin::script().fix);
}

TEST_F(MapKitTest, callsAreJournaled) {
    MapStandin::setScript({.fix = beijing});
    auto service = LocationService::create();
    service->setDelegate(recorder);
    service->startUserLocationService();
    drain();
    auto search = GeoCodeSearch::create();
    search->reverseGeoCode({beijing});
    service->stopUserLocationService();
    // Starting and stopping the service each leave two entries, the service's own call and then
    // the updating call. The geocoder's entry is there although the loop was not drained after it,
    // so calls are journaled when made and not when answered.
    EXPECT_EQ(KitJournal::shared().names("map"),
              (std::vector<std::string>{"map.startUserLocationService", "map.startUpdatingLocation", "map.reverseGeoCode",
                                        "map.stopUserLocationService", "map.stopUpdatingLocation"}));
    // A coordinate is journaled as latitude and longitude with six decimals, so 39.9042 reads
    // "39.904200".
    EXPECT_EQ(KitJournal::shared().last("map.reverseGeoCode")->args, std::vector<std::string>{"39.904200,116.407400"});
}

}  // namespace

TEST_F(MapKitTest, reverseGeocodingNamesTheNearestPlaceAndListsThoseAroundNearestFirst) {
    MapStandin::setGazetteer(*Gazetteer::fromJson(kKitGazetteer));
    struct Case {
        const char* name;
        MapScript script;
        LocationCoordinate2D point;
        std::string city, address;
        std::vector<std::string> places;
    };
    // The address is that of the nearest place, or the city's name when no place is near: the
    // second point is about 2.5 kilometres from 人民广场, yet well inside the city's 45,000 metre
    // radius. A city named by the script replaces only the city; address and places still come
    // from the gazetteer. An error empties all three.
    const Case cases[] = {
        {"among places", {}, kNearSquare, "上海市", "黄浦区人民大道200号", {"人民广场", "上海博物馆"}},
        {"in the city, no place near", {}, {31.2200, 121.4500}, "上海市", "上海市", {}},
        {"outside every city", {}, {30.0, 110.0}, "", "", {}},
        {"the device names its own city", {.city = "测试市"}, kNearSquare, "测试市", "黄浦区人民大道200号",
         {"人民广场", "上海博物馆"}},
        {"an error lists nothing", {.geocodeError = SearchErrorCode::NetworkError}, kNearSquare, "", "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MapStandin::setScript(c.script);
        auto seen = std::make_shared<Recorder>();
        auto search = GeoCodeSearch::create();
        search->setDelegate(seen);
        ASSERT_TRUE(search->reverseGeoCode({c.point}));
        drain();
        ASSERT_EQ(seen->results.size(), 1u);
        const ReverseGeoCodeResult& result = seen->results[0];
        EXPECT_EQ(result.addressDetail.city, c.city);
        EXPECT_EQ(result.address, c.address);
        std::vector<std::string> places;
        for (const auto& poi : result.poiList) {
            places.push_back(poi.name);
            EXPECT_LE(distanceBetween(poi.pt, c.point), GeoCodeSearch::kNearbyMetres);
        }
        // Comparing whole lists checks the order as well as the contents, so a list sorted any
        // other way than nearest first fails.
        EXPECT_EQ(places, c.places);
    }
}

TEST_F(MapKitTest, anAddressIsFoundOnlyAmongTheNamedCitysPlaces) {
    MapStandin::setGazetteer(*Gazetteer::fromJson(kKitGazetteer));
    struct Case {
        const char* city;
        const char* address;
        SearchErrorCode error;
        LocationCoordinate2D location;
        std::string foundAddress;
    };
    // The city matches with or without its 市, and the address may be a place's name, a part of it
    // or a part of its street address. 人民 occurs in the addresses of two places but in the name of
    // 人民广场 alone, and that is the place answered. A failed search in a known city still gives the
    // city's centre, so the error code, not the location, tells whether the address was found; an
    // unknown city gives {0, 0}.
    const Case cases[] = {
        {"上海", "上海博物馆", SearchErrorCode::NoError, {31.2290, 121.4750}, "黄浦区人民大道201号"},
        {"上海市", "秣陵路", SearchErrorCode::NoError, {31.2395, 121.4737}, "静安区秣陵路303号"},
        {"上海", "人民", SearchErrorCode::NoError, {31.2304, 121.4737}, "黄浦区人民大道200号"},
        {"上海", "西湖", SearchErrorCode::ResultNotFound, {31.2304, 121.4737}, ""},  // the city's centre
        {"北京", "人民广场", SearchErrorCode::ResultNotFound, {0, 0}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.city) + " " + c.address);
        auto seen = std::make_shared<Recorder>();
        auto search = GeoCodeSearch::create();
        search->setDelegate(seen);
        ASSERT_TRUE(search->geoCode({c.city, c.address}));
        EXPECT_FALSE(search->geoCode({c.city, c.address}));  // one lookup at a time
        drain();
        ASSERT_EQ(seen->found.size(), 1u);
        EXPECT_EQ(seen->foundCodes[0], c.error);
        EXPECT_EQ(seen->found[0].location, c.location);
        EXPECT_EQ(seen->found[0].address, c.foundAddress);
    }
    // An address of spaces alone is refused at the call, like a second lookup, so no answer with
    // an error code is to be expected.
    EXPECT_FALSE(GeoCodeSearch::create()->geoCode({"上海", "  "}));
}

TEST_F(MapKitTest, theGazetteerResourceCoversShanghaiAndRejectsOtherShapes) {
    const Gazetteer& shipped = MapStandin::gazetteer();
    EXPECT_GE(shipped.cities.size(), 3u);
    const GazetteerCity* shanghai = shipped.cityAt({31.18, 121.43});
    ASSERT_NE(shanghai, nullptr);
    // Compares pointers, not contents: looking up by point and by name must lead to the same entry
    // of the shipped gazetteer.
    EXPECT_EQ(shanghai, shipped.cityNamed("上海"));
    int near = 0;
    // Each comparison adds 1 or 0, so this counts the places within 300 metres of the point.
    for (const auto& place : shanghai->places) near += distanceBetween(place.at, {31.18, 121.43}) <= 300;
    EXPECT_GE(near, 2);

    // Besides empty text, these are valid JSON of the wrong shape: an array at the top, an object
    // where the list of cities belongs, a centre with one number, and a place with nothing but its
    // position. One bad place is enough to refuse the whole gazetteer.
    for (const char* text : {"", "[]", R"({"cities":{}})", R"({"cities":[{"name":"x","center":[1],"radius":1}]})",
                             R"({"cities":[{"name":"x","center":[1,2],"radius":1,"places":[{"at":[1,2]}]}]})"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(Gazetteer::fromJson(text));
    }
}

TEST_F(MapKitTest, theDistanceFilterDropsShortMovesAndFixesAreAsFineAsAsked) {
    MapStandin::setScript({.fix = kNearSquare});
    auto manager = LocationManager::create();
    manager->setDelegate(recorder);
    manager->desiredAccuracy = 3000;
    manager->distanceFilter = 100;
    manager->startUpdatingLocation();
    drain();
    MapStandin::moveTo({31.2305, 121.4740});  // about 55 metres
    drain();
    // This point is only about 78 metres from the dropped one, under the filter of 100. It gets
    // through because distance is measured from the last reported fix; measured from the last
    // move, a device creeping along in short steps would never be reported.
    MapStandin::moveTo({31.2312, 121.4740});  // about 130 metres from the last report
    drain();
    ASSERT_EQ(recorder->managerFixes.size(), 2u);
    EXPECT_EQ(recorder->managerFixes[1].coordinate, (LocationCoordinate2D{31.2312, 121.4740}));
    EXPECT_EQ(recorder->managerFixes[0].horizontalAccuracy, 3000);

    // Both values are changed while updates are running and apply from the next move. With the
    // filter at 0 a step of about 11 metres is reported, and asking for the best accuracy gives
    // kFinestAccuracy rather than the constant that was asked for.
    manager->desiredAccuracy = LocationManager::kAccuracyBest;
    manager->distanceFilter = 0;
    MapStandin::moveTo({31.2313, 121.4740});
    drain();
    ASSERT_EQ(recorder->managerFixes.size(), 3u);
    EXPECT_EQ(recorder->managerFixes[2].horizontalAccuracy, LocationManager::kFinestAccuracy);
}
