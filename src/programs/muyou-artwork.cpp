// Draws the app's artwork from its table (resources/images/artwork.json) into PNG files.
//
//   muyou-artwork TABLE OUTPUT_ROOT
//
// Each row of the table names one picture: its size in points, the scales to draw it at, and
// what it shows, either a glyph of the Material Icons font (by code point) or one of the drawings
// below, made with cairo and Pango. A row is written to OUTPUT_ROOT/images/NAME@Sx.png for each of
// its scales, or, when it gives a "file" (a path under OUTPUT_ROOT), to that file at its single
// scale. The committed pictures are this program's output for the committed table: run it on
// resources/ after changing the table, and a test draws the table again and compares.
//
// The table's colours are "#RRGGBB" or "#RRGGBBAA"; "accent" (and any other key of the table's
// "colors") stands for that colour.

#include <cairo.h>
#include <pango/pangocairo.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#if defined(__SANITIZE_ADDRESS__)
// Fontconfig keeps its caches for the life of the process in a form the leak checker cannot
// follow: not leaks of ours.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
#endif

namespace {

using Json = nlohmann::json;

struct Rgba {
    double r = 0, g = 0, b = 0, a = 1;
};

constexpr double kPi = 3.14159265358979323846;
constexpr const char* kIconFamily = "Material Icons";
constexpr const char* kTextFamily = "Noto Sans CJK SC";

class Painter {
public:
    Painter(const Json& palette) : palette_(palette) {}

    Rgba color(const Json& value) const {
        std::string text = value.get<std::string>();
        if (palette_.contains(text)) text = palette_.at(text).get<std::string>();
        if (text.size() != 7 && text.size() != 9) throw std::runtime_error("bad colour " + text);
        if (text[0] != '#') throw std::runtime_error("bad colour " + text);
        auto channel = [&](std::size_t at) { return std::stoi(text.substr(at, 2), nullptr, 16) / 255.0; };
        return {channel(1), channel(3), channel(5), text.size() == 9 ? channel(7) : 1.0};
    }
    Rgba color(const Json& row, const char* key, const char* fallback) const {
        return row.contains(key) ? color(row.at(key)) : color(Json(fallback));
    }

private:
    Json palette_;
};

void setSource(cairo_t* cr, const Rgba& c) { cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a); }

void roundedRect(cairo_t* cr, double x, double y, double w, double h, double radius) {
    radius = std::min({radius, w / 2, h / 2});
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - radius, y + radius, radius, -kPi / 2, 0);
    cairo_arc(cr, x + w - radius, y + h - radius, radius, 0, kPi / 2);
    cairo_arc(cr, x + radius, y + h - radius, radius, kPi / 2, kPi);
    cairo_arc(cr, x + radius, y + radius, radius, kPi, 3 * kPi / 2);
    cairo_close_path(cr);
}

