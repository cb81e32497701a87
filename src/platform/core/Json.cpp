#include "platform/core/Json.h"

namespace platform {

std::optional<Json> JSONObject(std::string_view text) {
    if (text.empty()) return std::nullopt;
    Json value = Json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
    if (!value.is_object() && !value.is_array()) return std::nullopt;  // discarded or scalar
    return value;
}

std::optional<Json> JSONObject(std::span<const std::uint8_t> bytes) {
    return JSONObject(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

}  // namespace platform
