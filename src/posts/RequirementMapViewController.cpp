/*
 * Runs the map screen as a chain of asynchronous lookups. A location fix, a text search or a
 * finished pan yields a point, reverseGeoCode asks for its surroundings, and the answer replaces
 * the pins. Tapping a pin's bubble or confirming the typed text leads to handOver, which calls the
 * opener's block and pops the screen. The map and location delegates are attached on each
 * appearance and detached on each disappearance, and the geocoder is dropped and rebuilt on
 * demand.
 */
#include "posts/RequirementMapViewController.h"

#include "platform/media/Image.h"
#include "platform/views/controls/Button.h"
#include "platform/views/controls/Label.h"
#include "platform/views/controls/TextField.h"
#include "platform/views/core/GestureRecognizer.h"
#include "platform/views/core/Screen.h"
#include "platform/views/screens/NavigationController.h"
#include "rentout/RentoutRules.h"
#include "ui/base/ColorUtil.h"
#include "ui/overlays/JRToast.h"

namespace muyou {

using namespace platform::kits;
using platform::Button;
using platform::Color;
using platform::Rect;

namespace {

constexpr const char* kMapPickerPinIdentifier = "xidanMark";
constexpr const char* kMapPickerBlankToast = "请填写内容";

// The fallback repeats the same colour, so a failed parse of the hex text changes nothing on
// screen.
Color mapPickerTextColor() { return colorWithHexString("#676767").value_or(Color::rgb(0x67, 0x67, 0x67)); }

std::shared_ptr<Button> mapPickerTopBarButton(const std::string& title, const Rect& frame) {
    auto button = platform::View::make<Button>(frame, platform::ButtonType::System);
    button->setTitle(title);
    button->setTitleColor(mapPickerTextColor());
    return button;
}

}  // namespace

RequirementMapViewController::RequirementMapViewController() = default;

// The service exists only once the view has loaded, hence the check. Its delegate is cleared
// before the stop so that stopping cannot call back into an object being destroyed.
// viewWillDisappear clears the delegate but leaves the service running, so a search for a position
// still under way ends here.
RequirementMapViewController::~RequirementMapViewController() {
    if (locService_) {
        locService_->setDelegate({});
        locService_->stopUserLocationService();
    }
}

void RequirementMapViewController::viewDidLoad() {
    BaseViewController::viewDidLoad();
    setTitleLabelString("地址选取");
    if (auto* navigation = navigationController()) navigation->navigationBar().setTranslucent(false);
    // Must be set before buildTopBar, which uses it as the city button's title.
    area_ = "上海";
    // Means that the next finished region change is due a lookup, not just the first one:
    // regionWillChangeAnimated sets it again for each move.
    isFirstLocation_ = true;

    const auto screen = platform::Screen::main().bounds().size;
    mapView_ = platform::View::make<MapView>(Rect(0, 0, screen.width, screen.height - 44));
    mapView_->setZoomLevel(20);
    mapView_->isSelectedAnnotationViewFront = true;
    view()->addSubview(mapView_);

    // Added after the map so that the bar and the button lie on top of it.
    buildTopBar();
    buildBackCenterButton();

    locService_ = LocationService::create();
    locService_->desiredAccuracy = 3000;  // three kilometres will do for a place near the user
    locService_->distanceFilter = 100;
}

void RequirementMapViewController::buildTopBar() {
    const double width = platform::Screen::main().bounds().size.width;
    auto bar = platform::View::make<platform::View>(Rect(0, 0, width, 30));
    bar->setBackgroundColor(Color::whiteColor());
    bar->setAlpha(0.9);
    view()->addSubview(bar);

    cityBtn_ = platform::View::make<Button>(Rect(0, 0, 40, 30), platform::ButtonType::Custom);
    cityBtn_->setTitle(area_);
    cityBtn_->setTitleColor(mapPickerTextColor());
    cityBtn_->addTarget(platform::ControlEventTouchUpInside, [this](platform::Control&) {
        auto picker = std::make_shared<SelectCityViewController>();
        // The cast picks the delegate interface out of the shared pointer. Like the other
        // shared_from_this calls here, it needs the controller to be owned by a shared_ptr. The
        // choice comes back through CitySelect.
        picker->setDelegate(std::dynamic_pointer_cast<CitySelectDelegate>(shared_from_this()));
        if (auto* navigation = navigationController()) navigation->pushViewController(picker, true);
    });
    bar->addSubview(cityBtn_);

    searchBar_ = platform::View::make<platform::SearchBar>(Rect(50, 0, width - 140, 30));
    searchBar_->setPlaceholder("请输入地点");
    searchBar_->setDelegate(std::dynamic_pointer_cast<platform::SearchBarDelegate>(shared_from_this()));
    // Looks at the bar's direct subviews and stops at the first text field; if none is found
    // there, the text keeps its default colour.
    for (const auto& sub : searchBar_->subviews()) {
        if (auto* field = dynamic_cast<platform::TextField*>(sub.get())) {
            field->setTextColor(mapPickerTextColor());
            break;
        }
    }
    bar->addSubview(searchBar_);

    // The fixed widths add up to the screen's: at 320 the search bar spans 50 to 230, "搜索" 235 to
    // 275 and "确定" 280 to 320. Widening one piece means narrowing another.
    const double searchX = searchBar_->frame().origin.x + searchBar_->frame().size.width + 5;
    auto search = mapPickerTopBarButton("搜索", Rect(searchX, 5, 40, 20));
    search->addTarget(platform::ControlEventTouchUpInside, [this](platform::Control&) { searchBtnAction(); });
    bar->addSubview(search);
    auto confirm = mapPickerTopBarButton("确定", Rect(searchX + 45, 5, 40, 20));
    confirm->addTarget(platform::ControlEventTouchUpInside, [this](platform::Control&) { confirmBtnAction(); });
    bar->addSubview(confirm);
}

void RequirementMapViewController::buildBackCenterButton() {
    const double height = platform::Screen::main().bounds().size.height;
    backCenterBtn_ = platform::View::make<Button>(Rect(20, height - 154, 40, 40), platform::ButtonType::Custom);
    backCenterBtn_->setBackgroundImage(platform::Image::named("定位"));
    backCenterBtn_->setAccessibilityLabel("定位");
    // centerPt_ is read at the tap, not when the button is built, so the map goes to the latest
    // fix, fallback or search result.
    backCenterBtn_->addTarget(platform::ControlEventTouchUpInside,
                              [this](platform::Control&) { mapView_->setCenterCoordinate(centerPt_); });
    view()->addSubview(backCenterBtn_);
}

void RequirementMapViewController::viewWillAppear(bool animated) {
    BaseViewController::viewWillAppear(animated);
    mapView_->viewWillAppear();
    auto self = shared_from_this();
    mapView_->setDelegate(std::dynamic_pointer_cast<MapViewDelegate>(self));
    locService_->setDelegate(std::dynamic_pointer_cast<LocationServiceDelegate>(self));
    // The user's location is hidden while the tracking mode changes and shown again afterwards, so
    // that the display starts in the new mode.
    mapView_->setShowsUserLocation(false);
    mapView_->setUserTrackingMode(UserTrackingMode::Follow);
    mapView_->setShowsUserLocation(true);
    // Runs on every appearance, so coming back from the city picker also asks for a new fix, which
    // then moves centerPt_ back to the user.
    locService_->startUserLocationService();
}

void RequirementMapViewController::viewWillDisappear(bool animated) {
    BaseViewController::viewWillDisappear(animated);
    mapView_->viewWillDisappear();
    // Pairs with viewWillAppear: both delegates are attached again there, so callbacks do not work
    // on a screen that is going away.
    mapView_->setDelegate({});
    locService_->setDelegate({});
    // The next lookup creates a new geocoder with its delegate set.
    geoCodeSearch_.reset();
}

// Creates the geocoder on first use. Callers should come through here rather than use
// geoCodeSearch_, which is null at the start, after the screen disappears and after each new fix.
GeoCodeSearch& RequirementMapViewController::geoCodeSearch() {
    if (!geoCodeSearch_) {
        geoCodeSearch_ = GeoCodeSearch::create();
        geoCodeSearch_->setDelegate(std::dynamic_pointer_cast<GeoCodeSearchDelegate>(shared_from_this()));
    }
    return *geoCodeSearch_;
}

void RequirementMapViewController::reverseGeoCode(LocationCoordinate2D point) {
    geoCodeSearch().reverseGeoCode({point});
}

// --- Location ---

void RequirementMapViewController::didUpdateUserLocation(const UserLocation& userLocation) {
    // An update without a position is skipped and the service keeps running, so a later update can
    // still deliver one.
    if (!userLocation.location) return;
    mapView_->updateLocationData(userLocation);
    // One fix is enough; without the stop, further updates would keep resetting centerPt_ and
    // replacing the pins while the user looks around.
    locService_->stopUserLocationService();
    const LocationCoordinate2D point = userLocation.location->coordinate;
    // Kept apart from centerPt_, which a later search overwrites, so the user's own pin stays at
    // the located position.
    myLatitude_ = point.latitude;
    myLongitude_ = point.longitude;
    centerPt_ = point;
    geoCodeSearch_.reset();  // a new one for the new position
    reverseGeoCode(point);
}

void RequirementMapViewController::didFailToLocateUserWithError(LocationError) {
    mapView_->setCenterCoordinate(kFallbackPoint);
    // Stored as well as shown, so that "定位" returns to the fallback point too.
    centerPt_ = kFallbackPoint;
    reverseGeoCode(kFallbackPoint);
}

// --- The map ---

void RequirementMapViewController::regionWillChangeAnimated(MapView&, bool) { isFirstLocation_ = true; }

void RequirementMapViewController::regionDidChangeAnimated(MapView& map, bool) {
    // Lets one lookup through per announced move: after one start, a first end callback clears the
    // flag and a second one does nothing.
    if (!isFirstLocation_) return;
    isFirstLocation_ = false;
    reverseGeoCode(map.centerCoordinate());
}

void RequirementMapViewController::onGetReverseGeoCodeResult(GeoCodeSearch&, const ReverseGeoCodeResult& result,
                                                             SearchErrorCode error) {
    // The map has no overlays: the pins are all it carries.
    mapView_->removeAnnotations(mapView_->annotations());
    myAddressItem_ = std::make_shared<PointAnnotation>(PointAnnotation{{myLatitude_, myLongitude_}, result.address});
    mapView_->addAnnotation(myAddressItem_);
    // After an error the user's own pin is back on the map, but no nearby places are added.
    if (error != SearchErrorCode::NoError) return;
    for (const auto& place : result.poiList) {
        // The title is the place's address, not its name, because the bubble's title is what goes
        // back to the opener.
        mapView_->addAnnotation(std::make_shared<PointAnnotation>(PointAnnotation{place.pt, place.address}));
    }
}

std::shared_ptr<AnnotationView> RequirementMapViewController::viewForAnnotation(
    MapView& map, const std::shared_ptr<PointAnnotation>& annotation) {
    // Views are reused under the same identifier they are created with. The settings below are
    // applied either way, so a recycled pin looks and behaves like a new one.
    auto pin = std::dynamic_pointer_cast<PinAnnotationView>(map.dequeueReusableAnnotationView(kMapPickerPinIdentifier));
    if (!pin) pin = platform::View::make<PinAnnotationView>(annotation, kMapPickerPinIdentifier);
    pin->pinColor = PinColor::Red;
    pin->animatesDrop = true;
    // Lifts the view by half its height so that its bottom edge, not its middle, marks the
    // coordinate: a pin 40 points high moves up by 20.
    pin->centerOffset = {0, -pin->frame().size.height / 2};
    pin->canShowCallout = true;
    pin->draggable = false;
    return pin;
}

void RequirementMapViewController::didSelectAnnotationView(MapView& map, AnnotationView& view) {
    // Pins of nearby places can overlap; raising the selected one keeps its neighbours from
    // covering it.
    map.bringSubviewToFront(&view);
    view.setNeedsDisplay();
}

void RequirementMapViewController::annotationViewForBubble(MapView&, AnnotationView& view) {
    // The title is read from the bubble's labels, as the bubble shows it.
    for (const auto& part : view.paopaoView().subviews()) {
        // Searches exactly two levels below the bubble, so a change in how the bubble nests its
        // labels would leave nothing to find.
        for (const auto& sub : part->subviews()) {
            const auto* label = dynamic_cast<const platform::Label*>(sub.get());
            if (!label) continue;
            const std::string text = label->text();
            // The first label that passes wins. Empty labels and the user's own title are passed
            // over, and if no label is left the tap does nothing.
            if (text.empty() || text == kMyLocationTitle) continue;
            // Without a block the screen stays open, unlike "确定", which still pops.
            if (!mapBlock) return;
            handOver(text);
            return;
        }
    }
}

// --- Search and confirm ---

void RequirementMapViewController::searchBtnAction() {
    if (rentout::isBlankString(std::optional<std::string>(searchBarStr_))) {
        JRToast::showWithText(kMapPickerBlankToast, 1);
        return;
    }
    // Passes on to the same handler that serves the search bar's own search action, so both start
    // an identical lookup.
    searchButtonClicked(*searchBar_);
}

void RequirementMapViewController::searchButtonClicked(platform::SearchBar&) {
    // The city is read at this moment, so a newly chosen one applies from the next search on.
    geoCodeSearch().geoCode({area_, searchBarStr_});
    view()->endEditing(true);
}

void RequirementMapViewController::onGetGeoCodeResult(GeoCodeSearch&, const GeoCodeResult& result, SearchErrorCode) {
    mapView_->setCenterCoordinate(result.location);
    centerPt_ = result.location;
    // The search yields just a point; this second lookup supplies the pins around it.
    reverseGeoCode(result.location);
}

void RequirementMapViewController::confirmBtnAction() {
    if (rentout::isBlankString(std::optional<std::string>(searchBarStr_))) {
        JRToast::showWithText(kMapPickerBlankToast, 1);
        return;
    }
    if (mapBlock) {
        // Hands over the text in the field, whether or not it was ever searched for on the map.
        handOver(searchBarStr_);
    } else if (auto* navigation = navigationController()) {
        navigation->popViewController(true);
    }
}

void RequirementMapViewController::handOver(const std::string& text) {
    // Kept alive until it has popped itself, whatever the block does.
    auto self = shared_from_this();
    // Called before the pop, so the opener has the address by the time its screen comes back.
    if (mapBlock) mapBlock(text);
    if (auto* navigation = navigationController()) navigation->popViewController(true);
}

// --- Search bar ---

void RequirementMapViewController::searchBarTextDidBeginEditing(platform::SearchBar&) {
    // Created once and reused. It sits on the view only while the search bar is being edited, so
    // that a tap elsewhere closes the keyboard.
    if (!tap_) {
        tap_ = std::make_shared<platform::TapGestureRecognizer>([this](platform::GestureRecognizer&) {
            view()->endEditing(true);
        });
        tap_->setCancelsTouchesInView(false);  // a tap on a button still reaches it
    }
    view()->addGestureRecognizer(tap_);
}

void RequirementMapViewController::searchBarTextDidEndEditing(platform::SearchBar&) {
    if (tap_) view()->removeGestureRecognizer(tap_.get());
}

void RequirementMapViewController::textDidChange(platform::SearchBar&, const std::string& text) {
    // Search and confirm read this copy, not the bar itself, so it has to follow every edit.
    searchBarStr_ = text;
}

// --- City ---

void RequirementMapViewController::CitySelect(const CityInfo& city) {
    // Updates the search city and its button together; no search starts and the pins stay as they
    // are.
    area_ = city.areaName;
    cityBtn_->setTitle(area_);
}

}  // namespace muyou
