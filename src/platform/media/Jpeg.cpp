// JPEG through libjpeg-turbo, straight into and out of cairo's pixel layout.
//
// libjpeg reports fatal errors by calling error_exit, which must not return; we jump back
// with longjmp. The functions that call setjmp hold only trivially destructible locals, and
// the state the error path cleans up lives in structs whose address libjpeg knows.

#include <algorithm>
#include <bit>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include <cairo.h>
#include <jpeglib.h>
#include <jerror.h>

#include "platform/media/Codecs.h"

namespace platform::codecs {
namespace {

// cairo keeps a pixel as one native-endian 32-bit word: 0xAARRGGBB.
constexpr J_COLOR_SPACE kCairoColorSpace =
    std::endian::native == std::endian::little ? JCS_EXT_BGRX : JCS_EXT_XRGB;

// `mgr` must stay the first member: libjpeg only knows the address of `mgr`, and onError() casts
// it back to the whole struct to find `jump`.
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
    // A negative level is a warning, 0 and up a trace message. Other warnings, such as slightly
    // corrupt data, are dropped here and the decode goes on.
    if (level < 0 && cinfo->err->msg_code == JWRN_JPEG_EOF) onError(cinfo);
}

// Must run before jpeg_create_decompress() or jpeg_create_compress(), which can already report
// errors through `slot`; both keep the err pointer when they clear the rest of the struct.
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
        // 6 bytes of signature plus the 8-byte TIFF header must be there, so the byte order mark
        // and the u32 at offset 4 can be read without a further check. A block that fails a test
        // is skipped and the next marker tried.
        if (m->marker != JPEG_APP0 + 1 || m->data_length < 6 + 8 || std::memcmp(m->data, "Exif\0\0", 6) != 0)
            continue;
        // Offsets inside the block count from the TIFF header, not from the marker's start, so
        // `size` is cut by the same 6 bytes.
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
            // Entries are 12 bytes each and lie in rising order, so once one runs past the block
            // all later ones do too; a false entry count cannot lead the loop outside.
            if (entry + 12 > size) break;
            if (u16(entry) != 0x0112) continue;
            // Tag 0x0112 is the orientation, a 16-bit value at the start of the entry's value
            // field in either byte order. A value of 6 takes index 5 of the table, Right; 0 or 9
            // gives Up.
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

// The smallest scale n/8 at which the upright width is at least `minUprightWidth`; 8/8 when
// none is. Sets cinfo's output size.
void chooseScale(jpeg_decompress_struct& cinfo, bool transposed, int minUprightWidth) {
    cinfo.scale_denom = 8;
    // Without a minimum the loop is skipped and the scale stays 8/8. With a stored width of 4000,
    // upright, and a minimum of 900, 1/8 gives 500 and 2/8 gives 1000, so it returns at 2/8. A
    // transposed image is measured by its stored height, which becomes the upright width.
    for (cinfo.scale_num = minUprightWidth > 0 ? 1 : 8; cinfo.scale_num < 8; ++cinfo.scale_num) {
        jpeg_calc_output_dimensions(&cinfo);
        const JDIMENSION uprightWidth = transposed ? cinfo.output_height : cinfo.output_width;
        if (uprightWidth >= JDIMENSION(minUprightWidth)) return;
    }
    jpeg_calc_output_dimensions(&cinfo);
}

// How the decode picks its scale: by a smallest upright width, or a given number of eighths.
struct ScaleRequest {
    int minUprightWidth = 0;
    int eighths = 0;  // 1..8; 0: by minUprightWidth
};

// Reads the headers: the EXIF orientation, and the size into cinfo.
void readHeader(jpeg_decompress_struct& cinfo, std::span<const std::uint8_t> data, ImageOrientation& orientation) {
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, data.data(), data.size());
    // Has to come before jpeg_read_header(): libjpeg throws away APP1 markers it was not told to
    // save, and the orientation would then read as Up. 0xffff keeps a marker at its full length.
    jpeg_save_markers(&cinfo, JPEG_APP0 + 1, 0xffff);
    jpeg_read_header(&cinfo, TRUE);
    orientation = exifOrientation(cinfo.marker_list);
}

