#include "platform/core/Json.h"

#include <algorithm>

#include "platform/core/Settings.h"

namespace platform {

int maxJsonDepth() {
    const auto depth = Settings::positiveNumber("MaxJsonDepth", kDefaultMaxJsonDepth);
    return int(std::min<std::uint64_t>(depth, kMaxJsonDepthCeiling));
}

std::optional<Json> JSONObject(std::string_view text) {
    if (text.empty()) return std::nullopt;
    const int maxDepth = maxJsonDepth();
    // The parser itself keeps its own stack; the depth is checked as containers open, and a
    // container past the limit is dropped unbuilt, so nothing deep is ever made.
    bool tooDeep = false;
    const Json::parser_callback_t limitDepth = [&tooDeep, maxDepth](int depth, Json::parse_event_t event, Json&) {
        if ((event == Json::parse_event_t::object_start || event == Json::parse_event_t::array_start) &&
            depth >= maxDepth) {
            tooDeep = true;
            return false;
        }
        return true;
    };
    Json value = Json::parse(text.begin(), text.end(), limitDepth, /*allow_exceptions=*/false);
    if (tooDeep) return std::nullopt;
    if (!value.is_object() && !value.is_array()) return std::nullopt;  // discarded or scalar
    return value;
}

std::optional<Json> JSONObject(std::span<const std::uint8_t> bytes) {
    return JSONObject(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

}  // namespace platform
