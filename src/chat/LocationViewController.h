#pragma once
// The map screen of chat locations, pushed on the chat's stack. Send mode
// (LocationViewController()): finds the device on the platform's map view, names the position
// with the reverse geocoder, pins it, and on "发送" hands latitude, longitude and place name to
// its delegate and goes back; "发送" stays disabled until a position has a name, so a location is
// sent only with one, and each later named position moves the pin and replaces the name. Show
// mode (initWithLocation): the given coordinate with its pin in a 0.01-degree span, no "发送".
// The place name (the looked-up one, or the message's in the show mode) shows in white on a dark
// translucent band over the map's foot; there is no band while there is no name.
//
// Locating shows the HUD "定位中.."; a failure to locate hides it and shows an alert (the
// system's suggestion, the strings table's "ok" as its button) only for the code 0.

#include <memory>
#include <optional>
#include <string>

#include "platform/kits/MapView.h"
#include "platform/views/screens/ViewController.h"

namespace platform {
class Button;
class Label;
}

namespace muyou {

class LocationViewDelegate {
public:
    virtual ~LocationViewDelegate() = default;
    virtual void sendLocationLatitude(double latitude, double longitude, const std::string& address) = 0;
};

class LocationViewController : public platform::ViewController,
                               public platform::kits::MapViewDelegate,
                               public platform::kits::LocationManagerDelegate {
public:
    // The send mode.
    LocationViewController();
    // The show mode, at `location`, named `address` (the message's; none when empty).
    static std::shared_ptr<LocationViewController> initWithLocation(platform::kits::LocationCoordinate2D location,
                                                                     const std::string& address = {});
    // A shared screen in the send mode, made once.
    static std::shared_ptr<LocationViewController> defaultLocation();
    ~LocationViewController() override;
    std::string className() const override { return "LocationViewController"; }

    const std::optional<std::string>& addressString() const { return addressString_; }
    void setAddressString(std::optional<std::string> address);
    void setDelegate(std::weak_ptr<LocationViewDelegate> delegate) { delegate_ = std::move(delegate); }

    bool isSendLocation() const { return isSendLocation_; }
    platform::kits::LocationCoordinate2D currentLocationCoordinate() const { return currentLocationCoordinate_; }
    platform::kits::MapView& mapView() const { return *mapView_; }
    const std::shared_ptr<platform::kits::PointAnnotation>& annotation() const { return annotation_; }
    // The place name over the map's foot, and the band behind it.
    platform::Label& addressLabel() const { return *addressLabel_; }
    platform::View& addressBand() const { return *addressBand_; }
    // The "发送" item (send mode only).
    const platform::BarButtonItemRef& sendItem() const { return sendItem_; }

    void startLocation();
    void removeToLocation(platform::kits::LocationCoordinate2D coordinate);
    void createAnnotationWithCoords(platform::kits::LocationCoordinate2D coordinate);
    void sendLocation();

    // Map and location manager delegates.
    void didUpdateUserLocation(platform::kits::MapView& map, const platform::kits::Location& location) override;
    void didFailToLocateUserWithError(platform::kits::MapView& map, const platform::kits::MapLocationError& error) override;
    void didChangeAuthorizationStatus(platform::kits::LocationManager& manager,
                                      platform::kits::AuthorizationStatus status) override;

protected:
    void viewDidLoad() override;

private:
    void setSendEnabled(bool enabled);
    void showAddress();

    std::shared_ptr<platform::kits::MapView> mapView_;
    std::shared_ptr<platform::kits::PointAnnotation> annotation_;
    std::shared_ptr<platform::kits::LocationManager> locationManager_;
    platform::kits::LocationCoordinate2D currentLocationCoordinate_;
    bool isSendLocation_ = true;
    std::optional<std::string> addressString_;
    std::weak_ptr<LocationViewDelegate> delegate_;
    platform::BarButtonItemRef sendItem_;
    std::shared_ptr<platform::Button> sendButton_;
    std::shared_ptr<platform::View> addressBand_;
    std::shared_ptr<platform::Label> addressLabel_;
};

}  // namespace muyou
