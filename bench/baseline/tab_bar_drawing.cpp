// The least a program does to show the app's first tab bar: the yardstick of the app's cold
// start (bench/process_start_bench.cpp). It draws a white phone screen (375 x 667 points at
// scale 2) with the tab bar at the bottom, as the app draws it: a hairline on top, four tabs each
// with its 25-point picture (the app's own PNG files at 2x: the first tab's selected one, the
// others' unselected ones) and its title in 10-point Noto Sans CJK SC below, the first in the
// accent colour; then writes the PNG with the app's fast zlib settings.
//
//   tab_bar_drawing OUT.png IMAGES_FOLDER

#include <cairo.h>
#include <pango/pangocairo.h>
#include <png.h>
#include <zlib.h>

#include <cstdio>
#include <string>

namespace {

constexpr double kScale = 2, kWidth = 375, kHeight = 667, kBar = 49;

// A tab's picture, drawn at 25 points: its 2x file scaled by a half.
bool drawPicture(cairo_t* cr, const std::string& file, double x, double y) {
    cairo_surface_t* picture = cairo_image_surface_create_from_png(file.c_str());
    const bool read = cairo_surface_status(picture) == CAIRO_STATUS_SUCCESS;
    if (read) {
        cairo_save(cr);
        cairo_translate(cr, x, y);
        cairo_scale(cr, 25.0 / cairo_image_surface_get_width(picture), 25.0 / cairo_image_surface_get_height(picture));
        cairo_set_source_surface(cr, picture, 0, 0);
        cairo_paint(cr);
        cairo_restore(cr);
    }
    cairo_surface_destroy(picture);
    return read;
}

bool drawTabBar(cairo_t* cr, const std::string& images) {
    const char* titles[] = {"发现", "我要出租", "租友", "我的"};
    const char* pictures[] = {"首页--选中", "我要出租--未选中", "好友--未选中", "我的--未选中"};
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
        if (!drawPicture(cr, images + "/" + pictures[i] + "@2x.png", x + (width - 25) / 2, top + 4)) return false;
        if (i == 0) cairo_set_source_rgb(cr, 0x6C / 255.0, 0xC3 / 255.0, 0xF0 / 255.0);
        else cairo_set_source_rgb(cr, 0.57, 0.57, 0.57);
        pango_layout_set_text(layout, titles[i], -1);
        cairo_move_to(cr, x, top + kBar - 2 - 14);
        pango_cairo_show_layout(cr, layout);
    }
    pango_font_description_free(font);
    g_object_unref(layout);
    return true;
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
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s OUT.png IMAGES_FOLDER\n", argv[0]);
        return 2;
    }
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, int(kWidth * kScale), int(kHeight * kScale));
    cairo_t* cr = cairo_create(surface);
    cairo_scale(cr, kScale, kScale);
    const bool drawn = drawTabBar(cr, argv[2]);
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    const bool written = drawn && writePng(surface, argv[1]);
    cairo_surface_destroy(surface);
    return written ? 0 : 1;
}
