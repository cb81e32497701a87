#include "standin/StandinHome.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>

namespace muyou::standin {

using json = nlohmann::json;

namespace {

constexpr int kDefaultPageSize = 10;
constexpr int kLargestPage = 50;
constexpr std::int64_t kEveryClass = 999;

std::optional<std::string> fieldOf(const HomeFields& fields, const char* name) {
    const auto it = fields.find(name);
    if (it == fields.end() || it->second.empty()) return std::nullopt;
    return it->second;
}

std::optional<std::int64_t> integerOfText(const std::string& text) {
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

std::optional<double> doubleOf(const std::string& text) {
    try {
        std::size_t used = 0;
        const double value = std::stod(text, &used);
        if (used != text.size() || !std::isfinite(value)) return std::nullopt;
        return value;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::optional<std::int64_t> integerField(const HomeFields& fields, const char* name) {
    const auto text = fieldOf(fields, name);
    return text ? integerOfText(*text) : std::nullopt;
}

std::int64_t recordInteger(const json& record, const char* key) {
    const auto it = record.find(key);
    if (it == record.end()) return 0;
    if (it->is_number()) return it->get<std::int64_t>();
    if (it->is_string()) return integerOfText(it->get<std::string>()).value_or(0);
    return 0;
}

bool inAgeBand(std::int64_t age, std::int64_t band) {
    switch (band) {
    case 0: return age < 20;
    case 1: return age >= 20 && age < 25;
    case 2: return age >= 25 && age < 30;
    case 3: return age >= 30 && age < 35;
    case 4: return age >= 35;
    default: return true;  // an unknown band narrows nothing
    }
}

bool selected(const json& user, const HomeFields& fields) {
    if (const auto area = integerField(fields, "area"); area && recordInteger(user, "area") != *area) return false;
    if (const auto gender = integerField(fields, "gender"); gender && recordInteger(user, "gender") != *gender) return false;
    if (const auto band = integerField(fields, "ageRange"); band && !inAgeBand(recordInteger(user, "age"), *band)) {
        return false;
    }
    if (const auto rentType = integerField(fields, "rentType");
        rentType && *rentType != kEveryClass && recordInteger(user, "skillClass") != *rentType) {
        return false;
    }
    if (fieldOf(fields, "type") == "2" && recordInteger(user, "type") != 2) return false;
    return true;
}

// Squared distance on a flat map, enough to order people near one another.
std::optional<double> distance(const json& user, double lat, double lon) {
    const auto latIt = user.find("lat"), lonIt = user.find("lon");
    if (latIt == user.end() || lonIt == user.end() || !latIt->is_number() || !lonIt->is_number()) return std::nullopt;
    const double dLat = latIt->get<double>() - lat;
    const double dLon = (lonIt->get<double>() - lon) * std::cos(lat * M_PI / 180);
    return dLat * dLat + dLon * dLon;
}

json element(const json& user, const std::function<std::string(const std::string&)>& photoUrl) {
    const auto value = [&](const char* key) { return user.contains(key) ? user[key] : json(); };
    const auto photo = user.find("personalimages");
    return json{{"id", value("_id")},
                {"age", value("age")},
                {"area", value("area")},
                {"createTime", value("registerDate")},
                {"gender", value("gender")},
                {"nickname", value("nickname")},
                {"obtype", 0},
                {"personalImage", photo != user.end() && photo->is_string() ? json(photoUrl(photo->get<std::string>())) : json()},
                {"type", value("type")},
                {"star", recordInteger(user, "star")}};
}

}  // namespace

json homePage(const std::vector<json>& users, const HomeFields& fields,
              const std::function<std::string(const std::string&)>& photoUrl) {
    std::vector<const json*> chosen;
    for (const json& user : users) {
        if (user.is_object() && selected(user, fields)) chosen.push_back(&user);
    }

    const auto number = [&](const char* name) {
        const auto text = fieldOf(fields, name);
        return text ? doubleOf(*text) : std::nullopt;
    };
    const auto lat = number("lat"), lon = number("lon");
    const bool nearestFirst = fieldOf(fields, "orderByDist") == "true" && lat && lon;
    const auto starred = [](const json* user) { return recordInteger(*user, "star") >= 1; };
    std::stable_sort(chosen.begin(), chosen.end(), [&](const json* a, const json* b) {
        if (nearestFirst) {
            const auto da = distance(*a, *lat, *lon);
            const auto db = distance(*b, *lat, *lon);
            if (da.has_value() != db.has_value()) return da.has_value();
            if (da && *da != *db) return *da < *db;
        } else if (starred(a) != starred(b)) {
            return starred(a);
        }
        return recordInteger(*a, "_id") < recordInteger(*b, "_id");
    });

    const auto pageSize = std::clamp<std::int64_t>(integerField(fields, "pageSize").value_or(kDefaultPageSize), 1, kLargestPage);
    std::int64_t offset = std::max<std::int64_t>(integerField(fields, "from").value_or(0), 0);
    if (offset == 1) offset = std::count_if(chosen.begin(), chosen.end(), starred);

    json page = json::array();
    for (auto i = static_cast<std::size_t>(offset); i < chosen.size() && page.size() < static_cast<std::size_t>(pageSize); ++i) {
        page.push_back(element(*chosen[i], photoUrl));
    }
    return page;
}

}  // namespace muyou::standin
