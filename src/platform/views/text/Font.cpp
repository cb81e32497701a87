#include "platform/views/text/Font.h"

#include <cmath>
#include <map>
#include <utility>

#include <pango/pangocairo.h>

#if defined(__SANITIZE_ADDRESS__)
// Fontconfig keeps its caches for the life of the process in a form the leak checker cannot
// follow (they stay the same size however much text is measured): not leaks of ours.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}
#endif

namespace platform {

namespace detail {

namespace {
// The shapes our layouts hold are the bullets of secure entry (TextStyle::masked): a dot filling
// the shape's ink rectangle, at the point Pango moved to (the shape's baseline origin); and shapes
// of no size, drawn as nothing.
void drawBullet(cairo_t* cr, PangoAttrShape* shape, gboolean doPath, gpointer) {
    const PangoRectangle& ink = shape->ink_rect;
    if (ink.width <= 0) return;
    double x = 0, y = 0;
    cairo_get_current_point(cr, &x, &y);
    const double radius = double(ink.width) / PANGO_SCALE / 2;
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + double(ink.x) / PANGO_SCALE + radius, y + double(ink.y) / PANGO_SCALE + radius, radius, 0,
              2 * G_PI);
    if (!doPath) cairo_fill(cr);
}
}  // namespace

namespace {
PangoContext* makeContext(PangoDirection direction) {
    static PangoFontMap* map = pango_cairo_font_map_new();
    PangoContext* ctx = pango_font_map_create_context(map);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    pango_cairo_context_set_font_options(ctx, options);
    cairo_font_options_destroy(options);
    pango_context_set_round_glyph_positions(ctx, FALSE);
    pango_context_set_language(ctx, pango_language_from_string("zh-cn"));
    pango_context_set_base_dir(ctx, direction);
    pango_cairo_context_set_shape_renderer(ctx, drawBullet, nullptr, nullptr);
    return ctx;
}
}  // namespace

PangoContext* pangoContext() {
    static PangoContext* context = makeContext(PANGO_DIRECTION_LTR);
    return context;
}

PangoContext* rightToLeftPangoContext() {
    static PangoContext* context = makeContext(PANGO_DIRECTION_RTL);
    return context;
}

int lineHeightUnits(const Font& font) {
    return int(std::lround(font.size * Font::lineHeightFactor * PANGO_SCALE));
}

const PangoFontDescription* fontDescription(const Font& font) {
    static std::map<std::pair<double, bool>, PangoFontDescription*> cache;
    auto& description = cache[{font.size, font.bold}];
    if (!description) {
        description = pango_font_description_new();
        pango_font_description_set_family_static(description, Font::family);
        pango_font_description_set_weight(description, font.bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
        pango_font_description_set_absolute_size(description, font.size * PANGO_SCALE);
    }
    return description;
}

}  // namespace detail

namespace {
struct Metrics {
    double ascent, descent;
};

Metrics metricsOf(const Font& font) {
    static std::map<std::pair<double, bool>, Metrics> cache;
    auto [it, added] = cache.try_emplace({font.size, font.bold});
    if (added) {
        // The line of an empty layout with the line height every layout sets: Pango spreads the
        // difference from the font's own height evenly above and below.
        PangoLayout* layout = pango_layout_new(detail::pangoContext());
        pango_layout_set_font_description(layout, detail::fontDescription(font));
        PangoAttrList* attributes = pango_attr_list_new();
        pango_attr_list_insert(attributes, pango_attr_line_height_new_absolute(detail::lineHeightUnits(font)));
        pango_layout_set_attributes(layout, attributes);
        pango_attr_list_unref(attributes);
        PangoRectangle logical;
        pango_layout_get_extents(layout, nullptr, &logical);
        const double baseline = double(pango_layout_get_baseline(layout)) / PANGO_SCALE;
        it->second = {baseline, double(logical.height) / PANGO_SCALE - baseline};
        g_object_unref(layout);
    }
    return it->second;
}
}  // namespace

double Font::lineHeight() const {
    // Every layout sets its line height absolutely (lineHeightUnits) and Pango makes each line,
    // an empty one too, exactly that high: known without loading the font.
    return double(detail::lineHeightUnits(*this)) / PANGO_SCALE;
}

double Font::ascender() const {
    return metricsOf(*this).ascent;
}

double Font::descender() const {
    return metricsOf(*this).descent;
}

}  // namespace platform
