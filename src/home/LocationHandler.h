#pragma once
// One location request at a time over the platform's location manager, with an optional
// "定位未开启" alert when location is refused. One shared handler serves the process.
//
// A request is open from beginLocationWithResult() until the first update delivers a location,
// the 2-second timer hands over the location an earlier request delivered, or a failure. An open
// request closes exactly once: updates and failures that arrive with no open request are
// ignored. While the platform refuses location, the handler fails the request at once: code 2
// of kLocationError when denied, code 4 when restricted. An authorised request that gets no
// update within 2 seconds takes the location of an earlier request, or, when there was none,
// stays open until an update or a failure comes.
//
// A failure shows the alert (when showAlert is set) for the codes 1 and 2 only; the alert's
// button index goes to the alert block.
//
// Main thread only.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/kits/MapKit.h"
#include "platform/views/overlays/AlertView.h"

namespace platform {
class Timer;
}

namespace muyou {

// The domain of the failures the handler makes itself; the platform's are kLocationManagerError
// with the code of platform::kits::LocationError.
inline constexpr const char* kLocationError = "kLocationError";
inline constexpr const char* kLocationManagerError = "kLocationManagerError";

struct LocationFailure {
    std::string domain;
    int code = 0;
    bool operator==(const LocationFailure&) const = default;
};

class LocationHandler : public platform::kits::LocationManagerDelegate,
                        public platform::AlertViewDelegate,
                        public std::enable_shared_from_this<LocationHandler> {
public:
    // Exactly one of the two is present.
    using ResultBlock =
        std::function<void(const std::optional<platform::kits::Location>&, const std::optional<LocationFailure>&)>;
    using AlertBlock = std::function<void(int buttonIndex)>;

    // The shared handler, made at the first call; every call sets whether failures show the alert.
    static std::shared_ptr<LocationHandler> shareManagerNeedShowAlert(bool showAlert);
    // Drops the shared handler (its manager stops), so the next call starts afresh.
    static void resetShared();

    ~LocationHandler() override;

    // Opens a request; the blocks replace those of any earlier request.
    void beginLocationWithResult(ResultBlock result, AlertBlock alert);
    void cancelTimer();

    bool showAlert = false;
    bool needCallBack() const { return needCallBack_; }
    const std::optional<platform::kits::Location>& tempLocation() const { return tempLocation_; }
    platform::kits::LocationManager& locationManager() const { return *locationManager_; }

    // The location manager's reports.
    void didUpdateLocation(platform::kits::LocationManager& manager, const platform::kits::Location& location) override;
    // A batch of updates: the last one counts. An empty batch is no update and leaves the
    // 2-second hand-over running.
    void didUpdateLocations(platform::kits::LocationManager& manager,
                            const std::vector<platform::kits::Location>& locations);
    void didUpdateToLocation(platform::kits::LocationManager& manager, const platform::kits::Location& newLocation,
                             const platform::kits::Location& oldLocation);
    void didFailWithError(platform::kits::LocationManager& manager, platform::kits::LocationError error) override;
    void didChangeAuthorizationStatus(platform::kits::LocationManager& manager,
                                      platform::kits::AuthorizationStatus status) override;

    // The alert's button.
    void clickedButtonAtIndex(platform::AlertView& alert, int index) override;

    // The message of the "定位未开启" alert, with the app's display name.
    static std::string alertMessage(const std::string& displayName);

private:
    LocationHandler() = default;

    void execCallBackWithLocation(const platform::kits::Location& location);
    void callBackUseTempData();
    void fail(const LocationFailure& failure);
    void showAlertWithType(int type);

    std::shared_ptr<platform::kits::LocationManager> locationManager_;
    std::optional<platform::kits::Location> tempLocation_;
    bool needCallBack_ = false;
    std::shared_ptr<platform::Timer> tempTimer_;
    ResultBlock callbackBlock_;
    AlertBlock alertBlock_;
};

}  // namespace muyou
