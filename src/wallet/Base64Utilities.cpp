/*
 * Converts between bytes and base64 text under three sets of rules. Two decoders collect six-bit
 * values through sextet and leave the packing to bytesOf, so they differ only in which characters
 * and lengths they accept. The remaining decoder and the encoders rely on the platform's base64
 * functions. No state is kept between calls.
 */
#include "wallet/Base64Utilities.h"

#include <unicode/utf8.h>

#include <cstdint>
#include <vector>

#include "platform/core/Base64.h"

namespace muyou {

namespace {

// The value of a base64 character, or -1.
int sextet(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

// The bytes of whole groups of sextets; a last group of 2 or 3 gives 1 or 2 bytes.
std::string bytesOf(const std::vector<int>& sextets) {
    std::string out;
    // The bound i + 1 skips a group of one sextet, whose six bits cannot fill a byte.
    for (std::size_t i = 0; i + 1 < sextets.size(); i += 4) {
        const std::size_t left = std::min<std::size_t>(4, sextets.size() - i);
        std::uint32_t bits = 0;
        // Absent sextets count as zero, which keeps the bytes at fixed positions. "TWE=" gives 19,
        // 22, 4, so bits is 0x4D6100 and, with left at 3, the output is "Ma".
        for (std::size_t k = 0; k < 4; ++k) bits = (bits << 6) | (k < left ? static_cast<std::uint32_t>(sextets[i + k]) : 0);
        out += static_cast<char>((bits >> 16) & 0xFF);
        if (left > 2) out += static_cast<char>((bits >> 8) & 0xFF);
        if (left > 3) out += static_cast<char>(bits & 0xFF);
    }
    return out;
}

bool isUtf8(std::string_view text) {
    for (std::int32_t i = 0; i < static_cast<std::int32_t>(text.size());) {
        UChar32 c;
        // U8_NEXT advances i itself, hence the loop without an increment, and makes c negative on
        // an ill-formed sequence.
        U8_NEXT(text.data(), i, static_cast<std::int32_t>(text.size()), c);
        if (c < 0) return false;
    }
    return true;
}

}  // namespace

std::string Base64::decodeString(std::string_view text) {
    std::vector<int> sextets;
    std::size_t padding = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // A CR without an LF after it is not skipped and fails in sextet.
        if (c == '\n' || (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) continue;
        if (c == '=') {
            if (++padding > 2) return {};
            continue;
        }
        const int value = sextet(c);
        if (value < 0 || padding > 0) return {};  // outside the alphabet, or data after "="
        sextets.push_back(value);
    }
    // Whole groups only: "=" pads the last group to four characters.
    if ((sextets.size() + padding) % 4 != 0) return {};
    // "TQ==" arrives here as 2 sextets plus 2 padding and gives one byte; "TQ" alone was refused
    // above.
    return bytesOf(sextets);
}

std::string UtilityBase64::encodeBase64(std::string_view text) { return platform::base64Encode(text); }

std::optional<std::string> UtilityBase64::decodeBase64(std::string_view text) {
    auto bytes = platform::base64Decode(text);
    if (!bytes || !isUtf8(*bytes)) return std::nullopt;
    return bytes;
}

std::string Base64Data::dataWithBase64EncodedString(std::string_view text) {
    std::vector<int> sextets;
    for (char c : text) {
        if (c == '=') break;
        if (const int value = sextet(c); value >= 0) sextets.push_back(value);
    }
    const bool stoppedAtPadding = text.find('=') != std::string_view::npos;
    // Six sextets without "=" shrink to four and give three bytes; before an "=" all six stay and
    // give four.
    if (!stoppedAtPadding) sextets.resize(sextets.size() - sextets.size() % 4);  // an incomplete group goes
    else if (sextets.size() % 4 == 1) sextets.pop_back();                         // one sextet makes no byte
    return bytesOf(sextets);
}

std::string Base64Data::base64EncodingWithLineLength(std::string_view data, std::size_t lineLength) {
    const std::string plain = platform::base64Encode(data);
    if (lineLength == 0) return plain;
    std::string lines;
    std::size_t inLine = 0;
    for (std::size_t i = 0; i < plain.size(); i += 4) {
        lines.append(plain, i, 4);
        inLine += 4;
        // Groups are never split, so a length of 6 gives lines of 8. The second condition keeps a
        // break from following the last group.
        if (inLine >= lineLength && i + 4 < plain.size()) {
            lines += '\n';
            inLine = 0;
        }
    }
    return lines;
}

}  // namespace muyou
