#include "platform/views/text/TextLayout.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include <pango/pangocairo.h>

namespace platform {

namespace {

constexpr double toPoints(int units) {
    return double(units) / PANGO_SCALE;
}

int toUnits(double points) {
    return int(std::lround(points * PANGO_SCALE));
}

// Pango takes only valid UTF-8; anything else becomes replacement characters first.
std::string validUtf8(std::string_view text) {
    if (g_utf8_validate(text.data(), gssize(text.size()), nullptr)) return std::string(text);
    gchar* valid = g_utf8_make_valid(text.data(), gssize(text.size()));
    std::string out(valid);
    g_free(valid);
    return out;
}

std::size_t sequenceLength(unsigned char lead) {
    return lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
}

PangoAlignment pangoAlignment(TextAlignment alignment) {
    switch (alignment) {
        case TextAlignment::Center: return PANGO_ALIGN_CENTER;
        case TextAlignment::Right: return PANGO_ALIGN_RIGHT;
        default: return PANGO_ALIGN_LEFT;
    }
}

double alignmentFactor(TextAlignment alignment) {
    return alignment == TextAlignment::Center ? 0.5 : alignment == TextAlignment::Right ? 1 : 0;
}

PangoEllipsizeMode ellipsizeMode(LineBreakMode mode) {
    switch (mode) {
        case LineBreakMode::TruncateHead: return PANGO_ELLIPSIZE_START;
        case LineBreakMode::TruncateMiddle: return PANGO_ELLIPSIZE_MIDDLE;
        case LineBreakMode::TruncateTail: return PANGO_ELLIPSIZE_END;
        default: return PANGO_ELLIPSIZE_NONE;
    }
}

void addAttribute(PangoAttrList* list, PangoAttribute* attribute, std::size_t start, std::size_t end) {
    attribute->start_index = guint(start);
    attribute->end_index = guint(end);
    pango_attr_list_insert(list, attribute);
}

guint16 channel(double v) {
    return guint16(std::lround(std::clamp(v, 0.0, 1.0) * 65535));
}

}  // namespace

std::string AttributedString::text() const {
    std::string all;
    for (auto& run : runs) all += run.text;
    return all;
}

struct TextLayout::Impl {
    PangoLayout* layout = nullptr;
    TextStyle style;
    Size bounds;
    int shownLines = 0;
    bool truncated = false;
    double xOffset = 0;  // alignment where Pango has no width to align in (Clip)
    Size size;

    ~Impl() {
        if (layout) g_object_unref(layout);
    }

    Impl(const std::string& text, PangoAttrList* attributes, const TextStyle& s, Size b) : style(s), bounds(b) {
        layout = pango_layout_new(detail::pangoContext());
        pango_layout_set_font_description(layout, detail::fontDescription(style.font));
        pango_layout_set_text(layout, text.data(), int(text.size()));
        if (attributes) pango_layout_set_attributes(layout, attributes);
        pango_layout_set_alignment(layout, pangoAlignment(style.alignment));
        pango_layout_set_justify(layout, style.alignment == TextAlignment::Justified);

        const bool bounded = bounds.width > 0;
        const LineBreakMode mode = style.lineBreakMode;
        if (bounded && mode != LineBreakMode::Clip) {
            pango_layout_set_width(layout, toUnits(bounds.width));
            pango_layout_set_wrap(layout, mode == LineBreakMode::CharWrap ? PANGO_WRAP_CHAR : PANGO_WRAP_WORD_CHAR);
        }
        int maxLines = style.numberOfLines > 0 ? style.numberOfLines : INT_MAX;
        if (bounds.height > 0) maxLines = std::min(maxLines, linesWithin(bounds.height));
        if (bounded && ellipsizeMode(mode) != PANGO_ELLIPSIZE_NONE && pango_layout_get_line_count(layout) > maxLines) {
            pango_layout_set_ellipsize(layout, ellipsizeMode(mode));
            pango_layout_set_height(layout, -maxLines);
        }
        const int total = pango_layout_get_line_count(layout);
        shownLines = std::min(total, maxLines);
        truncated = pango_layout_is_ellipsized(layout) || total > shownLines;
        measure();
        if (bounded && mode == LineBreakMode::Clip) {
            truncated = truncated || size.width > bounds.width;
            xOffset = std::max(0.0, bounds.width - size.width) * alignmentFactor(style.alignment);
            size.width = std::min(size.width, bounds.width);
        }
    }

