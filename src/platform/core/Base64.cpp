/*
 * Turns bytes into padded base64 text and back through the crypto library's block functions.
 * Encoding runs piece by piece into one buffer, and the URL-safe form is the same text with two
 * characters swapped. Decoding checks the text itself before the library sees it, then cuts the
 * padding off the result; it takes the standard alphabet alone, so URL-safe text holding "-" or
 * "_" gives none.
 */
#include "platform/core/Base64.h"

#include <algorithm>
#include <cstdint>
#include <stdexcept>

#include "platform/core/CryptoLibrary.h"

namespace platform {

std::string base64Encode(std::string_view bytes) {
    // EVP_EncodeBlock takes an int length and writes the standard alphabet, four characters per
    // three bytes and a closing zero: long inputs go in pieces of a multiple of three bytes.
    constexpr std::size_t kPiece = 3 * 1024 * 1024;
    // The extra character holds the closing zero, which the final resize drops: 4 bytes need 4 *
    // ((4 + 2) / 3) + 1 = 9.
    std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    std::size_t at = 0;
    const auto& c = requireCrypto();
    // Only the last piece can end in "=", as the others divide by three. Each piece starts on the
    // closing zero of the one before and overwrites it.
    for (std::size_t from = 0; from < bytes.size(); from += kPiece) {
        const std::size_t length = std::min(kPiece, bytes.size() - from);
        const int written = c.EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data() + at),
                                              reinterpret_cast<const unsigned char*>(bytes.data() + from),
                                              static_cast<int>(length));
        if (written != static_cast<int>(4 * ((length + 2) / 3))) throw std::runtime_error("base64 encoding failed");
        at += static_cast<std::size_t>(written);
    }
    out.resize(at);
    return out;
}

std::string base64UrlSafeEncode(std::string_view bytes) {
    std::string out = base64Encode(bytes);
    for (char& c : out) {
        if (c == '+') c = '-';
        else if (c == '/') c = '_';
    }
    return out;
}

std::optional<std::string> base64Decode(std::string_view text) {
    if (text.size() % 4 != 0) return std::nullopt;
    const std::size_t padding = text.ends_with("==") ? 2 : text.ends_with("=") ? 1 : 0;
    for (std::size_t i = 0; i < text.size() - padding; ++i) {
        const char ch = text[i];
        const bool inAlphabet = (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9') ||
                                ch == '+' || ch == '/';
        if (!inAlphabet) return std::nullopt;
    }
    std::string out(text.size() / 4 * 3, '\0');
    if (text.empty()) return out;
    // The length is passed on as an int, so longer text is turned down before the cast.
    if (text.size() > static_cast<std::size_t>(INT32_MAX)) return std::nullopt;
    const int written = requireCrypto().EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                                        reinterpret_cast<const unsigned char*>(text.data()),
                                                        static_cast<int>(text.size()));
    if (written < 0) return std::nullopt;
    // EVP_DecodeBlock counts padding as zero bytes: "QQ==" reports 3, and taking off 2 leaves the
    // single byte "A".
    out.resize(static_cast<std::size_t>(written) - padding);
    return out;
}

}  // namespace platform
