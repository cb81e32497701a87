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
// Typical use, one image of an upload, its JPEG sent and its PNG kept as a file:
//
//     const auto scaled = ScaledImage::make(image, 800);
//     auto encoded = scaled ? scaled->encode(0.1, pngFile) : ScaledImage::Encoded{};
//     if (!encoded.jpeg) ...  // the image cannot be prepared
//
// Any thread; a ScaledImage keeps its image alive.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

#include "platform/media/Image.h"

namespace platform {

class ScaledImage {
public:
    // Pixels a band holds at most, unless make() is given a band height.
    static constexpr std::uint64_t kBandPixels = 4u << 20;

    // `image` scaled to `targetWidth` pixels wide. None when there is no image, the width is not
    // above 0, or the scaled size is beyond 32767 pixels across, 65500 down (the JPEG format's
    // limit) or 100 million pixels. `bandRows` above 0 sets the rows of a band (tests draw in
    // small bands to compare them with drawing whole).
    static std::optional<ScaledImage> make(ImageRef image, double targetWidth, int bandRows = 0);

    int width() const { return width_; }
    int height() const { return height_; }
    // Whether every scaled pixel is opaque: an opaque image scaled to whole pixels both ways.
    bool isOpaque() const { return opaque_; }

    // The JPEG at `quality` 0..1 (mapped as Image::jpegData maps it); none when encoding failed.
    std::optional<std::vector<std::uint8_t>> jpegData(double quality) const;
    // Writes the PNG (fast compression; RGB when isOpaque(), else RGBA) to `file`, atomically: a
    // temp file beside it is renamed over it once complete, so `file` holds the old content or
    // the new one, never a part. False, with `file` left as it was, when it could not be written.
    bool writePng(const std::filesystem::path& file) const;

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

    ImageRef image_;
    double targetWidth_ = 0, targetHeight_ = 0;  // points at scale 1 = pixels, unrounded
    int width_ = 0, height_ = 0, bandRows_ = 0;
    bool opaque_ = false;
};

}  // namespace platform
