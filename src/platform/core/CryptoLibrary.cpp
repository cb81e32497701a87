/*
 * Loads libcrypto once and shares its function table, then builds random bytes and random text on
 * it. The accessors all go through one static object, so a failed load is remembered with its
 * message and not tried again.
 */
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

std::string randomCharacters(std::string_view alphabet, std::size_t count) {
    // Above 256 characters the limit below would be 0 and the loop would never end.
    if (alphabet.empty() || alphabet.size() > 256) throw std::invalid_argument("an alphabet of 1 to 256 characters");
    // Only bytes below the largest multiple of the alphabet's size are taken, so that every
    // character is equally likely.
    const unsigned limit = 256 - 256 % alphabet.size();
    std::string text;
    text.reserve(count);
    while (text.size() < count) {
        unsigned char bytes[64];
        if (!randomBytes(bytes)) throw std::runtime_error("the secure random generator failed");
        for (unsigned char byte : bytes) {
            // With 62 characters the limit is 256 - 8 = 248: bytes 248 to 255 are dropped, and
            // each character answers to exactly four byte values.
            if (byte < limit && text.size() < count) text += alphabet[byte % alphabet.size()];
        }
    }
    return text;
}

bool randomBytes(std::span<unsigned char> bytes) {
    const auto* c = crypto();
    if (!c) return false;
    for (std::size_t at = 0; at < bytes.size();) {
        // RAND_bytes takes its length as an int, so a longer span is filled in pieces. On failure,
        // earlier pieces stay written.
        const std::size_t piece = std::min<std::size_t>(bytes.size() - at, INT_MAX);
        if (c->RAND_bytes(bytes.data() + at, static_cast<int>(piece)) != 1) return false;
        at += piece;
    }
    return true;
}

}  // namespace platform
