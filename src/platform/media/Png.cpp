// PNG: read through cairo's reader (libpng underneath), which premultiplies alpha and picks RGB24
// for opaque colour types and ARGB32 for the others; written through libpng directly, which lets
// us choose fast compression (cairo's writer cannot).
//
// libpng reports fatal errors by longjmp to png_jmpbuf; the functions that call setjmp hold only
// trivially destructible locals.

#include <sys/mman.h>

#include <bit>
#include <csetjmp>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#include <cairo.h>
#include <png.h>
#include <zlib.h>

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

struct PngWriting {
    png_structp png = nullptr;
    png_infop info = nullptr;
    PngRowEncoder::Sink sink;
    int width = 0, height = 0, written = 0;
    bool alpha = false;
    bool failed = false;
    std::vector<png_byte> row;  // one row unpremultiplied, for bitmaps with alpha
};

void onPngError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void onPngWarning(png_structp, png_const_charp) {}

void writeToSink(png_structp png, png_bytep data, png_size_t length) {
    auto& state = *static_cast<PngWriting*>(png_get_io_ptr(png));
    bool written = false;
    try {
        written = state.sink(std::span<const std::uint8_t>(data, length));
    } catch (const std::bad_alloc&) {
        written = false;  // no exception may cross libpng's frames
    }
    if (!written) png_error(png, "the sink refused the bytes");
}

void flushSink(png_structp) {}

bool startPng(PngWriting& e) {
    if (setjmp(png_jmpbuf(e.png))) return false;
    png_set_write_fn(e.png, &e, writeToSink, flushSink);
    png_set_IHDR(e.png, e.info, png_uint_32(e.width), png_uint_32(e.height), 8,
                 e.alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // Fast: the "sub" filter turns smooth colour into runs, which zlib's run-length strategy at
    // level 1 packs several times faster than the default level, a little larger.
    png_set_compression_level(e.png, 1);
    png_set_compression_strategy(e.png, Z_RLE);
    png_set_filter(e.png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
    png_write_info(e.png, e.info);
    if (!e.alpha) {
        // Opaque rows go in as they are: libpng drops the unused byte and orders the colours.
        if constexpr (std::endian::native == std::endian::little) {
            png_set_bgr(e.png);
            png_set_filler(e.png, 0, PNG_FILLER_AFTER);
        } else {
            png_set_filler(e.png, 0, PNG_FILLER_BEFORE);
        }
    }
    return true;
}

// cairo's premultiplied 0xAARRGGBB words as R, G, B, A bytes, the way cairo's own writer does it.
void unpremultiply(const std::uint8_t* in, int width, png_byte* out) {
    for (int x = 0; x < width; ++x, out += 4) {
        std::uint32_t pixel;
        std::memcpy(&pixel, in + 4 * x, 4);
        const std::uint32_t alpha = pixel >> 24;
        if (alpha == 255) {
            // Opaque, as most of a window is: the colours are as they are, with no division.
            out[0] = png_byte(pixel >> 16);
            out[1] = png_byte(pixel >> 8);
            out[2] = png_byte(pixel);
            out[3] = 255;
            continue;
        }
        if (alpha == 0) {
            out[0] = out[1] = out[2] = out[3] = 0;
            continue;
        }
        out[0] = png_byte((((pixel >> 16) & 0xFF) * 255 + alpha / 2) / alpha);
        out[1] = png_byte((((pixel >> 8) & 0xFF) * 255 + alpha / 2) / alpha);
        out[2] = png_byte(((pixel & 0xFF) * 255 + alpha / 2) / alpha);
        out[3] = png_byte(alpha);
    }
}

// True when every pixel of the ARGB32 row has alpha 255. The words are ANDed together (a loop the
// compiler vectorises), so a row is read at memory speed.
bool rowOpaque(const std::uint8_t* row, int width) {
    std::uint32_t all = 0xFFFFFFFF;
    for (int x = 0; x < width; ++x) {
        std::uint32_t pixel;
        std::memcpy(&pixel, row + 4 * x, 4);
        all &= pixel;
    }
    return (all >> 24) == 0xFF;
}

bool writePngRows(PngWriting& e, const std::uint8_t* rows, int count, int stride) {
    if (setjmp(png_jmpbuf(e.png))) return false;
    for (int i = 0; i < count && e.written < e.height; ++i, ++e.written) {
        const std::uint8_t* in = rows + std::size_t(i) * stride;
        if (e.alpha) {
            unpremultiply(in, e.width, e.row.data());
            png_write_row(e.png, e.row.data());
        } else {
            png_write_row(e.png, const_cast<png_bytep>(in));
        }
    }
    return true;
}

bool finishPng(PngWriting& e) {
    if (setjmp(png_jmpbuf(e.png))) return false;
    if (e.written < e.height) return false;
    png_write_end(e.png, e.info);
    return true;
}

}  // namespace

struct PngRowEncoder::State : PngWriting {};

bool isPng(std::span<const std::uint8_t> data) {
    return data.size() >= sizeof kSignature && std::memcmp(data.data(), kSignature, sizeof kSignature) == 0;
}

std::optional<std::pair<std::uint32_t, std::uint32_t>> readPngSize(std::span<const std::uint8_t> data) {
    // The header chunk comes first: length, "IHDR", width, height.
    if (!isPng(data) || data.size() < 24 || std::memcmp(data.data() + 12, "IHDR", 4) != 0) return std::nullopt;
    return std::pair{bigEndian32(data.data() + 16), bigEndian32(data.data() + 20)};
}

cairo_surface_t* newImageSurface(int width, int height, bool opaque) {
    const cairo_format_t format = opaque ? CAIRO_FORMAT_RGB24 : CAIRO_FORMAT_ARGB32;
    constexpr std::size_t kHugePage = std::size_t(2) << 20;
    const int stride = cairo_format_stride_for_width(format, width);
    const std::size_t bytes = stride > 0 && height > 0 ? std::size_t(stride) * std::size_t(height) : 0;
    if (bytes < kHugePage) return cairo_image_surface_create(format, width, height);
    const std::size_t length = (bytes + kHugePage - 1) / kHugePage * kHugePage;
    void* mapped = ::mmap(nullptr, length + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) return cairo_image_surface_create(format, width, height);
    // Keep the 2 MB-aligned part; give back the slack before and after it.
    auto* const first = static_cast<unsigned char*>(mapped);
    auto* const start = reinterpret_cast<unsigned char*>(
        (reinterpret_cast<std::uintptr_t>(first) + kHugePage - 1) & ~std::uintptr_t(kHugePage - 1));
    if (start > first) ::munmap(first, std::size_t(start - first));
    if (const std::size_t after = kHugePage - std::size_t(start - first); after > 0) ::munmap(start + length, after);
    ::madvise(start, length, MADV_HUGEPAGE);

    struct Mapping {
        void* at;
        std::size_t length;
    };
    static const cairo_user_data_key_t kMapping{};
    cairo_surface_t* surface = cairo_image_surface_create_for_data(start, format, width, height, stride);
    auto* mapping = new Mapping{start, length};
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS ||
        cairo_surface_set_user_data(surface, &kMapping, mapping, [](void* data) {
            auto* m = static_cast<Mapping*>(data);
            ::munmap(m->at, m->length);
            delete m;
        }) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        ::munmap(start, length);
        delete mapping;
        return cairo_image_surface_create(format, width, height);
    }
    return surface;
}

