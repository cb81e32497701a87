/*
 * Runs a one-shot chain: the first fix starts a reverse geocode, whose result sets the position
 * and may raise a question about switching city. The map kit and the alert call back through
 * Wiring, which forwards to the owner's private methods, and results leave through hooks that may
 * be empty. area_ links the later steps: located() sets it, answer() stores or resets it, and
 * loadCityData() matches records against it.
 */
#include "home/HomeLocationSwitch.h"

#include <cstdio>

#include "net/CommonRequestService.h"
#include "net/KeyValue.h"
#include "platform/core/Log.h"
#include "platform/core/UserDefaults.h"
#include "platform/views/overlays/AlertView.h"

namespace muyou {

using namespace platform;
using namespace platform::kits;

namespace {

constexpr const char* kAreaKey = "MVArea";

std::string sixDecimals(double value) {
    // A coordinate such as -179.123456 takes 11 characters; snprintf would cut a longer text
    // instead of overrunning the buffer.
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%f", value);
    return buffer;
}

// A missing key reads as empty, so with nothing stored any located city counts as different and is
// offered.
std::string storedArea() { return UserDefaults::standard().stringForKey(kAreaKey).value_or(""); }

}  // namespace

HomePosition HomePosition::of(LocationCoordinate2D coordinate) {
    return {coordinate.latitude, coordinate.longitude, sixDecimals(coordinate.latitude), sixDecimals(coordinate.longitude)};
}

// What the map kit and the alerts tell the switch.
class HomeLocationSwitch::Wiring : public LocationServiceDelegate, public GeoCodeSearchDelegate, public AlertViewDelegate {
public:
    explicit Wiring(HomeLocationSwitch& owner) : owner_(owner) {}

