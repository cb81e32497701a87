// The reference lists of AppDelegate: cities, industries, horoscopes and skill tags, kept as XML
// property lists in Documents and fetched at launch when their files are missing.

#include <string>

#include "app/AppDelegate.h"
#include "net/CommonRequestService.h"
#include "platform/core/Log.h"
#include "platform/core/PlistFile.h"
#include "platform/core/Sandbox.h"

namespace muyou {

namespace fs = std::filesystem;
using platform::logf;

namespace {

fs::path documentPath(const char* name) {
    fs::path path = platform::Sandbox::documents() / name;
    logf("filePath:{}", path.string());
    return path;
}

bool missing(const fs::path& file) {
    std::error_code ec;
    return !fs::exists(file, ec);
}

// The key an id gives: the decimal digits of a number, the text itself for a text. None for an
// id of another kind (or none at all): such a record adds nothing.
std::optional<std::string> idText(const Json& record) {
    if (!record.is_object()) return std::nullopt;
    const auto it = record.find("_id");
    if (it == record.end()) return std::nullopt;
    const Json& id = *it;
    if (id.is_string()) return id.get<std::string>();
    if (id.is_number_integer()) return id.dump();
    if (id.is_number_float()) {
        const double value = id.get<double>();
        if (value == static_cast<double>(static_cast<long long>(value))) {
            return std::to_string(static_cast<long long>(value));
        }
        return id.dump();
    }
    return std::nullopt;
}

// Adds id -> record[field] for every record of `list` that has both; the last of two records
// with one id stays.
void addEntries(Json& into, const Json& list, const char* field) {
    if (!list.is_array()) return;
    for (const Json& record : list) {
        const auto key = idText(record);
        if (!key) continue;
        const auto value = record.find(field);
        if (value == record.end()) continue;
        into[*key] = *value;
    }
}

// Runs `onData` with the reply's data when the request succeeded; logs the failure otherwise.
void load(const char* path, Json params, std::function<void(const std::optional<Json>& data)> onData) {
    CommonRequestService::create()->getCommonNetworkData(
        params, path, [onData = std::move(onData)](const std::optional<Json>& data, const StatusManager& status) {
            if (status.networkStatus != 0) {
                logf("请求失败:{}", data ? data->dump() : std::string("(null)"));
                return;
            }
            onData(data);
        });
}

}  // namespace

fs::path AppDelegate::cityFilePath() { return documentPath("city.plist"); }
fs::path AppDelegate::vocationFilePath() { return documentPath("vocation.plist"); }
fs::path AppDelegate::vocationWholeFilePath() { return documentPath("vocationWhole.plist"); }
fs::path AppDelegate::horoscopeFilePath() { return documentPath("horoscope.plist"); }
fs::path AppDelegate::rentalrangeFilePath() { return documentPath("rentalrange.plist"); }

void AppDelegate::creatPistAndLoadData() {
    loadCityDataOrNot();
    loadVocationDataOrNot();
    loadHoroscopeDataOrNot();
    loadrentalrangeDataOrNot();
}

void AppDelegate::loadCityDataOrNot() {
    if (missing(cityFilePath())) loadCityData();
}

void AppDelegate::loadVocationDataOrNot() {
    if (missing(vocationFilePath()) || missing(vocationWholeFilePath())) loadVocationData();
}

void AppDelegate::loadHoroscopeDataOrNot() {
    if (missing(horoscopeFilePath())) loadHoroscopeData();
}

void AppDelegate::loadrentalrangeDataOrNot() {
    if (missing(rentalrangeFilePath())) loadRentalrangeData();
}

void AppDelegate::loadCityData() {
    load("city/findcitylist", Json{{"level", "2"}}, [](const std::optional<Json>& data) {
        Json cities = Json::object();
        if (data) addEntries(cities, *data, "areaName");
        platform::writePlistFile(cityFilePath(), cities);
    });
}

void AppDelegate::loadVocationData() {
    load("cacheData/getIndustryList", nullptr, [](const std::optional<Json>& data) {
        Json industries = Json::object();
        if (data && data->is_object()) {
            for (const auto& [group, list] : data->items()) addEntries(industries, list, "industrylist");
        }
        platform::writePlistFile(vocationFilePath(), industries);
        if (data) platform::writePlistFile(vocationWholeFilePath(), *data);
    });
}

void AppDelegate::loadHoroscopeData() {
    load("cacheData/getHoroscopeList", nullptr, [](const std::optional<Json>& data) {
        if (data) platform::writePlistFile(horoscopeFilePath(), *data);
    });
}

void AppDelegate::loadRentalrangeData() {
    load("cacheData/getSkillTagList", nullptr, [](const std::optional<Json>& data) {
        Json tags = Json::object();
        if (data && data->is_object()) {
            for (const auto& [group, record] : data->items()) {
                if (record.is_object() && record.contains("tagList")) addEntries(tags, record["tagList"], "tag");
            }
        }
        platform::writePlistFile(rentalrangeFilePath(), tags);
    });
}

}  // namespace muyou
