/*
 * Answers location and geocoding calls from a script and a gazetteer held in one process-wide
 * state. The script comes from a setting or from setScript, the gazetteer from a bundled JSON file
 * or from setGazetteer. Location reports and search results are posted to the main run loop, so
 * the answer comes after the asking call has returned; each task holds its object weakly and
 * checks that it is still there. LocationService wraps a LocationManager and forwards its reports
 * to its own delegate, while GeoCodeSearch looks points and addresses up in the gazetteer.
 */
#include "platform/kits/MapKit.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <vector>

#include "platform/core/Json.h"
#include "platform/core/Log.h"
#include "platform/core/RunLoop.h"
#include "platform/core/Settings.h"
#include "platform/core/UserDefaults.h"
#include "platform/kits/KitJournal.h"
#include "platform/views/core/Bundle.h"

namespace platform::kits {

namespace {

std::string coordinateText(LocationCoordinate2D c) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%f,%f", c.latitude, c.longitude);
    return buffer;
}

bool authorized(AuthorizationStatus status) {
    return status == AuthorizationStatus::AuthorizedAlways || status == AuthorizationStatus::AuthorizedWhenInUse;
}

std::string trim(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t");
    return std::string(text.substr(first, last - first + 1));
}

// The whole text must be a number: "31.2x" leaves characters behind the parsed part and gives
// none. from_chars skips no blanks, so callers trim first.
std::optional<double> parseNumber(const std::string& text) {
    if (text.empty()) return std::nullopt;
    double value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// An empty optional means "not loaded yet": script() and gazetteer() fill it on first use, and
// reset() empties it so that the next use loads it again.
struct ScriptState {
    std::optional<MapScript> script;
    std::optional<Gazetteer> gazetteer;
    std::vector<std::weak_ptr<LocationManager>> updating;  // managers started, for moveTo
};

ScriptState& state() {
    static ScriptState s;
    return s;
}

}  // namespace

// --- MapManager ---

bool MapManager::start(const std::string& key, std::weak_ptr<MapGeneralDelegate> delegate) {
    KitJournal::shared().record("map", "start", {key});
    // An empty key is refused before any field changes, so an earlier successful start stays in
    // force.
    if (key.empty()) return false;
    key_ = key;
    delegate_ = std::move(delegate);
    started_ = true;
    return true;
}

// --- MapStandin ---

std::optional<MapScript> MapStandin::parseSetting(const std::string& text) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    // Splits at the first two commas only, so the city may contain more of them: "31.2, 121.5, A,
    // B" gives 31.2, 121.5 and the city "A, B".
    while (parts.size() < 2) {
        const auto comma = text.find(',', start);
        if (comma == std::string::npos) break;
        parts.push_back(trim(std::string_view(text).substr(start, comma - start)));
        start = comma + 1;
    }
    parts.push_back(trim(std::string_view(text).substr(start)));
    if (parts.size() < 2) return std::nullopt;
    const auto latitude = parseNumber(parts[0]);
    const auto longitude = parseNumber(parts[1]);
    if (!latitude || !longitude || *latitude < -90 || *latitude > 90 || *longitude < -180 || *longitude > 180) {
        return std::nullopt;
    }
    MapScript script;
    script.fix = LocationCoordinate2D{*latitude, *longitude};
    if (parts.size() == 3 && !parts[2].empty()) script.city = parts[2];
    return script;
}

// Returns a reference into the shared state, so moveTo and the answer to a permission request
// write straight into the script. A setting that cannot be parsed counts as a default MapScript.
MapScript& MapStandin::script() {
    auto& s = state();
    if (!s.script) s.script = parseSetting(Settings::string(kStandinLocationSetting)).value_or(MapScript{});
    return *s.script;
}

void MapStandin::setScript(MapScript script) { state().script = std::move(script); }

void MapStandin::reset() {
    state().script.reset();
    state().gazetteer.reset();
    // This stops no manager; those started before just no longer hear of moves.
    state().updating.clear();
}

