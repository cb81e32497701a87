/*
 * Holds search parameters as optional texts and turns the two size limits into byte counts, by
 * reading a number, limiting it to 32 bits and scaling it by the unit.
 */
#include "settings/SearchParamModel.h"

#include <algorithm>
#include <limits>

#include "net/KeyValue.h"

namespace muyou {

namespace {

// The 32-bit whole number a text starts with.
std::int32_t int32Value(const std::optional<std::string>& text) {
    if (!text) return 0;
    const auto value = kv::integerValue(platform::Json(*text)).value_or(0);
    using Limits = std::numeric_limits<std::int32_t>;
    // Limited while still 64 bits wide, since a bare cast would wrap: 3000000000 becomes
    // 2147483647.
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, Limits::min(), Limits::max()));
}

}  // namespace

std::int64_t SearchParamModel::sizeFit(std::int64_t size) const {
    std::int64_t factor = 1;
    // An absent unit equals none of these texts, so the factor stays 1.
    if (sizeUnit == "KB") {
        factor = 1024;
    } else if (sizeUnit == "MB") {
        factor = 1024 * 1024;
    } else if (sizeUnit == "GB") {
        factor = 1024 * 1024 * 1024;
    }
    std::int64_t product = 0;
    if (__builtin_mul_overflow(size, factor, &product)) {
        // The factor is positive, so the sign of size tells which limit was passed.
        return size < 0 ? std::numeric_limits<std::int64_t>::min() : std::numeric_limits<std::int64_t>::max();
    }
    return product;
}

std::int64_t SearchParamModel::minSizeNumber() const { return sizeFit(int32Value(minSizeStr)); }

std::int64_t SearchParamModel::maxSizeNumber() const { return sizeFit(int32Value(maxSizeStr)); }

}  // namespace muyou
