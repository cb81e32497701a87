#pragma once
// JSON writing for the command road: a dictionary or a list as compact JSON (no formatting,
// keys in their order). A value that JSON cannot carry (a number that is not finite, a text that
// is not UTF-8) anywhere inside gives none, never a half-written text. The readers are
// platform::JSONObject.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Json.h"

namespace muyou {

using platform::Json;

// A JSON object as JSON bytes; none for anything else or for a value JSON cannot carry.
std::optional<std::vector<std::uint8_t>> NSJSONData(const Json& dictionary);
// The same bytes as UTF-8 text.
std::optional<std::string> NSJSONString(const Json& dictionary);
// A JSON list as JSON text; none for anything else or for a value JSON cannot carry.
std::optional<std::string> NSArrayJSONString(const Json& array);

}  // namespace muyou
