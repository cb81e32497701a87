#pragma once
// The platform's own map view: a region (centre and span in degrees) drawn as a plain area with
// a grid, the user's position as a blue dot while it shows the user's location, and point
// annotations as pins. Nothing is fetched: the area is drawn, and the user's position comes
// from the map script (MapStandin, MapKit.h) through the platform's location manager, which
// asks for authorisation first. Every position the script reports (the first fix, and each
// MapStandin::moveTo while the view shows the user's location) reaches the delegate; a refused
// authorisation or the script's location error reaches it as a failure.
//
// The kit's side of the same view: a zoom level (3, a continent, to 20, about a metre a point;
// each level halves the scale), following the user (the location service's reports handed in
// with updateLocationData), and pin views with callout bubbles. A pin gets a view when the
// delegate makes one (viewForAnnotation), taken from the map's reuse queue when one of its
// identifier is free; a pin without a view is drawn plainly. A tap on a pin selects it and shows
// its bubble, a tap on the bubble tells the delegate, a tap on the bare map deselects. The user's
// position, while shown, is such a pin of its own (userLocationAnnotation, titled "我的位置", not
// among annotations()), drawn as the blue dot. A pan moves the centre with the finger and tells
// regionWillChange when it begins and regionDidChange when it ends; a region set in code tells
// neither. A dropping pin lands at once (the drawing has no frames to show).
//
// The reverse geocoder (Geocoder) names a position from the same script: the name of a place
// the script lists at that coordinate, else the gazetteer's place nearest to it within
// GeoCodeSearch::kNearbyMetres, else the script's city; no name and no error gives an empty
// list, the script's geocode error an error. Answers come on a later turn of the main loop.
//
// Main thread only.

#include <functional>
#include <map>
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

// The view of a pin: placed with its centre at the pin's point plus centerOffset, showing its
// callout bubble (paopaoView) above it while selected, when canShowCallout. The bubble is a
// white rounded box holding one content view with the pin's title in a label.
class AnnotationView : public View {
public:
    AnnotationView(std::shared_ptr<PointAnnotation> annotation, std::string reuseIdentifier);
    ~AnnotationView() override;
    std::string className() const override { return "AnnotationView"; }

    const std::string& reuseIdentifier() const { return reuseIdentifier_; }
    const std::shared_ptr<PointAnnotation>& annotation() const { return annotation_; }
    // A view taken from the reuse queue takes the pin it now shows.
    void setAnnotation(std::shared_ptr<PointAnnotation> annotation);

    Point centerOffset;  // from the pin's point to the view's centre
    bool canShowCallout = false;
    bool draggable = false;
    bool isSelected() const { return selected_; }

    View& paopaoView() const { return *bubble_; }

    bool pointInside(Point point) const override;
    void touchesEnded(const TouchEvent& event) override;  // selects the pin

protected:
    // Lays the bubble out for the title and the view's width; shown only while selected.
    void layoutBubble();

private:
    friend class MapView;
    void setSelected(bool selected);

    std::shared_ptr<PointAnnotation> annotation_;
    std::string reuseIdentifier_;
    std::shared_ptr<View> bubble_;
    std::shared_ptr<View> bubbleContent_;
    std::shared_ptr<View> bubbleTitle_;  // a Label
    bool selected_ = false;
};

enum class PinColor { Red = 0, Green = 1, Purple = 2 };

// A pin drawn as a coloured head on a needle whose tip is the bottom middle of the view.
class PinAnnotationView : public AnnotationView {
public:
    static constexpr double width = 20, height = 36;
    PinAnnotationView(std::shared_ptr<PointAnnotation> annotation, std::string reuseIdentifier);
    std::string className() const override { return "PinAnnotationView"; }

    PinColor pinColor = PinColor::Red;
    bool animatesDrop = false;

    void draw(cairo_t* cr, const Rect& rect) override;
};

