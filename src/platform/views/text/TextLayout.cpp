#include "platform/views/text/TextLayout.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <cmath>
#include <list>
#include <type_traits>
#include <unordered_map>

#include <pango/pangocairo.h>

#include "platform/core/Utf8.h"

namespace platform {

namespace {

constexpr double toPoints(int units) {
    return double(units) / PANGO_SCALE;
}

int toUnits(double points) {
    return int(std::lround(points * PANGO_SCALE));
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

// The bullets of secure entry: a dot of 0.35 em every 0.55 em, its centre 0.38 em above the
// baseline, drawn by the context's shape renderer (Font.cpp).
constexpr const char* bullet = "\u2022";
constexpr std::size_t bulletBytes = 3;

PangoAttribute* bulletShape(const Font& font) {
    const int advance = toUnits(font.size * 0.55), diameter = toUnits(font.size * 0.35);
    const int lift = toUnits(font.size * 0.38);
    PangoRectangle ink{(advance - diameter) / 2, -lift - diameter / 2, diameter, diameter};
    PangoRectangle logical{0, -toUnits(font.ascender()), advance, toUnits(font.lineHeight())};
    return pango_attr_shape_new(&ink, &logical);
}

template <typename T>
void appendBytes(std::string& key, const T& value) {
    key.append(reinterpret_cast<const char*>(&value), sizeof value);
}

void appendFont(std::string& key, const Font& font) {
    appendBytes(key, font.size);
    key += font.bold ? 'b' : 'r';
}

}  // namespace

std::string AttributedString::text() const {
    std::string all;
    for (auto& run : runs) all += run.text;
    return all;
}

// --- The cache of laid-out paragraphs ---

// (A named namespace: the cache's entries in the header's class hold these.)
namespace paragraphs {

// One Pango layout, never changed once made; layouts of the same text, style and width share it.
struct Paragraph {
    PangoLayout* layout = nullptr;
    explicit Paragraph(PangoLayout* made) : layout(made) {}
    ~Paragraph() { g_object_unref(layout); }
    Paragraph(const Paragraph&) = delete;
    Paragraph& operator=(const Paragraph&) = delete;
};
using ParagraphRef = std::shared_ptr<const Paragraph>;

// Everything a paragraph is laid out from.
struct ParagraphSpec {
    const std::string* text = nullptr;     // valid UTF-8 (bullets when masked)
    PangoAttrList* runs = nullptr;         // the attributed runs' attributes, if any
    const std::string* runsKey = nullptr;  // what those are, for the key
    Font font;
    TextAlignment alignment = TextAlignment::Left;
    bool masked = false;
    int width = -1;  // Pango units; -1: unbounded
    bool wraps = false;
    PangoWrapMode wrap = PANGO_WRAP_WORD_CHAR;
    PangoEllipsizeMode ellipsize = PANGO_ELLIPSIZE_NONE;
    int maxLines = 0;  // with an ellipsis

    std::string key() const {
        std::string key;
        key.reserve(text->size() + (runsKey ? runsKey->size() : 0) + 48);
        appendBytes(key, text->size());
        key += *text;
        if (runsKey) key += *runsKey;
        key += '|';
        appendFont(key, font);
        appendBytes(key, alignment);
        key += masked ? 'm' : '-';
        appendBytes(key, width);
        key += wraps ? char('0' + wrap) : 'n';
        appendBytes(key, ellipsize);
        appendBytes(key, maxLines);
        return key;
    }

