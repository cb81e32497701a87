#pragma once
// A photo-like JPEG at quality 90 (a sky, soft shapes, sensor-like grain), made by the project's
// encoder: the same picture for every benchmark that reads a camera's photo, 4000 x 3000 unless
// another size is asked for (the shapes sit at the same places relative to the size). With
// `edges`, thin hard-edged strokes (twigs, wires, lettering) cross it too: the fine detail a
// scaled copy keeps or loses.

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "platform/media/Image.h"

namespace muyou::bench {

inline std::vector<std::uint8_t> photoLikeJpeg(int width = 4000, int height = 3000, bool edges = false) {
    using platform::ImageContext;
    ImageContext context({double(width), double(height)}, true, 1);
    cairo_t* cr = context.context();
    cairo_pattern_t* sky = cairo_pattern_create_linear(0, 0, 0, height);
    cairo_pattern_add_color_stop_rgb(sky, 0, 0.35, 0.55, 0.85);
    cairo_pattern_add_color_stop_rgb(sky, 0.6, 0.85, 0.8, 0.7);
    cairo_pattern_add_color_stop_rgb(sky, 1, 0.3, 0.4, 0.2);
    cairo_set_source(cr, sky);
    cairo_paint(cr);
    cairo_pattern_destroy(sky);
    std::mt19937 random(11);
    std::uniform_real_distribution<double> unit(0, 1);
    for (int i = 0; i < 400; ++i) {
        const double x = unit(random) * width, y = unit(random) * height;
        const double r = (20 + unit(random) * 300) * std::max(width, height) / 4000.0;
        cairo_pattern_t* blob = cairo_pattern_create_radial(x, y, 0, x, y, r);
        cairo_pattern_add_color_stop_rgba(blob, 0, unit(random), unit(random), unit(random), 0.6);
        cairo_pattern_add_color_stop_rgba(blob, 1, unit(random), unit(random), unit(random), 0);
        cairo_set_source(cr, blob);
        cairo_arc(cr, x, y, r, 0, 2 * M_PI);
        cairo_fill(cr);
        cairo_pattern_destroy(blob);
    }
    if (edges) {
        const double unitLength = std::max(width, height) / 4000.0;
        for (int i = 0; i < 1500; ++i) {
            cairo_set_source_rgb(cr, unit(random), unit(random), unit(random));
            cairo_set_line_width(cr, (2 + unit(random) * 6) * unitLength);
            const double x = unit(random) * width, y = unit(random) * height, angle = unit(random) * 2 * M_PI;
            const double length = (30 + unit(random) * 200) * unitLength;
            cairo_move_to(cr, x, y);
            cairo_line_to(cr, x + length * std::cos(angle), y + length * std::sin(angle));
            cairo_stroke(cr);
        }
    }
    cairo_surface_t* bitmap = cairo_get_target(cr);
    cairo_surface_flush(bitmap);
    unsigned char* pixels = cairo_image_surface_get_data(bitmap);
    const int stride = cairo_image_surface_get_stride(bitmap);
    std::normal_distribution<double> grain(0, 6);
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(pixels + std::size_t(y) * stride);
        for (int x = 0; x < width; ++x) {
            const int g = int(std::lround(grain(random)));
            const std::uint32_t p = row[x];
            std::uint32_t out = 0xFF000000;
            for (int shift = 0; shift < 24; shift += 8)
                out |= std::uint32_t(std::clamp(int(p >> shift & 0xFF) + g, 0, 255)) << shift;
            row[x] = out;
        }
    }
    cairo_surface_mark_dirty(bitmap);
    return context.image()->jpegData(0.9);
}

}  // namespace muyou::bench
