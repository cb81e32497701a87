// Any bytes as a picture: the JPEG and PNG decoders, the headers read without decoding, a JPEG
// decoded small, and the photo preparation of an upload (scaled to a width, encoded as JPEG and
// written as PNG) that the poster runs on a picked photo.

#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

#include <cairo.h>

#include "FuzzSupport.h"
#include "platform/core/Log.h"
#include "platform/core/Sandbox.h"
#include "platform/core/Settings.h"
#include "platform/media/Codecs.h"
#include "platform/media/Image.h"
#include "platform/media/ScaledImage.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    platform::LogCapture quiet;
    static const std::filesystem::path pngFile = [] {
        fuzz::home();
        // A 16-megapixel limit rather than the app's 100: a picture at the limit takes seconds to
        // decode under the sanitizers, and the checks are the same at any limit.
        platform::Settings::set("MaxImagePixels", "16000000");
        return platform::Sandbox::tmp() / "prepared.png";
    }();
    const std::span<const std::uint8_t> bytes(data, size);

    if (platform::codecs::isJpeg(bytes)) {
        if (const auto header = platform::codecs::readJpegHeader(bytes)) {
            fuzz::require(header->width > 0 && header->height > 0, "a JPEG header gives a size");
        }
        platform::ImageOrientation orientation{};
        if (auto* surface = platform::codecs::decodeJpegEighths(bytes, 1, orientation)) cairo_surface_destroy(surface);
    }

    if (const auto image = platform::Image::decode(bytes)) (void)image;

    // An upload's photo: decoded, scaled to a small width (as the poster does at 800), encoded.
    const auto photo = platform::Image::decodePhoto(std::vector<std::uint8_t>(data, data + size));
    if (photo) {
        if (const auto scaled = platform::ScaledImage::make(photo, 16)) {
            const auto encoded = scaled->encode(0.1, pngFile);
            fuzz::require(encoded.jpeg.has_value(), "a prepared photo encodes");
        }
    }
    if (const auto scaled = platform::ScaledImage::decode(bytes, 24)) (void)scaled->jpegData(0.5);
    return 0;
}