// Fills `d` and says whether the whole picture was decoded. On false, `d` may hold a half-filled
// surface and a live decompressor; decode() releases both, which is why they live in its frame and
// not in locals that a longjmp would lose.
bool decodeInto(Decoder& d, std::span<const std::uint8_t> data, ImageOrientation& orientation, ScaleRequest scale) {
    jpeg_decompress_struct& cinfo = d.cinfo;
    installErrors(d.errors, cinfo.err);
    if (setjmp(d.errors.jump)) return false;
    readHeader(cinfo, data, orientation);
    // The colour space and scale are set after the header is read, because jpeg_read_header() puts
    // its own defaults in these fields.
    cinfo.out_color_space = kCairoColorSpace;
    if (scale.eighths > 0) {
        cinfo.scale_num = unsigned(std::clamp(scale.eighths, 1, 8));
        cinfo.scale_denom = 8;
        jpeg_calc_output_dimensions(&cinfo);
    } else {
        chooseScale(cinfo, Image::isTransposed(orientation), scale.minUprightWidth);
    }
    // Tested on the scaled size, so a large photo can pass when decoded small, and before
    // jpeg_start_decompress() and the surface allocate memory for the picture.
    if (cinfo.output_width > kMaxSide || cinfo.output_height > kMaxSide ||
        std::uint64_t(cinfo.output_width) * cinfo.output_height > maxPixels())
        return false;
    jpeg_start_decompress(&cinfo);
    d.surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, cinfo.output_width, cinfo.output_height);
    if (cairo_surface_status(d.surface) != CAIRO_STATUS_SUCCESS) return false;
    unsigned char* pixels = cairo_image_surface_get_data(d.surface);
    const int stride = cairo_image_surface_get_stride(d.surface);
    while (cinfo.output_scanline < cinfo.output_height) {
        // Rows are placed by cairo's stride, which may be wider than the pixels. libjpeg writes
        // straight into the surface, with no row buffer between.
        JSAMPROW row = pixels + std::size_t(cinfo.output_scanline) * stride;
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    // The pixels were written without cairo's knowledge; this tells it to drop anything it has
    // cached for the surface.
    cairo_surface_mark_dirty(d.surface);
    return true;
}

bool headerInto(jpeg_decompress_struct& cinfo, ErrorManager& errors, std::span<const std::uint8_t> data,
                JpegHeader& header) {
    installErrors(errors, cinfo.err);
    if (setjmp(errors.jump)) return false;
    readHeader(cinfo, data, header.orientation);
    header.width = int(cinfo.image_width);
    header.height = int(cinfo.image_height);
    return header.width > 0 && header.height > 0;
}

// A destination that grows a vector, so the JPEG is made where it is handed over.
struct VectorDestination {
    jpeg_destination_mgr mgr;
    std::vector<std::uint8_t> bytes;
};

constexpr std::size_t kFirstOutputSize = 64 * 1024;

// libjpeg calls this from jpeg_start_compress(), so `bytes` starts at a fixed size that is mostly
// unused room until termDestination() trims it.
void initDestination(j_compress_ptr cinfo) {
    auto* d = reinterpret_cast<VectorDestination*>(cinfo->dest);
    d->bytes.resize(kFirstOutputSize);
    d->mgr.next_output_byte = d->bytes.data();
    d->mgr.free_in_buffer = d->bytes.size();
}

boolean growDestination(j_compress_ptr cinfo) {
    auto* d = reinterpret_cast<VectorDestination*>(cinfo->dest);
    const std::size_t used = d->bytes.size();  // called when the whole buffer is full
    bool grown = true;
    try {
        d->bytes.resize(used * 2);
    } catch (const std::bad_alloc&) {
        grown = false;  // no exception may cross libjpeg's frames
    }
    // Raised after the catch block has ended, since ERREXIT1 leaves by longjmp and must not jump
    // out of a handler with its exception still alive.
    if (!grown) ERREXIT1(cinfo, JERR_OUT_OF_MEMORY, 0);
    // resize() may have moved the bytes, so the write position is worked out again. The first
    // growth goes from 65536 to 131072 bytes and continues at offset 65536 with 65536 free.
    d->mgr.next_output_byte = d->bytes.data() + used;
    d->mgr.free_in_buffer = d->bytes.size() - used;
    return TRUE;
}

