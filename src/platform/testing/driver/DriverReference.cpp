// The driver's comparison of the drawn window with a stored reference picture.

#include <cairo.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>

#include "platform/testing/driver/Driver.h"

#include "platform/core/RunLoop.h"
#include "platform/views/render/Render.h"
#include "platform/views/web/ImageDownloader.h"

namespace platform::test {

namespace {

// A channel may move this much before its pixel counts as different: text edges shift a
// little between font builds, a moved or recoloured view shifts far more.
constexpr int channelTolerance = 24;
// The share of differing pixels a match allows.
constexpr double differingShare = 0.005;

std::filesystem::path& referenceFolderInForce() {
    static std::filesystem::path folder = MUYOU_REFERENCE_PICTURES;
    return folder;
}

// A pixel as 8-bit premultiplied A, R, G, B, whatever the surface's format.
std::uint32_t argbAt(cairo_surface_t* surface, int x, int y) {
    const unsigned char* row = cairo_image_surface_get_data(surface) + y * cairo_image_surface_get_stride(surface);
    const std::uint32_t argb = reinterpret_cast<const std::uint32_t*>(row)[x];
    return cairo_image_surface_get_format(surface) == CAIRO_FORMAT_RGB24 ? (argb | 0xFF000000u) : argb;
}

bool differs(std::uint32_t a, std::uint32_t b) {
    for (int shift = 0; shift < 32; shift += 8) {
        const int d = int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF);
        if (d > channelTolerance || d < -channelTolerance) return true;
    }
    return false;
}

struct Comparison {
    long differing = 0;
    long total = 0;
    ImageRef diff;
};

// Counts the differing pixels of two images of one pixel size and paints them red over a faded
// copy of `actual`.
Comparison compare(const Image& actual, const Image& reference) {
    cairo_surface_t* a = actual.surface();
    cairo_surface_t* r = reference.surface();
    cairo_surface_flush(a);
    cairo_surface_flush(r);
    const int width = actual.pixelWidth(), height = actual.pixelHeight();
    Comparison result;
    result.total = long(width) * height;
    cairo_surface_t* diffSurface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    cairo_surface_flush(diffSurface);
    unsigned char* out = cairo_image_surface_get_data(diffSurface);
    const int stride = cairo_image_surface_get_stride(diffSurface);
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<std::uint32_t*>(out + y * stride);
        for (int x = 0; x < width; ++x) {
            const std::uint32_t pa = argbAt(a, x, y);
            if (differs(pa, argbAt(r, x, y))) {
                ++result.differing;
                line[x] = 0xFFFF0000u;
            } else {
                // A quarter of the actual pixel over white, so the red stands out.
                auto faded = [&](int shift) { return std::uint32_t(255 - (255 - int((pa >> shift) & 0xFF)) / 4) << shift; };
                line[x] = 0xFF000000u | faded(16) | faded(8) | faded(0);
            }
        }
    }
    cairo_surface_mark_dirty(diffSurface);
    result.diff = Image::fromSurface(diffSurface, actual.scale());
    return result;
}

bool writeFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return !bytes.empty() && out.good();
}

}  // namespace

std::filesystem::path Driver::referenceFolder() { return referenceFolderInForce(); }

void Driver::setReferenceFolder(std::filesystem::path folder) { referenceFolderInForce() = std::move(folder); }

bool Driver::matchesReference(const std::string& name, Where where) const {
    // Images still being read or decoded off the main thread land first, as a person looking at
    // the screen would see them; a load that does not finish in real time is drawn as it stands.
    RunLoop::main().runUntil([] { return ImageDownloader::shared().pendingCount() == 0; }, Duration(5));
    RunLoop::main().runUntilIdle();
    const ImageRef drawn = renderToImage(window());
    if (!drawn) {
        fail(where, "matchesReference(\"" + name + "\"): the window draws nothing");
        return false;
    }
    const std::vector<std::uint8_t> png = drawn->pngData();
    // Compared as it would be read back from its file, so both sides went through one encoder.
    const ImageRef actual = Image::decode(png, drawn->scale());
    const std::filesystem::path referencePath = referenceFolder() / (name + ".png");

    const char* update = std::getenv("MUYOU_UPDATE_REFERENCES");
    if (update && std::string(update) == "1") {
        std::error_code ignored;
        std::filesystem::create_directories(referenceFolder(), ignored);
        if (writeFile(referencePath, png)) return true;
        fail(where, "matchesReference(\"" + name + "\"): cannot write " + referencePath.string());
        return false;
    }

    const ImageRef reference = Image::fromFile(referencePath);
    const std::string actualPath = name + "-actual.png";
    if (!reference) {
        writeFile(actualPath, png);
        fail(where, "matchesReference(\"" + name + "\"): no reference picture " + referencePath.string() +
                        "; look at " + actualPath + " and run with MUYOU_UPDATE_REFERENCES=1 to keep it");
        return false;
    }
    if (!actual || actual->pixelWidth() != reference->pixelWidth() ||
        actual->pixelHeight() != reference->pixelHeight()) {
        writeFile(actualPath, png);
        fail(where, "matchesReference(\"" + name + "\"): the window is " + std::to_string(drawn->pixelWidth()) +
                        " x " + std::to_string(drawn->pixelHeight()) + " pixels, the reference " +
                        std::to_string(reference->pixelWidth()) + " x " + std::to_string(reference->pixelHeight()));
        return false;
    }
    const Comparison result = compare(*actual, *reference);
    if (double(result.differing) <= differingShare * double(result.total)) return true;
    writeFile(actualPath, png);
    if (result.diff) writeFile(name + "-diff.png", result.diff->pngData());
    fail(where, "matchesReference(\"" + name + "\"): " + std::to_string(result.differing) + " of " +
                    std::to_string(result.total) + " pixels differ from " + referencePath.string() + "; see " +
                    actualPath + " and " + name + "-diff.png");
    return false;
}

}  // namespace platform::test
