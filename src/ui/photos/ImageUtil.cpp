/*
 * Draws results into fresh cairo bitmaps, leaving the source images unchanged. bitmapContext()
 * settles the pixel size and refuses empty ones, and drawBitmap() paints the stored pixels. The
 * resizing functions all end in the resizedImage() overload that takes a transform, which is where
 * orientation is applied. The border and corner functions go through imageWithAlpha() first, and
 * thumbnailImage() chains scaling, cropping, border and corners in that order.
 */
#include "ui/photos/ImageUtil.h"

#include <cmath>
#include <numbers>
#include <stdexcept>

#include <cairo.h>

namespace muyou {

using platform::AffineTransform;
using platform::Image;
using platform::ImageContext;
using platform::ImageRef;
using platform::Interpolation;
using platform::Rect;
using platform::Size;

namespace {

// A bitmap of the given pixel counts (cut to whole pixels), or null when it has no pixels.
std::unique_ptr<ImageContext> bitmapContext(double width, double height, bool alpha) {
    width = std::floor(width);
    height = std::floor(height);
    // Written as a negation so that NaN, which fails every comparison, is refused too. A width of
    // 0.9 has already been cut to 0 and gives null.
    if (!(width >= 1 && height >= 1)) return nullptr;
    return std::make_unique<ImageContext>(Size{width, height}, !alpha, 1);
}

// Draws the image's bitmap as it is stored (no orientation, caps or scale) stretched into `r`.
void drawBitmap(cairo_t* cr, const Image& image, const Rect& r, Interpolation quality = Interpolation::Default) {
    platform::DrawOptions options;
    options.interpolation = quality;
    // The temporary wrapper gets its own reference to the surface, so the source image keeps its
    // own.
    Image::fromSurface(cairo_surface_reference(image.surface()))->draw(cr, r, options);
}

}  // namespace

bool hasAlpha(const ImageRef& image) { return image && image->hasAlpha(); }

ImageRef imageWithAlpha(const ImageRef& image) {
    if (!image || image->hasAlpha()) return image;
    const double w = image->pixelWidth(), h = image->pixelHeight();
    auto context = bitmapContext(w, h, true);
    drawBitmap(context->context(), *image, {0, 0, w, h});
    return context->image();
}

ImageRef transparentBorderImage(const ImageRef& image, unsigned borderSize) {
    const ImageRef i = imageWithAlpha(image);
    if (!i) return nullptr;
    const double b = borderSize;
    const double w = std::floor(i->size().width + 2 * b), h = std::floor(i->size().height + 2 * b);
    auto context = bitmapContext(w, h, true);
    if (!context) return nullptr;
    // Masking with newBorderMask(b, (w, h)) keeps exactly its white inside: draw only there.
    cairo_t* cr = context->context();
    // The clip uses the whole-number size. An image 100.5 wide with a border of 10 gives a bitmap
    // of 120 and a clip of 100, so the spare half pixel does not spill into the right border.
    cairo_rectangle(cr, b, b, w - 2 * b, h - 2 * b);
    cairo_clip(cr);
    drawBitmap(cr, *i, {b, b, i->size().width, i->size().height});
    return context->image();
}

ImageRef newBorderMask(unsigned borderSize, Size size) {
    auto context = bitmapContext(size.width, size.height, false);  // starts black
    if (!context) return nullptr;
    const double b = borderSize;
    cairo_t* cr = context->context();
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_rectangle(cr, b, b, std::floor(size.width) - 2 * b, std::floor(size.height) - 2 * b);
    cairo_fill(cr);
    return context->image();
}

ImageRef croppedImage(const ImageRef& image, const Rect& bounds) {
    if (!image) return nullptr;
    // Rounding comes before the cut: x from 10.4 to 30.4 becomes 10 to 31, and the cut then keeps
    // the result within the bitmap.
    const Rect r = bounds.integral().intersection({0, 0, double(image->pixelWidth()), double(image->pixelHeight())});
    auto context = bitmapContext(r.width(), r.height(), image->hasAlpha());
    if (!context) return nullptr;
    // The whole bitmap is drawn at its own size, shifted so that the crop's corner lands on (0,
    // 0); what lies outside the new bitmap is lost.
    drawBitmap(context->context(), *image, {-r.x(), -r.y(), double(image->pixelWidth()), double(image->pixelHeight())});
    return context->image();
}

ImageRef resizedImage(const ImageRef& image, Size newSize, Interpolation quality) {
    if (!image) return nullptr;
    return resizedImage(image, newSize, transformForOrientation(*image, newSize),
                        Image::isTransposed(image->orientation()), quality);
}

ImageRef resizedImageWithContentMode(const ImageRef& image, platform::ContentMode mode, Size bounds,
                                     Interpolation quality) {
    // Tested before the mode, so a null image gives null even with an unsupported mode.
    if (!image) return nullptr;
    const Size s = image->size();
    const double horizontal = bounds.width / s.width, vertical = bounds.height / s.height;
    double ratio;
    switch (mode) {
        // For 400 x 200 in 100 x 100 the ratios are 0.25 and 0.5: fitting gives 100 x 50, filling
        // 200 x 100.
        case platform::ContentMode::ScaleAspectFit: ratio = std::min(horizontal, vertical); break;
        case platform::ContentMode::ScaleAspectFill: ratio = std::max(horizontal, vertical); break;
        default: throw std::invalid_argument("Unsupported content mode: " + std::to_string(int(mode)));
    }
    return resizedImage(image, {s.width * ratio, s.height * ratio}, quality);
}

ImageRef thumbnailImage(const ImageRef& image, int thumbnailSize, unsigned borderSize, unsigned cornerRadius,
                        Interpolation quality) {
    const double t = thumbnailSize;
    const ImageRef filled = resizedImageWithContentMode(image, platform::ContentMode::ScaleAspectFill, {t, t}, quality);
    if (!filled) return nullptr;
    const Size s = filled->size();
    // The filled image has scale 1, so its points can serve as the bitmap pixels croppedImage()
    // expects. A 200 x 100 image with t = 100 is cut from x = 50, y = 0.
    ImageRef thumbnail = croppedImage(filled, {std::round((s.width - t) / 2), std::round((s.height - t) / 2), t, t});
    if (borderSize > 0) thumbnail = transparentBorderImage(thumbnail, borderSize);
    // The same border is passed on, so the corners are cut from the picture and not from the clear
    // frame around it. The result measures t plus twice the border on each side.
    return roundedCornerImage(thumbnail, int(cornerRadius), int(borderSize));
}

ImageRef resizedImage(const ImageRef& image, Size newSize, const AffineTransform& transform, bool drawTransposed,
                      Interpolation quality) {
    if (!image) return nullptr;
    const Rect r = Rect({0, 0}, newSize).integral();
    auto context = bitmapContext(r.width(), r.height(), image->hasAlpha());
    if (!context) return nullptr;
    cairo_t* cr = context->context();
    cairo_matrix_t m;
    cairo_matrix_init(&m, transform.a, transform.b, transform.c, transform.d, transform.tx, transform.ty);
    cairo_transform(cr, &m);
    // The rectangle is in coordinates before the transform. For a transposed image and a 300 x 400
    // target it is 400 x 300, and the transform turns it to fill the target.
    drawBitmap(cr, *image, drawTransposed ? Rect(0, 0, r.height(), r.width()) : r, quality);
    return context->image();
}

AffineTransform transformForOrientation(const Image& image, Size newSize) {
    return Image::orientationTransform(image.orientation(), newSize);
}

ImageRef roundedCornerImage(const ImageRef& image, int cornerSize, int borderSize) {
    const ImageRef i = imageWithAlpha(image);
    if (!i) return nullptr;
    auto context = bitmapContext(i->size().width, i->size().height, true);
    if (!context) return nullptr;
    // Cut to whole numbers as in bitmapContext(), so the clip path matches the real bitmap.
    const double w = std::floor(i->size().width), h = std::floor(i->size().height), b = borderSize;
    cairo_t* cr = context->context();
    cairo_new_path(cr);
    addRoundedRectToPath({b, b, w - 2 * b, h - 2 * b}, cr, cornerSize, cornerSize);
    cairo_close_path(cr);
    cairo_clip(cr);
    drawBitmap(cr, *i, {0, 0, i->size().width, i->size().height});
    return context->image();
}

void addRoundedRectToPath(const Rect& rect, cairo_t* context, double ovalWidth, double ovalHeight) {
    // A zero radius must leave here: the code below divides by both radii, and cairo_scale() by 0
    // would put the context in an error state.
    if (ovalWidth == 0 || ovalHeight == 0) {
        cairo_rectangle(context, rect.x(), rect.y(), rect.width(), rect.height());
        return;
    }
    // In units of the oval, each corner is a quarter circle of radius 1 (the path keeps its
    // shape when the transform is restored).
    constexpr double pi = std::numbers::pi;
    cairo_save(context);
    cairo_translate(context, rect.minX(), rect.minY());
    cairo_scale(context, ovalWidth, ovalHeight);
    // A 100 x 60 rectangle with radii 20 and 10 measures 5 x 6 in these units. The first arc's
    // centre (4, 5) is then the point (80, 50), one radius in from both edges.
    const double fw = rect.width() / ovalWidth, fh = rect.height() / ovalHeight;
    // Starts halfway along the right edge. cairo_arc() joins the current point to its own start
    // with a line, so the straight sides need no calls, but the arcs must keep this order.
    cairo_move_to(context, fw, fh / 2);
    cairo_arc(context, fw - 1, fh - 1, 1, 0, pi / 2);
    cairo_arc(context, 1, fh - 1, 1, pi / 2, pi);
    cairo_arc(context, 1, 1, 1, pi, 3 * pi / 2);
    cairo_arc(context, fw - 1, 1, 1, 3 * pi / 2, 2 * pi);
    cairo_close_path(context);
    cairo_restore(context);
}

}  // namespace muyou
