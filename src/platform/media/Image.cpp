/*
 * Loads, caches, reshapes, draws and encodes bitmaps held in cairo image surfaces. Encoded bytes
 * are read whole, decoded by the codecs and handed to fromSurface(), which takes over the surface
 * and refuses null, failed or empty ones. Orientation, cap insets and rendering mode are fields
 * beside the stored pixels, applied when the image is drawn; encoding first turns the pixels
 * upright. draw() splits the destination into parts, and drawPart() maps each back to stored
 * pixels. Named images, thumbnails and the placeholder observer live in process-wide objects, each
 * behind its own mutex.
 */
#include "platform/media/Image.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <list>
#include <map>
#include <mutex>

#include <cairo.h>

#include "platform/core/ResourceFolder.h"
#include "platform/core/Settings.h"
#include "platform/media/Codecs.h"

namespace platform {

namespace codecs {

std::uint64_t maxPixels() { return Settings::positiveNumber("MaxImagePixels", kDefaultMaxPixels); }

std::optional<std::vector<std::uint8_t>> readFile(const std::filesystem::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    struct stat info {};
    std::optional<std::vector<std::uint8_t>> data;
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
        // One byte more than the file's size leaves room for the read that reports the end: for
        // 1000 bytes the buffer is 1001, the first read gives 1000 and the second 0, with no
        // doubling. It also keeps the buffer of an empty file from starting at 0, which doubling
        // could not grow.
        data.emplace(std::size_t(info.st_size) + 1);
        std::size_t used = 0;
        for (;;) {
            if (used == data->size()) data->resize(data->size() * 2);
            const ssize_t n = ::read(fd, data->data() + used, data->size() - used);
            // A signal interrupted the call before it read anything, so it is simply repeated.
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                // An error throws away what was read so far, so a caller never gets part of a file
                // as if it were the whole.
                if (n < 0) data.reset();
                break;
            }
            used += std::size_t(n);
        }
        // Cuts off the unused tail; an empty file gives an empty vector, not none.
        if (data) data->resize(used);
    }
    ::close(fd);
    return data;
}

}  // namespace codecs

