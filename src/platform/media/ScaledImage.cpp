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
    const double targetHeight = size.height * (targetWidth / size.width);
    const int width = pixelsFor(targetWidth, codecs::kMaxSide);
    const int height = pixelsFor(targetHeight, codecs::kMaxJpegSide);
    if (width < 0 || height < 0 || std::uint64_t(width) * std::uint64_t(height) > codecs::kMaxPixels)
        return std::nullopt;

    ScaledImage scaled;
    scaled.opaque_ = !image->hasAlpha() && isWhole(targetWidth) && isWhole(targetHeight);
    scaled.image_ = std::move(image);
    scaled.targetWidth_ = targetWidth;
    scaled.targetHeight_ = targetHeight;
    scaled.width_ = width;
    scaled.height_ = height;
    const auto byBudget = std::max<std::uint64_t>(1, kBandPixels / std::uint64_t(width));
    scaled.bandRows_ = int(std::min<std::uint64_t>(bandRows > 0 ? std::uint64_t(bandRows) : byBudget, height));
    return scaled;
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
        image_->draw(cr, Rect(0, 0, targetWidth_, targetHeight_));
        const bool drawn = cairo_status(cr) == CAIRO_STATUS_SUCCESS;
        cairo_destroy(cr);
        cairo_surface_flush(band);
        cairo_surface_destroy(band);
        if (!drawn) return false;
        std::erase_if(working, [&](BandSink* sink) { return !(*sink)(pixels.data(), rows, stride); });
    }
    return true;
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
