#pragma once
// The image codecs behind Image: JPEG through libjpeg-turbo, PNG through libpng (via cairo).
// Decoders give a new cairo image surface (RGB24 or ARGB32) or none; they never read past
// the data and refuse corrupt, truncated or oversized input.

#include <cstdint>
#include <span>
#include <vector>

#include "platform/media/Image.h"

namespace platform::codecs {

// Bitmaps larger than this many pixels, or wider or taller than cairo allows, are refused.
inline constexpr std::uint64_t kMaxPixels = 100'000'000;
inline constexpr std::uint32_t kMaxSide = 32767;

bool isJpeg(std::span<const std::uint8_t> data);
bool isPng(std::span<const std::uint8_t> data);

cairo_surface_t* decodeJpeg(std::span<const std::uint8_t> data, ImageOrientation& orientation);
cairo_surface_t* decodePng(std::span<const std::uint8_t> data);

// quality 1..100. `surface` is RGB24 or ARGB32; alpha is ignored (premultiplied: onto black).
std::vector<std::uint8_t> encodeJpeg(cairo_surface_t* surface, int quality);
std::vector<std::uint8_t> encodePng(cairo_surface_t* surface);

}  // namespace platform::codecs