namespace {

void readFromSpan(png_structp png, png_bytep out, png_size_t length) {
    auto& r = *static_cast<Reader*>(png_get_io_ptr(png));
    if (r.data.size() - r.at < length) png_error(png, "truncated");
    std::memcpy(out, r.data.data() + r.at, length);
    r.at += length;
}

struct OpaqueRead {
    png_structp png = nullptr;
    png_infop info = nullptr;
    cairo_surface_t* surface = nullptr;
    png_bytep* rows = nullptr;  // (freed by the caller: nothing with a destructor lives across setjmp)
};

// Reads `data` into r.surface when the PNG is opaque, laid out as cairo's RGB24 (one native-endian
// 0xffRRGGBB word a pixel, which on a little-endian machine is B, G, R, 0xff): the pixels cairo's
// reader gives, without its pass over every pixel and straight into newImageSurface()'s memory.
// Answers false when the PNG has alpha (left to cairo's reader, which premultiplies) or fails.
bool readOpaquePng(OpaqueRead& r, Reader& reader) {
    if (setjmp(png_jmpbuf(r.png))) return false;
    png_set_read_fn(r.png, &reader, readFromSpan);
    png_read_info(r.png, r.info);
    png_uint_32 width = 0, height = 0;
    int depth = 0, colour = 0, interlace = 0;
    png_get_IHDR(r.png, r.info, &width, &height, &depth, &colour, &interlace, nullptr, nullptr);
    if ((colour & PNG_COLOR_MASK_ALPHA) || png_get_valid(r.png, r.info, PNG_INFO_tRNS)) return false;
    if (colour == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(r.png);
    if (colour == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(r.png);
    if (depth == 16) png_set_strip_16(r.png);
    if (depth < 8) png_set_packing(r.png);
    if (colour == PNG_COLOR_TYPE_GRAY) png_set_gray_to_rgb(r.png);
    if (interlace != PNG_INTERLACE_NONE) png_set_interlace_handling(r.png);
    png_set_bgr(r.png);
    png_set_filler(r.png, 0xff, PNG_FILLER_AFTER);
    png_read_update_info(r.png, r.info);
    if (png_get_rowbytes(r.png, r.info) != png_size_t(width) * 4) return false;
    r.surface = newImageSurface(int(width), int(height), true);
    if (cairo_surface_status(r.surface) != CAIRO_STATUS_SUCCESS) return false;
    unsigned char* pixels = cairo_image_surface_get_data(r.surface);
    const int stride = cairo_image_surface_get_stride(r.surface);
    r.rows = static_cast<png_bytep*>(std::malloc(sizeof(png_bytep) * height));
    if (!r.rows) return false;
    for (png_uint_32 y = 0; y < height; ++y) r.rows[y] = pixels + std::size_t(y) * std::size_t(stride);
    png_read_image(r.png, r.rows);
    png_read_end(r.png, nullptr);
    return true;
}

}  // namespace

cairo_surface_t* decodePng(std::span<const std::uint8_t> data) {
    // Refuse oversized bitmaps before the reader allocates them.
    const auto size = readPngSize(data);
    if (!size) return nullptr;
    const auto [width, height] = *size;
    if (width == 0 || height == 0 || width > kMaxSide || height > kMaxSide ||
        std::uint64_t(width) * height > maxPixels())
        return nullptr;
    if constexpr (std::endian::native == std::endian::little) {
        Reader opaqueReader{data};
        OpaqueRead r;
        r.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, onPngError, onPngWarning);
        if (r.png) r.info = png_create_info_struct(r.png);
        const bool read = r.info && readOpaquePng(r, opaqueReader);
        if (r.png) png_destroy_read_struct(&r.png, r.info ? &r.info : nullptr, nullptr);
        std::free(r.rows);
        if (read) {
            cairo_surface_mark_dirty(r.surface);
            return r.surface;
        }
        if (r.surface) cairo_surface_destroy(r.surface);
    }
    Reader reader{data};
    cairo_surface_t* surface = cairo_image_surface_create_from_png_stream(read, &reader);
    if (cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS) return surface;
    cairo_surface_destroy(surface);
    return nullptr;
}

PngRowEncoder::PngRowEncoder(int width, int height, bool alpha, Sink sink) : state_(std::make_unique<State>()) {
    State& e = *state_;
    e.sink = std::move(sink);
    e.width = width;
    e.height = height;
    e.alpha = alpha;
    e.failed = width <= 0 || height <= 0 || std::uint32_t(width) > PNG_UINT_31_MAX / 4;
    if (e.failed) return;
    e.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, onPngError, onPngWarning);
    if (e.png) e.info = png_create_info_struct(e.png);
    if (alpha) e.row.resize(std::size_t(width) * 4);
    e.failed = !e.info || !startPng(e);
}

