#pragma once
// JSON values and the two lenient readers the request road uses.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/core/JsonFwd.h"

namespace platform {

// Decodes bytes whose top level is an object or a list. Anything else (empty, a bare text,
// number or literal, malformed or non-UTF-8 input) gives none.
std::optional<Json> JSONObject(std::span<const std::uint8_t> bytes);
std::optional<Json> JSONObject(std::string_view text);

}  // namespace platform
