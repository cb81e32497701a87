#pragma once
// The rules of the home list's request "user/homepage", apart from the screen: how the stored
// filters and the known position fill the parameters, the two rules for "haveSearch", the
// paging value of "from" and the blank test. Each function changes only the keys it names; the
// parameters persist between loads, so a key keeps its last value until a rule sets or removes
// it.
//
// Keys: "from", "pageSize", "area", "haveSearch", "rentType", "gender" ("FilterSex" + 1, absent
// for -1), "ageRange" ("FilterAge" - 1, absent for 0), "orderByDist"/"lat"/"lon" (nearest first
// with a known position), "type" ("2" for verified users only).

#include <cstdint>
#include <optional>
#include <string>

#include "home/HomeFilters.h"
#include "platform/core/Json.h"

namespace muyou {

// The position texts of nearest-first ("%f", six decimals).
struct HomePositionTexts {
    std::string latitude, longitude;
};

// True for none, null, and a text that is empty after trimming white space and newlines; a
// number is never blank.
bool isBlankString(const platform::Json* value);

// Steps 1-3 of a load: "gender", "ageRange" and "orderByDist"/"lat"/"lon"/"type" from the stored
// filters; a key whose filter is not stored is left as it is. A stored value outside its row of
// the filter panel counts as the row's option 0, as the panel shows it.
void applyStoredFilters(platform::Json& params, const StoredFilters& filters,
                        const std::optional<HomePositionTexts>& position);

// Rule A (city choice, filter confirm, pull-to-refresh): "1" when "FilterSex" holds 0 or -1 (or
// a value outside the panel's options, which reads as -1), or "rentType" is blank or one of 1, 4,
// 999; else "0".
std::string haveSearchRuleA(const StoredFilters& filters, const platform::Json& params);
// Rule B (a class tap, before "rentType" takes the tapped class): "1" when "gender" is absent or
// 1, or "rentType" is one of 1, 4, 999; else "0".
std::string haveSearchRuleB(const platform::Json& params);

// The "from" a load sends: the offset, except that a load-more (`isUp` false) whose last row has
// a `star` of 1 or more sends "1".
std::string fromField(std::int64_t from, bool isUp, std::optional<std::int64_t> lastRowStar);

}  // namespace muyou
