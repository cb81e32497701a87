#include "platform/views/render/Render.h"

#include <algorithm>
#include <cmath>
#include <fstream>

#include <cairo.h>

#include "platform/views/core/Screen.h"

namespace platform {

namespace {

// Draws one view in its bounds' coordinates (already set up in `cr`), then its subviews.
void drawContent(View& view, cairo_t* cr) {
    const Rect b = view.bounds();
    const bool group = view.alpha() < 1;
    if (group) cairo_push_group(cr);
    if (auto bg = view.backgroundColor(); bg && !bg->isClear()) {
        setSourceColor(cr, *bg);
        addRoundedRectPath(cr, b, view.cornerRadius());
        cairo_fill(cr);
    }
    cairo_save(cr);
    if (view.clipsToBounds()) {
        addRoundedRectPath(cr, b, view.cornerRadius());
        cairo_clip(cr);
    }
    cairo_save(cr);
    view.draw(cr, b);
    cairo_restore(cr);
    if (view.drawHook) {
        cairo_save(cr);
        view.drawHook(cr, b);
        cairo_restore(cr);
    }
    for (const ViewRef& sub : std::vector(view.subviews())) {
        if (sub->isHidden() || sub->alpha() < 0.01) continue;
        const AffineTransform t = sub->transformToSuperview();
        // A singular transform would put the context into an error state and blank everything
        // drawn after it; the view it collapses shows nothing anyway.
        if (!t.inverted()) continue;
        const cairo_matrix_t m{t.a, t.b, t.c, t.d, t.tx, t.ty};
        cairo_save(cr);
        cairo_transform(cr, &m);
        drawContent(*sub, cr);
        cairo_restore(cr);
    }
    cairo_restore(cr);
    if (view.borderWidth() > 0) {
        const double w = view.borderWidth();
        const Color c = view.borderColor();
        setSourceColor(cr, c);
        cairo_set_line_width(cr, w);
        addRoundedRectPath(cr, b.insetBy(w / 2, w / 2), std::max(0.0, view.cornerRadius() - w / 2));
        cairo_stroke(cr);
    }
    if (group) {
        cairo_pop_group_to_source(cr);
        cairo_paint_with_alpha(cr, view.alpha());
    }
}

}  // namespace

void renderView(View& view, cairo_t* cr) {
    view.layoutIfNeeded();
    if (view.isHidden() || view.alpha() < 0.01) return;
    cairo_save(cr);
    cairo_translate(cr, -view.bounds().x(), -view.bounds().y());
    drawContent(view, cr);
    cairo_restore(cr);
}

ImageRef renderToImage(View& view, double scale) {
    if (scale <= 0) scale = Screen::main().scale;
    const Size size = view.bounds().size;
    // Drawn straight into the surface the image adopts: no copy of what may be megabytes.
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, int(std::ceil(size.width * scale)),
                                                          int(std::ceil(size.height * scale)));
    cairo_t* cr = cairo_create(surface);
    cairo_scale(cr, scale, scale);
    renderView(view, cr);
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    return Image::fromSurface(surface, scale);
}

bool renderToPng(View& view, const std::filesystem::path& path, double scale) {
    const ImageRef image = renderToImage(view, scale);
    if (!image) return false;
    const std::vector<std::uint8_t> png = image->pngData();
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
    return !png.empty() && out.good();
}

Color pixelAt(const Image& image, Point point) {
    cairo_surface_t* surface = image.surface();
    cairo_surface_flush(surface);
    const int x = int(std::floor(point.x * image.scale())), y = int(std::floor(point.y * image.scale()));
    if (x < 0 || y < 0 || x >= image.pixelWidth() || y >= image.pixelHeight()) return Color::clear();
    const unsigned char* row = cairo_image_surface_get_data(surface) + y * cairo_image_surface_get_stride(surface);
    const std::uint32_t argb = reinterpret_cast<const std::uint32_t*>(row)[x];
    const bool opaque = cairo_image_surface_get_format(surface) == CAIRO_FORMAT_RGB24;
    const double a = opaque ? 1 : double(argb >> 24) / 255;
    if (a == 0) return Color::clear();
    auto channel = [&](int shift) { return double((argb >> shift) & 0xFF) / 255 / a; };
    return {channel(16), channel(8), channel(0), a};
}

void addRoundedRectPath(cairo_t* cr, const Rect& r, double radius) {
    radius = std::min({radius, r.width() / 2, r.height() / 2});
    if (radius <= 0) {
        cairo_rectangle(cr, r.x(), r.y(), r.width(), r.height());
        return;
    }
    cairo_new_sub_path(cr);
    cairo_arc(cr, r.maxX() - radius, r.minY() + radius, radius, -M_PI / 2, 0);
    cairo_arc(cr, r.maxX() - radius, r.maxY() - radius, radius, 0, M_PI / 2);
    cairo_arc(cr, r.minX() + radius, r.maxY() - radius, radius, M_PI / 2, M_PI);
    cairo_arc(cr, r.minX() + radius, r.minY() + radius, radius, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
}

void setSourceColor(cairo_t* cr, const Color& c) {
    cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a);
}

}  // namespace platform
