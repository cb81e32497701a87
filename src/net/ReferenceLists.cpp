#include "net/ReferenceLists.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "net/CommonRequestService.h"
#include "net/KeyValue.h"
#include "platform/core/Log.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/PlistFile.h"
#include "platform/core/Sandbox.h"

namespace muyou {

namespace fs = std::filesystem;
using platform::logf;

namespace {

fs::path loggedPath(const char* name) {
    fs::path path = ReferenceLists::path(name);
    logf("filePath:{}", path.string());
    return path;
}

bool missing(const fs::path& file) {
    std::error_code ec;
    return !fs::exists(file, ec);
}

// The key of a real id in a list file: a whole number in the 64-bit range as its decimal digits
// (130100.0 is "130100"); any other value (a fraction, a huge number) as its JSON number text.
std::string idKey(double id) {
    // Checked before the cast: converting a value outside the range is undefined.
    if (id >= -0x1p63 && id < 0x1p63) {
        const auto whole = static_cast<std::int64_t>(id);
        if (static_cast<double>(whole) == id) return std::to_string(whole);
    }
    return Json(id).dump();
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
    if (id.is_number_float()) return idKey(id.get<double>());
    return std::nullopt;
}

// The `field` of the record of `list` whose "_id" is `id`; none when no record has it.
std::optional<std::string> nameIn(const Json& list, double id, const char* field) {
    if (!list.is_array()) return std::nullopt;
    std::optional<std::string> found;
    for (const Json& record : list) {
        if (!record.is_object() || !record.contains("_id")) continue;
        std::optional<double> recordId;
        kv::assign(recordId, record["_id"]);
        if (recordId == id) found = kv::textAt(record, field).value_or("");
    }
    return found;
}

// The shapes the lists are read in. Data of another shape is no list the readers could use: it
// writes no file, so that the next launch fetches the list again. Within a list, entries that are
// no record are skipped (as entries without an id are), but a list holding entries and not one
// record is of another shape.
bool isListOfEntries(const Json& value) {
    return value.is_array() &&
           (value.empty() || std::any_of(value.begin(), value.end(), [](const Json& v) { return v.is_object(); }));
}

// Group name -> list of entries (the industries).
bool isGroupsOfLists(const Json& value) {
    if (!value.is_object()) return false;
    return std::all_of(value.begin(), value.end(), [](const Json& group) { return isListOfEntries(group); });
}

// Group name -> group record whose "tagList", when it has one, is a list of entries (the tags).
bool isGroupsOfTagRecords(const Json& value) {
    if (!value.is_object()) return false;
    return std::all_of(value.begin(), value.end(), [](const Json& group) {
        if (!group.is_object()) return false;
        const auto tags = group.find("tagList");
        return tags == group.end() || isListOfEntries(*tags);
    });
}

void logWrongShape(const char* path, const std::optional<Json>& data) {
    logf("{}: data of another shape, nothing written:{}", path, data ? data->dump() : std::string("(null)"));
}

// Adds id -> record[field] for every record of `list` that has both; the last of two records
// with one id stays.
void addEntries(Json& into, const Json& list, const char* field) {
    for (const Json& record : list) {
        const auto key = idText(record);
        if (!key) continue;
        const auto value = record.find(field);
        if (value == record.end()) continue;
        into[*key] = *value;
    }
}

// `value` without its nulls: a property list holds none. A member whose value is null is left
// out, as is a null element of a list; the readers take a missing name as an empty one.
Json withoutNulls(const Json& value) {
    if (value.is_object()) {
        Json kept = Json::object();
        for (const auto& [key, item] : value.items()) {
            if (!item.is_null()) kept[key] = withoutNulls(item);
        }
        return kept;
    }
    if (value.is_array()) {
        Json kept = Json::array();
        for (const Json& item : value) {
            if (!item.is_null()) kept.push_back(withoutNulls(item));
        }
        return kept;
    }
    return value;
}

// Writes the files of one list, each as its readers take it, all or none: when one cannot be
// written the others are removed too, so that the next need of the list finds it missing and
// fetches it again (the launch, or a screen that looks a name up).
bool writeList(std::initializer_list<std::pair<fs::path, const Json*>> files) {
    bool written = true;
    for (const auto& [file, value] : files) {
        if (!platform::writePlistFile(file, withoutNulls(*value))) {
            written = false;
            break;
        }
    }
    if (!written) {
        std::error_code ec;
        for (const auto& [file, value] : files) fs::remove(file, ec);
        logf("list not written, it is fetched again at the next need:{}", files.begin()->first.string());
    }
    return written;
}

// Runs `onData` with the reply's data when the request succeeded. A failed request carries no
// data: the log names the list's path and the failure's own words (the service's message for a
// refusal, the network text when no answer came).
void load(const char* path, Json params, std::function<void(const std::optional<Json>& data)> onData) {
    CommonRequestService::create()->getCommonNetworkData(
        params, path, [path, onData = std::move(onData)](const std::optional<Json>& data, const StatusManager& status) {
            if (status.networkStatus != 0) {
                logf("请求失败:{}: {}", path, status.errDesc.value_or("an answer without a reason that could be read"));
                return;
            }
            onData(data);
        });
}

}  // namespace

fs::path ReferenceLists::path(const char* file) { return platform::Sandbox::documents() / file; }

fs::path ReferenceLists::cityFilePath() { return loggedPath(kCityFile); }
fs::path ReferenceLists::vocationFilePath() { return loggedPath(kVocationFile); }
fs::path ReferenceLists::vocationWholeFilePath() { return loggedPath(kVocationWholeFile); }
fs::path ReferenceLists::horoscopeFilePath() { return loggedPath(kHoroscopeFile); }
fs::path ReferenceLists::rentalrangeFilePath() { return loggedPath(kRentalrangeFile); }

void ReferenceLists::creatPistAndLoadData() {
    loadCityDataOrNot();
    loadVocationDataOrNot();
    loadHoroscopeDataOrNot();
    loadrentalrangeDataOrNot();
}

void ReferenceLists::loadCityDataOrNot() {
    if (missing(cityFilePath())) loadCityData();
}

void ReferenceLists::loadVocationDataOrNot() {
    if (missing(vocationFilePath()) || missing(vocationWholeFilePath())) loadVocationData();
}

void ReferenceLists::loadHoroscopeDataOrNot() {
    if (missing(horoscopeFilePath())) loadHoroscopeData();
}

void ReferenceLists::loadrentalrangeDataOrNot() {
    if (missing(rentalrangeFilePath())) loadRentalrangeData();
}

void ReferenceLists::loadCityData() { loadCityData(nullptr); }

bool ReferenceLists::writeCityList(const Json& cities) {
    if (!isListOfEntries(cities)) {
        logWrongShape("city/findcitylist", cities);
        return false;
    }
    Json names = Json::object();
    addEntries(names, cities, "areaName");
    if (!writeList({{cityFilePath(), &names}})) return false;
    platform::NotificationCenter::defaultCenter().post(kCityListWritten);
    return true;
}

void ReferenceLists::loadCityData(std::function<void(const platform::Json& cities)> loaded) {
    load("city/findcitylist", Json{{"level", "2"}}, [loaded = std::move(loaded)](const std::optional<Json>& data) {
        const Json cities = data.value_or(Json());
        writeCityList(cities);  // data of another shape writes nothing and is logged
        if (loaded && isListOfEntries(cities)) loaded(cities);
    });
}

void ReferenceLists::loadVocationData() { loadVocationData(nullptr); }

void ReferenceLists::loadVocationData(std::function<void(const platform::Json& groups)> loaded) {
    load("cacheData/getIndustryList", nullptr, [loaded = std::move(loaded)](const std::optional<Json>& data) {
        if (!data || !isGroupsOfLists(*data)) return logWrongShape("cacheData/getIndustryList", data);
        Json industries = Json::object();
        for (const auto& [group, list] : data->items()) addEntries(industries, list, "industrylist");
        // The groups first: the id -> name file is what a screen checks before it fetches.
        writeList({{vocationWholeFilePath(), &*data}, {vocationFilePath(), &industries}});
        if (loaded) loaded(*data);
    });
}

namespace {

// What tells one version of a file from another: a rewrite replaces the file (a new inode) and
// changes its time; an edit in place changes its time or size.
struct FileStamp {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    std::int64_t modifiedNanoseconds = 0;
    bool operator==(const FileStamp&) const = default;
};

std::optional<FileStamp> stampOf(const fs::path& file) {
    struct stat info {};
    if (::stat(file.c_str(), &info) != 0) return std::nullopt;
    return FileStamp{.device = info.st_dev,
                     .inode = info.st_ino,
                     .size = info.st_size,
                     .modifiedNanoseconds = std::int64_t(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec};
}

struct ReadList {
    FileStamp stamp;
    std::shared_ptr<const Json> names;  // none: the file could not be decoded
};

std::map<std::string, ReadList>& readLists() {
    static std::map<std::string, ReadList> lists;
    return lists;
}

std::size_t listReads = 0;

// The decoded list file, read from disk only when it is new or has changed since the last read.
// None when the file is missing or cannot be decoded.
std::shared_ptr<const Json> cachedList(const fs::path& file) {
    auto& lists = readLists();
    const auto stamp = stampOf(file);
    if (!stamp) {
        lists.erase(file.string());
        return nullptr;
    }
    if (const auto found = lists.find(file.string()); found != lists.end() && found->second.stamp == *stamp) {
        return found->second.names;
    }
    ++listReads;
    const auto value = platform::readPlistFile(file);
    auto names = value ? std::make_shared<const Json>(platform::jsonFromPlist(*value)) : nullptr;
    lists[file.string()] = ReadList{.stamp = *stamp, .names = names};
    return names;
}

}  // namespace

std::optional<std::string> ReferenceLists::listedName(const char* file, double id) {
    const auto names = cachedList(path(file));
    if (!names) return std::nullopt;
    if (!names->is_object()) return std::string();
    return kv::textAt(*names, idKey(id).c_str()).value_or("");
}

std::size_t ReferenceLists::listFileReads() { return listReads; }

std::optional<std::string> ReferenceLists::cityNameIn(const Json& cities, double id) {
    return nameIn(cities, id, "areaName");
}

std::optional<std::string> ReferenceLists::industryNameIn(const Json& groups, double id) {
    if (!groups.is_object()) return std::nullopt;
    std::optional<std::string> found;
    for (const auto& [group, records] : groups.items()) {
        if (auto name = nameIn(records, id, "industrylist")) found = std::move(name);
    }
    return found;
}

void ReferenceLists::loadHoroscopeData() {
    load("cacheData/getHoroscopeList", nullptr, [](const std::optional<Json>& data) {
        // Readers look a name up under the horoscope's number: a record, written as it came.
        if (!data || !data->is_object()) return logWrongShape("cacheData/getHoroscopeList", data);
        writeList({{horoscopeFilePath(), &*data}});
    });
}

void ReferenceLists::loadRentalrangeData() {
    load("cacheData/getSkillTagList", nullptr, [](const std::optional<Json>& data) {
        if (!data || !isGroupsOfTagRecords(*data)) return logWrongShape("cacheData/getSkillTagList", data);
        Json tags = Json::object();
        for (const auto& [group, record] : data->items()) {
            if (record.contains("tagList")) addEntries(tags, record["tagList"], "tag");
        }
        writeList({{rentalrangeFilePath(), &tags}});
    });
}

}  // namespace muyou
