#include "platform/kits/MapView.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/core/RunLoop.h"
#include "platform/kits/KitJournal.h"

namespace platform::kits {

namespace {

double cosOfLatitude(double latitude) {
    return std::max(std::cos(latitude * std::numbers::pi / 180), 0.01);
}

// What the system suggests when no position could be had at all.
constexpr const char* kUnknownLocationSuggestion = "请在设置中打开定位服务，或稍后再试";

}  // namespace

class MapView::Locator : public LocationManagerDelegate {
public:
    explicit Locator(MapView& map) : map_(map) {}

    void didUpdateLocation(LocationManager&, const Location& location) override {
        map_.userLocation_ = location;
        map_.setNeedsDisplay();
        if (auto delegate = map_.delegate_.lock()) delegate->didUpdateUserLocation(map_, location);
    }
    void didFailWithError(LocationManager&, LocationError error) override {
        MapLocationError failure{int(error), {}};
        if (error == LocationError::LocationUnknown) failure.recoverySuggestion = kUnknownLocationSuggestion;
        if (auto delegate = map_.delegate_.lock()) delegate->didFailToLocateUserWithError(map_, failure);
    }

private:
    MapView& map_;  // the map owns this object and stops its manager before it goes
};

MapView::MapView(const Rect& frame) : View(frame) {
    setBackgroundColor(Color::rgb(236, 232, 222));
    setClipsToBounds(true);
}

MapView::~MapView() {
    if (manager_) {
        manager_->stopUpdatingLocation();
        manager_->setDelegate({});
    }
}

void MapView::setRegion(const CoordinateRegion& region, bool animated) {
    (void)animated;
    region_ = region;
    setNeedsDisplay();
}

CoordinateRegion MapView::regionThatFits(const CoordinateRegion& region) const {
    CoordinateRegion fitted = region;
    const Size size = bounds().size;
    if (size.width <= 0 || size.height <= 0) return fitted;
    // Degrees of latitude per point and of longitude per point (as ground distance) made equal,
    // the larger of the two kept, so the whole region asked for stays in view.
    const double c = cosOfLatitude(region.center.latitude);
    const double latPerPoint = region.span.latitudeDelta / size.height;
    const double lonPerPoint = region.span.longitudeDelta * c / size.width;
    const double perPoint = std::max(latPerPoint, lonPerPoint);
    fitted.span.latitudeDelta = perPoint * size.height;
    fitted.span.longitudeDelta = perPoint * size.width / c;
    return fitted;
}

void MapView::setShowsUserLocation(bool shows) {
    if (shows == showsUser_) return;
    showsUser_ = shows;
    KitJournal::shared().record("map", shows ? "showsUserLocation" : "hidesUserLocation");
    if (shows) {
        if (!locator_) locator_ = std::make_shared<Locator>(*this);
        manager_ = LocationManager::create();
        manager_->setDelegate(locator_);
        if (LocationManager::authorizationStatus() == AuthorizationStatus::NotDetermined) {
            manager_->requestWhenInUseAuthorization();
        }
        manager_->startUpdatingLocation();
    } else {
        if (manager_) {
            manager_->stopUpdatingLocation();
            manager_->setDelegate({});
            manager_.reset();
        }
        userLocation_.reset();
    }
    setNeedsDisplay();
}

void MapView::addAnnotation(std::shared_ptr<PointAnnotation> annotation) {
    if (!annotation) return;
    if (std::find(annotations_.begin(), annotations_.end(), annotation) != annotations_.end()) return;
    annotations_.push_back(std::move(annotation));
    setNeedsDisplay();
}

void MapView::removeAnnotation(const std::shared_ptr<PointAnnotation>& annotation) {
    std::erase(annotations_, annotation);
    setNeedsDisplay();
}

Point MapView::convertCoordinate(LocationCoordinate2D coordinate) const {
    const Size size = bounds().size;
    const CoordinateRegion shown = regionThatFits(region_);
    const double x = shown.span.longitudeDelta > 0
                         ? (coordinate.longitude - shown.center.longitude) / shown.span.longitudeDelta * size.width
                         : 0;
    const double y = shown.span.latitudeDelta > 0
                         ? (shown.center.latitude - coordinate.latitude) / shown.span.latitudeDelta * size.height
                         : 0;
    return {size.width / 2 + x, size.height / 2 + y};
}

void MapView::draw(cairo_t* cr, const Rect&) {
    const Size size = bounds().size;
    const CoordinateRegion shown = regionThatFits(region_);
    // Streets: a grid every 0.002 degrees, fixed to the ground so it moves with the region.
    cairo_save(cr);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_set_line_width(cr, 3);
    const double step = 0.002;
    if (shown.span.longitudeDelta > 0 && shown.span.latitudeDelta > 0 &&
        shown.span.longitudeDelta / step < 400 && shown.span.latitudeDelta / step < 400) {
        const double west = shown.center.longitude - shown.span.longitudeDelta / 2;
        for (double lon = std::ceil(west / step) * step; lon < west + shown.span.longitudeDelta; lon += step) {
            const double x = convertCoordinate({shown.center.latitude, lon}).x;
            cairo_move_to(cr, x, 0);
            cairo_line_to(cr, x, size.height);
        }
        const double south = shown.center.latitude - shown.span.latitudeDelta / 2;
        for (double lat = std::ceil(south / step) * step; lat < south + shown.span.latitudeDelta; lat += step) {
            const double y = convertCoordinate({lat, shown.center.longitude}).y;
            cairo_move_to(cr, 0, y);
            cairo_line_to(cr, size.width, y);
        }
        cairo_stroke(cr);
    }
    // The user's position: a blue dot in a white ring.
    if (showsUser_ && userLocation_) {
        const Point p = convertCoordinate(userLocation_->coordinate);
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_arc(cr, p.x, p.y, 9, 0, 2 * std::numbers::pi);
        cairo_fill(cr);
        cairo_set_source_rgb(cr, 0, 122 / 255.0, 1);
        cairo_arc(cr, p.x, p.y, 6, 0, 2 * std::numbers::pi);
        cairo_fill(cr);
    }
    // Pins: a red head on a dark needle, the needle's tip on the coordinate.
    for (const auto& annotation : annotations_) {
        const Point p = convertCoordinate(annotation->coordinate);
        cairo_set_source_rgb(cr, 0.3, 0.3, 0.3);
        cairo_set_line_width(cr, 2);
        cairo_move_to(cr, p.x, p.y);
        cairo_line_to(cr, p.x, p.y - 22);
        cairo_stroke(cr);
        cairo_set_source_rgb(cr, 0.86, 0.16, 0.16);
        cairo_arc(cr, p.x, p.y - 26, 7, 0, 2 * std::numbers::pi);
        cairo_fill(cr);
    }
    cairo_restore(cr);
}

// --- Geocoder ---

std::shared_ptr<Geocoder> Geocoder::create() { return std::shared_ptr<Geocoder>(new Geocoder()); }

void Geocoder::reverseGeocodeLocation(LocationCoordinate2D coordinate, Completion completion) {
    KitJournal::shared().record("map", "reverseGeocodeLocation");
    RunLoop::main().post([weak = weak_from_this(), coordinate, completion = std::move(completion)] {
        if (!weak.lock() || !completion) return;
        const MapScript& script = MapStandin::script();
        if (script.geocodeError != SearchErrorCode::NoError) {
            completion({}, script.geocodeError);
            return;
        }
        for (const auto& [at, name] : script.places) {
            if (at == coordinate) {
                completion({Placemark{name, coordinate}}, std::nullopt);
                return;
            }
        }
        if (script.city) {
            completion({Placemark{*script.city, coordinate}}, std::nullopt);
            return;
        }
        completion({}, std::nullopt);
    });
}

}  // namespace platform::kits
