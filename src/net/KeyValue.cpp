/*
 * Turns loosely typed JSON values into the types that models hold, so a number sent as text, or
 * the reverse, still lands in its member. scalarText() and integerValue() do the converting,
 * textAt() and integerAt() add the lookup by key, and the assign() overloads write the result. A
 * value that cannot be converted leaves the member as it was, while null clears the optional
 * members and leaves the plain integers alone.
 */
#include "net/KeyValue.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include <fmt/format.h>

namespace muyou::kv {

namespace {

using Limits = std::numeric_limits<std::int64_t>;

constexpr std::string_view kSpaces = " \t\n\r\f\v";

// The result is a view into `text`, which must outlive it; a text of nothing but spaces gives an
// empty view.
std::string_view trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(kSpaces);
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(kSpaces) - first + 1);
}

// Integer part of a real, saturated to the 64-bit range.
std::int64_t integerPart(double value) {
    // Converting NaN or a number out of range to an integer is undefined, so these three tests
    // must come before the cast. The bound is 2^63 because the largest 64-bit integer has no exact
    // double.
    if (std::isnan(value)) return 0;
    if (value >= 0x1p63) return Limits::max();
    if (value <= -0x1p63) return Limits::min();
    return static_cast<std::int64_t>(value);  // truncates toward zero
}

// The decimal number at the start of a text, after spaces and a sign; 0 when there is none.
std::int64_t leadingInteger(std::string_view text) {
    std::size_t i = std::min(text.find_first_not_of(kSpaces), text.size());
    const bool negative = i < text.size() && text[i] == '-';
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
    // A negative number may reach 2^63, one further than a positive one.
    const std::uint64_t limit = negative ? std::uint64_t(Limits::max()) + 1 : Limits::max();
    std::uint64_t magnitude = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        const unsigned digit = text[i] - '0';
        // Tests for overflow before multiplying, and a saturated value stays at the limit through
        // later digits. "12abc" gives 12, and "9223372036854775808" gives 9223372036854775807.
        magnitude = magnitude > (limit - digit) / 10 ? limit : magnitude * 10 + digit;
    }
    // Negating while still unsigned lets 2^63 become the smallest integer without signed overflow.
    return negative ? static_cast<std::int64_t>(0 - magnitude) : static_cast<std::int64_t>(magnitude);
}

}  // namespace

std::optional<std::string> scalarText(const Json& value) {
    switch (value.type()) {
        case Json::value_t::string: return value.get_ref<const std::string&>();
        case Json::value_t::number_integer: return std::to_string(value.get<std::int64_t>());
        case Json::value_t::number_unsigned: return std::to_string(value.get<std::uint64_t>());
        // Writes the shortest text that reads back as the same number, so 0.1 gives "0.1";
        // std::to_string would give "0.100000".
        case Json::value_t::number_float: return fmt::format("{}", value.get<double>());
        case Json::value_t::boolean: return value.get<bool>() ? "1" : "0";
        default: return std::nullopt;
    }
}

std::optional<std::int64_t> integerValue(const Json& value) {
    switch (value.type()) {
        case Json::value_t::number_integer: return value.get<std::int64_t>();
        case Json::value_t::number_unsigned:
            // Clamped before the cast, as a larger unsigned value would turn negative.
            return static_cast<std::int64_t>(std::min<std::uint64_t>(value.get<std::uint64_t>(), Limits::max()));
        case Json::value_t::number_float: return integerPart(value.get<double>());
        case Json::value_t::boolean: return value.get<bool>() ? 1 : 0;
        // A text without a leading number counts as 0, not as none, so "abc" gives 0 and "3.9"
        // gives 3.
        case Json::value_t::string: return leadingInteger(value.get_ref<const std::string&>());
        default: return std::nullopt;
    }
}

std::optional<std::string> textAt(const Json& record, const char* key) {
    // A record that is not an object finds nothing and gives none, the same as a missing key or a
    // null value.
    const auto it = record.find(key);
    if (it == record.end()) return std::nullopt;
    return scalarText(*it);
}

std::optional<std::int64_t> integerAt(const Json& record, const char* key) {
    const auto it = record.find(key);
    if (it == record.end()) return std::nullopt;
    return integerValue(*it);
}

void assign(std::int64_t& member, const Json& value) {
    if (auto integer = integerValue(value)) member = *integer;
}

void assign(std::int32_t& member, const Json& value) {
    using Int32 = std::numeric_limits<std::int32_t>;
    if (auto integer = integerValue(value)) {
        // Clamps where a plain cast would wrap: 4294967296 becomes 2147483647 instead of 0.
        member = static_cast<std::int32_t>(std::clamp<std::int64_t>(*integer, Int32::min(), Int32::max()));
    }
}

void assign(std::optional<std::string>& member, const Json& value) {
    if (value.is_null()) {
        member.reset();
    } else if (auto text = scalarText(value)) {
        member = std::move(*text);
    }
}

void assign(std::optional<double>& member, const Json& value) {
    if (value.is_null()) {
        member.reset();
    } else if (value.is_number()) {
        member = value.get<double>();
    } else if (value.is_boolean()) {
        member = value.get<bool>() ? 1.0 : 0.0;
    } else if (value.is_string()) {
        const auto text = trimmed(value.get_ref<const std::string&>());
        double number = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
        // The whole trimmed text must be a number, unlike in leadingInteger(): " 1.5 " gives 1.5,
        // while "1.5kg" changes nothing. from_chars() also accepts "inf" and "nan", which
        // isfinite() keeps out.
        if (!text.empty() && error == std::errc() && end == text.data() + text.size() && std::isfinite(number)) {
            member = number;
        }
    }
}

void assign(std::optional<Json>& member, const Json& value) {
    if (value.is_null()) {
        member.reset();
    } else {
        member = value;
    }
}

}  // namespace muyou::kv
