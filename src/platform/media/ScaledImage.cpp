#include "platform/media/ScaledImage.h"

#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <utility>

#include <cairo.h>

#include "platform/media/Codecs.h"

namespace platform {

namespace fs = std::filesystem;

namespace {

// Whole pixels for a length, rounded up as ImageContext rounds it; -1 when out of `limit`.
int pixelsFor(double length, std::uint32_t limit) {
    const double v = std::ceil(length - 1e-6);
    return v >= 1 && v <= limit ? int(v) : -1;
}

bool isWhole(double length) { return std::abs(length - std::round(length)) < 1e-6; }

// ".NAME.XXXXXX" beside `file`, for mkstemp.
std::string tempName(const fs::path& file) {
    std::string name = file.has_parent_path() ? file.parent_path().string() : std::string(".");
    name += "/.";
    name += file.filename().string();
    name += ".XXXXXX";
    return name;
}

// A PNG written into a temp file beside `file`, renamed over it by commit(); removed otherwise.
class PngFile {
public:
    PngFile(const fs::path& file, int width, int height, bool alpha)
        : file_(file), temp_(tempName(file)) {
        const int fd = ::mkstemp(temp_.data());
        if (fd < 0) return;
        out_ = ::fdopen(fd, "wb");
        if (!out_) {
            ::close(fd);
            ::unlink(temp_.c_str());
            return;
        }
        std::setvbuf(out_, nullptr, _IOFBF, 256 * 1024);
        encoder_.emplace(width, height, alpha, [out = out_](std::span<const std::uint8_t> bytes) {
            return std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
        });
    }
    ~PngFile() {
        if (!out_) return;
        std::fclose(out_);
        ::unlink(temp_.c_str());
    }
    PngFile(const PngFile&) = delete;
    PngFile& operator=(const PngFile&) = delete;

    bool isOpen() const { return out_ != nullptr; }
    bool addRows(const std::uint8_t* rows, int count, int stride) { return encoder_->addRows(rows, count, stride); }