namespace {

using SurfaceRef = std::shared_ptr<cairo_surface_t>;

// Takes over the caller's reference: the last SurfaceRef destroys the surface, so the caller must
// not do so itself.
SurfaceRef adopt(cairo_surface_t* surface) { return SurfaceRef(surface, cairo_surface_destroy); }

// Zero, negative, infinite and NaN scales all become 1, since sizes in points are found by
// dividing by the scale.
double validScale(double scale) { return scale > 0 && std::isfinite(scale) ? scale : 1; }

// Both sides use the same order of terms: x' = a*x + c*y + tx and y' = b*x + d*y + ty.
cairo_matrix_t toCairo(const AffineTransform& t) {
    cairo_matrix_t m;
    cairo_matrix_init(&m, t.a, t.b, t.c, t.d, t.tx, t.ty);
    return m;
}

cairo_filter_t filterFor(Interpolation quality) {
    switch (quality) {
        case Interpolation::None: return CAIRO_FILTER_NEAREST;
        case Interpolation::Low: return CAIRO_FILTER_BILINEAR;
        case Interpolation::High: return CAIRO_FILTER_BEST;
        default: return CAIRO_FILTER_GOOD;
    }
}

cairo_operator_t operatorFor(BlendMode mode) {
    switch (mode) {
        case BlendMode::Normal: return CAIRO_OPERATOR_OVER;
        case BlendMode::Multiply: return CAIRO_OPERATOR_MULTIPLY;
        case BlendMode::Screen: return CAIRO_OPERATOR_SCREEN;
        case BlendMode::Darken: return CAIRO_OPERATOR_DARKEN;
        case BlendMode::Lighten: return CAIRO_OPERATOR_LIGHTEN;
        case BlendMode::Copy: return CAIRO_OPERATOR_SOURCE;
        case BlendMode::Clear: return CAIRO_OPERATOR_CLEAR;
        case BlendMode::SourceIn: return CAIRO_OPERATOR_IN;
        case BlendMode::DestinationIn: return CAIRO_OPERATOR_DEST_IN;
        case BlendMode::DestinationOut: return CAIRO_OPERATOR_DEST_OUT;
        case BlendMode::SourceAtop: return CAIRO_OPERATOR_ATOP;
    }
    return CAIRO_OPERATOR_OVER;
}

// Steps added to a transform built so far, the way drawing contexts add them: the new step
// acts on points first. Quarter turns are exact.
AffineTransform translated(const AffineTransform& t, double x, double y) {
    return AffineTransform::translation(x, y).concat(t);
}
AffineTransform turned(const AffineTransform& t, int quarters) {
    static constexpr double kSin[] = {0, 1, 0, -1};
    // C++'s remainder keeps the sign of the dividend, so 4 is added before the second one: -1
    // gives 3, hence sine -1 and cosine 0. The cosine is the sine one quarter further on, which is
    // why one table serves for both.
    const int q = (quarters % 4 + 4) % 4;
    const double sn = kSin[q], cs = kSin[(q + 1) % 4];
    return AffineTransform{cs, sn, -sn, cs, 0, 0}.concat(t);
}
AffineTransform scaled(const AffineTransform& t, double sx, double sy) {
    return AffineTransform::scale(sx, sy).concat(t);
}

// Points to whole pixels, rounded up so that a partly covered pixel is kept. The small margin
// absorbs floating-point noise: 20.0000000001 gives 20, while 20.3 gives 21. NaN, negative and too
// large values give -1, for which cairo creates a surface in an error state.
int pixelCount(double points, double scale) {
    const double v = std::ceil(points * scale - 1e-6);
    return v >= 0 && v <= codecs::kMaxSide ? int(v) : -1;
}

std::string stripExtension(const std::string& name) {
    for (const char* ext : {".png", ".jpg", ".jpeg"}) {
        const std::size_t n = std::strlen(ext);
        // The comparison is case-sensitive, and a name that is nothing but an extension stays as
        // it is.
        if (name.size() > n && name.compare(name.size() - n, n, ext) == 0) return name.substr(0, name.size() - n);
    }
    return name;
}

// Images by the name they were asked for, placeholders included, and the screen scale that decides
// which file is tried first. The mutex guards both.
struct NamedImages {
    std::mutex mutex;
    std::map<std::string, ImageRef> cache;
    double screenScale = 2;
};

NamedImages& namedImages() {
    static NamedImages named;
    return named;
}

// Thumbnails by (path, side), with what the file was when they were made, most recent first.
struct ThumbnailCache {
    struct Entry {
        std::string key;
        std::uintmax_t fileSize = 0;
        std::filesystem::file_time_type fileTime;
        ImageRef image;  // none: the file is no picture that decodes as a thumbnail
        std::uint64_t bytes = 0;
    };
    std::mutex mutex;
    std::list<Entry> recent;
    std::uint64_t bytes = 0;

