// PNG through cairo's reader and writer (libpng underneath): they premultiply and
// unpremultiply alpha, pick RGB24 for opaque colour types and ARGB32 for the others.

#include <cstring>

#include <cairo.h>

#include "platform/media/Codecs.h"

namespace platform::codecs {
namespace {

constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

std::uint32_t bigEndian32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3];
}

struct Reader {
    std::span<const std::uint8_t> data;
    std::size_t at = 0;
};

cairo_status_t read(void* closure, unsigned char* out, unsigned int length) {
    auto& r = *static_cast<Reader*>(closure);
    if (r.data.size() - r.at < length) return CAIRO_STATUS_READ_ERROR;
    std::memcpy(out, r.data.data() + r.at, length);
    r.at += length;
    return CAIRO_STATUS_SUCCESS;
}

cairo_status_t write(void* closure, const unsigned char* data, unsigned int length) {
    auto& out = *static_cast<std::vector<std::uint8_t>*>(closure);
    out.insert(out.end(), data, data + length);
    return CAIRO_STATUS_SUCCESS;
}

}  // namespace

bool isPng(std::span<const std::uint8_t> data) {
    return data.size() >= sizeof kSignature && std::memcmp(data.data(), kSignature, sizeof kSignature) == 0;
}

cairo_surface_t* decodePng(std::span<const std::uint8_t> data) {
    // The header chunk comes first: length, "IHDR", width, height. Refuse oversized bitmaps
    // before the reader allocates them.
    if (data.size() < 24 || std::memcmp(data.data() + 12, "IHDR", 4) != 0) return nullptr;
    const std::uint32_t width = bigEndian32(data.data() + 16), height = bigEndian32(data.data() + 20);
    if (width == 0 || height == 0 || width > kMaxSide || height > kMaxSide ||
        std::uint64_t(width) * height > kMaxPixels)
        return nullptr;
    Reader reader{data};
    cairo_surface_t* surface = cairo_image_surface_create_from_png_stream(read, &reader);
    if (cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS) return surface;
    cairo_surface_destroy(surface);
    return nullptr;
}

std::vector<std::uint8_t> encodePng(cairo_surface_t* surface) {
    std::vector<std::uint8_t> data;
    if (cairo_surface_write_to_png_stream(surface, write, &data) != CAIRO_STATUS_SUCCESS) data.clear();
    return data;
}

}  // namespace platform::codecs
