#pragma once
// The home list's location check and city switch. Started once when the home screen loads: the
// map kit's location service reports the first fix and is stopped at once; a reverse geocode of
// the fix gives the position and the city there. The position goes to the home list (for its
// nearest-first order); a city other than the stored "MVArea" is offered with the alert
// "您当前位置是X,是否切换到X" ("不好" / "好的"). "好的" stores the name in "MVArea" and hands the
// list a CityInfo with the id that "city.plist" gives (none when it lists no such name); with the
// file missing it fetches the city list once, writes the file and then hands the city over.
//
// A geocode result with an error keeps the coordinate of the fix as the position (its own
// coordinate is meaningless then); a city name it carries is offered all the same, and a result
// without a city name offers none. A location failure shows the alert
// "定位失败，请检查网络或者打开定位权限"; no position is ever known then.
//
// The home list owns one, gives it its hooks, calls start() in viewDidLoad and stop() when it
// disappears.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "home/CityList.h"
#include "platform/kits/MapKit.h"

namespace platform {
class AlertView;
}

namespace muyou {

// The position as the list sends it: "lat" and "lon" are the texts ("%f").
struct HomePosition {
    double latitude = 0, longitude = 0;
    std::string latitudeText, longitudeText;

    static HomePosition of(platform::kits::LocationCoordinate2D coordinate);
};

class HomeLocationSwitch : public std::enable_shared_from_this<HomeLocationSwitch> {
public:
    struct Hooks {
        // The position is known (once per start). The list keeps it and, when "FilterType" is
        // 1, empties itself and loads again with its current paging.
        std::function<void(const HomePosition&)> positionKnown = {};
        // The list's `area` takes this name: the located city while the question is open, the
        // stored "MVArea" again after "不好".
        std::function<void(const std::string&)> areaChanged = {};
        // "好的": the city to show, store and load (the list's CitySelect).
        std::function<void(const CityInfo&)> citySelected = {};
    };

    static std::shared_ptr<HomeLocationSwitch> create(Hooks hooks);
    ~HomeLocationSwitch();

    // Starts the location service (the kit's default accuracy and distance filter).
    void start();
    // Clears the service's delegate and stops it; it is never started again.
    void stop();

    const std::optional<HomePosition>& position() const { return position_; }
    // The switch question while it is shown.
    platform::AlertView* switchAlert() const { return switchAlert_.get(); }
    static constexpr int kSwitchAlertTag = 1000;

    // Fetches the city list, writes "city.plist" and hands over the located city.
    void loadCityData();

private:
    class Wiring;
    friend class Wiring;
    explicit HomeLocationSwitch(Hooks hooks);
    void firstFix(const platform::kits::LocationCoordinate2D& coordinate);
    void located(const platform::kits::ReverseGeoCodeResult& result, platform::kits::SearchErrorCode error);
    void failed();
    void answer(int buttonIndex);

    Hooks hooks_;
    std::shared_ptr<Wiring> wiring_;
    std::shared_ptr<platform::kits::LocationService> locationService_;
    std::shared_ptr<platform::kits::GeoCodeSearch> geoCodeSearch_;
    std::optional<platform::kits::LocationCoordinate2D> fix_;
    std::optional<HomePosition> position_;
    std::string area_;
    std::shared_ptr<platform::AlertView> switchAlert_;
    bool stopped_ = false;
};

}  // namespace muyou
