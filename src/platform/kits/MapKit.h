#pragma once
// The map kit: its manager, which the app starts once with its access key; the location service,
// which reports the device's position to its delegate; the geocoder, which turns a coordinate
// into an address with its city; and the platform's own location manager with its authorisation
// states. Every call the app makes is recorded in the KitJournal under "map".
//
// Nothing here reaches a map service. Names of places come from the gazetteer (Gazetteer, read
// from the resource "gazetteer.json" unless a test sets another): a few cities, each with named
// places. What the device "sees" is a script (MapStandin): the fix,
// the city at it, the errors, the authorisation and the user's answer to the permission request.
// Tests set it; the desktop run reads it from the setting "StandinLocation" ("lat,lon,city", or
// "lat,lon" for a fix without a city, or empty for no fix at all).
//
// A started location service first needs the platform's authorisation: while it is not
// determined, starting asks the when-in-use question and the script's answer comes back; when it
// is refused (restricted or denied) the delegate is told of a failure. With authorisation the
// fix (when the script has one) or the script's location error is reported. Reports and
// geocoder results come on the main loop, never inside the call that started them, so a
// delegate may stop the service or drop the geocoder while it is told.
//
// Main thread only.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform::kits {

// What the map service tells the app about its network and its key. Optional methods: the
// defaults do nothing.
class MapGeneralDelegate {
public:
    virtual ~MapGeneralDelegate() = default;
    virtual void onGetNetworkState(int error) { (void)error; }
    virtual void onGetPermissionState(int error) { (void)error; }
};

class MapManager {
public:
    // Starts the kit with the access key; false (and not started) for an empty key.
    bool start(const std::string& key, std::weak_ptr<MapGeneralDelegate> delegate = {});
    bool isStarted() const { return started_; }
    const std::string& key() const { return key_; }

private:
    bool started_ = false;
    std::string key_;
    std::weak_ptr<MapGeneralDelegate> delegate_;
};

// --- Positions ---

struct LocationCoordinate2D {
    double latitude = 0;
    double longitude = 0;
    bool operator==(const LocationCoordinate2D&) const = default;
};

struct Location {
    LocationCoordinate2D coordinate;
    double horizontalAccuracy = 0;  // metres: the fix lies within this of the coordinate
};

// What the location service reports: the user's location, when it has one.
struct UserLocation {
    std::optional<Location> location;
};

// Why a location could not be had (the error of a failure report).
enum class LocationError {
    LocationUnknown = 0,  // no fix could be had
    Denied = 1,           // the user or the device refused location
    Network = 2,          // the network was needed and not there
};

// A point a map shows: its coordinate, and the title and subtitle of its callout (none: no
// text). Implemented by the app's own annotation records.
class MapAnnotationProtocol {
public:
    virtual ~MapAnnotationProtocol() = default;
    virtual LocationCoordinate2D coordinate() const = 0;
    virtual std::optional<std::string> title() const { return std::nullopt; }
    virtual std::optional<std::string> subtitle() const { return std::nullopt; }
};

// --- Platform location manager ---

// The platform's authorisation for location, as the device keeps it for the app.
enum class AuthorizationStatus {
    NotDetermined = 0,
    Restricted = 1,
    Denied = 2,
    AuthorizedAlways = 3,
    AuthorizedWhenInUse = 4,
};

class LocationManager;

class LocationManagerDelegate {
public:
    virtual ~LocationManagerDelegate() = default;
    virtual void didChangeAuthorizationStatus(LocationManager& manager, AuthorizationStatus status) {
        (void)manager, (void)status;
    }
    virtual void didUpdateLocation(LocationManager& manager, const Location& location) { (void)manager, (void)location; }
    virtual void didFailWithError(LocationManager& manager, LocationError error) { (void)manager, (void)error; }
};

class LocationManager : public std::enable_shared_from_this<LocationManager> {
public:
    static std::shared_ptr<LocationManager> create();
    ~LocationManager();

    // The app's authorisation now (the script's, changed by an answered request).
    static AuthorizationStatus authorizationStatus();
    static bool locationServicesEnabled();

    // The finest accuracy the device can give, as a desiredAccuracy.
    static constexpr double kAccuracyBest = -1;

