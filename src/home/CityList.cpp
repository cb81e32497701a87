/*
 * Turns city records into the picker's sections and search rows, and looks cities up by name or id
 * in the saved city file. Grouping and search work on what the caller passes in, while both
 * look-ups read the file afresh on each call, so they see a newly written list at once.
 */
#include "home/CityList.h"

#include <algorithm>

#include "net/KeyValue.h"
#include "net/ReferenceLists.h"
#include "platform/core/Log.h"
#include "platform/core/PlistFile.h"
#include "platform/core/TextSearch.h"
#include "platform/core/UserDefaults.h"
#include "ui/texts/StringUtil.h"

namespace muyou {

using platform::Json;
using platform::TextSearch;

namespace {

// None both when the file cannot be read and when its root is no dictionary, so callers need a
// single check.
std::optional<platform::PlistDictionary> readCityFile() {
    const auto value = platform::readPlistFile(cityFilePath());
    if (!value) return std::nullopt;
    const auto* dictionary = value->get<platform::PlistDictionary>();
    if (!dictionary) return std::nullopt;
    return *dictionary;
}

bool isBlank(const std::string& text) {
    return text.find_first_not_of(" \t\r\n\v\f") == std::string::npos;
}

}  // namespace

CityInfo CityInfo::fromJson(const Json& record) {
    CityInfo city;
    if (!record.is_object()) return city;
    city.areaId = kv::integerAt(record, "areaId");
    city.areaName = kv::textAt(record, "areaName").value_or("");
    city.pinyin = kv::textAt(record, "pinyin").value_or("");
    city.shortpinyin = kv::textAt(record, "shortpinyin").value_or("");
    city._id = kv::integerAt(record, "_id");
    city.fatherId = kv::integerAt(record, "fatherId");
    // Kept as raw JSON so that isHotCity can tell the number 1 from the text "1"; a null counts as
    // missing.
    if (const auto it = record.find("isHot"); it != record.end() && !it->is_null()) city.isHot = *it;
    city.isLock = kv::integerAt(record, "isLock");
    city.level = kv::integerAt(record, "level");
    city.postcode = kv::integerAt(record, "postcode");
    return city;
}

CityInfo CityInfo::all() {
    CityInfo city;
    city.areaName = "全国";
    return city;
}

bool CityInfo::isHotCity() const {
    // The number 1 only: a text "1" is not the number.
    return isHot && isHot->is_number() && isHot->get<double>() == 1;
}

std::vector<CityTypeSet> groupCities(const std::vector<CityRef>& hot, std::vector<CityRef>& cities) {
    std::vector<CityTypeSet> sections;
    // Added even when `hot` is empty, so the first section is always the hot one.
    sections.push_back({"热门", hot});
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        CityTypeSet section{std::string(1, letter), {}};
        // Moves this letter's cities to the back, keeping the order within both parts: for 'B',
        // "BJ", "SH", "BD" becomes "SH", "BJ", "BD", and the last two form the section.
        auto placed = std::stable_partition(cities.begin(), cities.end(), [letter](const CityRef& city) {
            return city->shortpinyin.empty() || city->shortpinyin.front() != letter;
        });
        // The references are copied into the section before the erase drops them from `cities`.
        section.cityArray.assign(placed, cities.end());
        cities.erase(placed, cities.end());
        if (!section.cityArray.empty()) sections.push_back(std::move(section));
    }
    return sections;
}

bool containsIgnoringCaseAndDiacritics(const std::string& text, const std::string& part) {
    return TextSearch::contains(text, part);
}

std::vector<std::string> searchCityNames(const std::vector<std::string>& names, const std::string& text) {
    std::vector<std::string> rows;
    if (text.empty()) return rows;
    // Folded once here, as it is the same for every name.
    const std::string folded = TextSearch::fold(text);
    const std::string first = TextSearch::firstCharacter(text);
    for (const std::string& name : names) {
        // Both tests must hold: "京" is contained in "北京" but does not begin it, so that name is
        // left out, while "北" finds it.
        if (TextSearch::containsFolded(TextSearch::fold(name), folded) && TextSearch::firstCharacter(name) == first) {
            rows.push_back(name);
        }
    }
    return rows;
}

std::string searchSectionTitle(const std::string& text) {
    if (isBlank(text)) return {};
    std::string letters = StringUtil::pinyinWithChineseString(TextSearch::firstCharacter(text));
    if (letters.empty()) return {};
    const std::string first = TextSearch::firstCharacter(letters);
    // A small letter is raised by its distance from 'a': 'b' gives 'A' + 1, "B". Anything else,
    // such as a digit or a character of several bytes, is returned unchanged.
    if (first.size() == 1 && first[0] >= 'a' && first[0] <= 'z') return std::string(1, char(first[0] - 'a' + 'A'));
    return first;
}

std::filesystem::path cityFilePath() { return ReferenceLists::path(ReferenceLists::kCityFile); }

bool cityFileExists() {
    // With the error code, a file system error reads as no file instead of throwing.
    std::error_code ec;
    return std::filesystem::exists(cityFilePath(), ec);
}

std::optional<std::int64_t> cityIdForName(const std::string& name) {
    const auto file = readCityFile();
    if (!file) return std::nullopt;
    for (const auto& [key, value] : *file) {
        const auto* text = value.get<std::string>();
        if (!text || *text != name) continue;
        // A name found under a key that gives no integer yields 0, so none still means the name
        // was not found.
        return kv::integerValue(Json(key)).value_or(0);
    }
    return std::nullopt;
}

std::optional<std::string> cityNameForId(std::int64_t id) {
    const auto file = readCityFile();
    if (!file) return std::nullopt;
    // The key must match the decimal text exactly: id 5 finds "5", not "05".
    const auto* value = file->find(std::to_string(id));
    if (!value) return std::nullopt;
    if (const auto* text = value->get<std::string>()) return *text;
    return std::nullopt;
}

bool writeCityFile(const Json& records) { return ReferenceLists::writeCityList(records); }

}  // namespace muyou