    // Completes the file and puts it in place.
    bool commit() {
        bool written = encoder_->finish();
        FILE* out = std::exchange(out_, nullptr);
        if (std::fclose(out) != 0) written = false;
        if (written && std::rename(temp_.c_str(), file_.c_str()) == 0) return true;
        ::unlink(temp_.c_str());
        return false;
    }

private:
    fs::path file_;
    std::string temp_;
    FILE* out_ = nullptr;
    std::optional<codecs::PngRowEncoder> encoder_;  // writes to out_; made once it is open
};

}  // namespace

std::optional<ScaledImage> ScaledImage::make(ImageRef image, double targetWidth, int bandRows) {
    if (!image || !(targetWidth > 0) || !std::isfinite(targetWidth)) return std::nullopt;
    const Size size = image->size();
    if (!(size.width > 0) || !(size.height > 0)) return std::nullopt;
    // A picture whose bitmap's last column or row holds part of a pixel keeps its exact
    // proportions: as tall as they make it, drawn so that its own part meets the target's edges.
    const std::optional<Size> exact = image->capInsets() == EdgeInsets{} ? image->exactSize() : std::nullopt;
    if (exact && (!(exact->width > 0) || !(exact->height > 0))) return std::nullopt;
    const Size shape = exact.value_or(size);
    const double targetHeight = shape.height * (targetWidth / shape.width);
    // A photo that kept its JPEG (and is drawn whole, without caps), its bitmap the JPEG's at its
    // size, is decoded again, small, and turned upright by the photo's orientation.
    const auto header = image->sourceJpeg() && image->capInsets() == EdgeInsets{}
                            ? codecs::readJpegHeader(*image->sourceJpeg())
                            : std::nullopt;
    if (header && header->width == image->pixelWidth() && header->height == image->pixelHeight()) {
        const bool transposed = Image::isTransposed(image->orientation());
        const int uprightWidth = transposed ? header->height : header->width;
        const int uprightHeight = transposed ? header->width : header->height;
        const int eighths = eighthsFor(uprightWidth, uprightHeight, targetWidth, targetHeight);
        if (eighths < 8) {
            if (auto scaled = decodedSmall(*image->sourceJpeg(), eighths, image->orientation(), uprightWidth,
                                           uprightHeight, targetWidth, targetHeight, bandRows))
                return scaled;
        }
    }
    auto scaled = sized(std::move(image), targetWidth, targetHeight, bandRows);
    if (scaled && exact) {
        scaled->drawnWidth_ = targetWidth * size.width / exact->width;
        scaled->drawnHeight_ = targetHeight * size.height / exact->height;
    }
    return scaled;
}

std::optional<ScaledImage> ScaledImage::sized(ImageRef image, double targetWidth, double targetHeight, int bandRows) {
    const int width = pixelsFor(targetWidth, codecs::kMaxSide);
    const int height = pixelsFor(targetHeight, codecs::kMaxJpegSide);
    if (width < 0 || height < 0 || std::uint64_t(width) * std::uint64_t(height) > codecs::maxPixels())
        return std::nullopt;

    ScaledImage scaled;
    scaled.opaque_ = !image->hasAlpha() && isWhole(targetWidth) && isWhole(targetHeight);
    scaled.image_ = std::move(image);
    scaled.targetWidth_ = scaled.drawnWidth_ = targetWidth;
    scaled.targetHeight_ = scaled.drawnHeight_ = targetHeight;
    scaled.width_ = width;
    scaled.height_ = height;
    // A band is a bitmap: no taller than a bitmap may be, however narrow the target.
    const auto byBudget = std::max<std::uint64_t>(1, kBandPixels / std::uint64_t(width));
    scaled.bandRows_ = int(std::min<std::uint64_t>({bandRows > 0 ? std::uint64_t(bandRows) : byBudget,
                                                    std::uint64_t(height), codecs::kMaxSide}));
    return scaled;
}

int ScaledImage::eighthsFor(int uprightWidth, int uprightHeight, double targetWidth, double targetHeight) {
    const int width = pixelsFor(targetWidth, codecs::kMaxSide), height = pixelsFor(targetHeight, codecs::kMaxJpegSide);
    if (width < 0 || height < 0 || 2 * targetWidth > uprightWidth || 2 * targetHeight > uprightHeight) return 8;
    // The fewest eighths whose bitmap still holds the target's pixels both ways (4 always does),
    // passing over one a hair's breadth from the target's scale without being at it (within
    // 0.2%): cairo draws a scale so near 1:1 by copying pixels at whole-pixel offsets and by
    // interpolating at others, so the bands would not agree.
    auto suits = [&](int eighths) {
        const double scale = uprightWidth * eighths / 8.0 / targetWidth;  // bitmap to target, both ways
        return codecs::jpegScaledLength(uprightWidth, eighths) >= width &&
               codecs::jpegScaledLength(uprightHeight, eighths) >= height && (scale == 1 || scale >= 1.002);
    };
    int eighths = 1;
    while (eighths < 8 && !suits(eighths)) ++eighths;
    return eighths;
}

std::optional<ScaledImage> ScaledImage::decodedSmall(std::span<const std::uint8_t> jpeg, int eighths,
                                                     std::optional<ImageOrientation> orientation, int uprightWidth,
                                                     int uprightHeight, double targetWidth, double targetHeight,
                                                     int bandRows) {
    ImageOrientation exif = ImageOrientation::Up;
    cairo_surface_t* decoded = codecs::decodeJpegEighths(jpeg, eighths, exif);
    const ImageRef small = Image::fromSurface(decoded, 1, orientation.value_or(exif));
    if (!small) return std::nullopt;
    auto scaled = sized(small, targetWidth, targetHeight, bandRows);
    if (!scaled) return std::nullopt;
    scaled->eighths_ = eighths;
    // The bitmap is the image at eighths/8, each side rounded up to whole pixels: drawn so that
    // the image's own part meets the target's edges.
    const Size drawn = small->size();
    scaled->drawnWidth_ = targetWidth * drawn.width / (uprightWidth * eighths / 8.0);
    scaled->drawnHeight_ = targetHeight * drawn.height / (uprightHeight * eighths / 8.0);
    return scaled;
}

std::optional<ScaledImage> ScaledImage::decode(std::span<const std::uint8_t> data, double targetWidth, int bandRows) {
    if (!(targetWidth > 0) || !std::isfinite(targetWidth)) return std::nullopt;
    const auto header = codecs::readJpegHeader(data);
    if (!header) return make(Image::decode(data), targetWidth, bandRows);
    const bool transposed = Image::isTransposed(header->orientation);
    const int uprightWidth = transposed ? header->height : header->width;
    const int uprightHeight = transposed ? header->width : header->height;
    const double targetHeight = uprightHeight * (targetWidth / uprightWidth);
    if (pixelsFor(targetWidth, codecs::kMaxSide) < 0 || pixelsFor(targetHeight, codecs::kMaxJpegSide) < 0)
        return std::nullopt;  // beyond what make() scales to
    const int eighths = eighthsFor(uprightWidth, uprightHeight, targetWidth, targetHeight);
    if (eighths == 8) return make(Image::decode(data), targetWidth, bandRows);
    return decodedSmall(data, eighths, std::nullopt, uprightWidth, uprightHeight, targetWidth, targetHeight, bandRows);
}

std::optional<ScaledImage> ScaledImage::fromFile(const fs::path& file, double targetWidth, int bandRows) {
    const auto data = codecs::readFile(file);
    if (!data) return std::nullopt;
    return decode(*data, targetWidth, bandRows);
}

bool ScaledImage::drawBands(const std::vector<BandSink*>& sinks) const {
    const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, width_);
    std::vector<std::uint8_t> pixels;  // one band, reused; starts cleared, as a new context does
    try {
        pixels.resize(std::size_t(stride) * std::size_t(bandRows_));
    } catch (const std::bad_alloc&) {
        return false;
    }
    std::vector<BandSink*> working = sinks;
    for (int top = 0; top < height_ && !working.empty(); top += bandRows_) {
        const int rows = std::min(bandRows_, height_ - top);
        if (top > 0) std::memset(pixels.data(), 0, std::size_t(stride) * std::size_t(rows));
        cairo_surface_t* band =
            cairo_image_surface_create_for_data(pixels.data(), CAIRO_FORMAT_ARGB32, width_, rows, stride);
        cairo_t* cr = cairo_create(band);
        cairo_translate(cr, 0, -top);
        if (drawnWidth_ != targetWidth_ || drawnHeight_ != targetHeight_) {
            cairo_rectangle(cr, 0, 0, targetWidth_, targetHeight_);
            cairo_clip(cr);
        }
        image_->draw(cr, Rect(0, 0, drawnWidth_, drawnHeight_));
        const bool drawn = cairo_status(cr) == CAIRO_STATUS_SUCCESS;
        cairo_destroy(cr);
        cairo_surface_flush(band);
        cairo_surface_destroy(band);
        if (!drawn) return false;
        std::erase_if(working, [&](BandSink* sink) { return !(*sink)(pixels.data(), rows, stride); });
    }
    return true;
}