// Text through Pango: the same shaping, hinting-free outlines at every scale.
PangoLayout* makeLayout(cairo_t* cr, const std::string& text, const char* family, double size, bool bold) {
    PangoLayout* layout = pango_cairo_create_layout(cr);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    pango_cairo_context_set_font_options(pango_layout_get_context(layout), options);
    pango_layout_context_changed(layout);
    cairo_font_options_destroy(options);
    PangoFontDescription* font = pango_font_description_new();
    pango_font_description_set_family(font, family);
    pango_font_description_set_absolute_size(font, size * PANGO_SCALE);
    pango_font_description_set_weight(font, bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    pango_layout_set_font_description(layout, font);
    pango_font_description_free(font);
    pango_layout_set_text(layout, text.c_str(), -1);
    return layout;
}

// Draws `text` with its ink centred on (cx, cy).
void centredText(cairo_t* cr, const std::string& text, const char* family, double size, bool bold, double cx, double cy) {
    PangoLayout* layout = makeLayout(cr, text, family, size, bold);
    PangoRectangle ink, logical;
    pango_layout_get_extents(layout, &ink, &logical);
    const double x = cx - (ink.x + ink.width / 2.0) / PANGO_SCALE;
    const double y = cy - (ink.y + ink.height / 2.0) / PANGO_SCALE;
    cairo_move_to(cr, x, y);
    pango_cairo_show_layout(cr, layout);
    g_object_unref(layout);
}

// One glyph of the icon font, `size` points across its design square, centred on (cx, cy). The
// font's glyphs sit in a square of one em, so the square (not the ink) is centred: icons of one
// size line up with each other.
void glyph(cairo_t* cr, const std::string& code, double size, double cx, double cy) {
    const unsigned long point = std::stoul(code, nullptr, 16);
    char utf8[8] = {};
    g_unichar_to_utf8(gunichar(point), utf8);
    PangoLayout* layout = makeLayout(cr, utf8, kIconFamily, size, false);
    PangoRectangle logical;
    pango_layout_get_extents(layout, nullptr, &logical);
    PangoLayoutIter* iter = pango_layout_get_iter(layout);
    const double baseline = pango_layout_iter_get_baseline(iter) / double(PANGO_SCALE);
    pango_layout_iter_free(iter);
    // The em square's top is one em above the baseline.
    cairo_move_to(cr, cx - logical.width / 2.0 / PANGO_SCALE, cy - size / 2 - (baseline - size));
    pango_cairo_show_layout(cr, layout);
    g_object_unref(layout);
}

using Drawing = std::function<void(cairo_t*, const Json&, const Painter&, double w, double h)>;

// A glyph, optionally on a filled circle, tile or rounded rectangle, with an optional dot at the top right
// and an optional caption under it.
void drawGlyph(cairo_t* cr, const Json& row, const Painter& p, double w, double h) {
    double cx = w / 2, cy = h / 2;
    double side = std::min(w, h);
    if (row.contains("caption")) {
        // The picture above, the caption's line under it.
        side = std::min(w, h - 20);
        cy = side / 2;
        setSource(cr, p.color(row, "captionColor", "#666666"));
        centredText(cr, row.at("caption").get<std::string>(), kTextFamily, 13, false, w / 2, h - 9);
    }
    if (row.contains("circle")) {
        const double inset = row.value("inset", 0.0);
        setSource(cr, p.color(row.at("circle")));
        cairo_arc(cr, cx, cy, side / 2 - inset, 0, 2 * kPi);
        cairo_fill(cr);
    }
    if (row.contains("tile")) {
        // A square tile filling the picture, with an optional hairline border.
        setSource(cr, p.color(row.at("tile")));
        roundedRect(cr, 0.5, 0.5, w - 1, h - 1, row.value("radius", 0.0));
        cairo_fill_preserve(cr);
        if (row.contains("border")) {
            setSource(cr, p.color(row.at("border")));
            cairo_set_line_width(cr, 1);
            cairo_stroke(cr);
        }
        cairo_new_path(cr);
    }
    if (row.contains("pill")) {
        setSource(cr, p.color(row.at("pill")));
        roundedRect(cr, 0, 0, w, h, h / 2);
        cairo_fill(cr);
        cx = h / 2 + 2;  // the glyph at the pill's left end, room for a number on the right
    }
    setSource(cr, p.color(row, "color", "accent"));
    glyph(cr, row.at("glyph").at(1).get<std::string>(), row.value("glyphSize", side), cx, cy);
    if (row.contains("dot")) {
        setSource(cr, p.color(row.at("dot")));
        cairo_arc(cr, w - 4, 4, 3.5, 0, 2 * kPi);
        cairo_fill(cr);
    }
}

// A chevron, stroked with round ends, pointing "right", "left" or "down".
void drawChevron(cairo_t* cr, const Json& row, const Painter& p, double w, double h) {
    const std::string way = row.value("direction", "right");
    const double lw = row.value("lineWidth", 2.0), m = lw;
    const double boxW = row.value("box", w);  // the chevron's own width, at the left of the picture
    cairo_set_line_width(cr, lw);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    setSource(cr, p.color(row, "color", "accent"));
    if (way == "down") {
        cairo_move_to(cr, m, h / 2 - (w / 2 - m) / 2);
        cairo_line_to(cr, w / 2, h / 2 + (w / 2 - m) / 2);
        cairo_line_to(cr, w - m, h / 2 - (w / 2 - m) / 2);
    } else {
        const double span = std::min(h - 2 * m, 2 * (boxW - 2 * m)) / 2;
        const double tipX = way == "right" ? boxW - m : m, backX = way == "right" ? boxW - m - span : m + span;
        cairo_move_to(cr, backX, h / 2 - span);
        cairo_line_to(cr, tipX, h / 2);
        cairo_line_to(cr, backX, h / 2 + span);
    }
    cairo_stroke(cr);
}

// A small filled triangle pointing down at the picture's right end (the city button's mark).
void drawTriangle(cairo_t* cr, const Json& row, const Painter& p, double w, double h) {
    const double side = row.value("side", 8.0);
    setSource(cr, p.color(row, "color", "accent"));
    const double right = w - 2, top = h / 2 - side / 4;
    cairo_move_to(cr, right - side, top);
    cairo_line_to(cr, right, top);
    cairo_line_to(cr, right - side / 2, top + side / 2);
    cairo_close_path(cr);
    cairo_fill(cr);
}

// A straight arrow pointing down: a stem and an open head.
void drawArrowDown(cairo_t* cr, const Json& row, const Painter& p, double w, double h) {
    setSource(cr, p.color(row, "color", "accent"));
    cairo_set_line_width(cr, 1.5);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_move_to(cr, w / 2, 1);
    cairo_line_to(cr, w / 2, h - 1.5);
    cairo_move_to(cr, 1, h - w / 2 - 1);
    cairo_line_to(cr, w / 2, h - 1.5);
    cairo_line_to(cr, w - 1, h - w / 2 - 1);
    cairo_stroke(cr);
}

// One colour, or a rounded field with a hairline border (stretched by its caps).
void drawFill(cairo_t* cr, const Json& row, const Painter& p, double w, double h) {
    setSource(cr, p.color(row, "color", "accent"));
    const double radius = row.value("radius", 0.0);
    if (row.contains("border")) {
        roundedRect(cr, 0.5, 0.5, w - 1, h - 1, radius);
        cairo_fill_preserve(cr);
        setSource(cr, p.color(row.at("border")));
        cairo_set_line_width(cr, 1);
        cairo_stroke(cr);
    } else if (radius > 0) {
        roundedRect(cr, 0, 0, w, h, radius);
        cairo_fill(cr);
    } else {
        cairo_paint(cr);
    }
    if (row.contains("topLine")) {
        setSource(cr, p.color(row.at("topLine")));
        cairo_rectangle(cr, 0, 0, w, 0.5);
        cairo_fill(cr);
    }
}

// A speech bubble: a rounded box with a tail at the left (or, with "tail": "right", at the
// right), its tip "tailY" points from the top (20 unless given).
void drawBubble(cairo_t* cr, const Json& row, const Painter& p, double w, double h) {
    if (row.value("tail", "left") == "right") {
        cairo_translate(cr, w, 0);
        cairo_scale(cr, -1, 1);
    }
    const double tipY = row.value("tailY", 20.0);
    const double tail = 7, r = row.value("radius", 8.0), x = tail + 0.5, y = 0.5, bw = w - tail - 1, bh = h - 1;
    cairo_new_path(cr);
    cairo_move_to(cr, x + r, y);
    cairo_arc(cr, x + bw - r, y + r, r, -kPi / 2, 0);
    cairo_arc(cr, x + bw - r, y + bh - r, r, 0, kPi / 2);
    cairo_arc(cr, x + r, y + bh - r, r, kPi / 2, kPi);
    cairo_line_to(cr, x, tipY + 6);
    cairo_line_to(cr, 0.5, tipY);
    cairo_line_to(cr, x, tipY - 6);
    cairo_arc(cr, x + r, y + r, r, kPi, 3 * kPi / 2);
    cairo_close_path(cr);
    setSource(cr, p.color(row, "color", "#FFFFFF"));
    cairo_fill_preserve(cr);
    setSource(cr, p.color(row, "border", "#DCDCDC"));
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
}

// A small street map: a light ground with white streets and a red pin in the middle.
void drawMap(cairo_t* cr, const Json& row, const Painter& p, double w, double h) {
    setSource(cr, p.color(row, "background", "#E9E5DC"));
    roundedRect(cr, 0, 0, w, h, row.value("radius", 0.0));
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_set_line_width(cr, 2.5);
    for (const double f : {0.22, 0.58, 0.86}) {
        cairo_move_to(cr, 0, h * f);
        cairo_line_to(cr, w, h * f - h * 0.08);
        cairo_move_to(cr, w * f, 0);
        cairo_line_to(cr, w * f + w * 0.05, h);
    }
    cairo_stroke(cr);
    setSource(cr, p.color(row, "color", "#E53935"));
    glyph(cr, "e55f", std::min(w, h) * 0.45, w / 2, h * 0.38);
}

// Head and shoulders on a background: the head image a person has not chosen yet.
void drawAvatar(cairo_t* cr, const Json& row, const Painter& p, double w, double h) {
    setSource(cr, p.color(row, "background", "accent"));
    if (row.value("round", false)) {
        cairo_arc(cr, w / 2, h / 2, std::min(w, h) / 2, 0, 2 * kPi);
        cairo_fill(cr);
    } else {
        cairo_paint(cr);
    }
    cairo_save(cr);
    if (row.value("round", false)) {
        cairo_arc(cr, w / 2, h / 2, std::min(w, h) / 2, 0, 2 * kPi);
        cairo_clip(cr);
    }
    setSource(cr, p.color(row, "color", "#FFFFFF"));
    cairo_arc(cr, w / 2, h * 0.4, w * 0.18, 0, 2 * kPi);
    cairo_fill(cr);
    cairo_save(cr);
    cairo_translate(cr, w / 2, h * 0.64 + h * 0.28);
    cairo_scale(cr, w * 0.32, h * 0.28);
    cairo_arc(cr, 0, 0, 1, 0, 2 * kPi);
    cairo_restore(cr);
    cairo_fill(cr);
    cairo_restore(cr);
}

// A standing figure (head, body, arms, legs; a skirt with "skirt"), filling the picture's height.
void drawFigure(cairo_t* cr, const Json& row, const Painter& p, double w, double h) {
    setSource(cr, p.color(row, "color", "accent"));
    const double cx = w / 2, u = w / 106;  // drawn on a 106-wide design
    cairo_arc(cr, cx, 38 * u, 26 * u, 0, 2 * kPi);
    cairo_fill(cr);
    roundedRect(cr, cx - 23 * u, 70 * u, 46 * u, 140 * u, 10 * u);  // body
    cairo_fill(cr);
    roundedRect(cr, 12 * u, 76 * u, 14 * u, 124 * u, 7 * u);  // arms
    roundedRect(cr, w - 26 * u, 76 * u, 14 * u, 124 * u, 7 * u);
    cairo_fill(cr);
    const double legTop = 205 * u, legBottom = h - 4 * u;
    roundedRect(cr, cx - 20 * u, legTop, 17 * u, legBottom - legTop, 8 * u);
    roundedRect(cr, cx + 3 * u, legTop, 17 * u, legBottom - legTop, 8 * u);
    cairo_fill(cr);
    if (row.value("skirt", false)) {
        cairo_move_to(cr, cx - 21 * u, 188 * u);
        cairo_line_to(cr, cx + 21 * u, 188 * u);
        cairo_line_to(cr, cx + 41 * u, 260 * u);
        cairo_line_to(cr, cx - 41 * u, 260 * u);
        cairo_close_path(cr);
        cairo_fill(cr);
    }
}

// A ruler on white: ticks every `step` points along its length, every fifth longer and every tenth
// longest; "horizontal" ticks hang from a rule along the top, vertical ones start at the left.
void drawRuler(cairo_t* cr, const Json& row, const Painter& p, double w, double h) {
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    const bool horizontal = row.value("horizontal", true);
    const double step = row.at("step").get<double>();
    const double depth = horizontal ? h : w;
    setSource(cr, p.color(row, "color", "#787878"));
    const double length = horizontal ? w : h;
    for (int i = 0; i * step <= length; ++i) {
        const double at = std::floor(i * step) + 0.25;
        const double reach = i % 10 == 0 ? depth * 0.75 : i % 5 == 0 ? depth * 0.5 : depth * 0.3;
        if (horizontal)
            cairo_rectangle(cr, at, h - reach, 0.5, reach);
        else
            cairo_rectangle(cr, 0, at, reach, 0.5);
    }
    cairo_fill(cr);
    setSource(cr, p.color(row, "rule", "#C8C8C8"));
    if (horizontal)
        cairo_rectangle(cr, 0, 0, w, 0.5);
    else
        cairo_rectangle(cr, w - 0.5, 0, 0.5, h);
    cairo_fill(cr);
}

// The app's mark: the name's characters in white on the accent colour.
void drawLogo(cairo_t* cr, const Json& row, const Painter& p, double w, double h) {
    setSource(cr, p.color(row, "background", "accent"));
    roundedRect(cr, 0, 0, w, h, row.value("radius", 0.0) * w);
    cairo_fill(cr);
    setSource(cr, p.color(row, "color", "#FFFFFF"));
    centredText(cr, row.at("text").get<std::string>(), kTextFamily, h * row.value("textShare", 0.6), true, w / 2, h / 2);
}

// Words on a clear background, centred.
// A recording level: a microphone glyph ("mic", a code point) at the left and a column of
// `steps` bars at the right that widen upward, the lowest `level` of them lit.
void drawMeter(cairo_t* cr, const Json& row, const Painter& p, double w, double h) {
    const int steps = row.value("steps", 19), level = row.value("level", 0);
    setSource(cr, p.color(row, "color", "white"));
    glyph(cr, row.at("mic").get<std::string>(), h * 0.55, w * 0.36, h * 0.45);
    const double x = w * 0.64, top = h * 0.12, bottom = h * 0.8, step = (bottom - top) / steps;
    for (int i = 0; i < steps; ++i) {
        setSource(cr, i < level ? p.color(row, "color", "white") : p.color(row, "dim", "#FFFFFF40"));
        cairo_rectangle(cr, x, bottom - (i + 1) * step + step * 0.2, 6 + 22.0 * i / steps, step * 0.6);
        cairo_fill(cr);
    }
}

// A text, optionally in a ring (a stamp) of the given line width and turned by "angle" degrees.
void drawText(cairo_t* cr, const Json& row, const Painter& p, double w, double h) {
    setSource(cr, p.color(row, "color", "accent"));
    if (row.contains("angle")) {
        cairo_translate(cr, w / 2, h / 2);
        cairo_rotate(cr, row.at("angle").get<double>() * kPi / 180);
        cairo_translate(cr, -w / 2, -h / 2);
    }
    if (row.contains("ring")) {
        const double line = row.at("ring").get<double>();
        cairo_set_line_width(cr, line);
        cairo_new_sub_path(cr);
        cairo_arc(cr, w / 2, h / 2, std::min(w, h) / 2 - line, 0, 2 * kPi);
        cairo_stroke(cr);
        cairo_set_line_width(cr, line / 2);
        cairo_new_sub_path(cr);
        cairo_arc(cr, w / 2, h / 2, std::min(w, h) / 2 - line * 3, 0, 2 * kPi);
        cairo_stroke(cr);
    }
    centredText(cr, row.at("text").get<std::string>(), kTextFamily, row.at("fontSize").get<double>(),
                row.value("bold", false), w / 2, h / 2);
}

const std::map<std::string, Drawing>& drawings() {
    static const std::map<std::string, Drawing> table{
        {"glyph", drawGlyph}, {"chevron", drawChevron}, {"triangle", drawTriangle}, {"arrowDown", drawArrowDown},
        {"fill", drawFill},   {"bubble", drawBubble},   {"avatar", drawAvatar},     {"figure", drawFigure},
        {"ruler", drawRuler}, {"logo", drawLogo},       {"text", drawText},         {"map", drawMap},
        {"meter", drawMeter},
    };
    return table;
}

bool render(const Json& row, const Painter& painter, double scale, const std::filesystem::path& file) {
    const double w = row.at("size").at(0).get<double>(), h = row.at("size").at(1).get<double>();
    const std::string kind = row.contains("glyph") ? "glyph" : row.at("drawing").get<std::string>();
    const auto found = drawings().find(kind);
    if (found == drawings().end()) throw std::runtime_error("no drawing called " + kind);
    const std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> surface(
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, int(std::ceil(w * scale - 1e-6)), int(std::ceil(h * scale - 1e-6))),
        cairo_surface_destroy);
    {
        const std::unique_ptr<cairo_t, decltype(&cairo_destroy)> cr(cairo_create(surface.get()), cairo_destroy);
        cairo_scale(cr.get(), scale, scale);
        found->second(cr.get(), row, painter, w, h);
    }
    std::filesystem::create_directories(file.parent_path());
    return cairo_surface_write_to_png(surface.get(), file.c_str()) == CAIRO_STATUS_SUCCESS;
}

