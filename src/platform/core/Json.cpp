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
    // The nesting is measured before anything is built: a text deeper than the limit is refused
    // whole, so nothing deep is ever made, and the parse that follows runs without a callback
    // on every value, which slowed every reply.
    const int maxDepth = maxJsonDepth();
    int depth = 0;
    bool inString = false, escaped = false;
    for (const char c : text) {
        if (inString) {
            if (escaped) escaped = false;
            else if (c == '\\') escaped = true;
            else if (c == '"') inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > maxDepth) return std::nullopt;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    Json value = Json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
    if (!value.is_object() && !value.is_array()) return std::nullopt;  // discarded or scalar
    return value;
}

std::optional<Json> JSONObject(std::span<const std::uint8_t> bytes) {
    return JSONObject(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

}  // namespace platform
