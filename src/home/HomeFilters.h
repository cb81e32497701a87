#pragma once
// The three home filters kept in the standard user defaults, always written together as integer
// numbers: "FilterSex" (-1 any, 0 female, 1 male), "FilterAge" (0 any, 1 to 5 the age bands) and
// "FilterType" (0 everybody, 1 nearest first, 2 verified users only). The filter panel writes
// them at "确定", the home list at its reset after a publish (-1, 0, 0); the home list reads them
// into its request at every load.
//
// The panel shows the stored values as the chosen option of each row. A value outside its row
// (which the app itself never stores) shows the row's option 0, so no stored value can make the
// panel fail.

#include <cstdint>
#include <optional>

namespace platform {
class UserDefaults;
}

namespace muyou {

inline constexpr const char* kFilterSexKey = "FilterSex";
inline constexpr const char* kFilterAgeKey = "FilterAge";
inline constexpr const char* kFilterTypeKey = "FilterType";

// What the defaults hold; none for a key that holds nothing.
struct StoredFilters {
    std::optional<std::int64_t> sex, age, type;

    static StoredFilters read(const platform::UserDefaults& defaults);
    // The values as the panel shows them: a stored value outside its row's options reads as the
    // row's option 0 (sex -1, age 0, type 0); values not stored stay none.
    StoredFilters withinOptions() const;
    // Writes all three keys (no explicit synchronisation).
    static void write(platform::UserDefaults& defaults, std::int64_t sex, std::int64_t age, std::int64_t type);
};

// The option counts of the panel's three rows.
inline constexpr std::int64_t kSexOptionCount = 3;
inline constexpr std::int64_t kAgeOptionCount = 6;
inline constexpr std::int64_t kTypeOptionCount = 3;

// The chosen position in each of the panel's rows.
struct FilterIndexes {
    std::int64_t index1 = 0;  // sex: stored value + 1
    std::int64_t index2 = 0;  // age: stored value
    std::int64_t index3 = 0;  // type: stored value
    bool operator==(const FilterIndexes&) const = default;

    // With "FilterSex" stored, the three positions from the stored values (a missing age or
    // type reads as 0); without it, all three 0. A position outside its row becomes 0.
    static FilterIndexes fromStored(const StoredFilters& stored);
};

}  // namespace muyou