// Lets go of the font map, so that a leak checker sees only real leaks.
void releaseCaches() { pango_cairo_font_map_set_default(nullptr); }

constexpr const char* kUsage = "usage: muyou-artwork TABLE OUTPUT_ROOT\n";
// What --help says after the usage.
constexpr const char* kAbout =
    "Draws the app's artwork from its table (resources/images/artwork.json) into PNG files: each row\n"
    "to OUTPUT_ROOT/images/NAME@Sx.png at each of its scales, or to the file under OUTPUT_ROOT it names.\n"
    "  --help  this text\n";

}  // namespace

int main(int argc, char** argv) {
    // The command line is checked before anything is drawn: --help answers, an option is refused.
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::cout << kUsage << kAbout;
            return 0;
        }
        if (arg.size() > 1 && arg.front() == '-') {
            std::cerr << "muyou-artwork: unknown option " << arg << "\n" << kUsage;
            return 2;
        }
    }
    if (argc != 3) {
        std::cerr << kUsage;
        return 2;
    }
    try {
        std::ifstream in(argv[1]);
        if (!in) throw std::runtime_error(std::string("cannot read ") + argv[1]);
        const Json table = Json::parse(in);
        const Painter painter(table.at("colors"));
        const std::filesystem::path root = argv[2];
        int written = 0;
        for (const Json& row : table.at("images")) {
            const std::string name = row.at("name").get<std::string>();
            if (row.contains("file")) {
                if (!render(row, painter, row.value("scale", 1.0), root / row.at("file").get<std::string>()))
                    throw std::runtime_error("cannot write " + name);
                ++written;
                continue;
            }
            for (const Json& s : row.value("scales", Json::array({2, 3}))) {
                const int scale = s.get<int>();
                if (!render(row, painter, scale, root / "images" / (name + "@" + std::to_string(scale) + "x.png")))
                    throw std::runtime_error("cannot write " + name);
                ++written;
            }
        }
        std::cout << written << " pictures\n";
    } catch (const std::exception& e) {
        std::cerr << "muyou-artwork: " << e.what() << "\n";
        releaseCaches();
        return 1;
    }
    releaseCaches();
    return 0;
}
