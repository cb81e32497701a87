#include "platform/kits/MapKit.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <vector>

#include "platform/core/RunLoop.h"
#include "platform/core/Settings.h"
#include "platform/kits/KitJournal.h"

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

std::optional<double> parseNumber(const std::string& text) {
    if (text.empty()) return std::nullopt;
    double value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

struct ScriptState {
    std::optional<MapScript> script;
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

MapScript& MapStandin::script() {
    auto& s = state();
    if (!s.script) s.script = parseSetting(Settings::string(kStandinLocationSetting)).value_or(MapScript{});
    return *s.script;
}

void MapStandin::setScript(MapScript script) { state().script = std::move(script); }

void MapStandin::reset() {
    state().script.reset();
    state().updating.clear();
}

void MapStandin::moveTo(LocationCoordinate2D coordinate) {
    script().fix = coordinate;
    auto& updating = state().updating;
    std::erase_if(updating, [](const std::weak_ptr<LocationManager>& m) { return m.expired(); });
    for (const auto& weak : std::vector(updating)) {
        if (auto manager = weak.lock(); manager && manager->updating_) manager->deliver(coordinate);
    }
}

// --- LocationManager ---

std::shared_ptr<LocationManager> LocationManager::create() {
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
        if (script.authorization != AuthorizationStatus::NotDetermined) return;
        script.authorization = script.answer;
        auto self = weak.lock();
        if (!self) return;
        if (auto delegate = self->delegate_.lock()) delegate->didChangeAuthorizationStatus(*self, script.authorization);
        if (self->updating_) self->deliver();
    });
}

void LocationManager::startUpdatingLocation() {
    KitJournal::shared().record("map", "startUpdatingLocation");
    if (updating_) return;
    updating_ = true;
    ++generation_;
    auto& updating = state().updating;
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
            delegate->didUpdateLocation(*self, Location{at ? *at : *script.fix});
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
    if (manager_) manager_->stopUpdatingLocation();
}

void LocationService::startUserLocationService() {
    if (running_) return;
    KitJournal::shared().record("map", "startUserLocationService");
    running_ = true;
    if (!platform_) platform_ = std::make_shared<Platform>(*this);
    manager_ = LocationManager::create();
    manager_->setDelegate(platform_);
    manager_->desiredAccuracy = desiredAccuracy;
    manager_->distanceFilter = distanceFilter;
    if (auto delegate = this->delegate()) delegate->willStartLocatingUser();
    if (!running_) return;  // stopped by the delegate
    // The platform asks for permission when the service starts.
    if (LocationManager::authorizationStatus() == AuthorizationStatus::NotDetermined) {
        manager_->requestWhenInUseAuthorization();
    }
    manager_->startUpdatingLocation();
}

void LocationService::stopUserLocationService() {
    if (!running_) return;
    KitJournal::shared().record("map", "stopUserLocationService");
    running_ = false;
    if (manager_) {
        manager_->stopUpdatingLocation();
        manager_->setDelegate({});
        manager_.reset();
    }
    if (auto delegate = this->delegate()) delegate->didStopLocatingUser();
}

// --- GeoCodeSearch ---

std::shared_ptr<GeoCodeSearch> GeoCodeSearch::create() { return std::shared_ptr<GeoCodeSearch>(new GeoCodeSearch()); }

bool GeoCodeSearch::reverseGeoCode(const ReverseGeoCodeOption& option) {
    KitJournal::shared().record("map", "reverseGeoCode", {coordinateText(option.reverseGeoPoint)});
    if (pending_) return false;
    pending_ = true;
    RunLoop::main().post([weak = weak_from_this(), point = option.reverseGeoPoint] {
        auto self = weak.lock();
        if (!self) return;
        self->pending_ = false;
        auto delegate = self->delegate_.lock();
        if (!delegate) return;
        const MapScript& script = MapStandin::script();
        ReverseGeoCodeResult result;
        const bool found = script.geocodeError == SearchErrorCode::NoError;
        if (found) result.location = point;
        if (script.city && (found || script.geocodeErrorNamesCity)) {
            result.addressDetail.city = *script.city;
            result.address = *script.city;
        }
        delegate->onGetReverseGeoCodeResult(*self, result, script.geocodeError);
    });
    return true;
}

}  // namespace platform::kits
