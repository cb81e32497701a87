#pragma once
// JSON values and the two lenient readers the request road uses.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/core/JsonFwd.h"

namespace platform {

// Objects and lists nested deeper than the setting "MaxJsonDepth" (256 by default) are refused by
// the readers: copying, printing or comparing a value recurses once per level, so a reply of a few
// hundred kilobytes of "[" would otherwise overflow the stack long after it decoded. The setting
// is read up to kMaxJsonDepthCeiling, beyond which the stack itself would be at risk.
inline constexpr int kDefaultMaxJsonDepth = 256;
inline constexpr int kMaxJsonDepthCeiling = 4096;
int maxJsonDepth();

// Decodes bytes whose top level is an object or a list. Anything else (empty, a bare text,
// number or literal, malformed or non-UTF-8 input, nesting deeper than maxJsonDepth()) gives none.
std::optional<Json> JSONObject(std::span<const std::uint8_t> bytes);
std::optional<Json> JSONObject(std::string_view text);

}  // namespace platform
