#include "platform/core/Digest.h"

#include <stdexcept>

#include "platform/core/CryptoLibrary.h"

namespace platform {

namespace {

// Fetched once: looking the algorithm up per call costs more than hashing a short text.
const EVP_MD* md5Algorithm() {
    static const EVP_MD* const algorithm = [] {
        const EVP_MD* fetched = requireCrypto().EVP_MD_fetch(nullptr, "MD5", nullptr);
        if (!fetched) throw std::runtime_error("OpenSSL offers no MD5");
        return fetched;
    }();
    return algorithm;
}

}  // namespace

Md5Digest md5(std::string_view bytes) {
    Md5Digest digest{};
    unsigned int length = 0;
    if (!requireCrypto().EVP_Digest(bytes.data(), bytes.size(), digest.data(), &length, md5Algorithm(), nullptr) ||
        length != digest.size()) {
        throw std::runtime_error("MD5 digest failed");
    }
    return digest;
}

std::string md5Hex(std::string_view bytes) { return hexDigits(md5(bytes)); }

Sha1Digest sha1(std::string_view bytes) {
    Sha1Digest digest{};
    unsigned int length = 0;
    if (!requireCrypto().EVP_Digest(bytes.data(), bytes.size(), digest.data(), &length, requireCrypto().EVP_sha1(),
                                    nullptr) ||
        length != digest.size()) {
        throw std::runtime_error("SHA-1 digest failed");
    }
    return digest;
}

std::string hexDigits(const std::uint8_t* bytes, std::size_t count, bool upperCase) {
    const char* digits = upperCase ? "0123456789ABCDEF" : "0123456789abcdef";
    std::string hex;
    hex.reserve(count * 2);
    for (std::size_t i = 0; i < count; ++i) {
        hex += digits[bytes[i] >> 4];
        hex += digits[bytes[i] & 0xF];
    }
    return hex;
}

}  // namespace platform
