#include "platform/core/Base64.h"

#include <algorithm>
#include <stdexcept>

#include "platform/core/CryptoLibrary.h"

namespace platform {

std::string base64UrlSafeEncode(std::string_view bytes) {
    // EVP_EncodeBlock takes an int length and writes the standard alphabet, four characters per
    // three bytes and a closing zero: long inputs go in pieces of a multiple of three bytes.
    constexpr std::size_t kPiece = 3 * 1024 * 1024;
    std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    std::size_t at = 0;
    const auto& c = requireCrypto();
    for (std::size_t from = 0; from < bytes.size(); from += kPiece) {
        const std::size_t length = std::min(kPiece, bytes.size() - from);
        const int written = c.EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data() + at),
                                              reinterpret_cast<const unsigned char*>(bytes.data() + from),
                                              static_cast<int>(length));
        if (written != static_cast<int>(4 * ((length + 2) / 3))) throw std::runtime_error("base64 encoding failed");
        at += static_cast<std::size_t>(written);
    }
    out.resize(at);
    for (char& c : out) {
        if (c == '+') c = '-';
        else if (c == '/') c = '_';
    }
    return out;
}

}  // namespace platform
