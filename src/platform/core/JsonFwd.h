#pragma once
// The name of the JSON value type, for headers that only pass JSON values by reference; the
// files that build or read values include Json.h.

#include <nlohmann/json_fwd.hpp>

namespace platform {

// Keys keep their order: several screens walk a reply "in the dictionary's order".
using Json = nlohmann::ordered_json;

}  // namespace platform
