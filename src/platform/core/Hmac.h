#pragma once
// Keyed message digests of byte strings (OpenSSL).

#include <array>
#include <cstdint>
#include <string_view>

#include "platform/core/Digest.h"

namespace platform {

// The HMAC-SHA1 (RFC 2104) of `message` keyed with `key`; every byte of both counts, and a key
// of any length, the empty one too, is accepted.
Sha1Digest hmacSha1(std::string_view key, std::string_view message);

}  // namespace platform
