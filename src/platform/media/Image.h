#pragma once
// Images: immutable pixels shared through std::shared_ptr<Image>.
//
// The pixels live in a cairo image surface: CAIRO_FORMAT_ARGB32 (premultiplied alpha) for
// images with an alpha channel, CAIRO_FORMAT_RGB24 for opaque ones (same layout, alpha byte
// ignored). An image has a scale (1, 2 or 3 pixels per point) and an orientation that says how
// the stored pixels turn upright; size() is in points and upright. Variants (orientation, cap
// insets, rendering mode) share the pixels. Images are never drawn into after they are made,
// so any thread may read or draw them.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/core/Color.h"
#include "platform/core/Geometry.h"

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;

namespace platform {

class Image;
using ImageRef = std::shared_ptr<Image>;

// How the stored pixels stand relative to upright (codes 0 to 7). EXIF orientations 1 to 8 map
// to Up, UpMirrored, Down, DownMirrored, LeftMirrored, Right, RightMirrored, Left.
enum class ImageOrientation { Up, Down, Left, Right, UpMirrored, DownMirrored, LeftMirrored, RightMirrored };

// Template images draw their alpha in a tint colour; original ones draw their own colours.
enum class ImageRenderingMode { Automatic, AlwaysOriginal, AlwaysTemplate };

// Drawing interpolation quality (codes 0 to 4).
enum class Interpolation { Default, None, Low, High, Medium };

enum class BlendMode { Normal, Multiply, Screen, Darken, Lighten, Copy, Clear, SourceIn, DestinationIn, DestinationOut, SourceAtop };

struct DrawOptions {
    BlendMode blend = BlendMode::Normal;
    double alpha = 1;
    Interpolation interpolation = Interpolation::Default;
    std::optional<Color> tint;  // colour of a template image; ignored for other images
};

class Image {
    struct Private {};

public:
    // --- Makers: each gives none (nullptr) when it cannot make an image ---

    // JPEG (with its EXIF orientation) or PNG. Corrupt or truncated data gives none.
    // With `minPixelWidth` above 0, a JPEG is decoded small when it is larger than needed: at the
    // smallest of the decoder's scales (1/8 to 8/8) whose upright bitmap is at least that many
    // pixels wide, which is much faster than decoding it whole (a photo about to be scaled down,
    // say). The image is then smaller, in pixels and points, than the file's; PNGs are decoded
    // whole.
    static ImageRef decode(std::span<const std::uint8_t> data, double scale = 1, int minPixelWidth = 0);
    // A file, read in one go; "@2x" or "@3x" at the end of its stem sets the scale.
    // `minPixelWidth` as for decode().
    static ImageRef fromFile(const std::filesystem::path& path, int minPixelWidth = 0);
    // A photo (one picked or taken), decoded whole as decode() does; a JPEG's bytes are kept
    // beside the pixels (sourceJpeg(), typically a tenth of their size) so that ScaledImage can
    // decode it again at a fraction of its size rather than shrink the whole bitmap.
    static ImageRef decodePhoto(std::vector<std::uint8_t> data);
    // The same for a photo's file, read in one go.
    static ImageRef photoFromFile(const std::filesystem::path& path);
    // A picture shown small (a chat's thumbnail), from a file that may come from anyone: decoded
    // once at about the size it is shown and kept. A JPEG is decoded at the fewest eighths of
    // its size whose longer side still reaches `maxPixelSide` (the decoder scales as it goes),
    // any picture then drawn down to at most `maxPixelSide` pixels on its longer side (keeping
    // its proportions and EXIF orientation; scale 1). None when the file is no picture that
    // decodes, or when the bitmap to decode holds more than kThumbnailDecodePixels (a PNG is
    // decoded whole, so one over it is refused). Thumbnails are cached by path and size, made
    // again when the file's size or time changes, the least recently used dropped past
    // kThumbnailCacheBytes of pixels. Any thread.
    static constexpr std::uint64_t kThumbnailDecodePixels = 4u << 20;
    static constexpr std::uint64_t kThumbnailCacheBytes = 32u << 20;
    static ImageRef thumbnailFromFile(const std::filesystem::path& path, int maxPixelSide);
    // Forgets the thumbnails made so far.
    static void clearThumbnailCache();
    // An image of the app's resources (images/ in resourceFolder(), see
    // platform/core/ResourceFolder.h): NAME@<screen scale>x.png, NAME.png, NAME@2x.png,
    // NAME@3x.png, NAME.jpg, in that order; a ".png" or ".jpg" ending on the name is dropped first.
    // A name with no file gives a light grey 20 x 20 point placeholder that keeps the name. Named
    // images are cached.
    static ImageRef named(const std::string& name);
    // An image of one colour.
    static ImageRef solid(Color color, Size size, double scale = 1);
    // Adopts a reference to an image surface; nobody may draw into the surface afterwards.
    // ARGB32 and RGB24 are kept as they are, other formats are converted to ARGB32.
    static ImageRef fromSurface(cairo_surface_t* surface, double scale = 1,
                                ImageOrientation orientation = ImageOrientation::Up);

