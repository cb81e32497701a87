// The location check and the city switch: authorisation, the one fix, the position the list
// gets (the fix's when the geocoder fails), the question "您当前位置是X,是否切换到X" and both
// answers, with "city.plist" present, missing or without the city.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "HomePiecesFixture.h"
#include "home/CityList.h"
#include "home/HomeLocationSwitch.h"
#include "platform/core/UserDefaults.h"
#include "platform/kits/MapKit.h"

using namespace muyou;
using namespace platform::kits;
using platform::Json;
using platform::UserDefaults;

namespace {

const LocationCoordinate2D kGuangzhou{23.129163, 113.264435};

class LocationSwitch : public muyou::test::HomePiecesFixture {
protected:
    void SetUp() override {
        HomePiecesFixture::SetUp();
        // The stored name differs from the located city by default, which is the condition for the
        // question. A test that wants no question stores 广州市 itself.
        UserDefaults::standard().setString("全国", "MVArea");
    }

    void TearDown() override {
        // The callbacks write into this fixture's vectors, so the locator is stopped and dropped
        // before the base class takes the rest down. A test may also end without having made one.
        if (locator) locator->stop();
        locator.reset();
        HomePiecesFixture::TearDown();
    }

    // The script must be set before the locator starts, because the whole check, from the fix to
    // the geocoder's answer, plays while the loop runs until idle. Only the user's answer to an
    // alert is left to the test. A new call replaces the locator of the round before.
    void start(MapScript script) {
        MapStandin::setScript(std::move(script));
        locator = HomeLocationSwitch::create({
            .positionKnown = [this](const HomePosition& p) { positions.push_back(p); },
            .areaChanged = [this](const std::string& area) { areas.push_back(area); },
            .citySelected = [this](const CityInfo& city) { cities.push_back(city); },
        });
        locator->start();
        loop().runUntilIdle();
        window().layoutIfNeeded();
    }

    // Titles are compared as a whole list, so an alert shown twice fails as well as a missing one.
    std::vector<std::string> alertTitles() const {
        std::vector<std::string> titles;
        for (const auto& alert : ui.alerts()) titles.push_back(alert.title);
        return titles;
    }

    static std::string mvArea() { return UserDefaults::standard().stringForKey("MVArea").value_or("(none)"); }

