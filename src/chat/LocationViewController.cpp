/*
 * Runs a map screen in one of two modes, fixed before its view loads: it finds and sends the
 * device's position, or shows a given one. Loading the view builds the map, the name band over it
 * and, for sending, the button, then starts the search or goes straight to the given coordinate. A
 * position reported by the map goes to the geocoder, whose answer sets the name and then calls
 * removeToLocation. Both modes meet there: it needs the loaded map, records the coordinate, moves
 * the map and places the pin.
 */
#include "chat/LocationViewController.h"

#include "platform/media/Image.h"
#include "platform/views/controls/Button.h"
#include "platform/views/controls/Label.h"
#include "platform/views/core/Bundle.h"
#include "platform/views/overlays/AlertView.h"
#include "platform/views/screens/BarButtonItem.h"
#include "platform/views/screens/NavigationController.h"
#include "ui/overlays/ViewControllerHUD.h"

namespace muyou {

using platform::Button;
using platform::Color;
using platform::Rect;
using platform::kits::LocationCoordinate2D;

namespace {
constexpr double kAddressBandHeight = 50, kAddressInset = 12;
}

LocationViewController::LocationViewController() = default;

LocationViewController::~LocationViewController() {
    if (mapView_) mapView_->setShowsUserLocation(false);
}

// Sets mode, coordinate and name before the view loads, because viewDidLoad reads them to choose
// its branch. The name is stored directly, as there is no label to update yet.
std::shared_ptr<LocationViewController> LocationViewController::initWithLocation(LocationCoordinate2D location,
                                                                                 const std::string& address) {
    auto screen = std::make_shared<LocationViewController>();
    screen->isSendLocation_ = false;
    screen->currentLocationCoordinate_ = location;
    if (!address.empty()) screen->addressString_ = address;
    return screen;
}

void LocationViewController::setAddressString(std::optional<std::string> address) {
    addressString_ = std::move(address);
    showAddress();
}

// The single place where the name reaches the band: setAddressString calls it after storing a
// name, and viewDidLoad once the label exists. A missing name and an empty one are treated alike,
// and both hide the band.
void LocationViewController::showAddress() {
    if (!addressLabel_) return;  // not loaded yet: viewDidLoad shows it
    const bool named = addressString_ && !addressString_->empty();
    addressLabel_->setText(named ? *addressString_ : std::string());
    addressBand_->setHidden(!named);
}

// The one instance lives until the program ends, so its name, pin, coordinate and delegate carry
// over from one showing to the next.
std::shared_ptr<LocationViewController> LocationViewController::defaultLocation() {
    static const auto shared = std::make_shared<LocationViewController>();
    return shared;
}

void LocationViewController::viewDidLoad() {
    ViewController::viewDidLoad();
    setTitle("位置信息");

    auto back = platform::View::make<Button>(Rect(0, 0, 44, 44), platform::ButtonType::Custom);
    back->setImage(platform::Image::named("back.png"));
    back->addTarget(platform::ControlEventTouchUpInside, [this](platform::Control&) {
        if (auto* nav = navigationController()) nav->popViewController(true);
    });
    navigationItem().setLeftBarButtonItem(platform::BarButtonItem::withCustomView(back));

    mapView_ = platform::View::make<platform::kits::MapView>(view()->bounds());
    mapView_->setAutoresizingMask(platform::FlexibleWidth | platform::FlexibleHeight);
    // shared_from_this needs a shared_ptr to own the screen already, as make_shared provides in
    // both factories here; on a screen that no shared_ptr owns it throws.
    mapView_->setDelegate(std::dynamic_pointer_cast<platform::kits::MapViewDelegate>(shared_from_this()));
    mapView_->mapType = platform::kits::MapType::Standard;
    mapView_->zoomEnabled = true;
    view()->addSubview(mapView_);

    const Rect bounds = view()->bounds();
    // Added after the map so that it lies over it. In a view 600 high the band starts at 600 - 50
    // = 550, and the flexible top margin keeps it at the foot when the height changes.
    addressBand_ = platform::View::make<platform::View>(
        Rect(0, bounds.height() - kAddressBandHeight, bounds.width(), kAddressBandHeight));
    addressBand_->setAutoresizingMask(platform::FlexibleWidth | platform::FlexibleTopMargin);
    addressBand_->setBackgroundColor(Color::rgb(0, 0, 0, 0.6));
    addressLabel_ = platform::View::make<platform::Label>(
        Rect(kAddressInset, 0, bounds.width() - 2 * kAddressInset, kAddressBandHeight));
    addressLabel_->setAutoresizingMask(platform::FlexibleWidth);
    addressLabel_->setFont(platform::Font::system(14));
    addressLabel_->setTextColor(Color::whiteColor());
    addressLabel_->setTextAlignment(platform::TextAlignment::Center);
    addressLabel_->setNumberOfLines(2);
    addressLabel_->setLineBreakMode(platform::LineBreakMode::TruncateTail);
    addressBand_->addSubview(addressLabel_);
    view()->addSubview(addressBand_);
    showAddress();

    if (isSendLocation_) {
        mapView_->setShowsUserLocation(true);
        sendButton_ = platform::View::make<Button>(Rect(0, 0, 60, 44), platform::ButtonType::Custom);
        sendButton_->setTitle("发送");
        sendButton_->setTitleColor(Color::rgb(32, 134, 158));
        sendButton_->setTitleColor(Color::whiteColor(), platform::ControlStateHighlighted);
        sendButton_->addTarget(platform::ControlEventTouchUpInside, [this](platform::Control&) { sendLocation(); });
        sendItem_ = platform::BarButtonItem::withCustomView(sendButton_);
        navigationItem().setRightBarButtonItem(sendItem_);
        setSendEnabled(false);
        startLocation();
    } else {
        removeToLocation(currentLocationCoordinate_);
    }
}

// The button is made just before the item, so one check covers both; in the show mode neither
// exists and the call does nothing.
void LocationViewController::setSendEnabled(bool enabled) {
    if (!sendItem_) return;
    sendItem_->setEnabled(enabled);
    sendButton_->setEnabled(enabled);
}

void LocationViewController::startLocation() {
    using platform::kits::LocationManager;
    if (LocationManager::locationServicesEnabled()) {
        // Kept in a member because a local manager would end with this method, before the
        // permission question is answered. Positions don't come from it but from the map view,
        // through didUpdateUserLocation.
        locationManager_ = LocationManager::create();
        locationManager_->setDelegate(std::dynamic_pointer_cast<platform::kits::LocationManagerDelegate>(shared_from_this()));
        locationManager_->distanceFilter = 5;
        locationManager_->desiredAccuracy = -2;  // best for navigation
        locationManager_->requestWhenInUseAuthorization();
    }
    if (isSendLocation_) setSendEnabled(false);
    showHudInView(*this, *view(), "定位中..");
}

void LocationViewController::didChangeAuthorizationStatus(platform::kits::LocationManager& manager,
                                                          platform::kits::AuthorizationStatus status) {
    if (status == platform::kits::AuthorizationStatus::NotDetermined) manager.requestWhenInUseAuthorization();
}

void LocationViewController::didUpdateUserLocation(platform::kits::MapView&, const platform::kits::Location& location) {
    // A new geocoder for each position, kept alive by its own answer: every lookup lands, in
    // the order the positions came.
    auto geocoder = platform::kits::Geocoder::create();
    // The answer can come after the screen has gone; a weak pointer lets it end quietly then, and
    // a pending lookup doesn't prolong the screen's life.
    std::weak_ptr<ViewController> weak = std::static_pointer_cast<ViewController>(shared_from_this());
    const LocationCoordinate2D coordinate = location.coordinate;
    geocoder->reverseGeocodeLocation(coordinate, [weak, coordinate, geocoder](const auto& places, auto error) {
        auto self = std::static_pointer_cast<LocationViewController>(weak.lock());
        // A failed or empty lookup leaves the name, the pin and the send button as they were.
        if (!self || error || places.empty()) return;
        // The name goes in before removeToLocation enables the button, so a new coordinate is not
        // offered for sending with the previous name.
        self->setAddressString(places.front().name);
        self->removeToLocation(coordinate);
    });
}

void LocationViewController::didFailToLocateUserWithError(platform::kits::MapView&,
                                                          const platform::kits::MapLocationError& error) {
    hideHud(*this);
    if (error.code == 0) {
        auto alert = std::make_shared<platform::AlertView>("", error.recoverySuggestion, std::weak_ptr<platform::AlertViewDelegate>(),
                                                           platform::Bundle::main().localizedString("ok"));
        alert->show();
    }
}

void LocationViewController::removeToLocation(LocationCoordinate2D coordinate) {
    hideHud(*this);
    currentLocationCoordinate_ = coordinate;
    // A span of 0.01 degrees is about 1.1 km from north to south, as one degree of latitude is
    // about 111 km.
    const platform::kits::CoordinateRegion region{coordinate, {0.01, 0.01}};
    mapView_->setRegion(mapView_->regionThatFits(region), true);
    if (isSendLocation_) setSendEnabled(true);
    createAnnotationWithCoords(coordinate);
}

// Keeps a single pin: the same annotation is taken off the map, moved and added again, so repeated
// positions don't pile up pins.
void LocationViewController::createAnnotationWithCoords(LocationCoordinate2D coordinate) {
    if (annotation_) {
        mapView_->removeAnnotation(annotation_);
    } else {
        annotation_ = std::make_shared<platform::kits::PointAnnotation>();
    }
    annotation_->coordinate = coordinate;
    mapView_->addAnnotation(annotation_);
}

// Goes back whether or not the delegate still exists. The delegate hears first, with the values
// last stored by removeToLocation and setAddressString.
void LocationViewController::sendLocation() {
    if (auto delegate = delegate_.lock()) {
        delegate->sendLocationLatitude(currentLocationCoordinate_.latitude, currentLocationCoordinate_.longitude,
                                       addressString_.value_or(""));
    }
    if (auto* nav = navigationController()) nav->popViewController(true);
}

}  // namespace muyou
