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

std::string md5Hex(std::string_view bytes) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(32);
    for (std::uint8_t byte : md5(bytes)) {
        hex += digits[byte >> 4];
        hex += digits[byte & 0xF];
    }
    return hex;
}

}  // namespace platform
