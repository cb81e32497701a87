// The home request's rules without a window: stored filters outside the panel's options count as
// the panel's first option in the parameters and in the search flag.

#include <cstdint>
#include <limits>
#include <optional>

#include <gtest/gtest.h>

#include "home/HomeListRules.h"

namespace muyou {
namespace {

using platform::Json;

constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();

TEST(HomeListRules, filtersOutsideTheOptionsReadAsTheFirstOption) {
    // Each filter is judged by itself. The rows pin the edges of the options: sex runs from -1 to
    // 1, age from 0 to 5 and type from 0 to 2. In the last row only the age is stored, as kMax, so
    // it reads as 0 while the two unset filters stay unset.
    const struct {
        const char* name;
        StoredFilters stored;
        StoredFilters read;
    } cases[] = {
        {"inside", {1, 5, 2}, {1, 5, 2}},
        {"the first options", {-1, 0, 0}, {-1, 0, 0}},
        {"one past", {2, 6, 3}, {-1, 0, 0}},
        {"below", {-2, -1, -1}, {-1, 0, 0}},
        {"the extremes", {kMax, kMin, kMax}, {-1, 0, 0}},
        {"not stored", {std::nullopt, kMax, std::nullopt}, {std::nullopt, 0, std::nullopt}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const StoredFilters read = c.stored.withinOptions();
        EXPECT_EQ(read.sex, c.read.sex);
        EXPECT_EQ(read.age, c.read.age);
        EXPECT_EQ(read.type, c.read.type);
    }
}

TEST(HomeListRules, theSearchFlagReadsASexOutsideTheOptionsAsAny) {
    const Json classTwo = {{"rentType", "2"}};
    // Only the first call gives "0". A sex outside the options becomes -1, any sex, before the
    // rule sees it.
    EXPECT_EQ(haveSearchRuleA({1, 0, 0}, classTwo), "0");
    EXPECT_EQ(haveSearchRuleA({kMax, 0, 0}, classTwo), "1");
    EXPECT_EQ(haveSearchRuleA({-5, 0, 0}, classTwo), "1");

    // The parameters start filled, so the empty object at the end shows that a first option erases
    // its key.
    Json params = {{"gender", "2"}, {"ageRange", "2"}, {"type", "2"}};
    applyStoredFilters(params, {kMin, kMax, -7}, std::nullopt);
    EXPECT_EQ(params, Json::object());
}

}  // namespace
}  // namespace muyou