    PangoLayout* make() const {
        PangoLayout* layout = pango_layout_new(detail::pangoContext());
        pango_layout_set_font_description(layout, detail::fontDescription(font));
        pango_layout_set_text(layout, text->data(), int(text->size()));
        PangoAttrList* list = runs ? pango_attr_list_copy(runs) : pango_attr_list_new();
        // Every line is lineHeightFactor times its font's size high: the runs with fonts of
        // their own carry theirs, this one (before them) covers the rest.
        pango_attr_list_insert_before(list, pango_attr_line_height_new_absolute(detail::lineHeightUnits(font)));
        if (masked) addAttribute(list, bulletShape(font), 0, text->size());
        pango_layout_set_attributes(layout, list);
        pango_attr_list_unref(list);
        pango_layout_set_alignment(layout, pangoAlignment(alignment));
        pango_layout_set_justify(layout, alignment == TextAlignment::Justified);
        if (width >= 0) pango_layout_set_width(layout, width);
        if (wraps) pango_layout_set_wrap(layout, wrap);
        if (ellipsize != PANGO_ELLIPSIZE_NONE) {
            pango_layout_set_ellipsize(layout, ellipsize);
            pango_layout_set_height(layout, -maxLines);
        }
        return layout;
    }
};

}  // namespace paragraphs

using paragraphs::Paragraph;
using paragraphs::ParagraphRef;
using paragraphs::ParagraphSpec;

// About what a laid-out paragraph holds in memory, with its place in the cache: the layout and
// its attributes, its copy of the text and the characters' break attributes, each line and run
// (item, analysis, glyph string) and each glyph (its info and cluster), and the key twice (the
// list's entry and the map's) with their nodes. An estimate from the sizes of those pieces,
// not a count of the allocator's bytes.
std::size_t paragraphBytes(PangoLayout* layout, std::size_t keyBytes) {
    constexpr std::size_t kLayout = 640, kLine = 96, kRun = 224, kGlyph = sizeof(PangoGlyphInfo) + sizeof(int);
    constexpr std::size_t kEntry = 160;  // list and hash nodes, shared pointer block
    const std::size_t textBytes = std::strlen(pango_layout_get_text(layout));
    std::size_t bytes = kLayout + kEntry + 2 * keyBytes + textBytes + (textBytes + 1) * sizeof(PangoLogAttr);
    for (GSList* line = pango_layout_get_lines_readonly(layout); line; line = line->next) {
        bytes += kLine;
        for (GSList* run = static_cast<PangoLayoutLine*>(line->data)->runs; run; run = run->next) {
            const auto* item = static_cast<const PangoGlyphItem*>(run->data);
            bytes += kRun + (item->glyphs ? std::size_t(item->glyphs->num_glyphs) * kGlyph : 0);
        }
    }
    return bytes;
}

struct TextLayoutCache::Entries {
    struct Entry {
        std::string key;
        ParagraphRef paragraph;
        std::size_t bytes = 0;
    };
    std::list<Entry> recent;  // most recently used first
    std::unordered_map<std::string, std::list<Entry>::iterator> byKey;
    std::size_t bytes = 0;  // the entries' paragraphBytes together