    // Evicts from the back, the least recently used end, until the total fits. `bytes` has to stay
    // the sum of the entries' own counts, so whoever erases an entry must subtract its count too.
    void trim(std::uint64_t capacity) {
        while (bytes > capacity && !recent.empty()) {
            bytes -= recent.back().bytes;
            recent.pop_back();
        }
    }
};

ThumbnailCache& thumbnailCache() {
    static ThumbnailCache cache;
    return cache;
}

// `image`'s stored bitmap drawn down to at most `maxSide` pixels on its longer side; the image
// itself when it is no larger.
ImageRef shrunkTo(const ImageRef& image, int maxSide) {
    const int width = image->pixelWidth(), height = image->pixelHeight();
    if (std::max(width, height) <= maxSide) return image;
    const double scale = double(maxSide) / std::max(width, height);
    // 4000 x 3000 shrunk to 200 gives 200 x 150. For a very long, thin picture the short side
    // could round to 0, so it is kept at 1 or more.
    const int w = std::max(1, int(std::lround(width * scale))), h = std::max(1, int(std::lround(height * scale)));
    cairo_surface_t* small = cairo_image_surface_create(image->hasAlpha() ? CAIRO_FORMAT_ARGB32 : CAIRO_FORMAT_RGB24, w, h);
    cairo_t* cr = cairo_create(small);
    // Each axis has its own factor because the sides were rounded separately; a shared one could
    // leave a sliver of the target uncovered.
    cairo_scale(cr, double(w) / width, double(h) / height);
    cairo_set_source_surface(cr, image->surface(), 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
    // Without padding, the filter would mix in transparent pixels from beyond the bitmap and fade
    // the edges.
    cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_flush(small);
    // The stored pixels have not been turned, so the orientation has to go along with them.
    return Image::fromSurface(small, 1, image->orientation());
}

// The thumbnail of the picture in `data`, decoding no more than kThumbnailDecodePixels.
ImageRef thumbnailOf(std::span<const std::uint8_t> data, int maxSide) {
    cairo_surface_t* surface = nullptr;
    ImageOrientation orientation = ImageOrientation::Up;
    if (const auto header = codecs::readJpegHeader(data)) {
        // A JPEG of 4000 x 3000 for a side of 500 needs only 1/8, decoding to 500 x 375. The pixel
        // limit below is checked against that reduced size, so a large photo can still get a
        // thumbnail.
        const int eighths = codecs::fewestEighthsReaching(header->width, header->height, maxSide);
        const std::uint64_t decoded = std::uint64_t(codecs::jpegScaledLength(header->width, eighths)) *
                                      std::uint64_t(codecs::jpegScaledLength(header->height, eighths));
        if (decoded > Image::kThumbnailDecodePixels) return nullptr;
        surface = codecs::decodeJpegEighths(data, eighths, orientation);
    } else if (const auto size = codecs::readPngSize(data)) {
        // A PNG is decoded at full size here, so its full size has to be within the limit.
        if (std::uint64_t(size->first) * std::uint64_t(size->second) > Image::kThumbnailDecodePixels) return nullptr;
        surface = codecs::decodePng(data);
    }
    // When the data was neither format, or decoding failed, the surface is null and so is the
    // image.
    const ImageRef image = Image::fromSurface(surface, 1, orientation);
    return image ? shrunkTo(image, maxSide) : nullptr;
}

struct PlaceholderObserver {
    std::mutex mutex;
    std::function<void(const std::string&)> observer;
};

PlaceholderObserver& placeholderObserver() {
    static PlaceholderObserver observer;
    return observer;
}

}  // namespace

Image::Image(Private, std::shared_ptr<cairo_surface_t> surface, double scale, ImageOrientation orientation)
    : surface_(std::move(surface)), scale_(scale), orientation_(orientation) {}

// --- Makers ---

ImageRef Image::decode(std::span<const std::uint8_t> data, double scale, int minPixelWidth) {
    ImageOrientation orientation = ImageOrientation::Up;
    // Only the JPEG decoder sets the orientation and honours `minPixelWidth`; a PNG stays Up and
    // is decoded at full size.
    cairo_surface_t* surface = codecs::isJpeg(data) ? codecs::decodeJpeg(data, orientation, minPixelWidth)
                               : codecs::isPng(data) ? codecs::decodePng(data)
                                                     : nullptr;
    return fromSurface(surface, scale, orientation);
}

ImageRef Image::fromFile(const std::filesystem::path& path, int minPixelWidth) {
    const auto data = codecs::readFile(path);
    if (!data) return nullptr;
    const std::string stem = path.stem().string();
    const double scale = stem.ends_with("@3x") ? 3 : stem.ends_with("@2x") ? 2 : 1;
    return decode(*data, scale, minPixelWidth);
}

ImageRef Image::decodePhoto(std::vector<std::uint8_t> data) {
    ImageRef image = decode(data);
    // The encoded bytes are kept only for a JPEG that decoded. They are moved last, after decode()
    // and isJpeg() have looked at them.
    if (image && codecs::isJpeg(data)) image->sourceJpeg_ = std::make_shared<const std::vector<std::uint8_t>>(std::move(data));
    return image;
}

ImageRef Image::photoFromFile(const std::filesystem::path& path) {
    auto data = codecs::readFile(path);
    return data ? decodePhoto(std::move(*data)) : nullptr;
}

// Looks in the cache by path and side, and accepts an entry only while the file's size and
// modification time are unchanged. Otherwise it makes the thumbnail and stores it, null results
// included, so that a file which gives no thumbnail is not decoded again on each request.
ImageRef Image::thumbnailFromFile(const std::filesystem::path& path, int maxPixelSide) {
    if (maxPixelSide <= 0) return nullptr;
    std::error_code ec;
    // Size and time are taken before the file is read. If the file changes in between, the entry
    // carries the older values, fails the comparison next time and is made again.
    const auto fileSize = std::filesystem::file_size(path, ec);
    if (ec) return nullptr;
    const auto fileTime = std::filesystem::last_write_time(path, ec);
    if (ec) return nullptr;
    // The side is the digits after the last '|', so two different pairs cannot share a key even if
    // a path contains that character.
    const std::string key = path.string() + '|' + std::to_string(maxPixelSide);
    ThumbnailCache& cache = thumbnailCache();
    {
        std::lock_guard lock(cache.mutex);
        for (auto it = cache.recent.begin(); it != cache.recent.end(); ++it) {
            if (it->key != key) continue;
            if (it->fileSize == fileSize && it->fileTime == fileTime) {
                // Moves the entry to the front as the most recently used. Splicing keeps `it`
                // valid, so its image can still be read afterwards.
                cache.recent.splice(cache.recent.begin(), cache.recent, it);
                return it->image;
            }
            cache.bytes -= it->bytes;
            cache.recent.erase(it);
            // `it` is invalid after the erase, so the loop must not go on; a key occurs at most
            // once anyway.
            break;
        }
    }
    // Made outside the lock: two first requests may both make it.
    const auto data = codecs::readFile(path);
    ImageRef image = data ? thumbnailOf(*data, maxPixelSide) : nullptr;
    // Counts the memory the rows really take, padding included. A null result counts as 0.
    const std::uint64_t bytes =
        image ? std::uint64_t(cairo_image_surface_get_stride(image->surface())) * std::uint64_t(image->pixelHeight()) : 0;
    std::lock_guard lock(cache.mutex);
    // Another thread may have stored the same key while the lock was released. Its entry is
    // removed first, or the key would be listed and counted twice.
    std::erase_if(cache.recent, [&](const ThumbnailCache::Entry& entry) {
        if (entry.key != key) return false;
        cache.bytes -= entry.bytes;
        return true;
    });
    cache.recent.push_front({key, fileSize, fileTime, image, bytes});
    cache.bytes += bytes;
    // A thumbnail larger than the whole budget is evicted at once, but the caller still holds its
    // own reference.
    cache.trim(kThumbnailCacheBytes);
    return image;
}

void Image::clearThumbnailCache() {
    ThumbnailCache& cache = thumbnailCache();
    std::lock_guard lock(cache.mutex);
    cache.trim(0);
}

// The lock is held while the file is loaded, so two threads asking for the same name get one
// shared image, at the price of other names waiting meanwhile. Name and placeholder mark are set
// before the image enters the cache.
ImageRef Image::named(const std::string& name) {
    NamedImages& named = namedImages();
    std::lock_guard lock(named.mutex);
    if (auto it = named.cache.find(name); it != named.cache.end()) return it->second;

    // The images folder is flat: a name is a file name, never a path.
    const std::string base = stripExtension(name);
    ImageRef image;
    if (!base.empty() && base.find_first_of("/\\") == std::string::npos && base != "." && base != "..") {
        const auto folder = resourceFolder() / "images";
        const std::string preferred = base + "@" + std::to_string(std::lround(named.screenScale)) + "x.png";
        for (const std::string& file : {preferred, base + ".png", base + "@2x.png", base + "@3x.png", base + ".jpg"})
            if ((image = fromFile(folder / file))) break;
    }
    if (!image) {
        // Callers get a grey square instead of null, and draw() reports its name to the observer.
        // It is cached too, so a file added later is found only after the cache is cleared.
        image = solid(Color::lightGray(), {20, 20});
        image->placeholder_ = true;
    }
    image->name_ = name;
    named.cache.emplace(name, image);
    return image;
}

void Image::setScreenScale(double scale) {
    NamedImages& named = namedImages();
    std::lock_guard lock(named.mutex);
    named.screenScale = validScale(scale);
    // Cached images were chosen for the old scale. Those already handed out live on unchanged.
    named.cache.clear();
}

void Image::clearNamedCache() {
    NamedImages& named = namedImages();
    std::lock_guard lock(named.mutex);
    named.cache.clear();
}

void Image::setPlaceholderObserver(std::function<void(const std::string& name)> observer) {
    PlaceholderObserver& placeholders = placeholderObserver();
    std::lock_guard lock(placeholders.mutex);
    placeholders.observer = std::move(observer);
}

ImageRef Image::solid(Color color, Size size, double scale) {
    // Not opaque, so that a translucent colour keeps its alpha.
    ImageContext context(size, false, scale);
    cairo_t* cr = context.context();
    cairo_set_source_rgba(cr, color.r, color.g, color.b, color.a);
    cairo_paint(cr);
    return context.image();
}

ImageRef Image::fromSurface(cairo_surface_t* surface, double scale, ImageOrientation orientation) {
    if (!surface) return nullptr;
    // Owned from here on, so each early return below also releases the surface; callers must not
    // destroy it whatever the result.
    SurfaceRef ref = adopt(surface);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS || cairo_surface_get_type(surface) != CAIRO_SURFACE_TYPE_IMAGE)
        return nullptr;
    const int width = cairo_image_surface_get_width(surface), height = cairo_image_surface_get_height(surface);
    if (width <= 0 || height <= 0) return nullptr;
    const cairo_format_t format = cairo_image_surface_get_format(surface);
    if (format != CAIRO_FORMAT_ARGB32 && format != CAIRO_FORMAT_RGB24) {
        ref = adopt(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height));
        cairo_t* cr = cairo_create(ref.get());
        cairo_set_source_surface(cr, surface, 0, 0);
        cairo_paint(cr);
        cairo_destroy(cr);
        if (cairo_surface_status(ref.get()) != CAIRO_STATUS_SUCCESS) return nullptr;
    }
    return std::make_shared<Image>(Private{}, std::move(ref), validScale(scale), orientation);
}

