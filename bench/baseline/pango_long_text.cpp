// The least a program does to lay out a long text as a chat bubble shows it: the yardstick of the
// chat's first show of a text of megabytes (bench/chat_bench.cpp, BM_FirstShowOfALongText). It
// makes the same text the benchmark's chat holds (platform/testing/TestTexts.h: mixed Chinese,
// Latin words and emoji that do not repeat) and lays it out once, as one Pango layout 200 points
// wide wrapping at any character, in 14-point Noto Sans CJK SC with lines 19.6 points high, in a
// context set up as the app's text is (no hinting, unrounded positions, Chinese), then prints how
// many lines it has.
//
//   pango_long_text BYTES [KIND]
//
// KIND names another text of TestTexts.h (namedText: arabic+empty, latin+numbers, ...), laid out
// alike.

#include <cairo.h>
#include <pango/pangocairo.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "platform/testing/TestTexts.h"

int main(int argc, char** argv) {
    const std::optional<std::string> named =
        argc == 3 && std::atol(argv[1]) > 0 ? platform::test::namedText(argv[2], std::size_t(std::atol(argv[1])))
                                            : std::nullopt;
    if ((argc != 2 && !named) || std::atol(argv[1]) <= 0) {
        std::fprintf(stderr, "usage: pango_long_text BYTES [KIND]\n");
        return 2;
    }
    const std::string text =
        named ? *named : platform::test::variedText(std::size_t(std::atol(argv[1])), platform::test::TextKind::Mixed);

    PangoFontMap* map = pango_cairo_font_map_new();
    PangoContext* context = pango_font_map_create_context(map);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    pango_cairo_context_set_font_options(context, options);
    cairo_font_options_destroy(options);
    pango_context_set_round_glyph_positions(context, FALSE);
    pango_context_set_language(context, pango_language_from_string("zh-cn"));

    PangoLayout* layout = pango_layout_new(context);
    PangoFontDescription* font = pango_font_description_from_string("Noto Sans CJK SC");
    pango_font_description_set_absolute_size(font, 14 * PANGO_SCALE);
    pango_layout_set_font_description(layout, font);
    PangoAttrList* attributes = pango_attr_list_new();
    pango_attr_list_insert(attributes, pango_attr_line_height_new_absolute(int(14 * 1.4 * PANGO_SCALE)));
    pango_layout_set_attributes(layout, attributes);
    pango_attr_list_unref(attributes);
    pango_layout_set_width(layout, 200 * PANGO_SCALE);
    pango_layout_set_wrap(layout, PANGO_WRAP_CHAR);
    pango_layout_set_text(layout, text.data(), int(text.size()));
    std::printf("%d lines\n", pango_layout_get_line_count(layout));

    g_object_unref(layout);
    pango_font_description_free(font);
    g_object_unref(context);
    g_object_unref(map);
    return 0;
}