    // Drops the least recently used until at most `capacity` entries of at most `budget` bytes
    // together are left.
    void trim(std::size_t capacity, std::size_t budget) {
        while (!recent.empty() && (recent.size() > capacity || bytes > budget)) {
            bytes -= recent.back().bytes;
            byKey.erase(recent.back().key);
            recent.pop_back();
        }
    }
};

TextLayoutCache::TextLayoutCache() : entries_(std::make_unique<Entries>()) {}
TextLayoutCache::~TextLayoutCache() = default;

TextLayoutCache& TextLayoutCache::shared() {
    static TextLayoutCache cache;
    return cache;
}

void TextLayoutCache::setCapacity(std::size_t capacity) {
    capacity_ = capacity;
    entries_->trim(capacity_, byteBudget_);
}

void TextLayoutCache::setByteBudget(std::size_t bytes) {
    byteBudget_ = bytes;
    entries_->trim(capacity_, byteBudget_);
}

std::size_t TextLayoutCache::size() const {
    return entries_->recent.size();
}

std::size_t TextLayoutCache::bytes() const {
    return entries_->bytes;
}

void TextLayoutCache::clear() {
    entries_->trim(0, 0);
}

// Where layouts get their paragraphs: from the cache, or laid out anew.
struct TextLayoutCacheAccess {
    static ParagraphRef paragraphFor(const ParagraphSpec& spec) {
        TextLayoutCache& cache = TextLayoutCache::shared();
        auto& entries = *cache.entries_;
        if (cache.capacity_ == 0 || cache.byteBudget_ == 0) {
            ++cache.misses_;
            return std::make_shared<const Paragraph>(spec.make());
        }
        std::string key = spec.key();
        if (auto found = entries.byKey.find(key); found != entries.byKey.end()) {
            ++cache.hits_;
            entries.recent.splice(entries.recent.begin(), entries.recent, found->second);
            return found->second->paragraph;
        }
        ++cache.misses_;
        auto paragraph = std::make_shared<const Paragraph>(spec.make());
        // Laid out now (Pango lays out lazily), so that what it holds can be counted.
        pango_layout_get_line_count(paragraph->layout);
        const std::size_t bytes = paragraphBytes(paragraph->layout, key.size());
        // One larger than the whole budget is not kept: it would push every other out, then
        // itself. (A label showing it keeps it.)
        if (bytes > cache.byteBudget_) return paragraph;
        entries.recent.push_front({key, paragraph, bytes});
        entries.bytes += bytes;
        entries.byKey.emplace(std::move(key), entries.recent.begin());
        entries.trim(cache.capacity_, cache.byteBudget_);
        return paragraph;
    }
};

// --- Layouts ---

struct TextLayout::Impl {
    ParagraphRef paragraph;
    TextStyle style;
    Size bounds;
    std::string masked;  // the text shown as bullets, when masked (indexes count its units)
    int shownLines = 0;
    bool truncated = false;
    double xOffset = 0;  // alignment where Pango has no width to align in (Clip)
    Size size;

    PangoLayout* layout() const { return paragraph->layout; }

    Impl(const std::string& text, PangoAttrList* runs, const std::string* runsKey, const TextStyle& s, Size b)
        : style(s), bounds(b) {
        std::string bullets;
        if (style.masked) {
            masked = text;
            for (std::size_t i = 0, n = characterCount(text); i < n; ++i) bullets += bullet;
        }
        ParagraphSpec spec;
        spec.text = style.masked ? &bullets : &text;
        spec.runs = style.masked ? nullptr : runs;
        spec.runsKey = style.masked ? nullptr : runsKey;
        spec.font = style.font;
        spec.alignment = style.alignment;
        spec.masked = style.masked;

        const bool bounded = bounds.width > 0;
        const LineBreakMode mode = style.lineBreakMode;
        if (bounded && mode != LineBreakMode::Clip) {
            spec.width = toUnits(bounds.width);
            spec.wraps = true;
            spec.wrap = mode == LineBreakMode::CharWrap ? PANGO_WRAP_CHAR : PANGO_WRAP_WORD_CHAR;
        }
        paragraph = TextLayoutCacheAccess::paragraphFor(spec);
        int maxLines = style.numberOfLines > 0 ? style.numberOfLines : INT_MAX;
        if (bounds.height > 0) maxLines = std::min(maxLines, linesWithin(bounds.height));
        if (bounded && ellipsizeMode(mode) != PANGO_ELLIPSIZE_NONE && pango_layout_get_line_count(layout()) > maxLines) {
            spec.ellipsize = ellipsizeMode(mode);
            spec.maxLines = maxLines;
            paragraph = TextLayoutCacheAccess::paragraphFor(spec);
        }
        const int total = pango_layout_get_line_count(layout());
        shownLines = std::min(total, maxLines);
        truncated = pango_layout_is_ellipsized(layout()) || total > shownLines;
        measure();
        if (bounded && mode == LineBreakMode::Clip) {
            truncated = truncated || size.width > bounds.width;
            xOffset = std::max(0.0, bounds.width - size.width) * alignmentFactor(style.alignment);
            size.width = std::min(size.width, bounds.width);
        }
    }

