#pragma once
// The platform's own map view: a region (centre and span in degrees) drawn as a plain area with
// a grid, the user's position as a blue dot while it shows the user's location, and point
// annotations as pins. Nothing is fetched: the area is drawn, and the user's position comes
// from the map script (MapStandin, MapKit.h) through the platform's location manager, which
// asks for authorisation first. Every position the script reports (the first fix, and each
// MapStandin::moveTo while the view shows the user's location) reaches the delegate; a refused
// authorisation or the script's location error reaches it as a failure.
//
// The reverse geocoder (Geocoder) names a position from the same script: the name of a place
// the script lists at that coordinate, else the script's city; no name and no error gives an
// empty list, the script's geocode error an error. Answers come on a later turn of the main loop.
//
// Main thread only.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/kits/MapKit.h"
#include "platform/views/core/View.h"

namespace platform::kits {

struct CoordinateSpan {
    double latitudeDelta = 0;
    double longitudeDelta = 0;
    friend bool operator==(const CoordinateSpan&, const CoordinateSpan&) = default;
};

struct CoordinateRegion {
    LocationCoordinate2D center;
    CoordinateSpan span;
    friend bool operator==(const CoordinateRegion&, const CoordinateRegion&) = default;
};

// A pin at a coordinate.
struct PointAnnotation {
    LocationCoordinate2D coordinate;
    std::string title;
};

// Why the map could not locate the user: the code (LocationError's number) and the text the
// system suggests to the user for it.
struct MapLocationError {
    int code = 0;
    std::string recoverySuggestion;
};

class MapView;

class MapViewDelegate {
public:
    virtual ~MapViewDelegate() = default;
    virtual void didUpdateUserLocation(MapView& map, const Location& userLocation) { (void)map, (void)userLocation; }
    virtual void didFailToLocateUserWithError(MapView& map, const MapLocationError& error) { (void)map, (void)error; }
};

enum class MapType { Standard, Satellite, Hybrid };

class MapView : public View {
public:
    explicit MapView(const Rect& frame = {});
    ~MapView() override;
    std::string className() const override { return "MapView"; }

    void setDelegate(std::weak_ptr<MapViewDelegate> delegate) { delegate_ = std::move(delegate); }

    MapType mapType = MapType::Standard;
    bool zoomEnabled = true;

    // --- Region ---
    const CoordinateRegion& region() const { return region_; }
    // Animated or not, the region is the new one at once (the drawing has no frames to show).
    void setRegion(const CoordinateRegion& region, bool animated = false);
    // The region the view would show for `region`: the same centre, the span widened in one
    // direction so that it has the view's aspect ratio (a degree of longitude narrowing with
    // the latitude's cosine), as a map fits a region to its frame.
    CoordinateRegion regionThatFits(const CoordinateRegion& region) const;

    // --- The user's position ---
    bool showsUserLocation() const { return showsUser_; }
    // Turning it on starts locating (as MapView's header says); off stops and forgets the position.
    void setShowsUserLocation(bool shows);
    // The last position reported, while showing the user's location.
    const std::optional<Location>& userLocation() const { return userLocation_; }

    // --- Annotations ---
    void addAnnotation(std::shared_ptr<PointAnnotation> annotation);
    void removeAnnotation(const std::shared_ptr<PointAnnotation>& annotation);
    const std::vector<std::shared_ptr<PointAnnotation>>& annotations() const { return annotations_; }

    // Where a coordinate falls in the view's bounds, for the current region.
    Point convertCoordinate(LocationCoordinate2D coordinate) const;

    void draw(cairo_t* cr, const Rect& rect) override;

private:
    class Locator;  // the location manager's delegate
    std::weak_ptr<MapViewDelegate> delegate_;
    CoordinateRegion region_{{39.9042, 116.4074}, {0.05, 0.05}};
    bool showsUser_ = false;
    std::optional<Location> userLocation_;
    std::shared_ptr<LocationManager> manager_;
    std::shared_ptr<Locator> locator_;
    std::vector<std::shared_ptr<PointAnnotation>> annotations_;
};

// A place a reverse geocoding found.
struct Placemark {
    std::string name;
    LocationCoordinate2D coordinate;
};

class Geocoder : public std::enable_shared_from_this<Geocoder> {
public:
    static std::shared_ptr<Geocoder> create();
    using Completion = std::function<void(const std::vector<Placemark>& places, std::optional<SearchErrorCode> error)>;
    // Answers on a later turn of the main loop, while this geocoder lives.
    void reverseGeocodeLocation(LocationCoordinate2D coordinate, Completion completion);

private:
    Geocoder() = default;
};

}  // namespace platform::kits
