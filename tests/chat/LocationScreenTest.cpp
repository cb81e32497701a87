// The location screen, on the map script: the send mode names the device's position before
// "发送" can send it, follows later positions, and shows the failure of locating; the show mode
// pins a received location.

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/AppDelegate.h"
#include "chat/LocationViewController.h"
#include "platform/kits/MapView.h"
#include "platform/testing/ui/UIFixture.h"
#include "platform/views/controls/Button.h"
#include "platform/views/controls/Label.h"
#include "platform/views/screens/BarButtonItem.h"
#include "platform/views/screens/NavigationController.h"
#include "ui/base/BaseNavigationViewController.h"

using namespace muyou;
using namespace platform::kits;

namespace {

struct SentLocation {
    double latitude, longitude;
    std::string address;
};

// The chat screen's part: the screen under the location screen, receiving what is sent.
class ChatStandIn : public platform::ViewController, public LocationViewDelegate {
public:
    std::vector<SentLocation> sent;
    void sendLocationLatitude(double latitude, double longitude, const std::string& address) override {
        sent.push_back({latitude, longitude, address});
    }
};

const LocationCoordinate2D kSquare{31.2304, 121.4737};
const LocationCoordinate2D kStation{31.2495, 121.4554};
const LocationCoordinate2D kRiver{31.2400, 121.4900};

class LocationScreen : public platform::test::UIFixture {
protected:
    void SetUp() override {
        UIFixture::SetUp();
        MapStandin::reset();
        chat = std::make_shared<ChatStandIn>();
        // On the app's navigation stack, in the app's bar look.
        std::make_shared<AppDelegate>()->initAppearance();
        nav = show(std::make_shared<BaseNavigationViewController>(chat));
    }
    void TearDown() override {
        MapStandin::reset();
        UIFixture::TearDown();
    }

    std::shared_ptr<LocationViewController> openToSend() {
        auto screen = std::make_shared<LocationViewController>();
        screen->setDelegate(chat);
        // Not animated and not settled: the map's reports come on later turns of the loop.
        nav->pushViewController(screen, false);
        window().layoutIfNeeded();
        return screen;
    }
    bool sendEnabled(const LocationViewController& screen) {
        auto& button = ui.find<platform::Button>("发送");
        return screen.sendItem()->isEnabled() && button.isEnabled();
    }

