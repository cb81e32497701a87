#include "platform/core/CryptoLibrary.h"

#include <algorithm>
#include <climits>
#include <stdexcept>

namespace platform {

namespace {

constexpr const char* kCryptoLibrary = "libcrypto.so.3";

struct LoadedCrypto {
    LoadedCrypto() {
        ok = MUYOU_LOAD_LAZY_FUNCTIONS(MUYOU_CRYPTO_FUNCTIONS, kCryptoLibrary, functions, error);
    }
    detail::CryptoFunctions functions;
    std::string error;
    bool ok = false;
};

const LoadedCrypto& loadedCrypto() {
    static const LoadedCrypto loaded;  // opened once, by whichever thread asks first
    return loaded;
}

}  // namespace

const detail::CryptoFunctions* crypto() {
    const LoadedCrypto& loaded = loadedCrypto();
    return loaded.ok ? &loaded.functions : nullptr;
}

const std::string& cryptoError() {
    return loadedCrypto().error;
}

const detail::CryptoFunctions& requireCrypto() {
    if (const auto* functions = crypto()) return *functions;
    throw std::runtime_error(cryptoError());
}

bool randomBytes(std::span<unsigned char> bytes) {
    const auto* c = crypto();
    if (!c) return false;
    for (std::size_t at = 0; at < bytes.size();) {
        const std::size_t piece = std::min<std::size_t>(bytes.size() - at, INT_MAX);
        if (c->RAND_bytes(bytes.data() + at, static_cast<int>(piece)) != 1) return false;
        at += piece;
    }
    return true;
}

}  // namespace platform
