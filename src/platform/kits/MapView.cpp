/*
 * Shows a map without tiles: a street grid, pins, the user's dot and callout bubbles, all placed
 * by converting coordinates to points. region_ holds the region asked for; conversion and drawing
 * fit it to the view's shape through regionThatFits, and zooming, centring, panning and following
 * all end in setRegion, which redraws and moves the pin views. Positions come from the
 * LocationManager through Locator into setUserLocation and then to the delegate. An annotation
 * gets a view from the delegate, queued for reuse on removal, or is painted by draw. Separately,
 * Geocoder names a coordinate from the script or the gazetteer on a later main loop turn.
 */
#include "platform/kits/MapView.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/core/RunLoop.h"
#include "platform/kits/KitJournal.h"
#include "platform/views/controls/Label.h"
#include "platform/views/core/GestureRecognizer.h"

namespace platform::kits {

namespace {

// Longitude spans are divided by this, so it is kept at 0.01 or more: at 60 degrees it is 0.5,
// while at a pole the true cosine would be about 0 and the span would explode.
double cosOfLatitude(double latitude) {
    return std::max(std::cos(latitude * std::numbers::pi / 180), 0.01);
}

// What the system suggests when no position could be had at all.
constexpr const char* kUnknownLocationSuggestion = "请在设置中打开定位服务，或稍后再试";

// Ground metres in one degree of latitude. A degree of longitude covers this times cosOfLatitude,
// so 55660 at 60 degrees. setZoomLevel and zoomLevel must use the same value to stay each other's
// inverse.
constexpr double kMetresPerDegree = 111320;

// Metres a point shows at a zoom level: one at the closest level, doubling with each level out.
double metresPerPoint(double zoomLevel) { return std::exp2(MapView::maxZoomLevel - zoomLevel); }

// The callout bubble: a tap on it goes to the map that shows its pin.
class CalloutBubble : public View {
public:
    explicit CalloutBubble(std::function<void()> tapped) : tapped_(std::move(tapped)) {
        setBackgroundColor(Color::whiteColor());
        setCornerRadius(6);
        setBorderWidth(0.5);
        setBorderColor(Color::rgb(200, 200, 200));
        setHidden(true);
    }
    std::string className() const override { return "CalloutBubble"; }
    // The touch arrives in window coordinates and is converted first. A finger that slid off the
    // bubble before lifting does not count as a tap.
    void touchesEnded(const TouchEvent& event) override {
        if (bounds().contains(convertPointFrom(event.touch.locationInWindow, nullptr)) && tapped_) tapped_();
    }

private:
    std::function<void()> tapped_;
};

}  // namespace

// Stands between the location manager and the map. The manager holds its delegate weakly, so the
// map's locator_ is what keeps this object alive between reports.
class MapView::Locator : public LocationManagerDelegate {
public:
    explicit Locator(MapView& map) : map_(map) {}