    void willStartLocatingUser() override { logf("start locate"); }
    void didStopLocatingUser() override { logf("stop locate"); }
    void didUpdateUserLocation(const UserLocation& user) override {
        // An update without a location is skipped and leaves fix_ unset, so a later one can still
        // be the first fix.
        if (user.location) owner_.firstFix(user.location->coordinate);
    }
    void didFailToLocateUserWithError(LocationError) override { owner_.failed(); }
    void onGetReverseGeoCodeResult(GeoCodeSearch&, const ReverseGeoCodeResult& result, SearchErrorCode error) override {
        owner_.located(result, error);
    }
    void clickedButtonAtIndex(AlertView& alert, int index) override {
        if (alert.tag() == kSwitchAlertTag) owner_.answer(index);
    }

private:
    HomeLocationSwitch& owner_;  // the switch owns the wiring
};

std::shared_ptr<HomeLocationSwitch> HomeLocationSwitch::create(Hooks hooks) {
    // The constructor is private, so make_shared cannot reach it. Shared ownership is required,
    // because loadCityData() calls weak_from_this().
    return std::shared_ptr<HomeLocationSwitch>(new HomeLocationSwitch(std::move(hooks)));
}

HomeLocationSwitch::HomeLocationSwitch(Hooks hooks) : hooks_(std::move(hooks)), wiring_(std::make_shared<Wiring>(*this)) {}

HomeLocationSwitch::~HomeLocationSwitch() {
    // Wiring holds a plain reference to this object, so the service is detached before it is
    // stopped.
    if (locationService_) {
        locationService_->setDelegate({});
        locationService_->stopUserLocationService();
    }
}

void HomeLocationSwitch::start() {
    // locationService_ is kept after the fix, so a second call does nothing; stopped_ also blocks
    // a start that comes after stop().
    if (stopped_ || locationService_) return;
    locationService_ = LocationService::create();
    locationService_->setDelegate(wiring_);
    locationService_->startUserLocationService();
}

void HomeLocationSwitch::stop() {
    // Set even if nothing is running yet, so that a later start() is refused.
    stopped_ = true;
    if (!locationService_) return;
    locationService_->setDelegate({});
    locationService_->stopUserLocationService();
}

void HomeLocationSwitch::firstFix(const LocationCoordinate2D& coordinate) {
    // Further updates can arrive before the service halts. fix_ is set before the stop, so they
    // end here and only one geocode is sent.
    if (fix_) return;
    fix_ = coordinate;
    locationService_->stopUserLocationService();  // one fix is all the list uses
    geoCodeSearch_ = GeoCodeSearch::create();
    geoCodeSearch_->setDelegate(wiring_);
    const bool sent = geoCodeSearch_->reverseGeoCode({coordinate});
    logf("反geo检索发送{}", sent ? "成功" : "失败");
}

void HomeLocationSwitch::located(const ReverseGeoCodeResult& result, SearchErrorCode error) {
    const bool found = error == SearchErrorCode::NoError;
    // A failed result's coordinate means nothing: the fix stands for the position then.
    position_ = HomePosition::of(found || !fix_ ? result.location : *fix_);
    if (hooks_.positionKnown) hooks_.positionKnown(*position_);

    // A city name is offered whatever the error code says.
    if (result.addressDetail.city.empty()) return;
    area_ = result.addressDetail.city;
    if (hooks_.areaChanged) hooks_.areaChanged(area_);
    // The list has already been given the located name, even if no question follows. switchAlert_
    // stays set once made, so one switch asks at most once.
    if (area_ == storedArea() || switchAlert_) return;
    const std::string title = "您当前位置是" + area_ + ",是否切换到" + area_;
    switchAlert_ = std::make_shared<AlertView>(title, "", wiring_, "不好", std::vector<std::string>{"好的"});
    switchAlert_->setTag(kSwitchAlertTag);
    switchAlert_->show();
}

void HomeLocationSwitch::failed() {
    logf("location error");
    // The empty delegate keeps this alert's button from reaching answer().
    auto alert = std::make_shared<AlertView>("定位失败，请检查网络或者打开定位权限", "", std::weak_ptr<AlertViewDelegate>{}, "确定");
    alert->show();
}

void HomeLocationSwitch::answer(int buttonIndex) {
    // 1 is "好的" and 0 is "不好"; another index changes nothing.
    if (buttonIndex == 1) {
        UserDefaults::standard().setString(area_, kAreaKey);
        if (cityFileExists()) {
            CityInfo city;
            city.areaName = area_;
            city._id = cityIdForName(area_);
            if (hooks_.citySelected) hooks_.citySelected(city);
        } else {
            loadCityData();
        }
    } else if (buttonIndex == 0) {
        // Takes the list's name back to the stored one, which is an empty text if none was stored.
        area_ = storedArea();
        if (hooks_.areaChanged) hooks_.areaChanged(area_);
    }
}

void HomeLocationSwitch::loadCityData() {
    // A weak pointer, so a pending request does not keep the switch alive after its owner lets go.
    std::weak_ptr<HomeLocationSwitch> weak = weak_from_this();
    CommonRequestService::create()->getCommonNetworkData(
        Json{{"level", "2"}}, "city/findcitylist", [weak](const std::optional<Json>& data, const StatusManager& status) {
            if (status.networkStatus != 0) {
                logf("请求失败:{}", data ? data->dump() : std::string("(null)"));
                return;
            }
            auto self = weak.lock();
            // A reply that is not an array counts as an empty list, so the city still goes out
            // below, with its name but no id from a record.
            const Json records = data && data->is_array() ? *data : Json::array();
            if (self) {
                CityInfo city;
                // The loop does not stop at a match: if two records share the name, the later id
                // wins.
                for (const Json& record : records) {
                    if (!record.is_object()) continue;
                    const auto name = record.find("areaName");
                    const auto id = record.find("_id");
                    if (name != record.end() && name->is_string() && name->get<std::string>() == self->area_ &&
                        id != record.end()) {
                        city._id = kv::integerValue(*id);
                    }
                }
                city.areaName = self->area_;
                if (self->hooks_.citySelected) self->hooks_.citySelected(city);
            }
            // Outside the check on self, so the file is written even if the switch is gone by
            // then.
            writeCityFile(data.value_or(Json()));
        });
}

}  // namespace muyou
