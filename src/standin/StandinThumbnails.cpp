/*
 * Turns a photo into a smaller JPEG for one of a few fixed forms. The suffix is looked up first,
 * then the header alone decides whether the photo is worth decoding; what passes is decoded near
 * the target size, drawn centred through cairo and encoded again. An empty result at any step
 * means there is no thumbnail to give. The cache puts this behind a map keyed by photo name and
 * suffix, whose mutex guards the map and not the work.
 */
#include "standin/StandinThumbnails.h"

#include <cairo.h>

#include <algorithm>
#include <cstdint>
#include <span>

#include "platform/core/Settings.h"
#include "platform/media/Codecs.h"

namespace muyou::standin {

namespace {

constexpr int kThumbnailQuality = 80;

struct NamedForm {
    std::string_view suffix;
    ThumbnailForm form;
};
constexpr NamedForm kForms[] = {
    {.suffix = "p8080", .form = {.width = 80, .height = 80}},
    {.suffix = "p160x", .form = {.width = 160, .height = 0}},
    {.suffix = "p640x", .form = {.width = 640, .height = 0}},
};

struct SurfaceDeleter {
    void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};
using Surface = std::unique_ptr<cairo_surface_t, SurfaceDeleter>;

}  // namespace

std::uint64_t maxThumbnailSourcePixels() {
    return platform::Settings::positiveNumber("StandinMaxPixels", kDefaultStandinMaxPixels);
}

std::optional<ThumbnailForm> thumbnailForm(std::string_view suffix) {
    for (const auto& named : kForms) {
        if (named.suffix == suffix) return named.form;
    }
    return std::nullopt;
}

std::optional<std::string> makeThumbnail(std::string_view jpeg, ThumbnailForm form) {
    const std::span<const std::uint8_t> data(reinterpret_cast<const std::uint8_t*>(jpeg.data()), jpeg.size());
    const auto header = platform::codecs::isJpeg(data) ? platform::codecs::readJpegHeader(data) : std::nullopt;
    // A zero width would divide by zero in the proportions below.
    if (!header || header->width <= 0 || header->height <= 0 || form.width <= 0) return std::nullopt;
    const double photoW = header->width, photoH = header->height;
    const int width = form.width;
    // Rounds to the nearest pixel: 1000 x 667 at width 160 gives 106.72, so 107. A 5000 x 10 strip
    // gives 0.32, which max lifts to 1, as a surface needs a row to draw on.
    const int height = form.height > 0 ? form.height : std::max(1, static_cast<int>(photoH * width / photoW + 0.5));
    if (photoW <= width && photoH <= height) return std::nullopt;
    // A header may declare any size up to 65500 x 65500 over a few bytes of data: past the limit
    // the photo is not decoded at all.
    if (std::uint64_t(header->width) * std::uint64_t(header->height) > maxThumbnailSourcePixels()) return std::nullopt;

    // The photo covers the thumbnail (cut at the middle when the proportions differ).
    const double cover = std::max(width / photoW, height / photoH);
    platform::ImageOrientation orientation{};
    // Adding 0.999 rounds the wanted width up, so the decoder is not asked for a pixel too few.
    // 1000 x 500 for 80 x 80 has cover 0.16 and asks for 160.
    Surface photo(platform::codecs::decodeJpeg(data, orientation, static_cast<int>(photoW * cover + 0.999)));
    if (!photo) return std::nullopt;
    const double decodedW = cairo_image_surface_get_width(photo.get());
    const double decodedH = cairo_image_surface_get_height(photo.get());
    // Worked out anew, since the decoded size may differ from the one asked for. If 250 x 125
    // comes back for 80 x 80, the scale is 0.64 and the drawn width 160.
    const double scale = std::max(width / decodedW, height / decodedH);

    Surface thumbnail(cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height));
    cairo_t* cr = cairo_create(thumbnail.get());
    // The offset is in thumbnail pixels, so it has to come before the scale. In the example it is
    // (80 - 160) / 2 = -40, cutting 40 pixels from each side.
    cairo_translate(cr, (width - decodedW * scale) / 2, (height - decodedH * scale) / 2);
    cairo_scale(cr, scale, scale);
    cairo_set_source_surface(cr, photo.get(), 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
    // Without padding the filter would blend the border pixels with the transparency outside the
    // photo and darken the edges.
    cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
    cairo_paint(cr);
    // Cairo errors stick to the context, so this one check covers every call since cairo_create;
    // it must be read before the context is destroyed.
    const bool drawn = cairo_status(cr) == CAIRO_STATUS_SUCCESS;
    cairo_destroy(cr);
    if (!drawn) return std::nullopt;
    cairo_surface_flush(thumbnail.get());
    const auto encoded = platform::codecs::encodeJpeg(thumbnail.get(), kThumbnailQuality);
    if (encoded.empty()) return std::nullopt;
    return std::string(encoded.begin(), encoded.end());
}

std::shared_ptr<const std::string> ThumbnailCache::thumbnail(const std::string& name, std::string_view suffix,
                                                             const std::function<std::optional<std::string>()>& photo) {
    const auto form = thumbnailForm(suffix);
    if (!form) return nullptr;
    auto key = std::make_pair(name, std::string(suffix));
    {
        std::lock_guard lock(mutex_);
        // The pointer found may be null: a photo that gave no thumbnail is remembered too, and is
        // not read again. Entries are not compared with the photo later, so a name has to keep
        // meaning the same bytes.
        if (const auto found = made_.find(key); found != made_.end()) return found->second;
    }
    // Made outside the lock: two first requests may both make it; the first kept wins.
    const auto bytes = photo();
    if (!bytes) return nullptr;
    auto made = makeThumbnail(*bytes, *form);
    auto kept = made ? std::make_shared<const std::string>(std::move(*made)) : nullptr;
    std::lock_guard lock(mutex_);
    // When another thread stored the key meanwhile, emplace leaves its entry alone and both
    // callers get that same thumbnail.
    return made_.emplace(std::move(key), std::move(kept)).first->second;
}

}  // namespace muyou::standin