    void setDelegate(std::weak_ptr<LocationManagerDelegate> delegate) { delegate_ = std::move(delegate); }
    // Metres: a fix is reported as fine as this, never finer than the device's kFinestAccuracy.
    double desiredAccuracy = 100;
    // Metres: a move shorter than this from the last reported position is not reported; 0: every change.
    double distanceFilter = 0;
    static constexpr double kFinestAccuracy = 5;

    // Asks the when-in-use question while the authorisation is not determined; the script's
    // answer becomes the authorisation and is told to the delegate. Otherwise nothing.
    void requestWhenInUseAuthorization();
    // With authorisation, reports the script's fix or location error once; without, a Denied
    // failure; not determined: nothing until an answer arrives.
    void startUpdatingLocation();
    void stopUpdatingLocation();
    bool isUpdating() const { return updating_; }

private:
    friend class MapStandin;
    LocationManager() = default;
    // Reports on a later turn: the script's fix then, or `at` (a move) when given.
    void deliver(std::optional<LocationCoordinate2D> at = std::nullopt);

    std::weak_ptr<LocationManagerDelegate> delegate_;
    bool updating_ = false;
    unsigned generation_ = 0;  // a start after a stop drops the reports of the earlier one
    std::optional<LocationCoordinate2D> lastReported_;  // for the distance filter
};

// --- Location service ---

class LocationService;

class LocationServiceDelegate {
public:
    virtual ~LocationServiceDelegate() = default;
    virtual void willStartLocatingUser() {}
    virtual void didUpdateUserHeading(const UserLocation& userLocation) { (void)userLocation; }
    virtual void didUpdateUserLocation(const UserLocation& userLocation) { (void)userLocation; }
    virtual void didFailToLocateUserWithError(LocationError error) { (void)error; }
    virtual void didStopLocatingUser() {}
};

class LocationService : public std::enable_shared_from_this<LocationService> {
public:
    static constexpr double kDefaultDesiredAccuracy = 10;   // metres (the kit's "best")
    static constexpr double kDefaultDistanceFilter = 0;     // metres; 0: every change

    static std::shared_ptr<LocationService> create();
    ~LocationService();

    std::shared_ptr<LocationServiceDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<LocationServiceDelegate> delegate) { delegate_ = std::move(delegate); }
    double desiredAccuracy = kDefaultDesiredAccuracy;
    double distanceFilter = kDefaultDistanceFilter;

    // Tells willStartLocatingUser, then (as the header says) asks for authorisation and reports
    // the fix or a failure. Starting a running service does nothing.
    void startUserLocationService();
    // Tells didStopLocatingUser; reports not yet delivered are dropped. Nothing when stopped.
    void stopUserLocationService();
    bool isRunning() const { return running_; }

private:
    LocationService() = default;
    class Platform;  // the wiring to the platform's location manager

    std::weak_ptr<LocationServiceDelegate> delegate_;
    std::shared_ptr<LocationManager> manager_;
    std::shared_ptr<Platform> platform_;
    bool running_ = false;
};

// --- Geocoder ---

struct ReverseGeoCodeOption {
    LocationCoordinate2D reverseGeoPoint;
};

struct AddressComponent {
    std::string province;
    std::string city;  // empty when the place lies in no city
    std::string district;
};

// A named place near a looked-up point.
struct PoiInfo {
    std::string name;
    std::string address;
    std::string city;
    LocationCoordinate2D pt;
};

struct ReverseGeoCodeResult {
    LocationCoordinate2D location;  // the located coordinate; meaningless when the error is not 0
    AddressComponent addressDetail;
    std::string address;            // the nearest place's address, else the city's name
    std::vector<PoiInfo> poiList;   // the places within kNearbyMetres, nearest first
};

// An address to find within a city ("上海" and "上海市" name the same city).
struct GeoCodeSearchOption {
    std::string city;
    std::string address;
};

struct GeoCodeResult {
    LocationCoordinate2D location;  // an address not found in a known city: the city's centre
    std::string address;
};

// The error code of a geocoder result.
enum class SearchErrorCode {
    NoError = 0,
    AmbiguousKeyword = 1,
    AmbiguousRoadAddress = 2,
    NotSupportBusInCity = 3,
    NotSupportBus = 4,
    ResultNotFound = 5,
    PermissionUnfinished = 6,
    KeyError = 7,
    NetworkError = 8,
};

class GeoCodeSearch;

