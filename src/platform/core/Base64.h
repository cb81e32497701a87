#pragma once
// Base64 in its URL- and file-name-safe alphabet (RFC 4648 section 5: "-" and "_" in place of
// "+" and "/"), padded with "=" to a multiple of four characters (OpenSSL).

#include <string>
#include <string_view>

namespace platform {

// The encoding of every byte of `bytes`; the empty text for none.
std::string base64UrlSafeEncode(std::string_view bytes);

}  // namespace platform