    // How many lines fit in `height` (at least one).
    int linesWithin(double height) const {
        PangoLayoutIter* iter = pango_layout_get_iter(layout);
        int count = 0;
        do {
            int top, bottom;
            pango_layout_iter_get_line_yrange(iter, &top, &bottom);
            if (count > 0 && toPoints(bottom) > height + 1e-6) break;
            ++count;
        } while (pango_layout_iter_next_line(iter));
        pango_layout_iter_free(iter);
        return count;
    }

    // Calls visit(line, logical, ink, baseline) for each shown line, in Pango units.
    template <typename Visit>
    void forShownLines(Visit visit) const {
        PangoLayoutIter* iter = pango_layout_get_iter(layout);
        for (int i = 0; i < shownLines; ++i) {
            PangoRectangle ink, logical;
            pango_layout_iter_get_line_extents(iter, &ink, &logical);
            visit(pango_layout_iter_get_line_readonly(iter), logical, ink, pango_layout_iter_get_baseline(iter));
            if (!pango_layout_iter_next_line(iter)) break;
        }
        pango_layout_iter_free(iter);
    }

    void measure() {
        int width = 0, bottom = 0;
        forShownLines([&](PangoLayoutLine*, const PangoRectangle& logical, const PangoRectangle&, int) {
            width = std::max(width, logical.width);
            bottom = logical.y + logical.height;
        });
        size = {toPoints(width), toPoints(bottom)};
    }
};

TextLayout::TextLayout(std::string_view text, const TextStyle& style, Size bounds)
    : impl_(std::make_unique<Impl>(validUtf8(text), nullptr, style, bounds)) {}

TextLayout::TextLayout(const AttributedString& text, const TextStyle& style, Size bounds) {
    std::string all;
    PangoAttrList* list = pango_attr_list_new();
    for (const TextRun& run : text.runs) {
        const std::size_t start = all.size();
        all += validUtf8(run.text);
        const std::size_t end = all.size();
        if (run.font) {
            addAttribute(list, pango_attr_font_desc_new(detail::fontDescription(*run.font)), start, end);
        }
        if (run.color) {
            addAttribute(list, pango_attr_foreground_new(channel(run.color->r), channel(run.color->g), channel(run.color->b)),
                         start, end);
            addAttribute(list, pango_attr_foreground_alpha_new(std::max<guint16>(channel(run.color->a), 1)), start, end);
        }
        if (run.underline) addAttribute(list, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE), start, end);
    }
    impl_ = std::make_unique<Impl>(all, list, style, bounds);
    pango_attr_list_unref(list);
}

TextLayout::~TextLayout() = default;
TextLayout::TextLayout(TextLayout&&) noexcept = default;
TextLayout& TextLayout::operator=(TextLayout&&) noexcept = default;

Size TextLayout::size() const {
    return impl_->size;
}

int TextLayout::lineCount() const {
    return impl_->shownLines;
}

bool TextLayout::isTruncated() const {
    return impl_->truncated;
}

double TextLayout::firstBaseline() const {
    return toPoints(pango_layout_get_baseline(impl_->layout));
}

