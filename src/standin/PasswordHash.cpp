/*
 * Makes and checks password hashes, and produces random and digest texts in hex, on top of
 * OpenSSL. hashPassword draws a salt and derives the hash from it; verifyPassword repeats the
 * derivation with the stored salt and count and compares the hex texts. A failing OpenSSL call
 * throws, so a false from verifyPassword means a malformed record or a password that does not
 * match.
 */
#include "standin/PasswordHash.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <stdexcept>
#include <vector>

namespace muyou::standin {

namespace {

constexpr std::size_t kSaltBytes = 16;
// verifyPassword expects exactly twice this many hex characters, so changing the size makes it
// refuse the hashes already stored.
constexpr std::size_t kHashBytes = 32;

std::string toHex(const unsigned char* bytes, std::size_t size) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(size * 2);
    for (std::size_t i = 0; i < size; ++i) {
        // The high half of the byte comes first: 0xa5 gives "a" and then "5".
        out += digits[bytes[i] >> 4];
        out += digits[bytes[i] & 0x0f];
    }
    return out;
}

std::vector<unsigned char> derive(std::string_view password, std::string_view salt, int iterations) {
    std::vector<unsigned char> out(kHashBytes);
    if (PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()),
                          reinterpret_cast<const unsigned char*>(salt.data()), static_cast<int>(salt.size()),
                          iterations, EVP_sha256(), static_cast<int>(out.size()), out.data()) != 1) {
        throw std::runtime_error("PBKDF2 failed");
    }
    return out;
}

}  // namespace

std::string randomHex(std::size_t bytes) {
    std::vector<unsigned char> buffer(bytes);
    if (RAND_bytes(buffer.data(), static_cast<int>(buffer.size())) != 1) {
        throw std::runtime_error("the system's random generator failed");
    }
    return toHex(buffer.data(), buffer.size());
}

std::string sha256Hex(std::string_view text) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    if (EVP_Digest(text.data(), text.size(), digest, &size, EVP_sha256(), nullptr) != 1) {
        throw std::runtime_error("SHA-256 failed");
    }
    return toHex(digest, size);
}

std::string hmacSha256Hex(std::string_view key, std::string_view text) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    if (HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()), reinterpret_cast<const unsigned char*>(text.data()),
             text.size(), digest, &size) == nullptr) {
        throw std::runtime_error("HMAC-SHA256 failed");
    }
    return toHex(digest, size);
}

bool sameDigest(std::string_view a, std::string_view b) {
    // The sizes are compared first because CRYPTO_memcmp reads the same number of bytes from both
    // sides.
    return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

PasswordHash hashPassword(std::string_view password, int iterations) {
    PasswordHash result;
    result.salt = randomHex(kSaltBytes);
    result.iterations = iterations;
    // The salt goes in as its 32 hex characters, not as the 16 bytes they stand for.
    // verifyPassword passes it the same way; decoding it in one place alone would make every check
    // fail.
    const auto derived = derive(password, result.salt, iterations);
    result.hash = toHex(derived.data(), derived.size());
    return result;
}

bool verifyPassword(std::string_view password, const PasswordHash& stored) {
    // A default record, with empty texts and a count of 0, stops here, so it matches no password,
    // not even an empty one.
    if (stored.salt.empty() || stored.hash.size() != kHashBytes * 2 || stored.iterations <= 0) return false;
    const auto derived = derive(password, stored.salt, stored.iterations);
    return sameDigest(toHex(derived.data(), derived.size()), stored.hash);
}

}  // namespace muyou::standin