// --- Variants ---

ImageRef Image::withOrientation(ImageOrientation orientation) const {
    ImageRef image = variant();
    image->orientation_ = orientation;
    // A new orientation can swap width and height, so an exact size set earlier no longer fits.
    image->exactSize_.reset();
    return image;
}

ImageRef Image::withExactSize(Size exact) const {
    ImageRef image = variant();
    image->exactSize_ = exact;
    return image;
}

ImageRef Image::resizableImage(EdgeInsets capInsets) const {
    ImageRef image = variant();
    // Negative insets would put the cuts between the nine parts outside the image, so they count
    // as 0.
    image->capInsets_ = {std::max(0.0, capInsets.top), std::max(0.0, capInsets.left),
                         std::max(0.0, capInsets.bottom), std::max(0.0, capInsets.right)};
    return image;
}

ImageRef Image::stretchableImage(int leftCap, int topCap) const {
    const Size s = size();
    // Leaves a single point between the caps to stretch: a width of 21 with a left cap of 10 gives
    // a right cap of 10. A cap of 0 means no caps on that axis, so its whole length stretches.
    auto trailing = [](int cap, double length) { return cap > 0 ? std::max(0.0, length - cap - 1) : 0.0; };
    return resizableImage({double(std::max(topCap, 0)), double(std::max(leftCap, 0)), trailing(topCap, s.height),
                           trailing(leftCap, s.width)});
}