    // How many lines fit in `height` (at least one).
    int linesWithin(double height) const {
        PangoLayoutIter* iter = pango_layout_get_iter(layout());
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
    // Visits the shown lines from the top; a visit that returns false ends the walk.
    template <typename Visit>
    void forShownLines(Visit visit) const {
        PangoLayoutIter* iter = pango_layout_get_iter(layout());
        for (int i = 0; i < shownLines; ++i) {
            PangoRectangle ink, logical;
            pango_layout_iter_get_line_extents(iter, &ink, &logical);
            bool more = true;
            if constexpr (std::is_same_v<decltype(visit(nullptr, logical, ink, 0)), bool>) {
                more = visit(pango_layout_iter_get_line_readonly(iter), logical, ink, pango_layout_iter_get_baseline(iter));
            } else {
                visit(pango_layout_iter_get_line_readonly(iter), logical, ink, pango_layout_iter_get_baseline(iter));
            }
            if (!more || !pango_layout_iter_next_line(iter)) break;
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

    // Between the UTF-16 indexes of the text and the byte offsets of the laid-out text.
    std::size_t byteOffset(std::size_t index) const {
        if (!style.masked) return utf8Offset(pango_layout_get_text(layout()), index);
        return characterCount(std::string_view(masked).substr(0, utf8Offset(masked, index))) * bulletBytes;
    }
    std::size_t utf16At(std::size_t byte) const {
        if (!style.masked) return utf16Index(pango_layout_get_text(layout()), byte);
        std::size_t at = 0;
        for (std::size_t k = byte / bulletBytes; k > 0 && at < masked.size(); --k) at = nextCharacter(masked, at);
        return utf16Index(masked, at);
    }
};

TextLayout::TextLayout(std::string_view text, const TextStyle& style, Size bounds)
    : impl_(std::make_unique<Impl>(validUtf8(text), nullptr, nullptr, style, bounds)) {}

TextLayout::TextLayout(const AttributedString& text, const TextStyle& style, Size bounds) {
    std::string all, runsKey;
    PangoAttrList* list = pango_attr_list_new();
    for (const TextRun& run : text.runs) {
        const std::size_t start = all.size();
        all += validUtf8(run.text);
        const std::size_t end = all.size();
        appendBytes(runsKey, start);
        appendBytes(runsKey, end);
        if (run.font) {
            addAttribute(list, pango_attr_font_desc_new(detail::fontDescription(*run.font)), start, end);
            addAttribute(list, pango_attr_line_height_new_absolute(detail::lineHeightUnits(*run.font)), start, end);
            appendFont(runsKey, *run.font);
        }
        if (run.color) {
            addAttribute(list, pango_attr_foreground_new(channel(run.color->r), channel(run.color->g), channel(run.color->b)),
                         start, end);
            addAttribute(list, pango_attr_foreground_alpha_new(std::max<guint16>(channel(run.color->a), 1)), start, end);
            appendBytes(runsKey, run.color->rgba8());
        }
        runsKey += run.underline ? 'u' : '-';
    }
    impl_ = std::make_unique<Impl>(all, list, &runsKey, style, bounds);
    pango_attr_list_unref(list);
}

TextLayout::~TextLayout() = default;
TextLayout::TextLayout(TextLayout&&) noexcept = default;
TextLayout& TextLayout::operator=(TextLayout&&) noexcept = default;
TextLayout::TextLayout(const TextLayout& other) : impl_(std::make_unique<Impl>(*other.impl_)) {}

TextLayout& TextLayout::operator=(const TextLayout& other) {
    impl_ = std::make_unique<Impl>(*other.impl_);
    return *this;
}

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
    return toPoints(pango_layout_get_baseline(impl_->layout()));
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
    pango_layout_xy_to_index(impl_->layout(), toUnits(point.x - impl_->xOffset), toUnits(y), &index, &trailing);
    // `trailing` counts characters after `index` (the far side of the one hit).
    const std::string_view text = pango_layout_get_text(impl_->layout());
    std::size_t at = std::size_t(index);
    for (; trailing > 0; --trailing) at = nextCharacter(text, at);
    return impl_->utf16At(at);
}

std::vector<TextLayout::Line> TextLayout::lines() const {
    std::vector<Line> result;
    impl_->forShownLines([&](PangoLayoutLine*, const PangoRectangle& logical, const PangoRectangle&, int baseline) {
        Line line;
        line.x = toPoints(logical.x) + impl_->xOffset;
        line.baseline = toPoints(baseline);
        line.width = toPoints(logical.width);
        line.ascent = toPoints(baseline - logical.y);
        line.descent = toPoints(logical.y + logical.height - baseline);
        result.push_back(line);
    });
    return result;
}

std::size_t TextLayout::caretIndexInLine(int line, double x) const {
    std::size_t result = 0;
    int i = 0;
    impl_->forShownLines([&](PangoLayoutLine* shown, const PangoRectangle& logical, const PangoRectangle&, int) {
        if (i++ != line) return;
        int index = 0, trailing = 0;
        pango_layout_line_x_to_index(shown, toUnits(x - impl_->xOffset) - logical.x, &index, &trailing);
        const std::string_view text = pango_layout_get_text(impl_->layout());
        std::size_t at = std::size_t(index);
        for (; trailing > 0; --trailing) at = nextCharacter(text, at);
        result = impl_->utf16At(at);
    });
    return result;
}

Rect TextLayout::caretRect(std::size_t index) const {
    PangoLayout* layout = impl_->layout();
    const int byte = int(impl_->byteOffset(index));
    PangoRectangle strong;
    pango_layout_get_cursor_pos(layout, byte, &strong, nullptr);
    // As high as the line (the cursor Pango gives is as high as the character's own font).
    int line = 0, x = 0;
    pango_layout_index_to_line_x(layout, byte, FALSE, &line, &x);
    PangoLayoutIter* iter = pango_layout_get_iter(layout);
    for (int i = 0; i < line && pango_layout_iter_next_line(iter); ++i) {}
    int top = 0, bottom = 0;
    pango_layout_iter_get_line_yrange(iter, &top, &bottom);
    pango_layout_iter_free(iter);
    return Rect(toPoints(strong.x) + impl_->xOffset, toPoints(top), 0, toPoints(bottom - top));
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
    // Only the lines within the clip are drawn: a text of thousands of lines draws what shows.
    double left, top, right, bottom;
    cairo_clip_extents(cr, &left, &top, &right, &bottom);
    // Lines go down the page: past the clip's bottom (ink included) nothing more shows.
    d.forShownLines([&](PangoLayoutLine* line, const PangoRectangle& logical, const PangoRectangle& ink, int baseline) {
        const double above = origin.y + toPoints(std::min(logical.y, ink.y));
        const double below = origin.y + toPoints(std::max(logical.y + logical.height, ink.y + ink.height));
        if (above > bottom) return false;
        if (below < top || above > bottom) return true;
        cairo_move_to(cr, x + toPoints(logical.x), origin.y + toPoints(baseline));
        pango_cairo_show_layout_line(cr, line);
        return true;
    });
    cairo_restore(cr);
}

Size textSize(std::string_view text, const Font& font) {
    // An empty text is one empty line: no layout, and no font loaded, to know its size.
    if (text.empty()) return {0, font.lineHeight()};
    return TextLayout(text, TextStyle{font}).size();
}

Rect boundingRect(std::string_view text, Size bounds, const Font& font, LineBreakMode mode) {
    if (text.empty()) return Rect(0, 0, 0, font.lineHeight());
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

}  // namespace platform
