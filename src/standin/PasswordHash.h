#pragma once
// Salted password hashes of the stand-in's accounts: PBKDF2-HMAC-SHA256 with a random salt of
// its own per account. Only the salt, the hash and the iteration count are kept; a password is
// compared in constant time and never kept or logged.

#include <string>
#include <string_view>

namespace muyou::standin {

struct PasswordHash {
    std::string salt;  // hex
    std::string hash;  // hex
    int iterations = 0;
};

// The iteration count of new hashes. Stored hashes keep the count they were made with.
inline constexpr int kPasswordIterations = 20000;

PasswordHash hashPassword(std::string_view password, int iterations = kPasswordIterations);
// False also for a hash that is empty or malformed (an account without a password).
bool verifyPassword(std::string_view password, const PasswordHash& stored);

// `bytes` random bytes from the system's generator, as lowercase hex.
std::string randomHex(std::size_t bytes);
// The SHA-256 digest of `text` as lowercase hex: what is kept of a session token.
std::string sha256Hex(std::string_view text);
// The HMAC-SHA256 of `text` keyed with `key`, as lowercase hex: what is kept of an SMS code, whose
// few digits a plain digest would not hide from anyone who tries them all.
std::string hmacSha256Hex(std::string_view key, std::string_view text);
// Whether two digests are equal, compared in constant time.
bool sameDigest(std::string_view a, std::string_view b);

}  // namespace muyou::standin