ImageRef Image::withRenderingMode(ImageRenderingMode mode) const {
    ImageRef image = variant();
    image->renderingMode_ = mode;
    return image;
}

ImageRef Image::filledInto(Size points, double scale) const {
    // Written as a negated comparison so that NaN is refused too.
    if (!(points.width > 0) || !(points.height > 0)) return nullptr;
    const Size own = size();
    if (!(own.width > 0) || !(own.height > 0)) return nullptr;
    ImageContext context(points, !hasAlpha(), scale);
    cairo_t* cr = context.context();
    cairo_rectangle(cr, 0, 0, points.width, points.height);
    cairo_clip(cr);
    // The larger ratio covers the target and lets the other axis overflow: 40 x 20 into 30 x 30
    // gives 1.5, so 60 x 30 is drawn from x = -15 and the clip cuts 15 off each side.
    const double fill = std::max(points.width / own.width, points.height / own.height);
    const Size drawn{own.width * fill, own.height * fill};
    // Whole (no cap insets: those stretch to the size instead) and in its own colours.
    Image whole(*this);
    whole.capInsets_ = {};
    whole.renderingMode_ = ImageRenderingMode::AlwaysOriginal;
    whole.draw(cr, Rect((points.width - drawn.width) / 2, (points.height - drawn.height) / 2, drawn.width, drawn.height));
    ImageRef image = context.image();
    if (!image) return nullptr;
    image->name_ = name_;
    image->placeholder_ = placeholder_;
    // The pixels were drawn in their own colours, so a template image is still tinted once, when
    // the result itself is drawn.
    image->renderingMode_ = renderingMode_;
    return image;
}

