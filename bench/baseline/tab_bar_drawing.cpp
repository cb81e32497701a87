// The least a program does to show the app's first tab bar: the yardstick of the app's cold
// start (bench/process_start_bench.cpp). It draws a white phone screen (375 x 667 points at
// scale 2) with the tab bar at the bottom, as the app draws it: a hairline on top, four tabs each
// with a 20-point grey square for its picture and its title in 10-point Noto Sans CJK SC below,
// the first in the accent colour; then writes the PNG with the app's fast zlib settings.
//
//   tab_bar_drawing OUT.png

#include <cairo.h>
#include <pango/pangocairo.h>
#include <png.h>
#include <zlib.h>

#include <cstdio>

namespace {

constexpr double kScale = 2, kWidth = 375, kHeight = 667, kBar = 49;

void drawTabBar(cairo_t* cr) {
    const char* titles[] = {"发现", "我要出租", "租友", "我的"};
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    const double top = kHeight - kBar, width = kWidth / 4;
    cairo_set_source_rgb(cr, 0.7, 0.7, 0.7);
    cairo_rectangle(cr, 0, top, kWidth, 0.5);
    cairo_fill(cr);

    PangoLayout* layout = pango_cairo_create_layout(cr);
    PangoFontDescription* font = pango_font_description_from_string("Noto Sans CJK SC");
    pango_font_description_set_absolute_size(font, 10 * PANGO_SCALE);
    pango_layout_set_font_description(layout, font);
    pango_layout_set_width(layout, int(width * PANGO_SCALE));
    pango_layout_set_alignment(layout, PANGO_ALIGN_CENTER);
    for (int i = 0; i < 4; ++i) {
        const double x = width * i;
        cairo_set_source_rgb(cr, 0.85, 0.85, 0.85);
        cairo_rectangle(cr, x + (width - 20) / 2, top + 7, 20, 20);
        cairo_fill(cr);
        if (i == 0) cairo_set_source_rgb(cr, 0x6C / 255.0, 0xC3 / 255.0, 0xF0 / 255.0);
        else cairo_set_source_rgb(cr, 0.57, 0.57, 0.57);
        pango_layout_set_text(layout, titles[i], -1);
        cairo_move_to(cr, x, top + kBar - 2 - 14);
        pango_cairo_show_layout(cr, layout);
    }
    pango_font_description_free(font);
    g_object_unref(layout);
}

bool writePng(cairo_surface_t* surface, const char* path) {
    FILE* file = std::fopen(path, "wb");
    if (!file) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        return false;
    }
    const int w = cairo_image_surface_get_width(surface), h = cairo_image_surface_get_height(surface);
    png_init_io(png, file);
    png_set_IHDR(png, info, w, h, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, 1);
    png_set_compression_strategy(png, Z_RLE);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
    png_write_info(png, info);
    png_set_bgr(png);  // cairo's little-endian words: B, G, R, unused
    png_set_filler(png, 0, PNG_FILLER_AFTER);
    unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < h; ++y) png_write_row(png, data + y * stride);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return std::fclose(file) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUT.png\n", argv[0]);
        return 2;
    }
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, int(kWidth * kScale), int(kHeight * kScale));
    cairo_t* cr = cairo_create(surface);
    cairo_scale(cr, kScale, kScale);
    drawTabBar(cr);
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    const bool written = writePng(surface, argv[1]);
    cairo_surface_destroy(surface);
    return written ? 0 : 1;
}
