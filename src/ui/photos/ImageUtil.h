#pragma once
// Operations on images: an alpha channel, a transparent border, cropping, resizing with the
// image's orientation applied, square thumbnails and rounded corners.
//
// Sizes read from an image are its size in points (imageWithAlpha: its pixels); new bitmaps get
// those numbers, cut to whole numbers, as pixels; every image returned has scale 1 and stands
// upright. A null image, or a result with no pixels, gives null.

#include "platform/media/Image.h"
#include "platform/views/core/View.h"

namespace muyou {

bool hasAlpha(const platform::ImageRef& image);
// The image itself when it has alpha, else a copy of its bitmap with premultiplied alpha.
platform::ImageRef imageWithAlpha(const platform::ImageRef& image);
// The image with a transparent border of `borderSize` pixels on every side.
platform::ImageRef transparentBorderImage(const platform::ImageRef& image, unsigned borderSize);
// An opaque grey mask of `size`: a black frame of `borderSize` around white.
platform::ImageRef newBorderMask(unsigned borderSize, platform::Size size);
// The part of the bitmap inside `bounds` (bitmap pixels; rounded outwards, cut to the bitmap).
platform::ImageRef croppedImage(const platform::ImageRef& image, const platform::Rect& bounds);
// The image redrawn upright at `newSize`.
platform::ImageRef resizedImage(const platform::ImageRef& image, platform::Size newSize,
                                platform::Interpolation quality);
// Scaled to fit (ScaleAspectFit) or to fill (ScaleAspectFill) `bounds`, keeping the aspect
// ratio. Any other mode is a programming error: std::invalid_argument,
// "Unsupported content mode: N".
platform::ImageRef resizedImageWithContentMode(const platform::ImageRef& image, platform::ContentMode mode,
                                               platform::Size bounds, platform::Interpolation quality);
// A square of `thumbnailSize` cut from the middle of the image scaled to fill it, with an
// optional transparent border, its corners rounded by `cornerRadius`.
platform::ImageRef thumbnailImage(const platform::ImageRef& image, int thumbnailSize, unsigned borderSize,
                                  unsigned cornerRadius, platform::Interpolation quality);
// The drawing step of resizing: a bitmap of `newSize` (rounded outwards) with the image's bitmap
// drawn under `transform` into it, or into its transpose when `drawTransposed`.
platform::ImageRef resizedImage(const platform::ImageRef& image, platform::Size newSize,
                                const platform::AffineTransform& transform, bool drawTransposed,
                                platform::Interpolation quality);
// The transform that turns the image's bitmap upright at `newSize`.
platform::AffineTransform transformForOrientation(const platform::Image& image, platform::Size newSize);
// The image clipped to a rectangle inset by `borderSize` whose corners are quarter ellipses of
// `cornerSize`.
platform::ImageRef roundedCornerImage(const platform::ImageRef& image, int cornerSize, int borderSize);
// Adds a rectangle with corners of radii `ovalWidth` and `ovalHeight` to the current path; a
// plain rectangle when either is 0.
void addRoundedRectToPath(const platform::Rect& rect, cairo_t* context, double ovalWidth, double ovalHeight);

}  // namespace muyou