ImageRef ScaledImage::image() const {
    if (height_ > int(codecs::kMaxSide)) return nullptr;
    cairo_surface_t* surface =
        cairo_image_surface_create(opaque_ ? CAIRO_FORMAT_RGB24 : CAIRO_FORMAT_ARGB32, width_, height_);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return nullptr;
    }
    // The bands are drawn in ARGB32, whose layout RGB24 shares; they are copied in order.
    std::uint8_t* target = cairo_image_surface_get_data(surface);
    const int targetStride = cairo_image_surface_get_stride(surface);
    int top = 0;
    BandSink copy = [&](const std::uint8_t* rows, int count, int stride) {
        for (int row = 0; row < count; ++row)
            std::memcpy(target + std::size_t(top + row) * std::size_t(targetStride), rows + std::size_t(row) * std::size_t(stride),
                        std::size_t(width_) * 4);
        top += count;
        return true;
    };
    if (!drawBands({&copy})) {
        cairo_surface_destroy(surface);
        return nullptr;
    }
    cairo_surface_mark_dirty(surface);
    return Image::fromSurface(surface);
}

ImageRef ScaledImage::covering(std::span<const std::uint8_t> data, Size pixels) {
    if (!(pixels.width > 0) || !(pixels.height > 0) || !std::isfinite(pixels.width) || !std::isfinite(pixels.height))
        return Image::decode(data);
    double uprightWidth = 0, uprightHeight = 0;  // as the headers declare them
    if (const auto header = codecs::readJpegHeader(data)) {
        const bool transposed = Image::isTransposed(header->orientation);
        uprightWidth = transposed ? header->height : header->width;
        uprightHeight = transposed ? header->width : header->height;
    } else if (const auto size = codecs::readPngSize(data)) {
        uprightWidth = size->first;
        uprightHeight = size->second;
    } else {
        return nullptr;
    }
    if (!(uprightWidth > 0) || !(uprightHeight > 0)) return nullptr;
    const double k = std::max(pixels.width / uprightWidth, pixels.height / uprightHeight);
    if (k >= 1) return Image::decode(data);
    const auto scaled = decode(data, uprightWidth * k);
    const ImageRef image = scaled ? scaled->image() : nullptr;
    // A size the scaling refuses (a sliver narrower than a pixel) is shown from the whole picture.
    return image ? image : Image::decode(data);
}

ScaledImage::Encoded ScaledImage::encode(double quality, const fs::path& pngFile) const {
    codecs::JpegRowEncoder jpeg(width_, height_, codecs::jpegQuality(quality));
    BandSink toJpeg = [&](const std::uint8_t* rows, int count, int stride) { return jpeg.addRows(rows, count, stride); };
    std::optional<PngFile> png;
    if (!pngFile.empty()) png.emplace(pngFile, width_, height_, !opaque_);
    BandSink toPng = [&](const std::uint8_t* rows, int count, int stride) { return png->addRows(rows, count, stride); };

    std::vector<BandSink*> sinks{&toJpeg};
    if (png && png->isOpen()) sinks.push_back(&toPng);
    const bool drawn = drawBands(sinks);
    Encoded encoded;
    if (drawn) encoded.jpeg = jpeg.finish();
    if (png && png->isOpen()) encoded.pngWritten = drawn && png->commit();
    return encoded;
}

std::optional<std::vector<std::uint8_t>> ScaledImage::jpegData(double quality) const {
    return encode(quality, {}).jpeg;
}

bool ScaledImage::writePng(const fs::path& file) const {
    PngFile png(file, width_, height_, !opaque_);
    if (!png.isOpen()) return false;
    BandSink toPng = [&](const std::uint8_t* rows, int count, int stride) { return png.addRows(rows, count, stride); };
    return drawBands({&toPng}) && png.commit();
}

}  // namespace platform
