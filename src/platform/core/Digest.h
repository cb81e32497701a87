#pragma once
// Message digests of byte strings (OpenSSL).

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

using Md5Digest = std::array<std::uint8_t, 16>;

// The MD5 digest (RFC 1321) of `bytes`, every byte counted (a zero byte too).
Md5Digest md5(std::string_view bytes);
// The digest as 32 lower-case hexadecimal digits, in digest order.
std::string md5Hex(std::string_view bytes);

}  // namespace platform
