#include "home/UserDetailsRows.h"

#include "net/ReferenceLists.h"
#include "platform/core/PlistFile.h"

namespace muyou {

using platform::Json;

std::optional<Json> readReferenceDictionary(const char* file) {
    const auto value = platform::readPlistFile(ReferenceLists::path(file));
    if (!value) return std::nullopt;
    Json dictionary = platform::jsonFromPlist(*value);
    if (!dictionary.is_object()) return std::nullopt;
    return dictionary;
}

std::string referenceName(const std::optional<Json>& dictionary, const RecordNumber& code) {
    if (!dictionary || !code) return {};
    const auto entry = dictionary->find(recordText(code));
    if (entry == dictionary->end() || !entry->is_string()) return {};
    return entry->get<std::string>();
}

std::vector<std::pair<std::string, std::string>> userDetailsInformationRows(const HomeUserInfoModel* record,
                                                                            const std::optional<Json>& vocationDic,
                                                                            const std::optional<Json>& horoscopeDic) {
    const auto value = [](const RecordNumber& field, auto&& shown) -> std::string {
        return field ? shown(field) : std::string(kNotFilled);
    };
    const RecordNumber none;
    const RecordNumber& height = record ? record->height : none;
    const RecordNumber& vocation = record ? record->vocation : none;
    const RecordNumber& horoscope = record ? record->horoscope : none;
    return {
        {"身高", value(height, [](const RecordNumber& f) { return recordText(f); })},
        {"职业", value(vocation, [&](const RecordNumber& f) { return referenceName(vocationDic, f); })},
        {"星座", value(horoscope, [&](const RecordNumber& f) { return referenceName(horoscopeDic, f); })},
    };
}

std::string userDetailsSignature(const HomeUserInfoModel* record) {
    if (!record || !record->introduction) return kNotFilled;
    return *record->introduction;
}

}  // namespace muyou