// Cuts off the unused tail: a buffer of 131072 bytes with 50000 still free ends as 81072 bytes of
// JPEG.
void termDestination(j_compress_ptr cinfo) {
    auto* d = reinterpret_cast<VectorDestination*>(cinfo->dest);
    d->bytes.resize(d->bytes.size() - d->mgr.free_in_buffer);
}

struct Compression {
    jpeg_compress_struct cinfo;
    ErrorManager errors;
    VectorDestination destination;
    // Tells the destructor whether there is a compressor to destroy; it stays false when the sizes
    // were refused before startCompress() ran.
    bool created = false;
};

bool startCompress(Compression& e, int width, int height, int quality) {
    jpeg_compress_struct& cinfo = e.cinfo;
    installErrors(e.errors, cinfo.err);
    if (setjmp(e.errors.jump)) return false;
    jpeg_create_compress(&cinfo);
    e.created = true;
    e.destination.mgr.init_destination = initDestination;
    e.destination.mgr.empty_output_buffer = growDestination;
    e.destination.mgr.term_destination = termDestination;
    // The destination must be in place before jpeg_start_compress(), which calls
    // initDestination(). Likewise the input colour space is set before jpeg_set_defaults(), which
    // picks the JPEG's own colour space from it.
    cinfo.dest = &e.destination.mgr;
    cinfo.image_width = JDIMENSION(width);
    cinfo.image_height = JDIMENSION(height);
    cinfo.input_components = 4;
    cinfo.in_color_space = kCairoColorSpace;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    return true;
}

bool writeRows(Compression& e, const std::uint8_t* rows, int count, int stride) {
    jpeg_compress_struct& cinfo = e.cinfo;
    // Each function that calls libjpeg sets the jump anew: the frame that set the last one has
    // returned, and jumping into it would be undefined. Rows beyond the image's height are
    // ignored.
    if (setjmp(e.errors.jump)) return false;
    for (int i = 0; i < count && cinfo.next_scanline < cinfo.image_height; ++i) {
        JSAMPROW row = const_cast<JSAMPROW>(rows + std::size_t(i) * stride);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    return true;
}

bool finishCompress(Compression& e) {
    jpeg_compress_struct& cinfo = e.cinfo;
    if (setjmp(e.errors.jump)) return false;
    // Fewer rows than the height announced at the start make no image, so finishing early fails.
    if (cinfo.next_scanline < cinfo.image_height) return false;
    jpeg_finish_compress(&cinfo);
    return true;
}

}  // namespace

bool isJpeg(std::span<const std::uint8_t> data) {
    return data.size() >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF;
}

struct JpegRowEncoder::State {
    Compression compression;
    bool failed = false;
};

namespace {

// Runs the decode and cleans up on both paths. `d` is zeroed first, so destroying the decompressor
// is harmless even if creating it failed. The caller owns the surface returned.
cairo_surface_t* decode(std::span<const std::uint8_t> data, ImageOrientation& orientation, ScaleRequest scale) {
    Decoder d{};
    const bool ok = decodeInto(d, data, orientation, scale);
    jpeg_destroy_decompress(&d.cinfo);
    if (ok) return d.surface;
    if (d.surface) cairo_surface_destroy(d.surface);
    return nullptr;
}

}  // namespace

cairo_surface_t* decodeJpeg(std::span<const std::uint8_t> data, ImageOrientation& orientation, int minUprightWidth) {
    return decode(data, orientation, {.minUprightWidth = minUprightWidth});
}