Rect TextLayout::inkRect() const {
    Rect ink;
    impl_->forShownLines([&](PangoLayoutLine*, const PangoRectangle&, const PangoRectangle& r, int) {
        ink = ink.unionWith(Rect(toPoints(r.x), toPoints(r.y), toPoints(r.width), toPoints(r.height)));
    });
    if (!ink.isEmpty() && impl_->style.lineBreakMode == LineBreakMode::Clip && impl_->bounds.width > 0) {
        ink = ink.intersection(Rect(-impl_->xOffset, ink.y(), impl_->bounds.width, ink.height()));
    }
    return ink.offsetBy(impl_->xOffset, 0);
}

std::size_t TextLayout::characterIndexAtPoint(Point point) const {
    const double y = std::clamp(point.y, 0.0, std::max(impl_->size.height - 0.01, 0.0));
    int index = 0, trailing = 0;
    pango_layout_xy_to_index(impl_->layout, toUnits(point.x - impl_->xOffset), toUnits(y), &index, &trailing);
    const char* text = pango_layout_get_text(impl_->layout);
    const char* at = g_utf8_offset_to_pointer(text + index, trailing);
    return utf16Index(text, std::size_t(at - text));
}

void TextLayout::draw(cairo_t* cr, Point origin) const {
    const Impl& d = *impl_;
    const Color& c = d.style.color;
    cairo_save(cr);
    if (d.style.lineBreakMode == LineBreakMode::Clip && d.bounds.width > 0) {
        cairo_rectangle(cr, origin.x, origin.y - d.size.height, d.bounds.width, 3 * d.size.height + 1);
        cairo_clip(cr);
    }
    cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a);
    const double x = origin.x + d.xOffset;
    d.forShownLines([&](PangoLayoutLine* line, const PangoRectangle& logical, const PangoRectangle&, int baseline) {
        cairo_move_to(cr, x + toPoints(logical.x), origin.y + toPoints(baseline));
        pango_cairo_show_layout_line(cr, line);
    });
    cairo_restore(cr);
}

Size textSize(std::string_view text, const Font& font) {
    return TextLayout(text, TextStyle{font}).size();
}

Rect boundingRect(std::string_view text, Size bounds, const Font& font, LineBreakMode mode) {
    TextStyle style{font};
    style.lineBreakMode = mode;
    return Rect({0, 0}, TextLayout(text, style, bounds).size());
}

double fittingFontSize(std::string_view text, const Font& font, double width, double minimumSize) {
    const double natural = textSize(text, font).width;
    if (natural <= width || font.size <= minimumSize) return font.size;
    // Text widths grow with the size almost exactly in proportion: start there, in half points.
    double size = std::max(minimumSize, std::floor(font.size * width / natural * 2) / 2);
    while (size > minimumSize && textSize(text, font.withSize(size)).width > width) {
        size = std::max(minimumSize, size - 0.5);
    }
    return size;
}

std::size_t utf16Length(std::string_view text) {
    return utf16Index(text, text.size());
}

std::size_t utf8Offset(std::string_view text, std::size_t index) {
    std::size_t pos = 0, units = 0;
    while (pos < text.size()) {
        const std::size_t len = sequenceLength(static_cast<unsigned char>(text[pos]));
        const std::size_t width = len == 4 ? 2 : 1;
        if (units + width > index) break;
        units += width;
        pos = std::min(pos + len, text.size());
    }
    return pos;
}

std::size_t utf16Index(std::string_view text, std::size_t byteOffset) {
    std::size_t pos = 0, units = 0;
    byteOffset = std::min(byteOffset, text.size());
    while (pos < byteOffset) {
        const std::size_t len = sequenceLength(static_cast<unsigned char>(text[pos]));
        units += len == 4 ? 2 : 1;
        pos += len;
    }
    return units;
}

std::size_t utf16LengthBefore(std::string_view text, std::size_t index) {
    const std::size_t end = utf8Offset(text, index);
    if (end == 0) return 0;
    std::size_t start = end - 1;  // back to the lead byte of the last character
    while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
    return utf16Length(text.substr(start, end - start));
}

}  // namespace platform
