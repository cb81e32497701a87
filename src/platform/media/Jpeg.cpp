// JPEG through libjpeg-turbo, straight into and out of cairo's pixel layout.
//
// libjpeg reports fatal errors by calling error_exit, which must not return; we jump back
// with longjmp. The functions that call setjmp hold only trivially destructible locals, and
// the state the error path cleans up lives in structs whose address libjpeg knows.

#include <bit>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <cairo.h>
#include <jpeglib.h>
#include <jerror.h>

#include "platform/media/Codecs.h"

namespace platform::codecs {
namespace {

// cairo keeps a pixel as one native-endian 32-bit word: 0xAARRGGBB.
constexpr J_COLOR_SPACE kCairoColorSpace =
    std::endian::native == std::endian::little ? JCS_EXT_BGRX : JCS_EXT_XRGB;

struct ErrorManager {
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
};

[[noreturn]] void onError(j_common_ptr cinfo) {
    std::longjmp(reinterpret_cast<ErrorManager*>(cinfo->err)->jump, 1);
}

// Warnings are silent, except that data ending early fails the decode: libjpeg would fill
// the rest with grey and call it an image.
void onMessage(j_common_ptr cinfo, int level) {
    if (level < 0 && cinfo->err->msg_code == JWRN_JPEG_EOF) onError(cinfo);
}

void installErrors(ErrorManager& errors, jpeg_error_mgr*& slot) {
    slot = jpeg_std_error(&errors.mgr);
    errors.mgr.error_exit = onError;
    errors.mgr.emit_message = onMessage;
}

// The orientation in an EXIF block (APP1 "Exif\0\0" + TIFF header + IFD0), Up when absent.
ImageOrientation exifOrientation(const jpeg_saved_marker_ptr markers) {
    static constexpr ImageOrientation kByExifValue[] = {
        ImageOrientation::Up,           ImageOrientation::UpMirrored, ImageOrientation::Down,
        ImageOrientation::DownMirrored, ImageOrientation::LeftMirrored, ImageOrientation::Right,
        ImageOrientation::RightMirrored, ImageOrientation::Left};
    for (auto m = markers; m; m = m->next) {
        if (m->marker != JPEG_APP0 + 1 || m->data_length < 6 + 8 || std::memcmp(m->data, "Exif\0\0", 6) != 0)
            continue;
        const std::uint8_t* tiff = m->data + 6;
        const std::size_t size = m->data_length - 6;
        const bool little = tiff[0] == 'I' && tiff[1] == 'I';
        if (!little && !(tiff[0] == 'M' && tiff[1] == 'M')) continue;
        auto u16 = [&](std::size_t at) -> std::uint32_t {
            return little ? tiff[at] | tiff[at + 1] << 8 : tiff[at] << 8 | tiff[at + 1];
        };
        auto u32 = [&](std::size_t at) -> std::uint32_t {
            return little ? u16(at) | u16(at + 2) << 16 : u16(at) << 16 | u16(at + 2);
        };
        const std::size_t ifd = u32(4);
        if (ifd + 2 > size) continue;
        const std::size_t entries = u16(ifd);
        for (std::size_t i = 0; i < entries; ++i) {
            const std::size_t entry = ifd + 2 + 12 * i;
            if (entry + 12 > size) break;
            if (u16(entry) != 0x0112) continue;
            const std::uint32_t value = u16(entry + 8);
            return value >= 1 && value <= 8 ? kByExifValue[value - 1] : ImageOrientation::Up;
        }
    }
    return ImageOrientation::Up;
}

struct Decoder {
    jpeg_decompress_struct cinfo;
    ErrorManager errors;
    cairo_surface_t* surface = nullptr;
};

bool decodeInto(Decoder& d, std::span<const std::uint8_t> data, ImageOrientation& orientation) {
    jpeg_decompress_struct& cinfo = d.cinfo;
    installErrors(d.errors, cinfo.err);
    if (setjmp(d.errors.jump)) return false;
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, data.data(), data.size());
    jpeg_save_markers(&cinfo, JPEG_APP0 + 1, 0xffff);
    jpeg_read_header(&cinfo, TRUE);
    if (cinfo.image_width > kMaxSide || cinfo.image_height > kMaxSide ||
        std::uint64_t(cinfo.image_width) * cinfo.image_height > kMaxPixels)
        return false;
    orientation = exifOrientation(cinfo.marker_list);
    cinfo.out_color_space = kCairoColorSpace;
    jpeg_start_decompress(&cinfo);
    d.surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, cinfo.output_width, cinfo.output_height);
    if (cairo_surface_status(d.surface) != CAIRO_STATUS_SUCCESS) return false;
    unsigned char* pixels = cairo_image_surface_get_data(d.surface);
    const int stride = cairo_image_surface_get_stride(d.surface);
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = pixels + std::size_t(cinfo.output_scanline) * stride;
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    cairo_surface_mark_dirty(d.surface);
    return true;
}

struct Encoder {
    jpeg_compress_struct cinfo;
    ErrorManager errors;
    unsigned char* out = nullptr;
    unsigned long size = 0;
};

bool encodeInto(Encoder& e, cairo_surface_t* surface, int quality) {
    jpeg_compress_struct& cinfo = e.cinfo;
    installErrors(e.errors, cinfo.err);
    if (setjmp(e.errors.jump)) return false;
    jpeg_create_compress(&cinfo);
    jpeg_mem_dest(&cinfo, &e.out, &e.size);
    cinfo.image_width = cairo_image_surface_get_width(surface);
    cinfo.image_height = cairo_image_surface_get_height(surface);
    cinfo.input_components = 4;
    cinfo.in_color_space = kCairoColorSpace;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    cairo_surface_flush(surface);
    unsigned char* pixels = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = pixels + std::size_t(cinfo.next_scanline) * stride;
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    return true;
}

}  // namespace

bool isJpeg(std::span<const std::uint8_t> data) {
    return data.size() >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF;
}

cairo_surface_t* decodeJpeg(std::span<const std::uint8_t> data, ImageOrientation& orientation) {
    Decoder d{};
    const bool ok = decodeInto(d, data, orientation);
    jpeg_destroy_decompress(&d.cinfo);
    if (ok) return d.surface;
    if (d.surface) cairo_surface_destroy(d.surface);
    return nullptr;
}

std::vector<std::uint8_t> encodeJpeg(cairo_surface_t* surface, int quality) {
    std::vector<std::uint8_t> data;
    if (cairo_image_surface_get_width(surface) <= 0 || cairo_image_surface_get_height(surface) <= 0) return data;
    Encoder e{};
    if (encodeInto(e, surface, quality)) data.assign(e.out, e.out + e.size);
    jpeg_destroy_compress(&e.cinfo);
    std::free(e.out);
    return data;
}

}  // namespace platform::codecs