void MapStandin::moveTo(LocationCoordinate2D coordinate) {
    script().fix = coordinate;
    auto& updating = state().updating;
    std::erase_if(updating, [](const std::weak_ptr<LocationManager>& m) { return m.expired(); });
    // Stopped managers stay in the list, so updating_ decides who gets the move. The loop runs
    // over a copy, which a change of the list cannot invalidate.
    for (const auto& weak : std::vector(updating)) {
        if (auto manager = weak.lock(); manager && manager->updating_) manager->deliver(coordinate);
    }
}

const Gazetteer& MapStandin::gazetteer() {
    auto& s = state();
    if (!s.gazetteer) {
        // Set to an empty gazetteer before reading, so a missing or unreadable resource is tried
        // once and not on every lookup; cityAt and cityNamed then find nothing.
        s.gazetteer = Gazetteer{};
        if (const auto path = Bundle::main().pathForResource("gazetteer", "json")) {
            if (auto read = Gazetteer::fromJson(platform::readWholeFile(*path).value_or(""))) {
                s.gazetteer = std::move(*read);
            } else {
                logWarning("map: the gazetteer resource is not readable");
            }
        }
    }
    return *s.gazetteer;
}

void MapStandin::setGazetteer(Gazetteer gazetteer) { state().gazetteer = std::move(gazetteer); }

// --- Gazetteer ---

double distanceBetween(LocationCoordinate2D a, LocationCoordinate2D b) {
    constexpr double earthRadius = 6371000;
    constexpr double toRadians = std::numbers::pi / 180;
    const double dLat = (b.latitude - a.latitude) * toRadians;
    const double dLon = (b.longitude - a.longitude) * toRadians;
    const double h = std::sin(dLat / 2) * std::sin(dLat / 2) +
                     std::cos(a.latitude * toRadians) * std::cos(b.latitude * toRadians) * std::sin(dLon / 2) *
                         std::sin(dLon / 2);
    // Rounding can lift the root just above 1 for opposite points of the globe, where asin would
    // return NaN; min prevents that.
    return 2 * earthRadius * std::asin(std::min(1.0, std::sqrt(h)));
}

namespace {

// The order is [latitude, longitude], the reverse of GeoJSON.
std::optional<LocationCoordinate2D> pointOf(const Json& value) {
    if (!value.is_array() || value.size() != 2 || !value[0].is_number() || !value[1].is_number()) return std::nullopt;
    return LocationCoordinate2D{value[0].get<double>(), value[1].get<double>()};
}

std::string textOf(const Json& object, const char* key) {
    const auto found = object.find(key);
    return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
}

// Makes "上海市" and "上海" compare equal. A name that is nothing but the suffix is kept, and the
// result is a view into the caller's text.
std::string_view withoutCitySuffix(std::string_view name) {
    constexpr std::string_view suffix = "市";
    if (name.size() > suffix.size() && name.ends_with(suffix)) name.remove_suffix(suffix.size());
    return name;
}

}  // namespace

// All or nothing: one city without a name, centre or radius, or one place without a name or point,
// refuses the whole text. Province, district and address may be missing and are then empty.
std::optional<Gazetteer> Gazetteer::fromJson(std::string_view text) {
    const auto root = JSONObject(text);
    if (!root || !root->is_object() || !root->contains("cities") || !(*root)["cities"].is_array()) return std::nullopt;
    Gazetteer gazetteer;
    for (const Json& entry : (*root)["cities"]) {
        if (!entry.is_object()) return std::nullopt;
        GazetteerCity city{textOf(entry, "name"), textOf(entry, "province"), {}, 0, {}};
        const auto center = pointOf(entry.value("center", Json()));
        if (city.name.empty() || !center || !entry.contains("radius") || !entry["radius"].is_number()) return std::nullopt;
        city.center = *center;
        city.radius = entry["radius"].get<double>();
        for (const Json& place : entry.value("places", Json::array())) {
            const auto at = place.is_object() ? pointOf(place.value("at", Json())) : std::nullopt;
            if (!at || textOf(place, "name").empty()) return std::nullopt;
            city.places.push_back({textOf(place, "name"), textOf(place, "district"), textOf(place, "address"), *at});
        }
        gazetteer.cities.push_back(std::move(city));
    }
    return gazetteer;
}

