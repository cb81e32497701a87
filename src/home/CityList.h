#pragma once
// Cities: the record of one city of the service's list ("city/findcitylist" with "level" "2"),
// the picker's sections, its search, and the look-ups in "city.plist" (Documents; city id as
// decimal text -> city name), which the home list, the city picker and the city switch share.
//
// Sections: "热门" first (the hot list), then one per capital letter "A" to "Z" that begins at
// least one city's short pinyin (case-sensitive); a city whose short pinyin begins otherwise is
// in no section and is still found by search.
//
// Search: the names that contain the typed text, ignoring case and diacritics, and that begin
// with the typed text's first character. The text is plain text, never a pattern.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Json.h"

namespace muyou {

// One city. Numbers are none where the record has none (the "全国" record has only a name).
struct CityInfo {
    std::optional<std::int64_t> areaId;
    std::string areaName;
    std::string pinyin;
    std::string shortpinyin;
    std::optional<std::int64_t> _id;
    std::optional<std::int64_t> fatherId;
    std::optional<platform::Json> isHot;  // the number 1 puts the city among the hot ones
    std::optional<std::int64_t> isLock;
    std::optional<std::int64_t> level;
    std::optional<std::int64_t> postcode;

    // Fills the ten fields by key; other keys and values of the wrong kind are ignored.
    static CityInfo fromJson(const platform::Json& record);
    // The record with only the name "全国".
    static CityInfo all();
    bool isHotCity() const;
};

using CityRef = std::shared_ptr<CityInfo>;

// One section of the picker.
struct CityTypeSet {
    std::string cityType;  // "热门" or "A" to "Z"
    std::vector<CityRef> cityArray;
};

// Groups the cities: the hot section (holding `hot`), then the letter sections. The cities
// placed are taken out of `cities`; those left belong to no section.
std::vector<CityTypeSet> groupCities(const std::vector<CityRef>& hot, std::vector<CityRef>& cities);

// Contains, ignoring case and diacritics (both texts folded the same way).
bool containsIgnoringCaseAndDiacritics(const std::string& text, const std::string& part);

// The search rows: the names containing `text` that begin with its first character. Empty for
// an empty text.
std::vector<std::string> searchCityNames(const std::vector<std::string>& names, const std::string& text);

// The results list's section title: the capital first letter of the pinyin of the first
// character; empty for an empty or blank text.
std::string searchSectionTitle(const std::string& text);

// --- "city.plist" ---

// The city list's file (net/ReferenceLists.h), without a log line.
std::filesystem::path cityFilePath();
bool cityFileExists();
// The id of the first entry whose name is `name`; none when the file or the name is missing.
std::optional<std::int64_t> cityIdForName(const std::string& name);
// The name under the key that is the decimal text of `id`; none when missing.
std::optional<std::string> cityNameForId(std::int64_t id);
// Writes id -> name for each record of a "city/findcitylist" reply (replacing the file), through
// the reference lists' one writer of the file (ReferenceLists::writeCityList): entries that are
// no record and null names are left out; data that is no list, or a list holding entries but not
// one record, writes nothing; a write that fails leaves no file and is logged. Whether the file
// was written.
bool writeCityFile(const platform::Json& records);

}  // namespace muyou
