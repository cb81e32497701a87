#pragma once
// A parsed reply of the older request engine. Its JSON replies are objects of their own shape:
// "code" 200 with the payload in "result", or another code with the message in "msg" (401: the
// login has timed out). Other formats keep the reply's bytes as they are.
//
// Parse rules (parseJSON): an object with "code" whose integer value is 200 is a success and its
// "result", when present, is the body; with any other code the code and the text of "msg" are
// kept. A code given as text counts by the number it starts with ("200" is 200); a code that is
// null, an object or a list counts as the code 0. An object without "code", or anything that is
// not an object, leaves the response unsuccessful without code or message.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/core/Json.h"

namespace muyou {

using platform::Json;

class JJHTTPResponse {
public:
    JJHTTPResponse() = default;
    // A response parsed from the reply's bytes (parseData).
    JJHTTPResponse(std::span<const std::uint8_t> data, std::int32_t format);

    bool success = false;        // the reply's "code" was 200
    bool hasWrongToken = false;  // carried; nothing sets it
    bool isCache = false;        // served from the response cache
    std::int32_t errorCode = 0;  // the reply's "code" when it was not 200 (saturated to 32 bits)
    std::optional<Json> responseBody;         // the reply's "result", any JSON value (null too)
    std::vector<std::uint8_t> rawData;        // the reply's bytes, for formats other than JSON
    std::optional<std::string> message, version;  // carried; nothing sets them
    std::optional<std::string> errorMessage;  // "msg" when "code" was not 200, or the login time-out

    // JSON format: decodes the bytes and hands the value to parseJSON (bytes that do not decode
    // count as a reply without "code"); any other format keeps the bytes in rawData. No bytes:
    // nothing changes.
    void parseData(std::span<const std::uint8_t> data, std::int32_t format);
    // Fills success, responseBody, errorCode and errorMessage by the rules above.
    void parseJSON(const Json& value);
};

}  // namespace muyou