// --- Properties ---

int Image::pixelWidth() const { return cairo_image_surface_get_width(surface_.get()); }
int Image::pixelHeight() const { return cairo_image_surface_get_height(surface_.get()); }

Size Image::size() const {
    const double w = pixelWidth() / scale_, h = pixelHeight() / scale_;
    // A quarter turn makes the stored height the upright width.
    return isTransposed(orientation_) ? Size{h, w} : Size{w, h};
}

bool Image::hasAlpha() const { return cairo_image_surface_get_format(surface_.get()) == CAIRO_FORMAT_ARGB32; }

bool Image::isTransposed(ImageOrientation orientation) {
    switch (orientation) {
        case ImageOrientation::Left:
        case ImageOrientation::Right:
        case ImageOrientation::LeftMirrored:
        case ImageOrientation::RightMirrored: return true;
        default: return false;
    }
}

// Maps stored coordinates to upright ones, where `size` is the upright size. The step added last
// acts first, so a picture is mirrored as stored and then turned, and the shift brings it back
// into the positive quadrant.
AffineTransform Image::orientationTransform(ImageOrientation orientation, Size size) {
    const double w = size.width, h = size.height;
    AffineTransform t;
    switch (orientation) {
        case ImageOrientation::Down:
        case ImageOrientation::DownMirrored: t = turned(translated(t, w, h), 2); break;
        case ImageOrientation::Left:
        case ImageOrientation::LeftMirrored: t = turned(translated(t, 0, h), -1); break;
        case ImageOrientation::Right:
        // Gives (x, y) -> (w - y, x): for a stored 40 x 30 picture, upright 30 x 40, the stored
        // top left corner lands at (30, 0), the top right.
        case ImageOrientation::RightMirrored: t = turned(translated(t, w, 0), 1); break;
        default: break;
    }
    switch (orientation) {
        case ImageOrientation::UpMirrored:
        case ImageOrientation::DownMirrored: t = scaled(translated(t, w, 0), -1, 1); break;
        case ImageOrientation::LeftMirrored:
        // The mirroring happens in the stored picture, whose width is the upright height after a
        // quarter turn, hence `h` and not `w`.
        case ImageOrientation::RightMirrored: t = scaled(translated(t, h, 0), -1, 1); break;
        default: break;
    }
    return t;
}

// --- Encoders ---

std::vector<std::uint8_t> Image::jpegData(double quality) const {
    // The orientation is worked into the pixels, so the encoder needs to know nothing of it.
    return codecs::encodeJpeg(uprightSurface().get(), codecs::jpegQuality(quality));
}

std::vector<std::uint8_t> Image::pngData() const { return codecs::encodePng(uprightSurface().get()); }

std::shared_ptr<cairo_surface_t> Image::uprightSurface() const {
    // This is the image's own surface, not a copy, so callers may only read it.
    if (orientation_ == ImageOrientation::Up) return surface_;
    const bool transposed = isTransposed(orientation_);
    const Size pixels{double(transposed ? pixelHeight() : pixelWidth()), double(transposed ? pixelWidth() : pixelHeight())};
    SurfaceRef upright = adopt(cairo_image_surface_create(hasAlpha() ? CAIRO_FORMAT_ARGB32 : CAIRO_FORMAT_RGB24,
                                                          int(pixels.width), int(pixels.height)));
    cairo_t* cr = cairo_create(upright.get());
    const cairo_matrix_t m = toCairo(orientationTransform(orientation_, pixels));
    cairo_transform(cr, &m);
    cairo_set_source_surface(cr, surface_.get(), 0, 0);
    // Quarter turns and mirrorings put each pixel exactly on another, so the nearest filter copies
    // them without blending.
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_flush(upright.get());
    return upright;
}

// --- Drawing ---

