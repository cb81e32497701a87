// The platform's map view and reverse geocoder, on the map script.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/kits/MapView.h"
#include "platform/testing/Fixture.h"

using namespace platform::kits;

namespace {

// Keeps the view's reports in the order they arrive, so a test can compare the whole sequence and
// notice a report that is missing, repeated or out of order.
class MapRecorder : public MapViewDelegate {
public:
    std::vector<LocationCoordinate2D> positions;
    std::vector<MapLocationError> failures;
    void didUpdateUserLocation(MapView&, const Location& location) override { positions.push_back(location.coordinate); }
    void didFailToLocateUserWithError(MapView&, const MapLocationError& error) override { failures.push_back(error); }
};

class MapViewTest : public platform::test::Fixture {
protected:
    void SetUp() override {
        Fixture::SetUp();
        // The script is static and outlives a single test, so it is reset before the view is made
        // and again after the view has gone.
        MapStandin::reset();
        // Tests below work out numbers from this size: the middle at 187.5 and 301.5, and the
        // shape 603 / 375. Change them together.
        map = std::make_shared<MapView>(platform::Rect(0, 0, 375, 603));
        recorder = std::make_shared<MapRecorder>();
        map->setDelegate(recorder);
    }
    void TearDown() override {
        // The view goes first, while the map script and the base fixture it may still lean on are
        // in place.
        map.reset();
        MapStandin::reset();
        Fixture::TearDown();
    }
    std::shared_ptr<MapView> map;
    std::shared_ptr<MapRecorder> recorder;
};

TEST_F(MapViewTest, showingTheUserReportsTheFixAndEachLaterMove) {
    MapStandin::setScript({.fix = LocationCoordinate2D{31.23, 121.47}});
    map->setShowsUserLocation(true);
    EXPECT_TRUE(recorder->positions.empty()) << "reports come on a later turn";
    advance(0);
    ASSERT_EQ(recorder->positions.size(), 1u);
    // Both moves happen before the loop runs again. They must arrive as two reports in order, not
    // as one report of the last place.
    MapStandin::moveTo({31.24, 121.48});
    MapStandin::moveTo({31.25, 121.49});
    advance(0);
    EXPECT_EQ(recorder->positions, (std::vector<LocationCoordinate2D>{{31.23, 121.47}, {31.24, 121.48}, {31.25, 121.49}}));
    EXPECT_EQ(map->userLocation()->coordinate, (LocationCoordinate2D{31.25, 121.49}));
    // Hidden, the user's position is forgotten and moves are no longer told.
    map->setShowsUserLocation(false);
    MapStandin::moveTo({31.26, 121.5});
    advance(0);
    EXPECT_EQ(recorder->positions.size(), 3u);
    EXPECT_FALSE(map->userLocation());
}

TEST_F(MapViewTest, aRefusedOrFailedLocatingIsAFailureWithItsCode) {
    struct Case {
        const char* name;
        MapScript script;
        // The code the delegate must hear: 1 when permission is denied, 0 when no position can be
        // found.
        int code;
        // Whether the error must carry a recovery suggestion. The test looks at whether there is
        // one, not at its words.
        bool suggests;
    };
    // The first two scripts do hold a fix, so they show that permission is settled before a
    // position is given out. A user who is asked and refuses ends with the same code 1 as one who
    // had refused before.
    const Case cases[] = {
        {"denied", {.fix = LocationCoordinate2D{31, 121}, .authorization = AuthorizationStatus::Denied}, 1, false},
        {"asked and refused",
         {.fix = LocationCoordinate2D{31, 121}, .authorization = AuthorizationStatus::NotDetermined,
          .answer = AuthorizationStatus::Denied},
         1, false},
        {"no fix to be had", {.locationError = LocationError::LocationUnknown}, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MapStandin::setScript(c.script);
        // A new view and recorder for each case, made after the script is set, so the single
        // failure counted below belongs to this case alone.
        map = std::make_shared<MapView>(platform::Rect(0, 0, 375, 603));
        recorder = std::make_shared<MapRecorder>();
        map->setDelegate(recorder);
        map->setShowsUserLocation(true);
        advance(0);
        // The second turn gives a repeated failure time to show up, which would break the count of
        // one.
        advance(0);
        EXPECT_TRUE(recorder->positions.empty());
        ASSERT_EQ(recorder->failures.size(), 1u);
        EXPECT_EQ(recorder->failures[0].code, c.code);
        EXPECT_EQ(!recorder->failures[0].recoverySuggestion.empty(), c.suggests);
    }
}

TEST_F(MapViewTest, aFittedRegionKeepsItsCentreAndTakesTheViewsShape) {
    const CoordinateRegion asked{{0, 100}, {0.01, 0.01}};
    // The asked region is square, the view is not. Fitting may widen the region but must not cut
    // away part of what was asked.
    const CoordinateRegion fitted = map->regionThatFits(asked);
    EXPECT_EQ(fitted.center, asked.center);
    // A tall view at the equator: the latitude span grows, the longitude span stays.
    EXPECT_DOUBLE_EQ(fitted.span.longitudeDelta, 0.01);
    // 0.01 * 603 / 375 is 0.01608. Degrees of latitude and longitude are drawn almost equally long
    // at the equator, so the spans follow the view's sides; the tolerance leaves room for the
    // projection.
    EXPECT_NEAR(fitted.span.latitudeDelta, 0.01 * 603 / 375, 1e-9);
    map->setRegion(fitted, true);
    // A region that already fits must be stored as given, hence the exact comparison.
    EXPECT_EQ(map->region(), fitted);
    // The centre is drawn in the middle, a point north of it higher up.
    const auto middle = map->convertCoordinate({0, 100});
    EXPECT_DOUBLE_EQ(middle.x, 187.5);
    EXPECT_DOUBLE_EQ(middle.y, 301.5);
    // View coordinates grow downwards, so further north means a smaller y.
    EXPECT_LT(map->convertCoordinate({0.001, 100}).y, middle.y);
}

TEST_F(MapViewTest, theGeocoderNamesAPlaceFromTheScript) {
    struct Case {
        const char* name;
        MapScript script;
        std::vector<std::string> names;
        bool failed;
    };
    const LocationCoordinate2D at{31.23, 121.47};
    // The cases go down the order of choice: a place listed at the spot, then the city, then an
    // empty answer that is still no failure. The last one has a city too, yet the error wins and
    // no name is given.
    const Case cases[] = {
        {"a listed place", {.city = "上海市", .places = {{at, "人民广场"}}}, {"人民广场"}, false},
        {"the city when no place is listed there", {.city = "上海市", .places = {{{1, 1}, "别处"}}}, {"上海市"}, false},
        {"nothing known", {}, {}, false},
        {"an error", {.city = "上海市", .geocodeError = SearchErrorCode::NetworkError}, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MapStandin::setScript(c.script);
        // Held in a variable until the loop has run, since a geocoder that goes away takes its
        // answer with it, as the end of this test shows.
        auto geocoder = Geocoder::create();
        std::vector<std::string> names;
        bool answered = false, failed = false;
        geocoder->reverseGeocodeLocation(at, [&](const std::vector<Placemark>& places, std::optional<SearchErrorCode> error) {
            answered = true;
            failed = error.has_value();
            for (const auto& p : places) names.push_back(p.name);
        });
        EXPECT_FALSE(answered);
        advance(0);
        EXPECT_TRUE(answered);
        EXPECT_EQ(names, c.names);
        EXPECT_EQ(failed, c.failed);
    }
    // A geocoder dropped before its answer calls nothing.
    bool called = false;
    // The geocoder is a temporary and is gone when this statement ends, before the turn in which
    // it would have answered.
    Geocoder::create()->reverseGeocodeLocation(at, [&](const auto&, auto) { called = true; });
    advance(0);
    EXPECT_FALSE(called);
}

}  // namespace
