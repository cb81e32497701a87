#pragma once
// Base64 (OpenSSL): the standard alphabet, and the URL- and file-name-safe one (RFC 4648 section
// 5: "-" and "_" in place of "+" and "/"), both padded with "=" to a multiple of four characters.

#include <optional>
#include <string>
#include <string_view>

namespace platform {

// Standard base64 (RFC 4648 section 4: "+" and "/"), padded with "=", without line breaks.
std::string base64Encode(std::string_view bytes);
// The bytes of standard, padded base64 text; none for a length not a multiple of four, a
// character outside the alphabet, or "=" anywhere but in the last two places.
std::optional<std::string> base64Decode(std::string_view text);

// The encoding of every byte of `bytes`; the empty text for none.
std::string base64UrlSafeEncode(std::string_view bytes);

}  // namespace platform