PngRowEncoder::~PngRowEncoder() {
    if (state_->png) png_destroy_write_struct(&state_->png, state_->info ? &state_->info : nullptr);
}

bool PngRowEncoder::addRows(const std::uint8_t* rows, int count, int stride) {
    if (!state_->failed && !writePngRows(*state_, rows, count, stride)) state_->failed = true;
    return !state_->failed;
}

bool PngRowEncoder::finish() {
    const bool finished = !state_->failed && finishPng(*state_);
    state_->failed = true;  // finished: nothing more to add
    return finished;
}

std::vector<std::uint8_t> encodePng(cairo_surface_t* surface, PngAlpha alpha) {
    std::vector<std::uint8_t> data;
    const int width = cairo_image_surface_get_width(surface), height = cairo_image_surface_get_height(surface);
    if (width <= 0 || height <= 0) return data;
    // Room for the rows as they are: the output rarely needs more, so it is seldom reallocated.
    data.reserve(std::size_t(width) * height * 3 / 2 + 1024);
    cairo_surface_flush(surface);
    const std::uint8_t* rows = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const bool argb = cairo_image_surface_get_format(surface) == CAIRO_FORMAT_ARGB32;
    auto encode = [&](bool withAlpha, bool checkRows) {
        data.clear();
        PngRowEncoder encoder(width, height, withAlpha, [&](std::span<const std::uint8_t> bytes) {
            data.insert(data.end(), bytes.begin(), bytes.end());
            return true;
        });
        if (!checkRows) return encoder.addRows(rows, height, stride) && encoder.finish();
        for (int y = 0; y < height; ++y) {
            const std::uint8_t* row = rows + std::size_t(y) * stride;
            if (!rowOpaque(row, width) || !encoder.addRows(row, 1, stride)) return false;
        }
        return encoder.finish();
    };
    // Where alpha is kept only if seen, the rows go out as RGB while each, checked just before it
    // goes (so read from memory once), is opaque, as a screen nearly always is; a row with alpha
    // starts the picture over with it.
    bool encoded = false;
    if (argb && alpha == PngAlpha::OnlyWhereSeen) encoded = encode(false, true);
    if (!encoded) encoded = encode(argb, false);
    if (!encoded) data.clear();
    return data;
}

}  // namespace platform::codecs