    std::shared_ptr<ChatStandIn> chat;
    std::shared_ptr<platform::NavigationController> nav;
};

TEST_F(LocationScreen, sendIsDisabledUntilTheFirstNamedPositionAndSendsTheLastNamedOne) {
    MapStandin::setScript({.fix = kSquare, .places = {{kSquare, "人民广场"}, {kStation, "上海火车站"}}});
    auto screen = openToSend();
    EXPECT_EQ(screen->title(), "位置信息");
    EXPECT_EQ(ui.huds(), std::vector<std::string>{"定位中.."});
    EXPECT_FALSE(sendEnabled(*screen));
    EXPECT_TRUE(chat->sent.empty());

    advance(0);  // the fix comes, then its name
    advance(0);
    ui.settle();
    EXPECT_TRUE(ui.huds().empty());
    EXPECT_TRUE(sendEnabled(*screen));
    EXPECT_EQ(screen->addressString(), "人民广场");
    ASSERT_EQ(screen->mapView().annotations().size(), 1u);
    EXPECT_EQ(screen->mapView().annotations()[0]->coordinate, kSquare);
    EXPECT_EQ(screen->mapView().region().center, kSquare);

    // Walking: a named position moves the pin and the name; one the geocoder cannot name
    // changes nothing, so the last named one is sent.
    MapStandin::moveTo(kStation);
    advance(0);
    advance(0);
    EXPECT_EQ(screen->addressString(), "上海火车站");
    EXPECT_EQ(screen->mapView().annotations().size(), 1u);
    EXPECT_EQ(screen->annotation()->coordinate, kStation);
    MapStandin::script().geocodeError = SearchErrorCode::NetworkError;
    MapStandin::moveTo(kRiver);
    advance(0);
    advance(0);
    EXPECT_EQ(screen->addressString(), "上海火车站");
    EXPECT_EQ(screen->currentLocationCoordinate(), kStation);

    ui.tap("发送");
    ui.settle();
    ASSERT_EQ(chat->sent.size(), 1u);
    EXPECT_DOUBLE_EQ(chat->sent[0].latitude, kStation.latitude);
    EXPECT_DOUBLE_EQ(chat->sent[0].longitude, kStation.longitude);
    EXPECT_EQ(chat->sent[0].address, "上海火车站");
    EXPECT_EQ(nav->topViewController(), chat.get());
}

// The device as a desktop session places it (the setting "lat,lon,city", no listed places):
// the screen names the gazetteer's place the device stands at, and sends that name.
TEST_F(LocationScreen, aPositionIsNamedByTheGazetteersPlaceThereElseByItsCity) {
    struct Case {
        const char* setting;
        const char* name;
    } cases[] = {
        {"31.2304,121.4737,上海市", "人民广场"},
        {"31.2287,121.4752,上海市", "上海博物馆"},  // nearer the museum than the square
        {"31.2400,121.4900,上海市", "上海市"},      // no place within reach
        {"30.2590,120.1480,杭州市", "西湖"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting);
        auto script = MapStandin::parseSetting(c.setting);
        ASSERT_TRUE(script && script->fix);
        MapStandin::setScript(*script);
        chat->sent.clear();
        auto screen = openToSend();
        advance(0);
        advance(0);
        ui.settle();
        EXPECT_EQ(screen->addressString(), c.name);
        EXPECT_TRUE(ui.shows(c.name));
        ui.tap("发送");
        ui.settle();
        ASSERT_EQ(chat->sent.size(), 1u);
        EXPECT_EQ(chat->sent[0].address, c.name);
        EXPECT_EQ(nav->topViewController(), chat.get());
    }
}

TEST_F(LocationScreen, aFailureToLocateHidesTheHudAndAlertsOnlyForCodeZero) {
    struct Case {
        const char* name;
        MapScript script;
        bool alert;
    };
    const Case cases[] = {
        {"access denied", {.fix = kSquare, .authorization = AuthorizationStatus::Denied}, false},
        {"access refused when asked",
         {.fix = kSquare, .authorization = AuthorizationStatus::NotDetermined, .answer = AuthorizationStatus::Denied},
         false},
        {"no position to be had", {.locationError = LocationError::LocationUnknown}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MapStandin::setScript(c.script);
        auto screen = openToSend();
        EXPECT_EQ(ui.huds(), std::vector<std::string>{"定位中.."});
        for (int i = 0; i < 3; ++i) advance(0);
        ui.settle();
        EXPECT_TRUE(ui.huds().empty());
        EXPECT_FALSE(sendEnabled(*screen));
        const auto alerts = ui.alerts();
        if (c.alert) {
            ASSERT_EQ(alerts.size(), 1u);
            EXPECT_EQ(alerts[0].title, "");
            EXPECT_FALSE(alerts[0].message.empty());
            EXPECT_EQ(alerts[0].buttons, std::vector<std::string>{"确定"});
            ui.tapAlertButton("确定");
            ui.settle();
        } else {
            EXPECT_TRUE(alerts.empty());
        }
        // Back through the screen's own back item.
        ui.tap(*screen->navigationItem().leftBarButtonItem()->customView());
        ui.settle();
        EXPECT_EQ(nav->topViewController(), chat.get());
        EXPECT_TRUE(chat->sent.empty());
    }
}

TEST_F(LocationScreen, aReceivedLocationShowsItsPinInAHundredthOfADegreeWithoutSend) {
    MapStandin::setScript({.fix = kStation});
    auto screen = LocationViewController::initWithLocation(kSquare);
    nav->pushViewController(screen, true);
    ui.settle();
    advance(0);
    EXPECT_FALSE(ui.shows("发送"));
    EXPECT_TRUE(ui.huds().empty());
    EXPECT_FALSE(screen->mapView().showsUserLocation());
    ASSERT_EQ(screen->mapView().annotations().size(), 1u);
    EXPECT_EQ(screen->mapView().annotations()[0]->coordinate, kSquare);
    const auto region = screen->mapView().region();
    EXPECT_EQ(region.center, kSquare);
    EXPECT_EQ(region, screen->mapView().regionThatFits({kSquare, {0.01, 0.01}}));
    EXPECT_FALSE(screen->addressString());
}

// The place name reads over the map's foot on a dark band across the screen: in the send mode
// once the position has a name (each later name replaces it), in the show mode the message's.
TEST_F(LocationScreen, thePlaceNameShowsOnABandOverTheMapsFoot) {
    const auto expectBand = [&](LocationViewController& screen, const char* name) {
        const platform::View& band = screen.addressBand();
        if (!name) {
            EXPECT_TRUE(band.isHidden());
            return;
        }
        EXPECT_FALSE(band.isHidden());
        EXPECT_EQ(screen.addressLabel().text(), name);
        EXPECT_TRUE(ui.shows(name));
        const platform::Rect view = screen.view()->bounds();
        const platform::Rect frame = band.convertRectTo(band.bounds(), screen.view().get());
        EXPECT_EQ(frame.maxY(), view.maxY());
        EXPECT_EQ(frame.width(), view.width());
        const auto background = band.backgroundColor().value_or(platform::Color::clear());
        EXPECT_GE(background.a, 0.5);
        EXPECT_LE(background.r + background.g + background.b, 0.3) << "dark, under white text";
    };
    MapStandin::setScript({.fix = kSquare, .places = {{kSquare, "人民广场"}, {kStation, "上海火车站"}}});
    {
        SCOPED_TRACE("send mode");
        auto screen = openToSend();
        expectBand(*screen, nullptr);
        advance(0);
        advance(0);
        ui.settle();
        expectBand(*screen, "人民广场");
        MapStandin::moveTo(kStation);
        advance(0);
        advance(0);
        ui.settle();
        expectBand(*screen, "上海火车站");
        EXPECT_FALSE(ui.shows("人民广场"));
        nav->popViewController(false);
        ui.settle();
    }
    for (const char* address : {"上海市黄浦区人民广场", ""}) {
        SCOPED_TRACE(std::string("show mode: ") + address);
        auto screen = LocationViewController::initWithLocation(kSquare, address);
        nav->pushViewController(screen, false);
        ui.settle();
        expectBand(*screen, *address ? address : nullptr);
        nav->popViewController(false);
        ui.settle();
    }
}

TEST_F(LocationScreen, snapshotOfTheSendMode) {
    MapStandin::setScript({.fix = kSquare, .places = {{kSquare, "人民广场"}}});
    openToSend();
    advance(0);
    advance(0);
    ui.settle();
    EXPECT_TRUE(ui.matchesReference("chat-location"));
}

}  // namespace
