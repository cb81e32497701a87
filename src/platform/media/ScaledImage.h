#pragma once
// An image scaled to a target width for sending: what an upload makes of a photo.
//
// The scaled pixels are those of drawing the upright image into a bitmap context of the target
// width and the proportional height at scale 1 (transparent, default interpolation, sizes rounded
// up to whole pixels as ImageContext rounds them). They are drawn a band of rows at a time,
// each band straight into the JPEG encoder and the PNG writer, so the whole scaled bitmap never
// exists: an image of any height can be prepared (a 100 x 5000 picture at width 800 is
// 800 x 40000, beyond the 32767 rows one bitmap may have), in bounded memory. An image whose
// scaled bitmap fits one band (up to 4 million pixels: 800 x 5242) gives exactly the pixels,
// and so the JPEG bytes, of drawing it whole; in a taller one, rows next to a band's edge may
// differ from that by a level or so.
//
// A photo's file (or its bytes) can be prepared without decoding it whole: a JPEG whose target
// is at most half its upright size is decoded at the fewest eighths of its size (libjpeg scales
// while it decodes, at a fraction of the cost) whose bitmap still holds the target size both
// ways, and that bitmap is scaled the rest of the way as above (cairo's good filter, which
// averages every pixel it shrinks over). Its EXIF orientation turns it upright as before. The
// pixels then look like those of the whole decode scaled, within a few levels, not the same.
// A picked photo that kept its JPEG (Image::decodePhoto) is prepared the same way by make(),
// turned upright by its image's orientation: decoding it small again costs less than shrinking
// its whole bitmap.
//
// An image that stands for a picture a little smaller than its bitmap (Image::withExactSize: a
// JPEG decoded at eighths whose sides do not divide evenly) is scaled to that picture's exact
// proportions, its part-pixel edge drawn past the target's.
//
// Typical use, one image of an upload, its JPEG sent and its PNG kept as a file:
//
//     const auto scaled = ScaledImage::make(image, 800);   // or ScaledImage::fromFile(file, 800)
//     auto encoded = scaled ? scaled->encode(0.1, pngFile) : ScaledImage::Encoded{};
//     if (!encoded.jpeg) ...  // the image cannot be prepared
//
// Any thread; a ScaledImage keeps its image alive.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "platform/media/Image.h"

namespace platform {

class ScaledImage {
public:
    // Pixels a band holds at most, unless make() is given a band height.
    static constexpr std::uint64_t kBandPixels = 4u << 20;

    // `image` scaled to `targetWidth` pixels wide (from its JPEG decoded small when it kept one
    // and the target is at most half of it). None when there is no image, the width is not
    // above 0, or the scaled size is beyond 32767 pixels across, 65500 down (the JPEG format's
    // limit) or 100 million pixels. `bandRows` above 0 sets the rows of a band (tests draw in
    // small bands to compare them with drawing whole).
    static std::optional<ScaledImage> make(ImageRef image, double targetWidth, int bandRows = 0);
    // The image in `data` (JPEG or PNG) scaled to `targetWidth`, a JPEG decoded small when the
    // target is at most half its upright size (see above), anything else decoded whole and
    // scaled as make() scales it. None when the data is no image that decodes, or as make().
    static std::optional<ScaledImage> decode(std::span<const std::uint8_t> data, double targetWidth, int bandRows = 0);
    // The same for a file, read in one go; none also when it cannot be read.
    static std::optional<ScaledImage> fromFile(const std::filesystem::path& file, double targetWidth,
                                               int bandRows = 0);

    // The picture in `data` (JPEG or PNG) for showing in a box of `pixels` that it fills (a grid's
    // photo, aspect-filled): decode() to the smallest size, proportions kept, that covers the box
    // both ways, so a large JPEG is decoded at a fraction of its size, and image() of that. A
    // picture no larger than that is decoded whole (never enlarged), and so is any picture when
    // `pixels` is empty. None when the data is no image that decodes.
    static ImageRef covering(std::span<const std::uint8_t> data, Size pixels);

    int width() const { return width_; }
    int height() const { return height_; }
    // The eighths of its size a JPEG was decoded at for the scaling: 1 to 4 when decoded small,
    // else 8 (decoded whole, or an image drawn as it is).
    int decodedEighths() const { return eighths_; }
    // Whether every scaled pixel is opaque: an opaque image scaled to whole pixels both ways.
    bool isOpaque() const { return opaque_; }

    // The JPEG at `quality` 0..1 (mapped as Image::jpegData maps it); none when encoding failed.
    std::optional<std::vector<std::uint8_t>> jpegData(double quality) const;
    // Writes the PNG (fast compression; RGB when isOpaque(), else RGBA) to `file`, atomically: a
    // temp file beside it is renamed over it once complete, so `file` holds the old content or
    // the new one, never a part. False, with `file` left as it was, when it could not be written.
    bool writePng(const std::filesystem::path& file) const;

    // The scaled pixels as one image at scale 1, in the drawing of the bands (RGB24 when
    // isOpaque(), else ARGB32); none when a bitmap of the size cannot be made (over 32767 rows, or
    // out of memory).
    ImageRef image() const;

    // Both from one drawing pass, each as its own function would make it.
    struct Encoded {
        std::optional<std::vector<std::uint8_t>> jpeg;  // none: the JPEG could not be made
        bool pngWritten = false;                         // false also when no file was asked for
    };
    // The JPEG at `quality` and, unless `pngFile` is empty, the PNG written to `pngFile`.
    Encoded encode(double quality, const std::filesystem::path& pngFile) const;

private:
    using BandSink = std::function<bool(const std::uint8_t* rows, int count, int stride)>;
    ScaledImage() = default;
    // Draws the bands top to bottom, handing each to every sink still working (a sink answers
    // false when it has failed). False when a band could not be drawn.
    bool drawBands(const std::vector<BandSink*>& sinks) const;

    // The scaled size, the bands and opacity of `image` at `targetWidth` x `targetHeight`.
    static std::optional<ScaledImage> sized(ImageRef image, double targetWidth, double targetHeight, int bandRows);
    // The eighths a JPEG of `uprightWidth` x `uprightHeight` pixels is decoded at for the target
    // size: 1 to 4 when the target is at most half of it, else 8 (whole).
    static int eighthsFor(int uprightWidth, int uprightHeight, double targetWidth, double targetHeight);
    // `jpeg` decoded at `eighths` and turned upright by `orientation` (its EXIF's when none).
    static std::optional<ScaledImage> decodedSmall(std::span<const std::uint8_t> jpeg, int eighths,
                                                   std::optional<ImageOrientation> orientation, int uprightWidth,
                                                   int uprightHeight, double targetWidth, double targetHeight,
                                                   int bandRows);

    ImageRef image_;
    double targetWidth_ = 0, targetHeight_ = 0;  // points at scale 1 = pixels, unrounded
    // Where the image is drawn: the target size, or a little more for a bitmap decoded small
    // whose last row and column stand for part of a pixel (they hang past the target's edge).
    double drawnWidth_ = 0, drawnHeight_ = 0;
    int width_ = 0, height_ = 0, bandRows_ = 0;
    int eighths_ = 8;
    bool opaque_ = false;
};

}  // namespace platform