cairo_surface_t* decodeJpegEighths(std::span<const std::uint8_t> data, int eighths, ImageOrientation& orientation) {
    // 0 has to be refused here, since in a ScaleRequest it means choosing by the smallest width.
    if (eighths < 1 || eighths > 8) return nullptr;
    return decode(data, orientation, {.eighths = eighths});
}

std::optional<JpegHeader> readJpegHeader(std::span<const std::uint8_t> data) {
    if (!isJpeg(data)) return std::nullopt;
    jpeg_decompress_struct cinfo{};
    ErrorManager errors;
    JpegHeader header;
    const bool ok = headerInto(cinfo, errors, data, header);
    jpeg_destroy_decompress(&cinfo);
    return ok ? std::optional(header) : std::nullopt;
}

// Rounds up, as libjpeg does for its output size: 2268 at 3/8 is (6804 + 7) / 8 = 851. The product
// is 64-bit so that a long side cannot overflow it.
int jpegScaledLength(int length, int eighths) { return int((std::int64_t(length) * eighths + 7) / 8); }

// For 4032 x 2268 with `side` 1000 and `shorterSide` 600, 2/8 gives 1008 x 567, too short on the
// second side, so the answer is 3 (1512 x 851). When no scale reaches both, it is 8.
int fewestEighthsReaching(int width, int height, int side, int shorterSide) {
    const int longest = std::max(width, height), shortest = std::min(width, height);
    int eighths = 1;
    while (eighths < 8 &&
           (jpegScaledLength(longest, eighths) < side || jpegScaledLength(shortest, eighths) < shorterSide))
        ++eighths;
    return eighths;
}

// The sizes are tested first, so startCompress() only sees sides within JPEG's limit. The state
// stays at one heap address because libjpeg keeps pointers to the error manager and destination
// inside it.
JpegRowEncoder::JpegRowEncoder(int width, int height, int quality) : state_(std::make_unique<State>()) {
    state_->failed = width <= 0 || height <= 0 || std::uint32_t(width) > kMaxJpegSide ||
                     std::uint32_t(height) > kMaxJpegSide || !startCompress(state_->compression, width, height, quality);
}

JpegRowEncoder::~JpegRowEncoder() {
    if (state_->compression.created) jpeg_destroy_compress(&state_->compression.cinfo);
}

// A failure sticks: later calls write nothing and return false, and finish() gives none. A caller
// may therefore add all its rows and look only at finish().
bool JpegRowEncoder::addRows(const std::uint8_t* rows, int count, int stride) {
    if (!state_->failed && !writeRows(state_->compression, rows, count, stride)) state_->failed = true;
    return !state_->failed;
}

std::optional<std::vector<std::uint8_t>> JpegRowEncoder::finish() {
    if (state_->failed || !finishCompress(state_->compression)) {
        state_->failed = true;
        return std::nullopt;
    }
    state_->failed = true;  // finished: nothing more to add
    return std::move(state_->compression.destination.bytes);
}

int jpegQuality(double quality) {
    // Written so that NaN, which fails both comparisons, counts as 0. With the ends at 50 and 95,
    // 0.5 gives 72.5, rounded to 73.
    const double q = quality >= 1 ? 1 : quality > 0 ? quality : 0;
    return int(std::lround(kJpegQualityAtZero + q * (kJpegQualityAtOne - kJpegQualityAtZero)));
}

// Gives an empty vector on failure. The alpha byte is skipped as padding; as cairo's colours are
// premultiplied, writing them unchanged is the same as flattening onto black.
std::vector<std::uint8_t> encodeJpeg(cairo_surface_t* surface, int quality) {
    const int width = cairo_image_surface_get_width(surface), height = cairo_image_surface_get_height(surface);
    if (width <= 0 || height <= 0) return {};
    // Finishes any drawing cairo still has pending, so that the bytes read directly below are up
    // to date.
    cairo_surface_flush(surface);
    JpegRowEncoder encoder(width, height, quality);
    encoder.addRows(cairo_image_surface_get_data(surface), height, cairo_image_surface_get_stride(surface));
    return encoder.finish().value_or(std::vector<std::uint8_t>{});
}

}  // namespace platform::codecs