class GeoCodeSearchDelegate {
public:
    virtual ~GeoCodeSearchDelegate() = default;
    virtual void onGetGeoCodeResult(GeoCodeSearch& searcher, const GeoCodeResult& result, SearchErrorCode error) {
        (void)searcher, (void)result, (void)error;
    }
    virtual void onGetReverseGeoCodeResult(GeoCodeSearch& searcher, const ReverseGeoCodeResult& result,
                                           SearchErrorCode error) {
        (void)searcher, (void)result, (void)error;
    }
};

class GeoCodeSearch : public std::enable_shared_from_this<GeoCodeSearch> {
public:
    static std::shared_ptr<GeoCodeSearch> create();

    void setDelegate(std::weak_ptr<GeoCodeSearchDelegate> delegate) { delegate_ = std::move(delegate); }

    // Sends the question; the result comes later with the city at the point (the script's when
    // it names one, else the gazetteer's), the address and the places near it, and the script's
    // geocode error. False (nothing sent) while an earlier question is unanswered.
    bool reverseGeoCode(const ReverseGeoCodeOption& option);
    // Looks the address up among the city's places (a place whose name or address holds the
    // text, the name matching whole first); the answer comes later. Not found: ResultNotFound,
    // at the city's centre when the gazetteer knows the city, else at (0, 0). False (nothing
    // sent) for a blank address or while an earlier lookup is unanswered.
    bool geoCode(const GeoCodeSearchOption& option);

    static constexpr double kNearbyMetres = 300;  // how far the places of a reverse geocoding reach

private:
    GeoCodeSearch() = default;
    std::weak_ptr<GeoCodeSearchDelegate> delegate_;
    bool pending_ = false;
    bool geoPending_ = false;
};

// --- The gazetteer ---

struct GazetteerPlace {
    std::string name;
    std::string district;
    std::string address;
    LocationCoordinate2D at;
};

struct GazetteerCity {
    std::string name;      // "上海市"
    std::string province;  // "上海市"
    LocationCoordinate2D center;
    double radius = 0;     // metres from the centre that belong to the city
    std::vector<GazetteerPlace> places;
};

struct Gazetteer {
    std::vector<GazetteerCity> cities;

    // Read from its JSON text (as the resource holds it); none when it is not that shape.
    static std::optional<Gazetteer> fromJson(std::string_view text);
    // The city whose reach holds the point, the nearest centre first; none outside all.
    const GazetteerCity* cityAt(LocationCoordinate2D point) const;
    // The city of the name, with or without its trailing "市".
    const GazetteerCity* cityNamed(std::string_view name) const;
};

// Metres along the ground between two points.
double distanceBetween(LocationCoordinate2D a, LocationCoordinate2D b);

// --- The script of what the device sees ---

struct MapScript {
    std::optional<LocationCoordinate2D> fix = {};     // none: no fix ever comes
    std::optional<std::string> city = {};             // the city at the fix; none: an address without one
    std::optional<LocationError> locationError = {};  // reported instead of the fix
    SearchErrorCode geocodeError = SearchErrorCode::NoError;
    // With an error: the answer still names the city (a partial answer), without a coordinate.
    bool geocodeErrorNamesCity = false;
    AuthorizationStatus authorization = AuthorizationStatus::AuthorizedWhenInUse;
    // What the user answers to the when-in-use question.
    AuthorizationStatus answer = AuthorizationStatus::AuthorizedWhenInUse;
    // Names of places at coordinates, for the platform's reverse geocoder (MapView.h).
    std::vector<std::pair<LocationCoordinate2D, std::string>> places = {};
};

class MapStandin {
public:
    // The script in force: the one set, or, when none was, the one the setting
    // "StandinLocation" gives (read at the first use after each reset).
    static MapScript& script();
    static void setScript(MapScript script);
    // Parses the setting's text: "lat,lon[,city]"; none for an empty or malformed text.
    static std::optional<MapScript> parseSetting(const std::string& text);
    // Back to reading the setting; the authorisation is read from the script again; the
    // gazetteer is the resource's again.
    static void reset();
    // The gazetteer in force: the one set, else the resource's (empty when it is missing).
    static const Gazetteer& gazetteer();
    static void setGazetteer(Gazetteer gazetteer);
    // The device moves: the script's fix becomes `coordinate`, and every location manager
    // updating now reports it (on a later turn of the main loop), as a walk would.
    static void moveTo(LocationCoordinate2D coordinate);
};

inline constexpr const char* kStandinLocationSetting = "StandinLocation";

}  // namespace platform::kits
