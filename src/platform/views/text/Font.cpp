#include "platform/views/text/Font.h"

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

PangoContext* pangoContext() {
    static PangoContext* context = [] {
        PangoFontMap* map = pango_cairo_font_map_new();
        PangoContext* ctx = pango_font_map_create_context(map);
        g_object_unref(map);
        cairo_font_options_t* options = cairo_font_options_create();
        cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
        cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
        cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
        pango_cairo_context_set_font_options(ctx, options);
        cairo_font_options_destroy(options);
        pango_context_set_round_glyph_positions(ctx, FALSE);
        pango_context_set_language(ctx, pango_language_from_string("zh-cn"));
        pango_context_set_base_dir(ctx, PANGO_DIRECTION_LTR);
        return ctx;
    }();
    return context;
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
        // The extents of an empty line: what Pango gives every line of this font.
        PangoLayout* layout = pango_layout_new(detail::pangoContext());
        pango_layout_set_font_description(layout, detail::fontDescription(font));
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
    const Metrics m = metricsOf(*this);
    return m.ascent + m.descent;
}

double Font::ascender() const {
    return metricsOf(*this).ascent;
}

double Font::descender() const {
    return metricsOf(*this).descent;
}

}  // namespace platform
