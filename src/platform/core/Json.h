#pragma once
// JSON values and the two lenient readers the request road uses.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/core/JsonFwd.h"

namespace platform {

// Objects and lists nested deeper than this are refused by the readers: copying, printing or
// comparing a value recurses once per level, so a reply of a few hundred kilobytes of "[" would
// otherwise overflow the stack long after it decoded.
inline constexpr int kMaxJsonDepth = 256;

// Decodes bytes whose top level is an object or a list. Anything else (empty, a bare text,
// number or literal, malformed or non-UTF-8 input, nesting deeper than kMaxJsonDepth) gives none.
std::optional<Json> JSONObject(std::span<const std::uint8_t> bytes);
std::optional<Json> JSONObject(std::string_view text);

}  // namespace platform