// City circles may overlap, so the nearest centre wins among those that contain the point: 10 km
// from A (radius 50 km) and 5 km from B (radius 8 km) gives B. The pointer leads into cities and
// is valid only while that list is unchanged.
const GazetteerCity* Gazetteer::cityAt(LocationCoordinate2D point) const {
    const GazetteerCity* nearest = nullptr;
    double nearestDistance = 0;
    for (const auto& city : cities) {
        const double d = distanceBetween(point, city.center);
        if (d <= city.radius && (!nearest || d < nearestDistance)) nearest = &city, nearestDistance = d;
    }
    return nearest;
}

const GazetteerCity* Gazetteer::cityNamed(std::string_view name) const {
    const auto wanted = withoutCitySuffix(name);
    if (wanted.empty()) return nullptr;
    for (const auto& city : cities) {
        if (withoutCitySuffix(city.name) == wanted) return &city;
    }
    return nullptr;
}

// --- LocationManager ---

std::shared_ptr<LocationManager> LocationManager::create() {
    // Managers have to live in a shared_ptr, because the posted tasks find them again through
    // weak_from_this().
    return std::shared_ptr<LocationManager>(new LocationManager());
}

LocationManager::~LocationManager() = default;

AuthorizationStatus LocationManager::authorizationStatus() { return MapStandin::script().authorization; }

bool LocationManager::locationServicesEnabled() { return true; }

void LocationManager::requestWhenInUseAuthorization() {
    KitJournal::shared().record("map", "requestWhenInUseAuthorization");
    if (authorizationStatus() != AuthorizationStatus::NotDetermined) return;
    // The question stays open until the next turn of the loop, as a system prompt would.
    RunLoop::main().post([weak = weak_from_this()] {
        auto& script = MapStandin::script();
        // Checked again because the status may have been settled while the task waited, for
        // example by an earlier request; the delegate is then not told twice.
        if (script.authorization != AuthorizationStatus::NotDetermined) return;
        script.authorization = script.answer;
        auto self = weak.lock();
        if (!self) return;
        if (auto delegate = self->delegate_.lock()) delegate->didChangeAuthorizationStatus(*self, script.authorization);
        // startUpdatingLocation posts nothing while the question is open, so the first report of a
        // waiting manager is sent from here. The check comes after the delegate call, in which the
        // manager may have been stopped.
        if (self->updating_) self->deliver();
    });
}

void LocationManager::startUpdatingLocation() {
    KitJournal::shared().record("map", "startUpdatingLocation");
    if (updating_) return;
    updating_ = true;
    // Every start and stop raises the number, and a posted report carries the one it was made
    // with. If a start makes it 5, a stop 6 and a new start 7, the report posted with 5 is dropped
    // and only the one with 7 arrives.
    ++generation_;
    lastReported_.reset();
    auto& updating = state().updating;
    // A restarted manager may still be in the list from its last run; a second entry would report
    // every move twice.
    if (std::none_of(updating.begin(), updating.end(), [this](const auto& m) { return m.lock().get() == this; })) {
        updating.push_back(weak_from_this());
    }
    if (authorizationStatus() == AuthorizationStatus::NotDetermined) return;  // waits for an answer
    deliver();
}

void LocationManager::stopUpdatingLocation() {
    if (!updating_) return;
    KitJournal::shared().record("map", "stopUpdatingLocation");
    updating_ = false;
    ++generation_;
}

