#include "net/engine/JsonWriter.h"

#include <cmath>

namespace muyou {

namespace {

// Whether every number inside is finite: JSON has no text for not-a-number or infinity, and
// the library would write them as null, changing the value.
bool writable(const Json& value, int depth, int maxDepth) {
    if (depth > maxDepth) return false;
    switch (value.type()) {
        case Json::value_t::number_float: return std::isfinite(value.get<double>());
        case Json::value_t::object:
        case Json::value_t::array:
            for (const auto& element : value) {
                if (!writable(element, depth + 1, maxDepth)) return false;
            }
            return true;
        default: return true;
    }
}

std::optional<std::string> written(const Json& value) {
    if (!writable(value, 0, platform::maxJsonDepth())) return std::nullopt;
    try {
        return value.dump();  // strict: a text that is not UTF-8 throws
    } catch (const Json::exception&) {
        return std::nullopt;
    }
}

}  // namespace

std::optional<std::string> NSJSONString(const Json& dictionary) {
    if (!dictionary.is_object()) return std::nullopt;
    return written(dictionary);
}

std::optional<std::vector<std::uint8_t>> NSJSONData(const Json& dictionary) {
    auto text = NSJSONString(dictionary);
    if (!text) return std::nullopt;
    return std::vector<std::uint8_t>(text->begin(), text->end());
}

std::optional<std::string> NSArrayJSONString(const Json& array) {
    if (!array.is_array()) return std::nullopt;
    return written(array);
}

}  // namespace muyou