void Image::draw(cairo_t* cr, const Rect& dest, const DrawOptions& options) const {
    if (dest.isEmpty() || !(options.alpha > 0)) return;
    if (placeholder_) {
        PlaceholderObserver& placeholders = placeholderObserver();
        std::function<void(const std::string&)> observer;
        {
            std::lock_guard lock(placeholders.mutex);
            // Copied under the lock and called after it, so an observer may itself call
            // setPlaceholderObserver() without deadlock.
            observer = placeholders.observer;
        }
        if (observer) observer(name_);
    }
    const Size s = size();
    const EdgeInsets& caps = capInsets_;
    cairo_save(cr);
    cairo_set_operator(cr, operatorFor(options.blend));
    // Without caps, or at the natural size, nothing stretches unevenly and a single part will do.
    if (caps == EdgeInsets{} || dest.size == s) {
        drawPart(cr, Rect({0, 0}, s), dest, options);
    } else {
        // Nine parts: the caps keep their size (shrunk evenly when `dest` is too small for
        // them), the middle row and column stretch.
        auto shrink = [](double lead, double trail, double length) {
            // Caps of 30 and 30 in a length of 40 give 2/3, so each becomes 20 wide and the middle
            // vanishes.
            return lead + trail > length ? length / (lead + trail) : 1.0;
        };
        const double kx = shrink(caps.left, caps.right, dest.width());
        const double ky = shrink(caps.top, caps.bottom, dest.height());
        // The cuts in the image and, below, in the destination. A width of 21 with caps of 10 is
        // cut at 0, 10, 11, 21; drawn 100 wide from 0, the matching cuts are 0, 10, 90, 100.
        const double sx[4] = {0, caps.left, s.width - caps.right, s.width};
        const double sy[4] = {0, caps.top, s.height - caps.bottom, s.height};
        const double dx[4] = {dest.x(), dest.x() + caps.left * kx, dest.maxX() - caps.right * kx, dest.maxX()};
        const double dy[4] = {dest.y(), dest.y() + caps.top * ky, dest.maxY() - caps.bottom * ky, dest.maxY()};
        for (int row = 0; row < 3; ++row)
            for (int col = 0; col < 3; ++col) {
                const Rect source(sx[col], sy[row], sx[col + 1] - sx[col], sy[row + 1] - sy[row]);
                const Rect target(dx[col], dy[row], dx[col + 1] - dx[col], dy[row + 1] - dy[row]);
                // Empty parts arise from absent caps or a vanished middle. They must be skipped
                // because drawPart() divides by the target's width and height.
                if (!source.isEmpty() && !target.isEmpty()) drawPart(cr, source, target, options);
            }
    }
    cairo_restore(cr);
}

