#pragma once
// Message digests of byte strings (OpenSSL).

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

using Md5Digest = std::array<std::uint8_t, 16>;
using Sha1Digest = std::array<std::uint8_t, 20>;

// The MD5 digest (RFC 1321) of `bytes`, every byte counted (a zero byte too).
Md5Digest md5(std::string_view bytes);
// The digest as 32 lower-case hexadecimal digits, in digest order.
std::string md5Hex(std::string_view bytes);

// The SHA-1 digest (FIPS 180-4) of `bytes`.
Sha1Digest sha1(std::string_view bytes);

// Bytes as hexadecimal digits, two per byte in order; lower or upper case.
std::string hexDigits(const std::uint8_t* bytes, std::size_t count, bool upperCase = false);
template <std::size_t N>
std::string hexDigits(const std::array<std::uint8_t, N>& bytes, bool upperCase = false) {
    return hexDigits(bytes.data(), N, upperCase);
}

}  // namespace platform
