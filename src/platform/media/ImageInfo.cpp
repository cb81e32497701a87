/*
 * Tells a picture's format and stored size from its leading headers, without decoding pixels. Data
 * that isPng() accepts goes to the PNG reader; everything else goes to readJpegHeader(), which
 * gives none for data that is not JPEG. Both paths fill the same struct, and a side of 0 is
 * refused in one place at the end.
 */
#include "platform/media/ImageInfo.h"

#include <cstring>

#include "platform/media/Codecs.h"

namespace platform::codecs {

namespace {

std::uint32_t bigEndianWord(const std::uint8_t* p) {
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}

// A PNG's first chunk is its header: length 13, "IHDR", width, height (big-endian).
std::optional<ImageHeaderInfo> pngHeader(std::span<const std::uint8_t> data) {
    constexpr std::size_t kWidthAt = 16, kHeightAt = 20;
    // The size test comes first: 8 bytes of signature, 4 of length, 4 of type and two 4-byte sides
    // make the 24 bytes read here.
    if (data.size() < kHeightAt + 4 || bigEndianWord(data.data() + 8) != 13 ||
        std::memcmp(data.data() + 12, "IHDR", 4) != 0) {
        return std::nullopt;
    }
    return ImageHeaderInfo{.format = ImageFormat::Png,
                           .width = bigEndianWord(data.data() + kWidthAt),
                           .height = bigEndianWord(data.data() + kHeightAt)};
}

}  // namespace

std::optional<ImageHeaderInfo> readImageHeader(std::span<const std::uint8_t> data) {
    std::optional<ImageHeaderInfo> info;
    if (isPng(data)) {
        info = pngHeader(data);
    } else if (const auto jpeg = readJpegHeader(data)) {
        info = ImageHeaderInfo{.format = ImageFormat::Jpeg,
                               .width = std::uint32_t(jpeg->width),
                               .height = std::uint32_t(jpeg->height)};
    }
    if (!info || info->width == 0 || info->height == 0) return std::nullopt;
    return info;
}

}  // namespace platform::codecs
