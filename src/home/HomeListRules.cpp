/*
 * Turns the stored filters and the known position into request parameters, and derives
 * "haveSearch" and "from". The functions keep no state: whatever carries over between loads lives
 * in the caller's params. applyStoredFilters rewrites that object in place, while the others only
 * read their arguments and return text, so a rule run after it sees the keys it left.
 */
#include "home/HomeListRules.h"

#include "net/KeyValue.h"
#include "ui/texts/StringUtilities.h"

namespace muyou {

using platform::Json;

namespace {

bool isAllOrOpenClass(const Json& params) {
    // A missing "rentType" becomes 0, which is none of the three values, so rule A has to test for
    // blank separately.
    const auto rentType = kv::integerAt(params, "rentType").value_or(0);
    return rentType == 1 || rentType == 4 || rentType == 999;
}

}  // namespace

bool isBlankString(const Json* value) {
    if (value == nullptr || value->is_null()) return true;
    if (!value->is_string()) return false;
    return isBlankText(value->get_ref<const std::string&>());
}

void applyStoredFilters(Json& params, const StoredFilters& stored, const std::optional<HomePositionTexts>& position) {
    // Read as the panel shows them before any arithmetic: no stored number can overflow here.
    const StoredFilters filters = stored.withinOptions();
    // 0 becomes "1" and -1 erases the key: the two states in which rule B answers "1" by gender
    // alone.
    if (filters.sex) {
        if (*filters.sex == -1) params.erase("gender");
        else params["gender"] = std::to_string(*filters.sex + 1);
    }
    if (filters.age) {
        if (*filters.age == 0) params.erase("ageRange");
        else params["ageRange"] = std::to_string(*filters.age - 1);
    }
    if (!filters.type) return;
    // Keys set by an earlier choice must go, because params outlives the load: a change from 1 to
    // 2 drops "lat" and "lon".
    switch (*filters.type) {
    case 0:
        for (const char* key : {"type", "orderByDist", "lat", "lon"}) params.erase(key);
        break;
    case 1:
        params.erase("type");
        if (position) {
            params["orderByDist"] = "true";
            params["lat"] = position->latitude;
            params["lon"] = position->longitude;
        } else {
            params.erase("orderByDist");
        }
        break;
    default:  // 2
        params["type"] = "2";
        for (const char* key : {"orderByDist", "lat", "lon"}) params.erase(key);
        break;
    }
}

std::string haveSearchRuleA(const StoredFilters& stored, const Json& params) {
    const StoredFilters filters = stored.withinOptions();
    if (filters.sex && (*filters.sex == 0 || *filters.sex == -1)) return "1";
    const auto rentType = params.find("rentType");
    if (isBlankString(rentType == params.end() ? nullptr : &*rentType)) return "1";
    return isAllOrOpenClass(params) ? "1" : "0";
}

std::string haveSearchRuleB(const Json& params) {
    const auto gender = kv::integerAt(params, "gender");
    if (!gender || *gender == 1) return "1";
    return isAllOrOpenClass(params) ? "1" : "0";
}

std::string fromField(std::int64_t from, bool isUp, std::optional<std::int64_t> lastRowStar) {
    // A missing star counts as 0. With from 40 and isUp false, star 1 gives "1" and star 0 gives
    // "40".
    if (!isUp && lastRowStar.value_or(0) >= 1) return "1";
    return std::to_string(from);
}

}  // namespace muyou
