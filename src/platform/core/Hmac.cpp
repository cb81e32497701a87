#include "platform/core/Hmac.h"

#include <stdexcept>

#include "platform/core/CryptoLibrary.h"

namespace platform {

Sha1Digest hmacSha1(std::string_view key, std::string_view message) {
    Sha1Digest digest{};
    unsigned int length = 0;
    // HMAC() takes no null key even when its length is 0; any byte address will do then.
    static const unsigned char kNoKey = 0;
    const auto* keyBytes = key.empty() ? &kNoKey : reinterpret_cast<const unsigned char*>(key.data());
    const auto* messageBytes =
        message.empty() ? &kNoKey : reinterpret_cast<const unsigned char*>(message.data());
    const auto& c = requireCrypto();
    if (!c.HMAC(c.EVP_sha1(), keyBytes, static_cast<int>(key.size()), messageBytes, message.size(), digest.data(),
              &length) ||
        length != digest.size()) {
        throw std::runtime_error("HMAC-SHA1 failed");
    }
    return digest;
}

}  // namespace platform
