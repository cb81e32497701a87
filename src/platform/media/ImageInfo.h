#pragma once
// What an image file says about itself before a pixel is decoded: its format and the size of
// the bitmap it would make, read from its headers alone (a JPEG's frame header, a PNG's IHDR).
// Cheap whatever the file claims, so a caller can refuse a picture too large to decode before
// the decoder allocates anything for it.

#include <cstdint>
#include <optional>
#include <span>

namespace platform::codecs {

enum class ImageFormat { Jpeg, Png };

struct ImageHeaderInfo {
    ImageFormat format = ImageFormat::Jpeg;
    std::uint32_t width = 0, height = 0;  // as stored (before any EXIF turn)

    std::uint64_t pixels() const { return std::uint64_t(width) * height; }
};

// The format and stored size of a JPEG or PNG; none when `data` is neither or its headers do
// not read (a size of 0 included).
std::optional<ImageHeaderInfo> readImageHeader(std::span<const std::uint8_t> data);

}  // namespace platform::codecs
