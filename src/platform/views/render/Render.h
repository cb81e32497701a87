#pragma once
// Drawing a view tree as a person would see it: each visible view (not hidden, alpha at least
// 0.01) draws its shadow, its background pattern image or colour (rounded by the corner radius),
// its content (draw() and the draw hook), its subviews (clipped to its rounded bounds when
// clipsToBounds) and its border on top, under its transform around the anchor point and with
// its alpha. A view collapsed by a singular transform (scaled to 0) is skipped with its
// subtree. Layout runs first.
//
// What an opaque background drawn later covers whole (a pixel at a time) is not drawn at all:
// stacked screens, tables and cells paint each pixel about once, and the picture is the same to
// the bit. The image of a frame is drawn into the surface of the one before once nobody holds
// that one any more.

#include <filesystem>

#include "platform/core/Color.h"
#include "platform/media/Image.h"
#include "platform/views/core/View.h"

typedef struct _cairo cairo_t;

namespace platform {

// Draws `view` and its subtree into `cr`, the view's bounds mapped to the user space's origin,
// one unit a point.
void renderView(View& view, cairo_t* cr);

// The view drawn into a new image of its bounds' size at `scale` (0: the main screen's),
// transparent where nothing is drawn; none for an empty view.
ImageRef renderToImage(View& view, double scale = 0);
// The same, written as a PNG file. Returns false when the file cannot be written.
bool renderToPng(View& view, const std::filesystem::path& path, double scale = 0);

// Adds a rectangle with corners rounded by `radius` (clamped to half the shorter side) to the
// current path; a plain rectangle for no radius.
void addRoundedRectPath(cairo_t* cr, const Rect& rect, double radius);
// Makes `color` the source of the next fill or stroke.
void setSourceColor(cairo_t* cr, const Color& color);

// The colour (not premultiplied) of an image's pixel under `point` (in points).
Color pixelAt(const Image& image, Point point);

namespace detail {
// Whether drawing leaves out the covered parts of backgrounds (on at first). The pictures are
// the same either way; off, they are drawn the plain way, to compare.
void setSkipsCoveredBackgrounds(bool skips);
}  // namespace detail

}  // namespace platform
