/*
 * Translates between the integers kept in the user defaults and the positions in the filter
 * panel's rows. read() collects the values and fromStored() turns them into valid positions, while
 * withinOptions() applies the same limits but stays in stored values. A sex value is one less than
 * its position; the other two equal theirs.
 */
#include "home/HomeFilters.h"

#include "platform/core/UserDefaults.h"

namespace muyou {

namespace {

std::optional<std::int64_t> storedInteger(const platform::UserDefaults& defaults, const char* key) {
    // 0 is a real choice for each key, so a missing key must be kept apart from a stored 0.
    if (!defaults.objectForKey(key)) return std::nullopt;
    return defaults.integerForKey(key);
}

std::int64_t withinRow(std::int64_t position, std::int64_t count) {
    return position >= 0 && position < count ? position : 0;
}

}  // namespace

StoredFilters StoredFilters::read(const platform::UserDefaults& defaults) {
    return {storedInteger(defaults, kFilterSexKey), storedInteger(defaults, kFilterAgeKey),
            storedInteger(defaults, kFilterTypeKey)};
}

StoredFilters StoredFilters::withinOptions() const {
    const auto within = [](std::optional<std::int64_t> value, std::int64_t first, std::int64_t count) {
        if (!value) return value;
        // For sex this admits -1 to 1: a stored 2 fails 2 < -1 + 3 and becomes -1.
        return std::optional<std::int64_t>(*value >= first && *value < first + count ? *value : first);
    };
    return {within(sex, -1, kSexOptionCount), within(age, 0, kAgeOptionCount), within(type, 0, kTypeOptionCount)};
}

void StoredFilters::write(platform::UserDefaults& defaults, std::int64_t sex, std::int64_t age, std::int64_t type) {
    defaults.setInteger(sex, kFilterSexKey);
    defaults.setInteger(age, kFilterAgeKey);
    defaults.setInteger(type, kFilterTypeKey);
}

FilterIndexes FilterIndexes::fromStored(const StoredFilters& stored) {
    if (!stored.sex) return {};
    // The sex row is the stored value + 1; checked before adding, so no stored number overflows.
    const std::int64_t sex = *stored.sex;
    // A stored 1 gives position 2 and -1 gives 0; 2 lies past the last option and also gives 0.
    const std::int64_t sexPosition = sex >= -1 && sex < kSexOptionCount - 1 ? sex + 1 : 0;
    return {sexPosition, withinRow(stored.age.value_or(0), kAgeOptionCount),
            withinRow(stored.type.value_or(0), kTypeOptionCount)};
}

}  // namespace muyou