// Posts one report. With "at" it is a move; without, it is the script's fix at the time the task
// runs. A refused permission goes before a scripted error, and that before a position; with
// neither error nor position nothing is reported.
void LocationManager::deliver(std::optional<LocationCoordinate2D> at) {
    RunLoop::main().post([weak = weak_from_this(), generation = generation_, at] {
        auto self = weak.lock();
        if (!self || !self->updating_ || self->generation_ != generation) return;
        auto delegate = self->delegate_.lock();
        if (!delegate) return;
        const MapScript& script = MapStandin::script();
        if (!authorized(script.authorization)) {
            delegate->didFailWithError(*self, LocationError::Denied);
        } else if (script.locationError) {
            delegate->didFailWithError(*self, *script.locationError);
        } else if (at || script.fix) {
            const LocationCoordinate2D point = at ? *at : *script.fix;
            // A move within the distance filter of the last report is not news.
            if (at && self->lastReported_ && self->distanceFilter > 0 &&
                distanceBetween(*self->lastReported_, point) < self->distanceFilter) {
                // lastReported_ stays as it is, so small moves add up: with a filter of 100 m, a
                // move of 60 m is silent, and 60 m more in the same direction is 120 m from the
                // last report and is delivered.
                return;
            }
            self->lastReported_ = point;
            delegate->didUpdateLocation(*self, Location{point, std::max(self->desiredAccuracy, kFinestAccuracy)});
        }
    });
}

// --- LocationService ---

// Hands the platform manager's reports to the service's delegate.
class LocationService::Platform : public LocationManagerDelegate {
public:
    explicit Platform(LocationService& service) : service_(service) {}

    void didUpdateLocation(LocationManager&, const Location& location) override {
        if (auto delegate = service_.delegate()) delegate->didUpdateUserLocation(UserLocation{location});
    }
    void didFailWithError(LocationManager&, LocationError error) override {
        if (auto delegate = service_.delegate()) delegate->didFailToLocateUserWithError(error);
    }

private:
    LocationService& service_;  // the service owns this object
};

std::shared_ptr<LocationService> LocationService::create() {
    return std::shared_ptr<LocationService>(new LocationService());
}

LocationService::~LocationService() {
    // Ends the manager's run, so reports still queued are dropped and do not reach the service
    // through its adapter. The delegate gets no didStopLocatingUser on this path.
    if (manager_) manager_->stopUpdatingLocation();
}

void LocationService::startUserLocationService() {
    if (running_) return;
    KitJournal::shared().record("map", "startUserLocationService");
    running_ = true;
    // The manager holds its delegate weakly, so the service has to keep the adapter alive; it is
    // made once and used again by later runs.
    if (!platform_) platform_ = std::make_shared<Platform>(*this);
    manager_ = LocationManager::create();
    manager_->setDelegate(platform_);
    manager_->desiredAccuracy = desiredAccuracy;
    manager_->distanceFilter = distanceFilter;
    // running_ and manager_ are set by now, so the delegate may call stopUserLocationService from
    // here. That resets manager_, and the check below keeps the code from using it.
    if (auto delegate = this->delegate()) delegate->willStartLocatingUser();
    if (!running_) return;  // stopped by the delegate
    // The platform asks for permission when the service starts.
    if (LocationManager::authorizationStatus() == AuthorizationStatus::NotDetermined) {
        manager_->requestWhenInUseAuthorization();
    }
    // While permission is undetermined this only marks the manager as updating; the answer, which
    // comes in a later turn, then triggers the first report or the Denied error.
    manager_->startUpdatingLocation();
}

void LocationService::stopUserLocationService() {
    if (!running_) return;
    KitJournal::shared().record("map", "stopUserLocationService");
    running_ = false;
    if (manager_) {
        manager_->stopUpdatingLocation();
        // A running task may still hold the manager when the delegate stops the service from
        // inside a report; without its delegate it cannot call back into the service.
        manager_->setDelegate({});
        manager_.reset();
    }
    // Told last, when running_ is false and the manager is gone, so the delegate can start the
    // service again at once.
    if (auto delegate = this->delegate()) delegate->didStopLocatingUser();
}

// --- GeoCodeSearch ---

std::shared_ptr<GeoCodeSearch> GeoCodeSearch::create() { return std::shared_ptr<GeoCodeSearch>(new GeoCodeSearch()); }

