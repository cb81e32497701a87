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
    std::function<void()> onFix;

    void willStartLocatingUser() override { events.push_back("start"); }
    void didUpdateUserLocation(const UserLocation& user) override {
        events.push_back("fix");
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
};

class MapKitTest : public platform::test::Fixture {
protected:
    void SetUp() override {
        Fixture::SetUp();
        resetAllKits();
    }
    void TearDown() override {
        resetAllKits();
        platform::Settings::set(kStandinLocationSetting, std::nullopt);
        Fixture::TearDown();
    }
    void drain() { loop().runUntilIdle(); }

    std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
    const LocationCoordinate2D beijing{39.9042, 116.4074};
};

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
        resetAllKits();
        MapStandin::setScript({.fix = beijing, .authorization = c.status, .answer = c.answer});
        auto seen = std::make_shared<Recorder>();
        auto service = LocationService::create();
        service->setDelegate(seen);
        service->startUserLocationService();
        EXPECT_EQ(seen->events, std::vector<std::string>{"start"});  // nothing inside the call
        drain();
        EXPECT_EQ(seen->events, c.events);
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
    manager->requestWhenInUseAuthorization();
    drain();
    EXPECT_EQ(recorder->answers, std::vector<AuthorizationStatus>{AuthorizationStatus::Denied});
    manager->requestWhenInUseAuthorization();  // answered already: no second question
    drain();
    EXPECT_EQ(recorder->answers.size(), 1u);
}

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
    recorder->onFix = [&] { service->stopUserLocationService(); };
    service->startUserLocationService();
    drain();
    EXPECT_EQ(recorder->events, (std::vector<std::string>{"start", "fix", "stop"}));
    EXPECT_FALSE(service->isRunning());
}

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
    EXPECT_EQ(KitJournal::shared().names("map"),
              (std::vector<std::string>{"map.startUserLocationService", "map.startUpdatingLocation", "map.reverseGeoCode",
                                        "map.stopUserLocationService", "map.stopUpdatingLocation"}));
    EXPECT_EQ(KitJournal::shared().last("map.reverseGeoCode")->args, std::vector<std::string>{"39.904200,116.407400"});
}

}  // namespace
