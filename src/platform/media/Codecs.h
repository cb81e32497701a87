#pragma once
// The image codecs behind Image: JPEG through libjpeg-turbo, PNG through libpng (reading via
// cairo). Decoders give a new cairo image surface (RGB24 or ARGB32) or none; they never read
// past the data and refuse corrupt, truncated or oversized input.
//
// The row encoders take a bitmap in cairo's layout (one native-endian 0xAARRGGBB word a pixel,
// alpha premultiplied) a few rows at a time, top to bottom, so a bitmap never needs to exist
// whole: ScaledImage feeds them band by band.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "platform/media/Image.h"

namespace platform::codecs {

// Bitmaps of more pixels than the setting "MaxImagePixels" (100 million by default), or wider or
// taller than cairo allows, are refused: a decoder checks the size its file declares before it
// allocates or decodes a pixel.
inline constexpr std::uint64_t kDefaultMaxPixels = 100'000'000;
std::uint64_t maxPixels();
inline constexpr std::uint32_t kMaxSide = 32767;
// The JPEG format's limit on either side.
inline constexpr std::uint32_t kMaxJpegSide = 65500;

// The whole file, read at the size it has in one go (a file that grows meanwhile is read to its
// end); none when it cannot be opened or read, or is not a regular file.
std::optional<std::vector<std::uint8_t>> readFile(const std::filesystem::path& path);

// A new image surface, cleared (transparent). A bitmap of megabytes first touched all at once
// (a screen's frame, a full-screen picture decoded) pays a page fault per 4 KB of it, in a fresh
// program most of its fill. So one of 2 MB or more gets anonymous memory on a 2 MB boundary,
// marked for the kernel's huge pages (MADV_HUGEPAGE; where it offers none the advice does
// nothing): one fault per 2 MB. The mapping goes with the surface. Smaller ones are cairo's own.
// RGB24 when `opaque`, else ARGB32.
cairo_surface_t* newImageSurface(int width, int height, bool opaque = false);

bool isJpeg(std::span<const std::uint8_t> data);
bool isPng(std::span<const std::uint8_t> data);

// With `minUprightWidth` above 0, the JPEG is decoded at the smallest of libjpeg's scales (n/8
// of its size, n = 1..8) that leaves the upright image (after `orientation`, read from EXIF) at
// least that many pixels wide, or at full size when no smaller one does. The limits apply to
// the decoded size.
cairo_surface_t* decodeJpeg(std::span<const std::uint8_t> data, ImageOrientation& orientation,
                            int minUprightWidth = 0);
// An opaque PNG (no alpha channel, no transparent colour) is read straight into a surface of
// newImageSurface(); the others through cairo's reader.
cairo_surface_t* decodePng(std::span<const std::uint8_t> data);
// A PNG's width and height from its header chunk, without decoding; none when `data` is no PNG.
std::optional<std::pair<std::uint32_t, std::uint32_t>> readPngSize(std::span<const std::uint8_t> data);

// What a JPEG's headers say: its stored size and its EXIF orientation (Up without one).
struct JpegHeader {
    int width = 0, height = 0;
    ImageOrientation orientation = ImageOrientation::Up;
};
// The headers alone, without decoding a pixel; none when `data` is no JPEG or they do not read.
std::optional<JpegHeader> readJpegHeader(std::span<const std::uint8_t> data);
// The JPEG decoded at `eighths` (1..8) eighths of its size, each side jpegScaledLength() long:
// libjpeg scales while it transforms the blocks back to pixels, so a photo decoded at 2/8 costs
// a fraction of one decoded whole. The limits apply to the decoded size.
cairo_surface_t* decodeJpegEighths(std::span<const std::uint8_t> data, int eighths, ImageOrientation& orientation);
// A side of `length` pixels decoded at `eighths` eighths: rounded up, as libjpeg rounds it.
int jpegScaledLength(int length, int eighths);
// The fewest eighths (1..8) at which a JPEG of `width` x `height` decodes with its longer side
// at least `side` pixels long and its shorter side at least `shorterSide` (0: any); 8 when no
// fewer reach both (a picture shorter than `side`, or no size known: 0 x 0).
int fewestEighthsReaching(int width, int height, int side, int shorterSide = 0);

// A quality of 0..1 (clamped) as libjpeg's, linearly from 50 at 0 to 95 at 1. Below about 50
// libjpeg's 8 x 8 blocks show in a photo drawn at 2x (the screens upload at 0.1, which gives 55);
// above 95 the files grow fast for nothing seen.
inline constexpr int kJpegQualityAtZero = 50, kJpegQualityAtOne = 95;
int jpegQuality(double quality);

// quality 1..100. `surface` is RGB24 or ARGB32; alpha is ignored (premultiplied: onto black).
std::vector<std::uint8_t> encodeJpeg(cairo_surface_t* surface, int quality);
// What a PNG of an ARGB32 bitmap keeps of its alpha: always, or only when some pixel is not
// opaque (an opaque bitmap, as a screen's picture nearly always is, is then written as RGB: the
// same pixels, a quarter fewer bytes to filter and compress).
enum class PngAlpha { Keep, OnlyWhereSeen };

// Fast compression (the "sub" filter, zlib level 1 with run-length matching): the files are a
// little larger than at the default level and take a fraction of the time. ARGB32 is written with alpha (unpremultiplied),
// unless `alpha` lets an opaque one go without; RGB24 without.
std::vector<std::uint8_t> encodePng(cairo_surface_t* surface, PngAlpha alpha = PngAlpha::Keep);

// A JPEG of `width` x `height` at quality 1..100, made from rows handed over in order; the same
// bytes as encodeJpeg of the whole bitmap.
class JpegRowEncoder {
public:
    JpegRowEncoder(int width, int height, int quality);
    ~JpegRowEncoder();
    JpegRowEncoder(const JpegRowEncoder&) = delete;
    JpegRowEncoder& operator=(const JpegRowEncoder&) = delete;

    // Adds the next `count` rows, `stride` bytes apart. False once encoding has failed.
    bool addRows(const std::uint8_t* rows, int count, int stride);
    // The JPEG once every row has been added; none when anything failed or rows are missing.
    std::optional<std::vector<std::uint8_t>> finish();

private:
    struct State;
    std::unique_ptr<State> state_;
};

// A PNG of `width` x `height`, with or without alpha, made from rows handed over in order and
// given to `sink` piece by piece as it is made (the sink answers false to stop on a failure).
class PngRowEncoder {
public:
    using Sink = std::function<bool(std::span<const std::uint8_t> bytes)>;

    PngRowEncoder(int width, int height, bool alpha, Sink sink);
    ~PngRowEncoder();
    PngRowEncoder(const PngRowEncoder&) = delete;
    PngRowEncoder& operator=(const PngRowEncoder&) = delete;

    // Adds the next `count` rows, `stride` bytes apart. False once encoding or the sink failed.
    bool addRows(const std::uint8_t* rows, int count, int stride);
    // Writes the end of the file; true when the whole PNG went to the sink.
    bool finish();

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace platform::codecs