    // The map takes the fix first, so a delegate that reads the map during the call already finds
    // the new position and, when following, the new centre.
    void didUpdateLocation(LocationManager&, const Location& location) override {
        map_.setUserLocation(location);
        if (auto delegate = map_.delegate_.lock()) delegate->didUpdateUserLocation(map_, location);
    }
    // The code passed on is the number of the LocationError: 0 unknown, 1 denied, 2 network. Only
    // the unknown case carries a suggestion. The last known position is left in place, so a dot
    // already shown stays.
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
    // Pin views and their bubbles are subviews placed by coordinate, so they can lie partly or
    // wholly outside the map's bounds and must be cut off there.
    setClipsToBounds(true);
    // The recogniser belongs to this view and goes with it.
    addGestureRecognizer(std::make_shared<PanGestureRecognizer>([this](GestureRecognizer& pan) { panned(pan); }));
}

MapView::~MapView() {
    if (manager_) {
        manager_->stopUpdatingLocation();
        manager_->setDelegate({});
    }
}

// Stores the region as asked, not as fitted, so a later change of the view's size fits the
// original request again. The delegate is not told from here; only panned reports region changes.
// The animated flag has no effect.
void MapView::setRegion(const CoordinateRegion& region, bool animated) {
    (void)animated;
    region_ = region;
    setNeedsDisplay();
    placeAnnotationViews();
}

// Widens one of the two spans until both axes have the same ground scale. For a 200 by 400 view at
// the equator and a region of 0.04 by 0.04 degrees, latitude needs 0.0001 per point and longitude
// 0.0002; the larger wins, giving 0.08 of latitude and 0.04 of longitude. A view without a size
// returns the region unchanged, which also avoids dividing by zero.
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
    // Without this check a repeated call would make a second manager and record the change twice.
    if (shows == showsUser_) return;
    showsUser_ = shows;
    KitJournal::shared().record("map", shows ? "showsUserLocation" : "hidesUserLocation");
    if (shows) {
        if (!locator_) locator_ = std::make_shared<Locator>(*this);
        // Each switch-on gets a new manager, while the Locator is made once and reused. The
        // delegate is set before anything is started.
        manager_ = LocationManager::create();
        manager_->setDelegate(locator_);
        // The start below can follow the question at once: while the authorisation is
        // undetermined, the manager reports nothing until an answer arrives.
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
    // Usually no fix has come yet when showing starts, since reports arrive on a later turn. A
    // position already given through updateLocationData appears immediately.
    showUserLocationView();
    setNeedsDisplay();
}

// Null annotations and ones already on the map, compared by pointer, are ignored. The annotation
// joins annotations_ before the delegate is asked for its view. That list also keeps the object
// alive while its raw pointer serves as a key in annotationViews_.
void MapView::addAnnotation(std::shared_ptr<PointAnnotation> annotation) {
    if (!annotation) return;
    if (std::find(annotations_.begin(), annotations_.end(), annotation) != annotations_.end()) return;
    annotations_.push_back(annotation);
    if (auto delegate = delegate_.lock()) {
        if (auto pinView = delegate->viewForAnnotation(*this, annotation)) {
            // A delegate may return a view that still sits in the reuse queue. Taking it out here
            // keeps dequeueReusableAnnotationView from handing the same view to a second
            // annotation.
            std::erase(reuseQueue_, pinView);
            // Must come before placeAnnotationViews, which reads the coordinate through the view's
            // own annotation; a reused view would otherwise stand at its former place.
            pinView->setAnnotation(annotation);
            annotationViews_[annotation.get()] = pinView;
            addSubview(pinView);
            placeAnnotationViews();
        }
    }
    setNeedsDisplay();
}

void MapView::removeAnnotation(const std::shared_ptr<PointAnnotation>& annotation) {
    if (std::find(annotations_.begin(), annotations_.end(), annotation) == annotations_.end()) return;
    // Deselecting comes first, while the view is still in annotationViews_; after the erase below
    // it could not be found, and the delegate would not hear of the deselection.
    if (selected_ == annotation) deselectAnnotation(annotation);
    std::erase(annotations_, annotation);
    if (auto found = annotationViews_.find(annotation.get()); found != annotationViews_.end()) {
        auto pinView = found->second;
        annotationViews_.erase(found);
        pinView->removeFromSuperview();
        reuseQueue_.push_back(pinView);
    }
    setNeedsDisplay();
}

void MapView::removeAnnotations(const std::vector<std::shared_ptr<PointAnnotation>>& annotations) {
    // Works on a copy, because the argument could be the map's own list, which removeAnnotation
    // shortens during the loop.
    for (const auto& annotation : std::vector(annotations)) removeAnnotation(annotation);
}

// Hands out the longest queued view with the identifier and gives up the queue's hold on it. The
// view keeps its old annotation until addAnnotation assigns the new one. Null means the caller has
// to make a view.
std::shared_ptr<AnnotationView> MapView::dequeueReusableAnnotationView(const std::string& identifier) {
    const auto found = std::find_if(reuseQueue_.begin(), reuseQueue_.end(),
                                    [&](const auto& v) { return v->reuseIdentifier() == identifier; });
    if (found == reuseQueue_.end()) return nullptr;
    auto pinView = *found;
    reuseQueue_.erase(found);
    return pinView;
}

// The user's annotation is in neither annotations_ nor annotationViews_, so it is checked first.
// Null is also the normal answer for a pin that draw paints itself. The pointer is borrowed; the
// map keeps ownership.
AnnotationView* MapView::viewForAnnotation(const std::shared_ptr<PointAnnotation>& annotation) const {
    if (annotation && annotation == userAnnotation_) return userLocationView_.get();
    const auto found = annotationViews_.find(annotation.get());
    return found == annotationViews_.end() ? nullptr : found->second.get();
}

bool MapView::holds(const std::shared_ptr<PointAnnotation>& annotation) const {
    return annotation && (annotation == userAnnotation_ ||
                          std::find(annotations_.begin(), annotations_.end(), annotation) != annotations_.end());
}

// Ignores null, the current selection and annotations the map does not hold. A pin without a view
// can be selected too, but then no bubble opens and the delegate is not told. Otherwise the view
// is marked and raised first, so the delegate sees it with its callout already laid out.
void MapView::selectAnnotation(const std::shared_ptr<PointAnnotation>& annotation, bool animated) {
    if (!annotation || selected_ == annotation || !holds(annotation)) return;
    if (selected_) deselectAnnotation(selected_, animated);
    selected_ = annotation;
    auto* pinView = viewForAnnotation(annotation);
    if (!pinView) return;
    pinView->setSelected(true);
    if (isSelectedAnnotationViewFront) bringSubviewToFront(pinView);
    if (auto delegate = delegate_.lock()) delegate->didSelectAnnotationView(*this, *pinView);
}

void MapView::deselectAnnotation(const std::shared_ptr<PointAnnotation>& annotation, bool animated) {
    (void)animated;
    if (!annotation || selected_ != annotation) return;
    selected_.reset();
    auto* pinView = viewForAnnotation(annotation);
    if (!pinView) return;
    pinView->setSelected(false);
    if (auto delegate = delegate_.lock()) delegate->didDeselectAnnotationView(*this, *pinView);
}

void MapView::tappedBubble(AnnotationView& pinView) {
    if (auto delegate = delegate_.lock()) delegate->annotationViewForBubble(*this, pinView);
}

// Has to run after each change of region, view size or coordinate, as positions are not tracked
// otherwise. centerOffset moves the view's centre off the coordinate: a pin 40 points tall with
// its tip at the bottom needs a y offset of -20 for the tip to touch the spot.
void MapView::placeAnnotationViews() {
    for (const auto& [annotation, pinView] : annotationViews_) {
        const Point at = convertCoordinate(pinView->annotation()->coordinate);
        pinView->setCenter({at.x + pinView->centerOffset.x, at.y + pinView->centerOffset.y});
    }
    if (userLocationView_ && userAnnotation_) userLocationView_->setCenter(convertCoordinate(userAnnotation_->coordinate));
}

// Brings the user's view in line with showsUser_ and userLocation_, and can be called repeatedly.
// When either is missing, the annotation is dropped but the view object is kept for the next time.
void MapView::showUserLocationView() {
    if (!showsUser_ || !userLocation_) {
        // Has to precede the reset of userAnnotation_, since viewForAnnotation recognises the
        // user's view by that pointer.
        if (userAnnotation_ && selected_ == userAnnotation_) deselectAnnotation(userAnnotation_);
        if (userLocationView_) userLocationView_->removeFromSuperview();
        userAnnotation_.reset();
        return;
    }
    if (!userAnnotation_) userAnnotation_ = std::make_shared<PointAnnotation>(PointAnnotation{{}, kUserLocationTitle});
    userAnnotation_->coordinate = userLocation_->coordinate;
    if (!userLocationView_) {
        userLocationView_ = View::make<AnnotationView>(userAnnotation_, "userLocation");
        // A 20 point square around the fix covers the dot of radius 9 that draw paints, so a tap
        // on the dot lands on this view and can open the callout.
        userLocationView_->setFrame(Rect(0, 0, 20, 20));
        userLocationView_->canShowCallout = true;
    }
    // The kept view may still refer to an annotation dropped when the position was last hidden.
    // This also centres the bubble again for the frame set above.
    userLocationView_->setAnnotation(userAnnotation_);
    if (userLocationView_->superview() != this) addSubview(userLocationView_);
    placeAnnotationViews();
}

// A new size changes what regionThatFits returns, and with it each point on the map, even when
// region_ is the same.
void MapView::layoutSubviews() { placeAnnotationViews(); }

// --- Zoom, centre, following ---

double MapView::zoomLevel() const {
    const double height = bounds().size.height;
    if (height <= 0 || region_.span.latitudeDelta <= 0) return maxZoomLevel;
    const double perPoint = regionThatFits(region_).span.latitudeDelta * kMetresPerDegree / height;
    return std::clamp(maxZoomLevel - std::log2(perPoint), minZoomLevel, maxZoomLevel);
}

void MapView::setZoomLevel(double level) {
    level = std::clamp(level, minZoomLevel, maxZoomLevel);
    const Size size = bounds().size;
    const double metres = metresPerPoint(level);
    CoordinateRegion region = region_;
    region.span.latitudeDelta = metres * size.height / kMetresPerDegree;
    region.span.longitudeDelta = metres * size.width / (kMetresPerDegree * cosOfLatitude(region.center.latitude));
    KitJournal::shared().record("map", "setZoomLevel", {std::to_string(int(level))});
    setRegion(region);
}

void MapView::setCenterCoordinate(LocationCoordinate2D center, bool animated) {
    // Going from the equator to 60 degrees doubles the longitude span, 0.02 becoming 0.04, because
    // the cosine halves.
    CoordinateRegion region = region_;
    // The scale on the ground stays: a degree of longitude is longer nearer the equator.
    region.span.longitudeDelta *= cosOfLatitude(region_.center.latitude) / cosOfLatitude(center.latitude);
    region.center = center;
    setRegion(region, animated);
}

// Following centres at once on a known position; without one, the next setUserLocation does it.
// Turning it off leaves the region where it is.
void MapView::setUserTrackingMode(UserTrackingMode mode) {
    trackingMode_ = mode;
    if (mode != UserTrackingMode::None && userLocation_) setCenterCoordinate(userLocation_->coordinate);
}

// Lets the app feed in positions from its own location service. A report without a location keeps
// the previous one, and while the user is not shown the position is stored but not displayed.
void MapView::updateLocationData(const UserLocation& location) {
    if (location.location) setUserLocation(*location.location);
}

void MapView::setUserLocation(const Location& location) {
    userLocation_ = location;
    if (trackingMode_ != UserTrackingMode::None) setCenterCoordinate(location.coordinate);
    showUserLocationView();
    setNeedsDisplay();
}

// While away_ is set, panned still moves the map but does not tell the delegate.
void MapView::viewWillAppear() { away_ = false; }

void MapView::viewWillDisappear() {
    away_ = true;
    if (selected_) deselectAnnotation(selected_);
}

void MapView::panned(GestureRecognizer& recognizer) {
    // The cast holds because the constructor attaches this handler to a PanGestureRecognizer.
    auto& pan = static_cast<PanGestureRecognizer&>(recognizer);
    const Size size = bounds().size;
    if (size.width <= 0 || size.height <= 0) return;
    auto delegate = away_ ? nullptr : delegate_.lock();
    switch (pan.state()) {
    case GestureState::Began:
        // A person moving the map stops it following them, or the next fix would pull it back.
        trackingMode_ = UserTrackingMode::None;
        // Later steps count from this centre with the whole translation since the start, not from
        // the previous step, so rounding does not add up during a long drag.
        panStart_ = region_.center;
        if (delegate) delegate->regionWillChangeAnimated(*this, false);
        [[fallthrough]];
    case GestureState::Changed: {
        // The ground under the finger follows it: the centre moves the other way.
        const Point moved = pan.translationInView(this);
        // Uses the fitted spans, since those are what is on screen. With 0.04 degrees shown over
        // 400 points, dragging 100 points down moves the centre 0.01 degrees north; dragging right
        // moves it west.
        const CoordinateRegion shown = regionThatFits(region_);
        setCenterCoordinate({panStart_.latitude + moved.y * shown.span.latitudeDelta / size.height,
                             panStart_.longitude - moved.x * shown.span.longitudeDelta / size.width});
        break;
    }
    case GestureState::Ended:
    case GestureState::Cancelled:
        if (delegate) delegate->regionDidChangeAnimated(*this, false);
        break;
    default:
        break;
    }
}

void MapView::touchesEnded(const TouchEvent& event) {
    // A tap on the bare map puts the callout away.
    if (selected_ && bounds().contains(convertPointFrom(event.touch.locationInWindow, nullptr))) deselectAnnotation(selected_);
}

// Measures from the centre of the view. Screen y grows downwards while latitude grows northwards,
// hence the swapped subtraction: with 0.04 degrees over 400 points, a spot 0.01 north of the
// centre is at y 100. A span of zero puts everything at the centre instead of dividing by zero.
// Results may lie outside the bounds.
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
    // Streets: a grid every 0.002 degrees (every 0.0005 close up), fixed to the ground so it
    // moves with the region.
    cairo_save(cr);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_set_line_width(cr, 3);
    const double step = shown.span.latitudeDelta < 0.008 ? 0.0005 : 0.002;
    // Bounds the work when zoomed far out: if either direction would need 400 lines or more, the
    // whole grid is left out. With the 0.002 step that happens from a span of 0.8 degrees.
    if (shown.span.longitudeDelta > 0 && shown.span.latitudeDelta > 0 &&
        shown.span.longitudeDelta / step < 400 && shown.span.latitudeDelta / step < 400) {
        const double west = shown.center.longitude - shown.span.longitudeDelta / 2;
        // Starts at the first multiple of the step at or east of the left edge: for a west edge of
        // 121.4713 and a step of 0.002 that is 121.472. Starting at the edge itself would make the
        // lines stick to the screen during a pan.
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
    // Pins without a view of their own: a red head on a dark needle, the tip on the coordinate.
    for (const auto& annotation : annotations_) {
        // An annotation with its own view is already shown as a subview; painting it here too
        // would double the pin.
        if (annotationViews_.contains(annotation.get())) continue;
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

// --- Pin views ---

AnnotationView::AnnotationView(std::shared_ptr<PointAnnotation> annotation, std::string reuseIdentifier)
    : annotation_(std::move(annotation)), reuseIdentifier_(std::move(reuseIdentifier)) {
    bubble_ = std::make_shared<CalloutBubble>([this] {
        // The map is looked up when the tap comes, because the view is built before it has a
        // superview. Off a map the tap does nothing.
        if (auto* map = dynamic_cast<MapView*>(superview())) map->tappedBubble(*this);
    });
    bubbleContent_ = View::make<View>(Rect());
    // Lets touches fall through to the bubble, whose touchesEnded handles the tap.
    bubbleContent_->setUserInteractionEnabled(false);
    auto title = View::make<Label>(Rect());
    title->setFont(Font::system(14));
    title->setTextColor(Color::rgb(51, 51, 51));
    bubbleTitle_ = title;
    bubbleContent_->addSubview(title);
    bubble_->addSubview(bubbleContent_);
    addSubview(bubble_);
    layoutBubble();
}

AnnotationView::~AnnotationView() = default;

void AnnotationView::setAnnotation(std::shared_ptr<PointAnnotation> annotation) {
    annotation_ = std::move(annotation);
    layoutBubble();
}

void AnnotationView::setSelected(bool selected) {
    selected_ = selected;
    layoutBubble();
    setNeedsDisplay();
}

// Sizes the bubble to the title, capped at 220 points, and centres it above the view. A title 60
// wide gives a box of 80 by 36; over a view 20 wide it sits at x -30, y -40, leaving a gap of 4.
// It depends on the title, the view's width, the selection and canShowCallout, so a change to one
// of them shows only after this runs again.
void AnnotationView::layoutBubble() {
    auto& title = static_cast<Label&>(*bubbleTitle_);
    title.setText(annotation_ ? annotation_->title : std::string());
    const Size text = title.sizeThatFits({0, 0});
    const double width = std::min(text.width, 220.0);
    const double height = 20;
    title.setFrame(Rect(0, 0, width, height));
    bubbleContent_->setFrame(Rect(10, 8, width, height));
    const Size box{width + 20, height + 16};
    bubble_->setFrame(Rect((bounds().size.width - box.width) / 2, -box.height - 4, box.width, box.height));
    bubble_->setHidden(!(selected_ && canShowCallout));
}

void AnnotationView::touchesEnded(const TouchEvent& event) {
    // Asks the base class on purpose: this class's pointInside also accepts the open bubble, and a
    // tap there must not count as a tap on the pin.
    if (!View::pointInside(convertPointFrom(event.touch.locationInWindow, nullptr))) return;
    if (auto* map = dynamic_cast<MapView*>(superview())) map->selectAnnotation(annotation_, true);
}

// The bubble lies outside the view's bounds, so without this extension touches on it would not be
// found to belong to this view.
bool AnnotationView::pointInside(Point point) const {
    if (View::pointInside(point)) return true;
    return !bubble_->isHidden() && bubble_->frame().contains(point);
}

PinAnnotationView::PinAnnotationView(std::shared_ptr<PointAnnotation> annotation, std::string reuseIdentifier)
    : AnnotationView(std::move(annotation), std::move(reuseIdentifier)) {
    setFrame(Rect(0, 0, width, height));
    // The base constructor laid the bubble out before this frame was set, so it has to be centred
    // again for the pin's width.
    layoutBubble();
}

void PinAnnotationView::draw(cairo_t* cr, const Rect&) {
    static constexpr double colours[][3] = {{0.86, 0.16, 0.16}, {0.2, 0.7, 0.3}, {0.6, 0.3, 0.8}};
    // pinColor indexes the table directly, so the rows must keep the order of its values, and a
    // new colour needs a row.
    const auto& c = colours[int(pinColor)];
    cairo_save(cr);
    cairo_set_source_rgb(cr, 0.3, 0.3, 0.3);
    cairo_set_line_width(cr, 2);
    cairo_move_to(cr, width / 2, height);
    cairo_line_to(cr, width / 2, 14);
    cairo_stroke(cr);
    cairo_set_source_rgb(cr, c[0], c[1], c[2]);
    // The head grows by one point while selected; setSelected asks for the redraw that shows it.
    cairo_arc(cr, width / 2, 9, isSelected() ? 8.5 : 7.5, 0, 2 * std::numbers::pi);
    cairo_fill(cr);
    cairo_set_source_rgba(cr, 1, 1, 1, 0.7);
    cairo_arc(cr, width / 2 - 2.5, 6.5, 2.5, 0, 2 * std::numbers::pi);
    cairo_fill(cr);
    cairo_restore(cr);
}

// --- Geocoder ---

std::shared_ptr<Geocoder> Geocoder::create() { return std::shared_ptr<Geocoder>(new Geocoder()); }

void Geocoder::reverseGeocodeLocation(LocationCoordinate2D coordinate, Completion completion) {
    KitJournal::shared().record("map", "reverseGeocodeLocation");
    // Only a weak reference travels with the task, so dropping the geocoder before its turn
    // cancels the answer. The script is read when the task runs, so changes made until then count.
    RunLoop::main().post([weak = weak_from_this(), coordinate, completion = std::move(completion)] {
        if (!weak.lock() || !completion) return;
        const MapScript& script = MapStandin::script();
        if (script.geocodeError != SearchErrorCode::NoError) {
            completion({}, script.geocodeError);
            return;
        }
        for (const auto& [at, name] : script.places) {
            // The match is exact on both numbers; a scripted place is not found from a coordinate
            // that differs even slightly.
            if (at == coordinate) {
                completion({Placemark{name, coordinate}}, std::nullopt);
                return;
            }
        }
        // The gazetteer's place nearest the point, within the reach of a place search: a
        // position is named by the place it is at before the city it is in.
        if (const GazetteerCity* city = MapStandin::gazetteer().cityAt(coordinate)) {
            const GazetteerPlace* nearest = nullptr;
            // Starts at the 300 metre limit, which doubles as the best distance so far. Places at
            // 350, 120 and 80 metres leave it at 300, then 120, then 80. A place at exactly 300
            // still counts, and of two equally near the later one wins.
            double nearestMetres = GeoCodeSearch::kNearbyMetres;
            for (const auto& place : city->places) {
                const double metres = distanceBetween(coordinate, place.at);
                if (metres <= nearestMetres) nearest = &place, nearestMetres = metres;
            }
            if (nearest) {
                completion({Placemark{nearest->name, coordinate}}, std::nullopt);
                return;
            }
        }
        if (script.city) {
            completion({Placemark{*script.city, coordinate}}, std::nullopt);
            return;
        }
        // Nothing is known here, which is not an error: the completion gets an empty list and no
        // code, so callers must check the list before using its first entry.
        completion({}, std::nullopt);
    });
}

}  // namespace platform::kits
