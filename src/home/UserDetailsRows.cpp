/*
 * Turns a person's record, which may still be absent, into the texts of the details screen, and
 * recognises the default head image by its address.
 */
#include "home/UserDetailsRows.h"

#include "home/UserPageRules.h"

namespace muyou {

using platform::Json;

namespace {

constexpr const char* kDefaultHeadImagePath = "image/vedirezezerErozavuvo.vav";

}  // namespace

std::vector<std::pair<std::string, std::string>> userDetailsInformationRows(const HomeUserInfoModel* record,
                                                                            const std::optional<Json>& vocationDic,
                                                                            const std::optional<Json>& horoscopeDic) {
    // `none` stands in for the fields of an absent record, so one path serves both cases and a
    // null record is not dereferenced.
    const RecordNumber none;
    const RecordNumber& height = record ? record->height : none;
    return {
        {"身高", height ? recordText(height) : std::string(kNotFilled)},
        {"职业", referenceRowText(record ? record->vocation : none, vocationDic)},
        {"星座", referenceRowText(record ? record->horoscope : none, horoscopeDic)},
    };
}

std::string userDetailsSignature(const HomeUserInfoModel* record) {
    if (!record || !record->introduction) return kNotFilled;
    // An introduction that is present but empty is returned as it is, so the row is blank rather
    // than "未填".
    return *record->introduction;
}

// Compares just the end of the address, so the host may differ, but a query after the path
// prevents a match. A missing URL gives false, so callers test for that themselves.
bool isDefaultHeadImageURL(const std::optional<std::string>& url) {
    return url && url->ends_with(kDefaultHeadImagePath);
}

}  // namespace muyou
