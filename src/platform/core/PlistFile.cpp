#include "platform/core/PlistFile.h"

#include <cstdint>
#include <limits>

#include "platform/core/Log.h"
#include "platform/core/Overloaded.h"
#include "platform/core/Utf8.h"

namespace platform {

std::optional<PlistValue> plistFromJson(const Json& json) {
    switch (json.type()) {
    case Json::value_t::null:
    case Json::value_t::discarded:
        return std::nullopt;
    case Json::value_t::boolean:
        return PlistValue(json.get<bool>());
    case Json::value_t::number_integer:
        return PlistValue(json.get<std::int64_t>());
    case Json::value_t::number_unsigned: {
        const auto number = json.get<std::uint64_t>();
        if (number <= std::uint64_t(std::numeric_limits<std::int64_t>::max())) {
            return PlistValue(static_cast<std::int64_t>(number));
        }
        return PlistValue(static_cast<double>(number));
    }
    case Json::value_t::number_float:
        return PlistValue(json.get<double>());
    case Json::value_t::string:
        return PlistValue(json.get<std::string>());
    case Json::value_t::binary: {
        const auto& bytes = json.get_binary();
        return PlistValue(PlistData(bytes.begin(), bytes.end()));
    }
    case Json::value_t::array: {
        PlistArray array;
        array.reserve(json.size());
        for (const auto& item : json) {
            auto value = plistFromJson(item);
            if (!value) return std::nullopt;
            array.push_back(std::move(*value));
        }
        return PlistValue(std::move(array));
    }
    case Json::value_t::object: {
        PlistDictionary dictionary;
        for (const auto& [key, item] : json.items()) {
            auto value = plistFromJson(item);
            if (!value) return std::nullopt;
            dictionary.set(key, std::move(*value));
        }
        return PlistValue(std::move(dictionary));
    }
    }
    return std::nullopt;
}

Json jsonFromPlist(const PlistValue& value) {
    return std::visit(
        Overloaded{
            // A file's text need not be UTF-8 (a binary list's "ASCII" text may hold any byte),
            // and JSON holding anything else cannot be written out again.
            [](const std::string& text) { return Json(validUtf8(text)); },
            [](std::int64_t integer) { return Json(integer); },
            [](double real) { return Json(real); },
            [](bool flag) { return Json(flag); },
            [](WallTime date) {
                return Json(std::chrono::duration_cast<std::chrono::seconds>(date.time_since_epoch()).count());
            },
            [](const PlistData& data) {
                Json array = Json::array();
                for (std::uint8_t byte : data) array.push_back(byte);
                return array;
            },
            [](const PlistArray& array) {
                Json list = Json::array();
                for (const auto& item : array) list.push_back(jsonFromPlist(item));
                return list;
            },
            [](const PlistDictionary& dictionary) {
                Json object = Json::object();
                for (const auto& [key, item] : dictionary) object[validUtf8(key)] = jsonFromPlist(item);
                return object;
            },
        },
        value.variant());
}

std::optional<PlistValue> readPlistFile(const std::filesystem::path& file) {
    const auto bytes = readWholeFile(file, maxPropertyListBytes());
    if (!bytes) return std::nullopt;
    return decodePlist(*bytes);
}

bool writePlistFile(const std::filesystem::path& file, const PlistValue& value) {
    return replaceFileAtomically(file, encodePlist(value, true), false);
}

bool writePlistFile(const std::filesystem::path& file, const Json& json) {
    const auto value = plistFromJson(json);
    if (!value) {
        logError("{} not written: the value holds a null", file.string());
        return false;
    }
    return writePlistFile(file, *value);
}

}  // namespace platform
