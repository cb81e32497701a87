#include "platform/views/render/Render.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <vector>

#include <cairo.h>

#include "platform/views/core/Screen.h"

namespace platform {

namespace {

void drawContent(View& view, cairo_t* cr, bool whole = true);

// Device pixels per point in `cr`, along its larger axis.
double deviceScale(cairo_t* cr) {
    double x = 1, y = 0, u = 0, v = 1;
    cairo_user_to_device_distance(cr, &x, &y);
    cairo_user_to_device_distance(cr, &u, &v);
    return std::max(std::hypot(x, y), std::hypot(u, v));
}

// Three passes of a box blur over an A8 surface's rows (or columns), close to a Gaussian blur
// of `sigma` pixels.
void blurAlpha(cairo_surface_t* surface, double sigma) {
    const int radius = int(std::lround((std::sqrt(4 * sigma * sigma + 1) - 1) / 2));
    if (radius < 1) return;
    const int width = cairo_image_surface_get_width(surface), height = cairo_image_surface_get_height(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    unsigned char* data = cairo_image_surface_get_data(surface);
    std::vector<unsigned char> line(std::size_t(std::max(width, height)));
    auto pass = [&](int count, int length, auto at) {
        for (int k = 0; k < count; ++k) {
            for (int i = 0; i < length; ++i) line[std::size_t(i)] = *at(k, i);
            int sum = 0;
            for (int i = -radius; i <= radius; ++i) sum += i >= 0 && i < length ? line[std::size_t(i)] : 0;
            for (int i = 0; i < length; ++i) {
                *at(k, i) = static_cast<unsigned char>(sum / (2 * radius + 1));
                const int out = i - radius, in = i + radius + 1;
                if (out >= 0) sum -= line[std::size_t(out)];
                if (in < length) sum += line[std::size_t(in)];
            }
        }
    };
    for (int round = 0; round < 3; ++round) {
        pass(height, width, [&](int row, int col) { return data + row * stride + col; });
        pass(width, height, [&](int col, int row) { return data + row * stride + col; });
    }
}

bool castsShadow(const View& view) {
    return view.shadowOpacity() > 0 && !view.shadowColor().isClear() && !view.bounds().isEmpty();
}

// The view's shadow: what it draws, as an alpha mask at the device's resolution, blurred and
// painted in the shadow colour under the offset.
void drawShadow(View& view, cairo_t* cr) {
    const double scale = deviceScale(cr);
    const double pad = std::ceil(view.shadowRadius() * 1.5) + 1;
    const Rect area = view.bounds().insetBy(-pad, -pad);
    const int width = int(std::ceil(area.width() * scale)), height = int(std::ceil(area.height() * scale));
    if (scale <= 0 || width <= 0 || height <= 0 || double(width) * height > 1 << 24) return;
    cairo_surface_t* mask = cairo_image_surface_create(CAIRO_FORMAT_A8, width, height);
    cairo_t* mc = cairo_create(mask);
    cairo_scale(mc, scale, scale);
    cairo_translate(mc, -area.x(), -area.y());
    drawContent(view, mc, false);
    cairo_destroy(mc);
    cairo_surface_flush(mask);
    blurAlpha(mask, view.shadowRadius() / 2 * scale);
    cairo_surface_mark_dirty(mask);
    const Color c = view.shadowColor();
    cairo_save(cr);
    cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a * view.shadowOpacity());
    cairo_translate(cr, area.x() + view.shadowOffset().width, area.y() + view.shadowOffset().height);
    cairo_scale(cr, 1 / scale, 1 / scale);
    cairo_mask_surface(cr, mask, 0, 0);
    cairo_restore(cr);
    cairo_surface_destroy(mask);
}

// Fills the current path with `image` repeated from `origin`, at the image's own scale.
void fillWithPattern(cairo_t* cr, const Image& image, Point origin) {
    const Size size = image.size();
    const double scale = image.scale();
    const int width = int(std::ceil(size.width * scale)), height = int(std::ceil(size.height * scale));
    if (width <= 0 || height <= 0) {
        cairo_new_path(cr);
        return;
    }
    cairo_surface_t* tile = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* tc = cairo_create(tile);
    cairo_scale(tc, scale, scale);
    image.draw(tc, Rect({0, 0}, size));
    cairo_destroy(tc);
    cairo_pattern_t* pattern = cairo_pattern_create_for_surface(tile);
    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_REPEAT);
    cairo_matrix_t m;
    cairo_matrix_init_scale(&m, scale, scale);
    cairo_matrix_translate(&m, -origin.x, -origin.y);
    cairo_pattern_set_matrix(pattern, &m);
    cairo_set_source(cr, pattern);
    cairo_fill(cr);
    cairo_pattern_destroy(pattern);
    cairo_surface_destroy(tile);
}

// Draws one view in its bounds' coordinates (already set up in `cr`), then its subviews. Not
// `whole`: without its shadow and alpha (the shape its shadow is cast from).
void drawContent(View& view, cairo_t* cr, bool whole) {
    const Rect b = view.bounds();
    const bool group = whole && view.alpha() < 1;
    if (group) cairo_push_group(cr);
    if (whole && castsShadow(view)) drawShadow(view, cr);
    if (const ImageRef& pattern = view.backgroundPatternImage()) {
        addRoundedRectPath(cr, b, view.cornerRadius());
        fillWithPattern(cr, *pattern, b.origin);
    } else if (auto bg = view.backgroundColor(); bg && !bg->isClear()) {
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