bool GeoCodeSearch::reverseGeoCode(const ReverseGeoCodeOption& option) {
    KitJournal::shared().record("map", "reverseGeoCode", {coordinateText(option.reverseGeoPoint)});
    // One reverse search at a time: a second one is journalled but refused until the first has
    // been answered.
    if (pending_) return false;
    pending_ = true;
    RunLoop::main().post([weak = weak_from_this(), point = option.reverseGeoPoint] {
        auto self = weak.lock();
        if (!self) return;
        // Cleared before the delegate is called, so it can start the next search from its
        // callback.
        self->pending_ = false;
        auto delegate = self->delegate_.lock();
        if (!delegate) return;
        const MapScript& script = MapStandin::script();
        ReverseGeoCodeResult result;
        const bool found = script.geocodeError == SearchErrorCode::NoError;
        if (found) result.location = point;
        // A scripted city replaces the gazetteer's city name and also leaves the province empty;
        // it can even accompany an error when geocodeErrorNamesCity is set.
        if (script.city && (found || script.geocodeErrorNamesCity)) {
            result.addressDetail.city = *script.city;
            result.address = *script.city;
        }
        if (found) {
            if (const GazetteerCity* city = MapStandin::gazetteer().cityAt(point)) {
                if (!script.city) {
                    result.addressDetail = {city->province, city->name, {}};
                    result.address = city->name;
                }
                std::vector<std::pair<double, const GazetteerPlace*>> near;
                for (const auto& place : city->places) {
                    const double d = distanceBetween(point, place.at);
                    if (d <= kNearbyMetres) near.emplace_back(d, &place);
                }
                // Nearest first, and places at the same distance keep the gazetteer's order. The
                // front one then supplies address and district, in place of the bare city name.
                std::stable_sort(near.begin(), near.end(),
                                 [](const auto& a, const auto& b) { return a.first < b.first; });
                if (!near.empty()) {
                    result.address = near.front().second->address;
                    result.addressDetail.district = near.front().second->district;
                }
                for (const auto& [distance, place] : near) {
                    result.poiList.push_back({place->name, place->address, city->name, place->at});
                }
            }
        }
        delegate->onGetReverseGeoCodeResult(*self, result, script.geocodeError);
    });
    return true;
}

bool GeoCodeSearch::geoCode(const GeoCodeSearchOption& option) {
    KitJournal::shared().record("map", "geoCode", {option.city, option.address});
    // This search has its own flag, so it can wait beside a reverse search. An address of blanks
    // only is refused, since an empty text would be found in every place.
    if (geoPending_ || trim(option.address).empty()) return false;
    geoPending_ = true;
    RunLoop::main().post([weak = weak_from_this(), option] {
        auto self = weak.lock();
        if (!self) return;
        self->geoPending_ = false;
        auto delegate = self->delegate_.lock();
        if (!delegate) return;
        GeoCodeResult result;
        SearchErrorCode error = SearchErrorCode::ResultNotFound;
        if (const GazetteerCity* city = MapStandin::gazetteer().cityNamed(option.city)) {
            // Set before any place is matched: a known city with an unknown address answers
            // ResultNotFound but still carries the city's centre.
            result.location = city->center;
            const std::string wanted = trim(option.address);
            const GazetteerPlace* match = nullptr;
            for (const auto& place : city->places) {
                if (place.name == wanted) {
                    match = &place;
                    break;
                }
                // The first partial match is only kept in reserve. For "Park" with the places
                // "Park Hotel" and "Park", the hotel is noted first, then the exact name replaces
                // it and ends the loop.
                if (!match && (place.name.find(wanted) != std::string::npos ||
                               place.address.find(wanted) != std::string::npos)) {
                    match = &place;
                }
            }
            if (match) {
                result = {match->at, match->address};
                error = SearchErrorCode::NoError;
            }
        }
        delegate->onGetGeoCodeResult(*self, result, error);
    });
    return true;
}

}  // namespace platform::kits