    std::shared_ptr<HomeLocationSwitch> locator;
    std::vector<HomePosition> positions;
    std::vector<std::string> areas;
    std::vector<CityInfo> cities;
};

constexpr const char* kFailure = "定位失败，请检查网络或者打开定位权限";
constexpr const char* kSwitch = "您当前位置是广州市,是否切换到广州市";

TEST_F(LocationSwitch, thePositionNeedsAuthorisationAndARefusalShowsTheFailureOnce) {
    using S = AuthorizationStatus;
    struct Case {
        const char* name;
        S status, answer;
        bool located;
    };
    // The answer counts only while the status is not determined. The other rows script an answer
    // that contradicts their status, so a locator that asked again would give the wrong result.
    const Case cases[] = {
        {"not determined, allowed", S::NotDetermined, S::AuthorizedWhenInUse, true},
        {"not determined, refused", S::NotDetermined, S::Denied, false},
        {"restricted", S::Restricted, S::AuthorizedWhenInUse, false},
        {"denied", S::Denied, S::AuthorizedWhenInUse, false},
        {"always", S::AuthorizedAlways, S::Denied, true},
        {"when in use", S::AuthorizedWhenInUse, S::Denied, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        positions.clear();
        UserDefaults::standard().setString("广州市", "MVArea");  // no question to answer
        start({.fix = kGuangzhou, .city = "广州市", .authorization = c.status, .answer = c.answer});
        EXPECT_EQ(positions.size(), c.located ? 1u : 0u);
        // The outcomes exclude each other: either one position and no alert, or one failure alert
        // and no position.
        EXPECT_EQ(alertTitles(), c.located ? std::vector<std::string>{} : std::vector<std::string>{kFailure});
        if (!c.located) ui.tapAlertButton("确定");
        EXPECT_TRUE(ui.alerts().empty());
        locator->stop();
    }
}

TEST_F(LocationSwitch, oneFixIsUsedAndItsPositionGoesToTheListInSixDecimals) {
    UserDefaults::standard().setString("广州市", "MVArea");
    start({.fix = kGuangzhou, .city = "广州市"});
    ASSERT_EQ(positions.size(), 1u);
    EXPECT_EQ(positions[0].latitudeText, "23.129163");
    EXPECT_EQ(positions[0].longitudeText, "113.264435");
    // The locator keeps the number of the fix unrounded; the six decimals belong only to the
    // texts.
    EXPECT_EQ(locator->position()->latitude, kGuangzhou.latitude);
    EXPECT_TRUE(ui.alerts().empty());  // the located city is the stored one
    // Both services are stopped before the geocoder is asked, and each call appears once. That is
    // how further fixes are kept from being used.
    EXPECT_EQ(KitJournal::shared().names("map"),
              (std::vector<std::string>{"map.startUserLocationService", "map.startUpdatingLocation",
                                        "map.stopUserLocationService", "map.stopUpdatingLocation", "map.reverseGeoCode"}));
    // The located city is reported even when it equals the stored one and no question follows.
    EXPECT_EQ(areas, std::vector<std::string>{"广州市"});
}

TEST_F(LocationSwitch, aGeocodeErrorKeepsTheFixAsThePositionAndOffersOnlyACityItNames) {
    // Every error is tried with and without a city in the result, six rounds in all. What decides
    // about the question is the city and not the kind of error.
    for (auto error : {SearchErrorCode::NetworkError, SearchErrorCode::ResultNotFound, SearchErrorCode::KeyError}) {
        for (const bool namesCity : {false, true}) {
            SCOPED_TRACE(std::to_string(int(error)) + (namesCity ? " with a city" : " without a city"));
            positions.clear();
            areas.clear();
            start({.fix = kGuangzhou, .city = "广州市", .geocodeError = error, .geocodeErrorNamesCity = namesCity});
            ASSERT_EQ(positions.size(), 1u);
            EXPECT_EQ(positions[0].latitudeText, "23.129163");
            EXPECT_EQ(positions[0].longitudeText, "113.264435");
            if (namesCity) {
                EXPECT_EQ(alertTitles(), std::vector<std::string>{kSwitch});
                EXPECT_EQ(areas, std::vector<std::string>{"广州市"});
                ui.tapAlertButton("不好");
                // Declining leaves the stored name alone, so the next round starts from 全国 and the
                // question can come again.
                EXPECT_EQ(mvArea(), "全国");
            } else {
                EXPECT_TRUE(ui.alerts().empty());
                EXPECT_TRUE(areas.empty());
            }
            locator->stop();
        }
    }
}

TEST_F(LocationSwitch, aResultWithoutACityGivesThePositionOnly) {
    // The script names no city, so the geocoder answers without one: the position goes out, but
    // there is nothing to ask about.
    start({.fix = kGuangzhou});
    EXPECT_EQ(positions.size(), 1u);
    EXPECT_TRUE(ui.alerts().empty());
}

TEST_F(LocationSwitch, agreeingStoresTheCityAndHandsItWithTheIdOfTheFile) {
    struct Case {
        const char* name;
        const char* file;
        std::optional<std::int64_t> id;
    };
    const Case cases[] = {
        {"listed", R"([{"_id":1,"areaName":"北京市"},{"_id":3,"areaName":"广州市"}])", 3},
        {"not listed", R"([{"_id":1,"areaName":"北京市"}])", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cities.clear();
        // The round before stored 广州市 by agreeing. Left in place, it would equal the located city
        // and the question would not come.
        UserDefaults::standard().setString("全国", "MVArea");
        writeCityFile(Json::parse(c.file));
        start({.fix = kGuangzhou, .city = "广州市"});
        EXPECT_EQ(alertTitles(), std::vector<std::string>{kSwitch});
        // The order of the buttons counts too: declining comes first.
        EXPECT_EQ(ui.alerts().front().buttons, (std::vector<std::string>{"不好", "好的"}));
        ui.tapAlertButton("好的");
        EXPECT_EQ(mvArea(), "广州市");
        ASSERT_EQ(cities.size(), 1u);
        EXPECT_EQ(cities[0].areaName, "广州市");
        // A city that the file lacks is still switched to, only without an id.
        EXPECT_EQ(cities[0]._id, c.id);
        // The file exists, so its word is final: even the missing city does not start a fetch.
        EXPECT_TRUE(api.requestsTo("city/findcitylist").empty());
        locator->stop();
    }
}

TEST_F(LocationSwitch, decliningChangesNothingAndGivesTheStoredCityBack) {
    writeCityFile(Json::parse(R"([{"_id":3,"areaName":"广州市"}])"));
    start({.fix = kGuangzhou, .city = "广州市"});
    ui.tapAlertButton("不好");
    EXPECT_EQ(mvArea(), "全国");
    EXPECT_TRUE(cities.empty());
    // The located city is shown as soon as it is known, before the question is answered. Declining
    // therefore has to report the stored name once more to put it back.
    EXPECT_EQ(areas, (std::vector<std::string>{"广州市", "全国"}));
    EXPECT_TRUE(ui.alerts().empty());
}

TEST_F(LocationSwitch, agreeingWithoutTheFileFetchesTheListOnceWritesItAndThenSwitches) {
    // The last entry is no object and must be passed over without spoiling the two cities before
    // it.
    api.route("city/findcitylist", ok(R"([{"_id":1,"areaName":"北京市"},{"_id":3,"areaName":"广州市"},7])"));
    start({.fix = kGuangzhou, .city = "广州市"});
    ui.tapAlertButton("好的");
    ASSERT_TRUE(waitForRequests());
    const auto sent = api.requestsTo("city/findcitylist");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].field("level"), "2");
    EXPECT_EQ(mvArea(), "广州市");
    ASSERT_EQ(cities.size(), 1u);
    // The switch waits for the fetched list, so the city is handed over with its id.
    EXPECT_EQ(cities[0]._id, 3);
    // These lookups show that the file was written from the reply with every usable city, not just
    // the chosen one.
    EXPECT_EQ(cityIdForName("北京市"), 1);
    EXPECT_EQ(cityIdForName("广州市"), 3);
}

TEST_F(LocationSwitch, aFailedFetchAfterAgreeingKeepsTheStoredNameAndSwitchesNothing) {
    api.route("city/findcitylist", refused("系统错误"));
    start({.fix = kGuangzhou, .city = "广州市"});
    ui.tapAlertButton("好的");
    ASSERT_TRUE(waitForRequests());
    // The name is stored on agreeing and does not depend on the fetch. Only the hand-over of the
    // city needs the list, so it does not happen.
    EXPECT_EQ(mvArea(), "广州市");
    EXPECT_TRUE(cities.empty());
    EXPECT_FALSE(cityFileExists());
    // The service's refusal text stays silent here, unlike that of a failed home load.
    EXPECT_TRUE(ui.toasts().empty());
}

TEST_F(LocationSwitch, stoppedBeforeTheFixItNeverLocates) {
    // The helper above runs the loop at once, so here the locator is made by hand to be stopped
    // before any fix can arrive.
    MapStandin::setScript({.fix = kGuangzhou, .city = "广州市"});
    locator = HomeLocationSwitch::create({.positionKnown = [this](const HomePosition& p) { positions.push_back(p); }});
    locator->start();
    locator->stop();
    loop().runUntilIdle();
    locator->start();  // never again for this screen
    loop().runUntilIdle();
    EXPECT_TRUE(positions.empty());
    EXPECT_TRUE(ui.alerts().empty());
    // The single call belongs to the first start. Stopping is final, so the second start asks for
    // no location at all.
    EXPECT_EQ(KitJournal::shared().callsNamed("map.startUserLocationService").size(), 1u);
}

}  // namespace
