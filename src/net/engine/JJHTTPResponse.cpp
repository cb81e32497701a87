/*
 * Sorts a reply's bytes into raw data or the fields of a decoded JSON object. Parsing resets no
 * field, so values from an earlier parse would remain; use a fresh object for each reply.
 */
#include "net/engine/JJHTTPResponse.h"

#include <limits>

#include "net/KeyValue.h"
#include "net/engine/JJRequestPackage.h"

namespace muyou {

JJHTTPResponse::JJHTTPResponse(std::span<const std::uint8_t> data, std::int32_t format) {
    parseData(data, format);
}

void JJHTTPResponse::parseData(std::span<const std::uint8_t> data, std::int32_t format) {
    if (data.empty()) return;
    if (format != JJResponseFormatJSON) {
        rawData.assign(data.begin(), data.end());
        return;
    }
    if (const auto value = platform::JSONObject(data)) parseJSON(*value);
}

void JJHTTPResponse::parseJSON(const Json& value) {
    if (!value.is_object()) return;
    const auto code = value.find("code");
    if (code == value.end()) return;
    // Read wide and judged before narrowing, so a code past 32 bits never passes for 200.
    const std::int64_t number = kv::integerValue(*code).value_or(0);
    if (number == 200) {
        success = true;
        // A success without "result" leaves the body unset, which differs from a "result" of null.
        if (const auto result = value.find("result"); result != value.end()) responseBody = *result;
        return;
    }
    constexpr std::int64_t lowest = std::numeric_limits<std::int32_t>::min();
    constexpr std::int64_t highest = std::numeric_limits<std::int32_t>::max();
    // Clamped because a plain cast could wrap into another code: 3000000000 is kept as 2147483647.
    errorCode = static_cast<std::int32_t>(number < lowest ? lowest : number > highest ? highest : number);
    if (const auto msg = value.find("msg"); msg != value.end()) errorMessage = kv::scalarText(*msg);
}

}  // namespace muyou