void Image::drawPart(cairo_t* cr, const Rect& source, const Rect& dest, const DrawOptions& options) const {
    // Painted within the part of `dest` that the clip leaves: a part millions of points tall
    // (the middle of a bubble round a text of megabytes) is past what cairo's fixed-point
    // coordinates reach, and would be painted nowhere.
    double left, top, right, bottom;
    cairo_clip_extents(cr, &left, &top, &right, &bottom);
    const Rect shown = dest.intersection(Rect(left, top, right - left, bottom - top));
    if (shown.isEmpty()) return;
    // Upright points to stored pixels; the part is sampled on its own so that a stretched
    // middle never picks up the colours of its neighbours.
    const AffineTransform toPixels =
        orientationTransform(orientation_, size()).inverted().value().concat(AffineTransform::scale(scale_, scale_));
    const Rect area = toPixels.apply(source);
    // Rounds to whole pixels so that neighbouring parts share the same cut, and clamps so that
    // none reaches outside the bitmap, where there is nothing to sample.
    auto within = [](double v, int limit) { return std::clamp(std::round(v), 0.0, double(limit)); };
    const double x0 = within(area.minX(), pixelWidth()), y0 = within(area.minY(), pixelHeight());
    const double x1 = within(area.maxX(), pixelWidth()), y1 = within(area.maxY(), pixelHeight());
    // A source thinner than a pixel can round to nothing, and is then not drawn.
    if (x1 <= x0 || y1 <= y0) return;
    const bool whole = x0 == 0 && y0 == 0 && x1 == pixelWidth() && y1 == pixelHeight();
    const SurfaceRef part =
        whole ? surface_ : adopt(cairo_surface_create_for_rectangle(surface_.get(), x0, y0, x1 - x0, y1 - y0));

    // User space -> the part in upright points -> stored pixels -> the part's pixels.
    const AffineTransform userToPart = AffineTransform::translation(-dest.x(), -dest.y())
                                           .concat(AffineTransform::scale(source.width() / dest.width(),
                                                                          source.height() / dest.height()))
                                           .concat(AffineTransform::translation(source.x(), source.y()))
                                           .concat(toPixels)
                                           .concat(AffineTransform::translation(-x0, -y0));
    cairo_pattern_t* pattern = cairo_pattern_create_for_surface(part.get());
    const cairo_matrix_t m = toCairo(userToPart);
    // Cairo's pattern matrix leads from user space to the pattern, the reverse of a drawing
    // transform. With source x 10..11 stretched over 10..90 at scale 2, user x 50 becomes 10.5
    // points, then pixel 21, then 1 within a part starting at pixel 20: its middle.
    cairo_pattern_set_matrix(pattern, &m);
    cairo_pattern_set_filter(pattern, filterFor(options.interpolation));
    // Beyond its edge the part repeats its own border pixels, so stretched parts do not fade where
    // they meet.
    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);

    cairo_save(cr);
    cairo_rectangle(cr, shown.x(), shown.y(), shown.width(), shown.height());
    // Painting and masking cover the whole clip and the padded pattern has no end, so this clip is
    // what confines the part, whichever blend mode is set.
    cairo_clip(cr);
    if (options.tint && renderingMode_ == ImageRenderingMode::AlwaysTemplate) {
        const Color& t = *options.tint;
        cairo_set_source_rgba(cr, t.r, t.g, t.b, t.a * options.alpha);
        // Only the pattern's alpha counts here and the colour is the tint's, so an image without
        // alpha becomes a plain rectangle of the tint.
        cairo_mask(cr, pattern);
    } else {
        cairo_set_source(cr, pattern);
        cairo_paint_with_alpha(cr, options.alpha);
    }
    cairo_restore(cr);
    cairo_pattern_destroy(pattern);
}

void Image::drawInRect(cairo_t* cr, const Rect& dest, BlendMode blend, double alpha) const {
    DrawOptions options;
    options.blend = blend;
    options.alpha = alpha;
    draw(cr, dest, options);
}

void Image::drawAtPoint(cairo_t* cr, Point point) const { draw(cr, Rect(point, size())); }

// --- ImageContext ---

ImageContext::ImageContext(Size size, bool opaque, double scale) : scale_(validScale(scale)) {
    // A size that pixelCount() refuses leaves the surface in an error state. Cairo ignores drawing
    // on it, and image() then returns null.
    surface_ = cairo_image_surface_create(opaque ? CAIRO_FORMAT_RGB24 : CAIRO_FORMAT_ARGB32,
                                          pixelCount(size.width, scale_), pixelCount(size.height, scale_));
    cr_ = cairo_create(surface_);
    // Callers draw in points; the scale turns these into pixels.
    cairo_scale(cr_, scale_, scale_);
}

ImageContext::~ImageContext() {
    cairo_destroy(cr_);
    cairo_surface_destroy(surface_);
}

ImageRef ImageContext::image() const {
    // Finishes pending drawing before the pixels are read directly.
    cairo_surface_flush(surface_);
    if (cairo_surface_status(surface_) != CAIRO_STATUS_SUCCESS) return nullptr;
    const int width = cairo_image_surface_get_width(surface_), height = cairo_image_surface_get_height(surface_);
    if (width <= 0 || height <= 0) return nullptr;
    // The image gets its own copy, so drawing on in this context does not change images already
    // taken from it.
    cairo_surface_t* copy = cairo_image_surface_create(cairo_image_surface_get_format(surface_), width, height);
    if (cairo_surface_status(copy) == CAIRO_STATUS_SUCCESS) {
        // Same format and width give the same stride, so all rows can be copied in one go.
        std::memcpy(cairo_image_surface_get_data(copy), cairo_image_surface_get_data(surface_),
                    std::size_t(cairo_image_surface_get_stride(surface_)) * height);
        // Tells cairo that the pixels were changed without its drawing calls.
        cairo_surface_mark_dirty(copy);
    }
    // A copy that failed goes the same way: fromSurface() releases it and returns null.
    return Image::fromSurface(copy, scale_);
}

}  // namespace platform