class MapViewDelegate {
public:
    virtual ~MapViewDelegate() = default;
    virtual void didUpdateUserLocation(MapView& map, const Location& userLocation) { (void)map, (void)userLocation; }
    virtual void didFailToLocateUserWithError(MapView& map, const MapLocationError& error) { (void)map, (void)error; }
    // The view that shows a pin; none: the pin is drawn plainly.
    virtual std::shared_ptr<AnnotationView> viewForAnnotation(MapView& map, const std::shared_ptr<PointAnnotation>& annotation) {
        (void)map, (void)annotation;
        return nullptr;
    }
    virtual void didSelectAnnotationView(MapView& map, AnnotationView& view) { (void)map, (void)view; }
    virtual void didDeselectAnnotationView(MapView& map, AnnotationView& view) { (void)map, (void)view; }
    // A tap on the callout bubble of a pin's view.
    virtual void annotationViewForBubble(MapView& map, AnnotationView& view) { (void)map, (void)view; }
    virtual void regionWillChangeAnimated(MapView& map, bool animated) { (void)map, (void)animated; }
    virtual void regionDidChangeAnimated(MapView& map, bool animated) { (void)map, (void)animated; }
};

enum class UserTrackingMode { None = 0, Follow = 1, FollowWithHeading = 2 };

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
    static constexpr const char* kUserLocationTitle = "我的位置";
    const std::shared_ptr<PointAnnotation>& userLocationAnnotation() const { return userAnnotation_; }

    // --- The kit's zoom, centre and following ---
    static constexpr double minZoomLevel = 3, maxZoomLevel = 20;
    // The level the region shows (from its span of latitude over the view's height).
    double zoomLevel() const;
    // Clamped to the kit's levels; the centre stays.
    void setZoomLevel(double level);
    LocationCoordinate2D centerCoordinate() const { return region_.center; }
    void setCenterCoordinate(LocationCoordinate2D center, bool animated = false);
    UserTrackingMode userTrackingMode() const { return trackingMode_; }
    // Following centres the map on the user's position, now and at each later one.
    void setUserTrackingMode(UserTrackingMode mode);
    // A position from the kit's location service: the user's position from now on.
    void updateLocationData(const UserLocation& location);
    // The screen holding the map appears or goes: a map that is away tells no pan.
    void viewWillAppear();
    void viewWillDisappear();
    bool isSelectedAnnotationViewFront = false;  // the selected pin's view drawn over the others

    // --- Annotations ---
    void addAnnotation(std::shared_ptr<PointAnnotation> annotation);
    void removeAnnotation(const std::shared_ptr<PointAnnotation>& annotation);
    void removeAnnotations(const std::vector<std::shared_ptr<PointAnnotation>>& annotations);
    const std::vector<std::shared_ptr<PointAnnotation>>& annotations() const { return annotations_; }
    // A free view of the identifier from the reuse queue (a removed pin's), or none.
    std::shared_ptr<AnnotationView> dequeueReusableAnnotationView(const std::string& identifier);
    // The view showing `annotation`, when it has one.
    AnnotationView* viewForAnnotation(const std::shared_ptr<PointAnnotation>& annotation) const;
    void selectAnnotation(const std::shared_ptr<PointAnnotation>& annotation, bool animated = false);
    void deselectAnnotation(const std::shared_ptr<PointAnnotation>& annotation, bool animated = false);
    const std::shared_ptr<PointAnnotation>& selectedAnnotation() const { return selected_; }

    // Where a coordinate falls in the view's bounds, for the current region.
    Point convertCoordinate(LocationCoordinate2D coordinate) const;

    void draw(cairo_t* cr, const Rect& rect) override;
    void layoutSubviews() override;
    void touchesEnded(const TouchEvent& event) override;  // a bare tap deselects

private:
    class Locator;  // the location manager's delegate
    friend class AnnotationView;
    void setUserLocation(const Location& location);
    void panned(GestureRecognizer& pan);
    void tappedBubble(AnnotationView& view);
    void placeAnnotationViews();
    void showUserLocationView();
    bool holds(const std::shared_ptr<PointAnnotation>& annotation) const;

    std::weak_ptr<MapViewDelegate> delegate_;
    UserTrackingMode trackingMode_ = UserTrackingMode::None;
    bool away_ = false;
    LocationCoordinate2D panStart_;
    std::shared_ptr<PointAnnotation> selected_;
    std::map<const PointAnnotation*, std::shared_ptr<AnnotationView>> annotationViews_;  // none for plain pins
    std::vector<std::shared_ptr<AnnotationView>> reuseQueue_;
    std::shared_ptr<PointAnnotation> userAnnotation_;
    std::shared_ptr<AnnotationView> userLocationView_;  // tappable over the dot the map draws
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
