#pragma once
// Property-list files: read (XML or binary form), written in the XML form atomically (a temp
// file beside it renamed over it, so a reader sees no file, the old one or the whole new one),
// and the conversion between JSON values and property-list values.
//
// JSON null has no property-list form: a value holding one anywhere cannot be stored, and is
// not written. Integral JSON numbers become integers, others reals; objects keep their order.

#include <filesystem>
#include <optional>

#include "platform/core/Json.h"
#include "platform/core/UserDefaults.h"

namespace platform {

// None when `json` holds a null anywhere.
std::optional<PlistValue> plistFromJson(const Json& json);
// Dates become their Unix-epoch seconds, bytes an array of byte values; texts and keys that are
// not UTF-8 have U+FFFD in place of each invalid byte sequence.
Json jsonFromPlist(const PlistValue& value);

// None when the file is missing or not a property list.
std::optional<PlistValue> readPlistFile(const std::filesystem::path& file);
// Creates the folder when needed. False (and logged) when the file could not be written.
bool writePlistFile(const std::filesystem::path& file, const PlistValue& value);
// The JSON value written as a property list; false, writing nothing, when it holds a null.
bool writePlistFile(const std::filesystem::path& file, const Json& json);

}  // namespace platform