    // The scale preferred among the named images' variants (the screen's; 2 until set).
    static void setScreenScale(double scale);
    // Forgets the named images loaded so far.
    static void clearNamedCache();
    // Hears the name of every placeholder image (a named image with no file) each time one is
    // drawn, so that a test can tell a screen that shows missing artwork; an empty function stops
    // it. The observer runs on the thread that draws.
    static void setPlaceholderObserver(std::function<void(const std::string& name)> observer);

    // --- Variants sharing the pixels ---
    ImageRef withOrientation(ImageOrientation orientation) const;
    // Drawing at another size stretches the middle and keeps the caps (in points) as they are.
    ImageRef resizableImage(EdgeInsets capInsets) const;
    // Caps of leftCap and topCap with a middle one pixel across; a cap of 0 stretches that
    // direction whole.
    ImageRef stretchableImage(int leftCap, int topCap) const;
    ImageRef withRenderingMode(ImageRenderingMode mode) const;
    // The same pixels standing for a picture of `exact` upright points, a little smaller than
    // size(): the bitmap's last column or row holds part of a pixel of it (a JPEG decoded at a
    // fraction of its size whose sides do not divide evenly: 4032 x 2268 at 3/8 is 1512 x 850.5,
    // held in 1512 x 851 pixels). ScaledImage keeps the exact proportions. A new orientation
    // drops it.
    ImageRef withExactSize(Size exact) const;
    // The upright image drawn once at `points` (points, at `scale` pixels a point), filling them
    // with its aspect and cut at the middle, keeping its name and rendering mode: a picture a
    // list shows at one size in many rows copies these pixels instead of scaling its own again.
    // None when the size is empty.
    ImageRef filledInto(Size points, double scale) const;

    // --- Properties ---
    Size size() const;  // points, upright
    double scale() const { return scale_; }
    int pixelWidth() const;  // of the stored bitmap
    int pixelHeight() const;
    cairo_surface_t* surface() const { return surface_.get(); }
    bool hasAlpha() const;
    ImageOrientation orientation() const { return orientation_; }
    EdgeInsets capInsets() const { return capInsets_; }
    ImageRenderingMode renderingMode() const { return renderingMode_; }
    const std::string& name() const { return name_; }
    // The JPEG the pixels were decoded from, kept by decodePhoto() and photoFromFile() (and
    // shared by the variants); none for other images.
    const std::shared_ptr<const std::vector<std::uint8_t>>& sourceJpeg() const { return sourceJpeg_; }
    bool isPlaceholder() const { return placeholder_; }
    // The exact upright size withExactSize() gave; none: size() is exact.
    const std::optional<Size>& exactSize() const { return exactSize_; }

    // --- Encoders (the upright pixels) ---
    // Quality 0..1 maps to libjpeg's 50..95 (codecs::jpegQuality); an image with alpha is
    // flattened onto black.
    std::vector<std::uint8_t> jpegData(double quality) const;
    std::vector<std::uint8_t> pngData() const;

    // --- Drawing ---
    // Draws the upright image scaled into `dest` (user space of `cr`), honouring the cap insets.
    void draw(cairo_t* cr, const Rect& dest, const DrawOptions& options = {}) const;
    void drawInRect(cairo_t* cr, const Rect& dest, BlendMode blend, double alpha) const;
    void drawAtPoint(cairo_t* cr, Point point) const;

    // The transform that turns the stored bitmap upright at the upright size `size`: the bitmap
    // is drawn into (0, 0, size) or, when its orientation is transposed, (0, 0, height, width),
    // under this transform (top-left origin, y down).
    static AffineTransform orientationTransform(ImageOrientation orientation, Size size);
    // Left, right and their mirrors swap width and height.
    static bool isTransposed(ImageOrientation orientation);

    // Use the makers above.
    Image(Private, std::shared_ptr<cairo_surface_t> surface, double scale, ImageOrientation orientation);

private:
    ImageRef variant() const { return std::make_shared<Image>(*this); }
    // Draws the part `source` of the upright image (points) into `dest`, stretched.
    void drawPart(cairo_t* cr, const Rect& source, const Rect& dest, const DrawOptions& options) const;
    // The stored surface when upright, else a copy turned upright.
    std::shared_ptr<cairo_surface_t> uprightSurface() const;

    std::shared_ptr<cairo_surface_t> surface_;
    std::shared_ptr<const std::vector<std::uint8_t>> sourceJpeg_;
    std::optional<Size> exactSize_;
    double scale_ = 1;
    ImageOrientation orientation_ = ImageOrientation::Up;
    EdgeInsets capInsets_;
    ImageRenderingMode renderingMode_ = ImageRenderingMode::Automatic;
    std::string name_;
    bool placeholder_ = false;
};

// An offscreen drawing context: a bitmap of `size` points at `scale` (pixels rounded up), with
// or without alpha, cleared to transparent (opaque ones to black). Draw through context() in
// points, with the origin at the top left; image() takes what is drawn so far as an image.
class ImageContext {
public:
    ImageContext(Size size, bool opaque = false, double scale = 1);
    ~ImageContext();
    ImageContext(const ImageContext&) = delete;
    ImageContext& operator=(const ImageContext&) = delete;

    cairo_t* context() const { return cr_; }
    ImageRef image() const;

private:
    cairo_surface_t* surface_;
    cairo_t* cr_;
    double scale_;
};

}  // namespace platform
