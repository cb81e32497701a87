#include "platform/views/text/TextLayout.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <cmath>
#include <iterator>
#include <list>
#include <memory>
#include <optional>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include <pango/pangocairo.h>

#include "platform/core/Utf8.h"
#include "platform/views/text/LongTextEdges.h"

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

// The alignment Pango gives a right-to-left paragraph of a text in `alignment` (its left and
// right swap: a text aligned left starts each line at its reading side).
PangoAlignment mirrored(PangoAlignment alignment) {
    return alignment == PANGO_ALIGN_LEFT ? PANGO_ALIGN_RIGHT : alignment == PANGO_ALIGN_RIGHT ? PANGO_ALIGN_LEFT : alignment;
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

// An attributed run's own attributes, over bytes [start, end) of the whole text.
struct Run {
    std::size_t start = 0, end = 0;
    std::optional<Font> font;
    std::optional<Color> color;
    bool underline = false;
    friend bool operator==(const Run&, const Run&) = default;
};

// Everything a paragraph is laid out from: a whole text, or a stretch of a long one (a block)
// with the runs that meet it.
struct ParagraphSpec {
    std::string_view text;                   // valid UTF-8 (bullets when masked)
    const std::vector<Run>* runs = nullptr;  // the whole text's runs, in order, if attributed
    std::size_t from = 0;                    // where `text` starts in the whole text
    // What stands about a stretch of a paragraph laid out alone in one layout, laid out with it
    // (Surroundings): before it, taking no room and drawn as nothing, the letter whose script
    // its first characters take, the controls of the bidirectional embeddings still open there
    // (OpenEmbeddings) and the character before it; after it, the first character drawn and the
    // first letter or digit with a direction (on a line the block does not keep). The layout's
    // text is the lead, the text and the tail; the runs' bytes count from the text's start.
    std::string_view lead, tail;
    // The font of the characters drawn as nothing that the text opens with (`leadingSpaces`
    // bytes): the one they take in one layout from what stands about them.
    const PangoFontDescription* spacesFont = nullptr;
    std::size_t leadingSpaces = 0;
    Font font;
    TextAlignment alignment = TextAlignment::Left;
    bool masked = false;
    int width = -1;  // Pango units; -1: unbounded
    bool wraps = false;
    PangoWrapMode wrap = PANGO_WRAP_WORD_CHAR;
    PangoEllipsizeMode ellipsize = PANGO_ELLIPSIZE_NONE;
    int maxLines = 0;  // with an ellipsis
    Direction direction = Direction::Auto;  // all of its paragraphs, when not Auto

    // Calls visit(run, start, end) for each run that meets the text, its ends in the text's bytes.
    template <typename Visit>
    void forRuns(Visit visit) const {
        if (!runs) return;
        const std::size_t to = from + text.size();
        auto run = std::partition_point(runs->begin(), runs->end(), [&](const Run& r) { return r.end <= from; });
        for (; run != runs->end() && run->start < to; ++run) {
            visit(*run, std::max(run->start, from) - from, std::min(run->end, to) - from);
        }
    }

    std::string key() const {
        std::string key;
        key.reserve(lead.size() + text.size() + tail.size() + 64);
        appendBytes(key, lead.size());
        key += lead;
        appendBytes(key, tail.size());
        key += tail;
        appendBytes(key, spacesFont);
        appendBytes(key, leadingSpaces);
        appendBytes(key, text.size());
        key += text;
        forRuns([&](const Run& run, std::size_t start, std::size_t end) {
            appendBytes(key, start);
            appendBytes(key, end);
            if (run.font) {
                key += 'f';
                appendFont(key, *run.font);
            }
            if (run.color) {
                key += 'c';
                appendBytes(key, run.color->rgba8());
            }
            key += run.underline ? 'u' : '-';
        });
        key += '|';
        appendFont(key, font);
        appendBytes(key, alignment);
        key += masked ? 'm' : '-';
        appendBytes(key, width);
        key += wraps ? char('0' + wrap) : 'n';
        appendBytes(key, ellipsize);
        appendBytes(key, maxLines);
        appendBytes(key, direction);
        return key;
    }

    PangoLayout* make() const {
        const bool rightToLeft = direction == Direction::RightToLeft;
        PangoLayout* layout =
            pango_layout_new(rightToLeft ? detail::rightToLeftPangoContext() : detail::pangoContext());
        if (direction != Direction::Auto) pango_layout_set_auto_dir(layout, FALSE);
        pango_layout_set_font_description(layout, detail::fontDescription(font));
        if (lead.empty() && tail.empty()) {
            pango_layout_set_text(layout, text.data(), int(text.size()));
        } else {
            std::string laidOut;
            laidOut.reserve(lead.size() + text.size() + tail.size());
            laidOut.append(lead).append(text).append(tail);
            pango_layout_set_text(layout, laidOut.data(), int(laidOut.size()));
        }
        const std::size_t shift = lead.size();
        PangoAttrList* list = pango_attr_list_new();
        // The lead takes no room and shows nothing (a shape of no size is drawn as none).
        if (!lead.empty()) {
            PangoRectangle none{0, 0, 0, 0};
            addAttribute(list, pango_attr_shape_new(&none, &none), 0, shift);
        }
        if (spacesFont) addAttribute(list, pango_attr_font_desc_new(spacesFont), shift, shift + leadingSpaces);
        // Every line is lineHeightFactor times its font's size high: the runs with fonts of
        // their own carry theirs, this one (before them) covers the rest, but for the lead
        // (which would make a line higher where its letters' fonts sit lower).
        PangoAttribute* lineHeight = pango_attr_line_height_new_absolute(detail::lineHeightUnits(font));
        lineHeight->start_index = guint(shift);
        pango_attr_list_insert(list, lineHeight);
        // A line broken inside a word ends where the text does: Pango would draw a hyphen there
        // that is not in the text (and measure it).
        pango_attr_list_insert(list, pango_attr_insert_hyphens_new(FALSE));
        forRuns([&](const Run& run, std::size_t start, std::size_t end) {
            start += shift;
            end += shift;
            if (run.font) {
                addAttribute(list, pango_attr_font_desc_new(detail::fontDescription(*run.font)), start, end);
                addAttribute(list, pango_attr_line_height_new_absolute(detail::lineHeightUnits(*run.font)), start, end);
            }
            if (run.color) {
                const Color& c = *run.color;
                addAttribute(list, pango_attr_foreground_new(channel(c.r), channel(c.g), channel(c.b)), start, end);
                addAttribute(list, pango_attr_foreground_alpha_new(std::max<guint16>(channel(c.a), 1)), start, end);
            }
            if (run.underline) addAttribute(list, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE), start, end);
        });
        if (masked) addAttribute(list, bulletShape(font), shift, shift + text.size());
        pango_layout_set_attributes(layout, list);
        pango_attr_list_unref(list);
        // (Pango swaps the sides of a paragraph against its context's direction only when it
        // finds each paragraph's direction itself.)
        pango_layout_set_alignment(layout, rightToLeft ? mirrored(pangoAlignment(alignment)) : pangoAlignment(alignment));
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

using paragraphs::Direction;
using paragraphs::Paragraph;
using paragraphs::ParagraphRef;
using paragraphs::ParagraphSpec;
using paragraphs::Run;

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

namespace paragraphs {
// Whether a paragraph laid out anew goes into the cache: a walk through every block of a long
// text, which would push every other layout out, keeps none of them.
enum class Keep { InCache, No };
}  // namespace paragraphs
using paragraphs::Keep;

// Where layouts get their paragraphs: from the cache, or laid out anew.
struct TextLayoutCacheAccess {
    static ParagraphRef paragraphFor(const ParagraphSpec& spec, Keep keep = Keep::InCache) {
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
        if (keep == Keep::No) return paragraph;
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

// --- Long texts in blocks ---

namespace {

// A line of a layout where it stands: its logical and ink rectangles and its baseline, in points
// from the top left of the whole text (a block's lines moved down by the block's top).
struct PlacedLine {
    PangoLayoutLine* line = nullptr;
    Rect logical, ink;
    double baseline = 0;
};

Rect inPoints(const PangoRectangle& r, double top) {
    return Rect(toPoints(r.x), top + toPoints(r.y), toPoints(r.width), toPoints(r.height));
}

// Calls visit(line) for `count` lines of `layout` from line `from` (0: the top), the layout placed
// `top` points down. A visit that returns false ends the walk; then this returns false too.
template <typename Visit>
bool forLines(PangoLayout* layout, int from, int count, double top, Visit visit) {
    PangoLayoutIter* iter = pango_layout_get_iter(layout);
    bool more = true, left = true;
    for (int i = 0; i < from && left; ++i) left = pango_layout_iter_next_line(iter);
    for (int i = 0; i < count && more && left; ++i) {
        PangoRectangle ink, logical;
        pango_layout_iter_get_line_extents(iter, &ink, &logical);
        more = visit(PlacedLine{pango_layout_iter_get_line_readonly(iter), inPoints(logical, top), inPoints(ink, top),
                                top + toPoints(pango_layout_iter_get_baseline(iter))});
        left = pango_layout_iter_next_line(iter);
    }
    pango_layout_iter_free(iter);
    return more;
}

// Pango measures in 32-bit units of 1/1024 point: no layout can be taller than this.
constexpr double kPangoReach = double(INT_MAX) / PANGO_SCALE;

// The bytes one layout in `font` can hold with room to spare: each byte may be a line of its own
// (a narrow width, empty paragraphs), and those lines stay within half of Pango's reach.
std::size_t layoutBytesWithin(const Font& font) {
    return std::max<std::size_t>(std::size_t(kPangoReach / 2 / font.lineHeight()), 8);
}

}  // namespace

namespace paragraphs {

// The font one layout gives a character drawn as nothing (`space`: a space, a no-break space)
// between `before` (the text before it from the last character drawn, or the tabs and controls
// from its paragraph's start) and `after` (the next character drawn, if any) in its paragraph of
// `direction`, after `letter`, whose script it takes, in a text of `font`: Pango takes it from
// those, as only its itemizing knows (the font of the one drawn before where that is of its
// script and level, or of the next one found), so a small layout of them is asked; none where it
// stands in one piece with the next one drawn, whose font it takes laid out with it. The answers
// of recent questions are kept (a text can ask as many as it has blocks), and each font once for
// the process (there are as few as the fonts installed and the sizes asked): blocks hold them.
const PangoFontDescription* spacesFontBetween(std::optional<std::string_view> letter, std::string_view before,
                                              std::string_view space, std::string_view after,
                                              Direction direction, const Font& font) {
    static std::unordered_map<std::string, PangoFontDescription*> fonts;  // by their descriptions
    static std::unordered_map<std::string, const PangoFontDescription*> found;
    if (found.size() >= 4096) found.clear();
    std::string key;
    key += letter.value_or("");
    key += '\0';
    key += before;
    key += '\0';
    key += space;
    key += '\0';
    key += after;
    key += char(direction);
    appendFont(key, font);
    auto [at, fresh] = found.try_emplace(std::move(key), nullptr);
    if (!fresh) return at->second;
    // (The one of `fonts` described as `description` is, taking it or keeping it.)
    const auto kept = [](PangoFontDescription* description) -> const PangoFontDescription* {
        char* named = pango_font_description_to_string(description);
        auto [font, added] = fonts.try_emplace(named, description);
        g_free(named);
        if (!added) pango_font_description_free(description);
        return font->second;
    };
    std::string text(letter.value_or(""));
    text += before;
    const std::size_t index = text.size();
    text += space;
    text += after;
    const bool rightToLeft = direction == Direction::RightToLeft;
    PangoLayout* layout = pango_layout_new(rightToLeft ? detail::rightToLeftPangoContext() : detail::pangoContext());
    pango_layout_set_auto_dir(layout, FALSE);
    pango_layout_set_font_description(layout, detail::fontDescription(font));
    pango_layout_set_text(layout, text.data(), int(text.size()));
    PangoLayoutIter* iter = pango_layout_get_iter(layout);
    do {
        const PangoLayoutRun* run = pango_layout_iter_get_run_readonly(iter);
        if (run && std::size_t(run->item->offset) <= index && index < std::size_t(run->item->offset + run->item->length)) {
            // (In one piece with the character drawn after it, it takes that one's font laid out
            // with it: none is set, which would part them.)
            const std::size_t drawn = index + space.size();
            if (!after.empty() && fontRole(after, 0) == FontRole::Drawn &&
                std::size_t(run->item->offset + run->item->length) >= drawn + nextCharacter(after, 0)) {
                break;
            }
            // (Its family, weight and style: a font of bitmaps describes the size of its
            // bitmaps, not the one asked, and the size is the text's.)
            PangoFontDescription* description = pango_font_describe(run->item->analysis.font);
            pango_font_description_unset_fields(description, PANGO_FONT_MASK_SIZE);
            at->second = kept(description);
            break;
        }
    } while (pango_layout_iter_next_run(iter));
    pango_layout_iter_free(iter);
    g_object_unref(layout);
    return at->second;
}

// Whether a run moves lines: its font does; a colour or an underline is only drawn.
bool movesLines(const Run& run) {
    return run.font.has_value();
}

// A stretch of a long text laid out as one paragraph, and where it stands.
struct Block {
    std::size_t begin = 0, end = 0;  // the bytes of the text its lines show
    std::size_t laidOut = 0;         // the end of the bytes laid out to find them (end or later)
    std::size_t context = 0;         // the start of the bytes laid out (begin or before: see Blocks)
    std::size_t utf16 = 0;           // the UTF-16 index of its first character
    Direction direction = Direction::Auto;  // laid out in one direction (see Blocks)
    bool byCharacters = false;       // a run with no place to break, wrapped by characters (see Blocks)
    std::string lead, tail;          // what stands about it in one layout (see Blocks),
    const PangoFontDescription* spacesFont = nullptr;  // and the font of the spaces it opens with
    std::size_t leadingSpaces = 0;
    // The last line a truncating label shows, laid out to fit one line with an ellipsis in it
    // (a text's lines cut to those a label shows: see truncatedText).
    PangoEllipsizeMode ellipsize = PANGO_ELLIPSIZE_NONE;
    int firstLine = 0, lines = 0;
    int contextLines = 0;       // the lines its layout holds above its own: its context's
    double contextHeight = 0;   // and their height, in points
    double top = 0, height = 0, width = 0;  // points; width: its widest line's
};

// A long text laid out in blocks, each measured once: what shows is laid out again from it, a
// block at a time, through the cache. Layouts of the text share it; it never changes once made.
//
// The blocks hold the lines one layout of the text would: a block ends at a paragraph end (laid
// out with its separator, as Pango breaks a paragraph's last line otherwise at a text's end, the
// empty line after it not the block's), or, inside a paragraph longer than a block, where a line
// starts that laying out the block's stretch of the paragraph found. A
// stretch is laid out, its last line (which the stretch's end may have cut short) is left to the
// next block, and the block keeps the lines before it, up to one that starts cleanly where it can
// (see keptLines): every cut is a line start the typesetter chose, never one inside a flag, an
// accented letter or an emoji sequence. (A stretch of one line, which only a stretch with no
// place to break can be, is kept whole.)
//
// A block is laid out with what stands before it as its context, as one layout has it: the
// separator of the paragraph before it, or, inside a paragraph, the line before it. Its layout's
// first lines are the context's, and are neither shown nor counted. The shaper reads the text
// before each run as it shapes it: a line opening with a combining mark, a variation selector or
// a joiner is drawn joined to what comes before it, where alone at the start of a text it would
// be drawn on a dotted circle; an Arabic word broken across two lines keeps its joined forms, and
// a line opening with a digit or an emoji takes the script of the word before it. (A line before
// it of more than kContextBytes, or one that laid out alone breaks elsewhere, is no context: the
// block is laid out without one.)
//
// What the context does not give a stretch starting inside its paragraph (the line before it is
// a run of digits, of no-break spaces, of one word) it is given besides (surround): laid out
// before it, taking no room and drawn as nothing, the letter whose script its first characters
// take, the controls of the embeddings, overrides and isolates open there, and the character
// drawn before it; the font one layout gives the spaces it opens with; and cut inside its
// paragraph, the character after its end and the letter or digit that gives the characters of no
// direction before it theirs (on the line it does not keep). Each is read down the text once
// (OpenEmbeddings, Surroundings). Past a NEXT LINE or an information separator inside its
// paragraph, which the bidirectional algorithm takes for a paragraph's end, one layout reads no
// more embeddings: a stretch there is laid out after such a separator instead.
//
// Each line takes the direction its paragraph has in one layout, which a stretch laid out alone
// may not find: one starting inside a paragraph finds the direction of its own first letter, and
// one starting with a paragraph of no letter with a direction (a number, an empty line) that of
// the first letter after it. A block within one paragraph is laid out in that paragraph's
// direction; one of several whose first letter with one does not give its first paragraph the
// direction the whole text gives it is laid out in that direction, and holds the paragraphs after
// it that one layout gives the same one (those of no letter with a direction, or whose first
// letter is of it), up to a block: it ends before the first that takes the other, which starts a
// block finding its own (orientBlock). So a text of a right-to-left line and a million lines of
// numbers or none is a few hundred blocks, not a million, and each byte is read for its direction
// a bounded number of times.
//
// Wrapping by words, a run of more than kRunBytes with no place to break (LongRuns: digits,
// letters with no space, a pasted key) is laid out by characters, a block at a time: Pango wrapping
// by words tries the whole rest of such a run at every line it breaks in it, so a block of it costs
// the square of its length. A line holding no place to break between words is the line wrapping
// by words gives (which, finding none that fits, breaks at the last character that fits, as
// wrapping by characters does), and a block keeps such lines alone, each checked against the
// places to break its own layout found. The text before a run is laid out by words up to a little
// way into the run, and that block keeps its lines up to the last that starts in the run, so that
// the block laid out by characters after it has a line of the run as its context, which breaks
// alike either way; the rest of a run shorter than a line is laid out by words with what follows
// it. A block laid out by words so holds no more than about kRunBytes of a run, and a text is laid
// out in blocks wherever it holds such a run, however short it is.
struct Blocks {
    static constexpr std::size_t kContextBytes = 4 << 10;

    std::string text;
    std::vector<Run> fonts;  // the runs that set a font: the lines depend on them alone
    ParagraphSpec style;     // the font, alignment, width and wrapping (the text is a block's)
    std::vector<Block> blocks;  // at least one
    double firstBaseline = 0;
    double widest = 0;  // the widest line's width

    // Blocks made already, to be measured by their maker (truncatedText).
    struct Made {};
    Blocks(std::string all, std::vector<Run> fontRuns, const ParagraphSpec& spec, std::vector<Block> made, Made)
        : text(std::move(all)), fonts(std::move(fontRuns)), style(spec), blocks(std::move(made)) {}

    Blocks(std::string all, std::vector<Run> fontRuns, const ParagraphSpec& spec, std::size_t most)
        : text(std::move(all)), fonts(std::move(fontRuns)), style(spec) {
        // A stretch laid out as one before it (a text of one phrase over and over) measures as
        // that one did.
        std::unordered_map<std::string, std::optional<Measures>> measured;
        const auto measureOnce = [&](const Block& block, Cut cut) -> const std::optional<Measures>& {
            const ParagraphSpec stretch = specOf(block, fonts, style.width);
            std::string key = stretch.key();
            key += char(cut);
            appendBytes(key, block.begin - block.context);
            appendBytes(key, block.end - block.context);
            auto [found, fresh] = measured.try_emplace(std::move(key));
            if (fresh) {
                found->second = measure(stretch, cut, block.begin - block.context, block.end - block.context, block.byCharacters);
            }
            return found->second;
        };
        ParagraphDirections directions(text);
        ParagraphDirections::Found paragraph = directions.at(0);  // the paragraph the block starts in
        Surrounding surrounding(text, style.font);
        const auto surround = [&](Block& block, Cut cut) { surrounding.surround(block, cut, paragraph, directions); };
        // A block laid out with its context, or, when the line before it breaks elsewhere alone,
        // without one.
        const auto measureInContext = [&](Block& block, Cut cut) -> const Measures& {
            // A block ending where its paragraph does is laid out with the separator after it:
            // Pango breaks the last line of a paragraph followed by one otherwise than that of a
            // text's end (which may break after a last space, where one layout does not). The
            // empty line after it is not the block's.
            if (cut == Cut::None && block.laidOut == block.end && block.end < text.size()) {
                if (const auto separator = separatorAt(text, block.end)) block.laidOut = separator->next;
            }
            surround(block, cut);
            if (const std::optional<Measures>& m = measureOnce(block, cut)) return *m;
            block.context = block.begin;
            surround(block, cut);
            return *measureOnce(block, cut);
        };
        StrongLetters strong(text);
        LongRuns runs(text);
        const bool byWords = style.wrap == PANGO_WRAP_WORD_CHAR;
        std::size_t begin = 0, context = 0, utf16 = 0;
        bool afterLine = false;  // the context is the line before it
        double top = 0;
        int line = 0;
        for (;;) {
            // The stretch it lays out, where the next block starts when it keeps all of its
            // lines, and which of them it keeps.
            Block block;
            block.begin = begin;
            block.end = block.laidOut = text.size();
            block.context = context;
            block.utf16 = utf16;
            std::size_t next = text.size();
            Cut cut = Cut::None;
            if (const auto end = blockEnd(text, begin, most)) {
                block.end = block.laidOut = end->at;
                next = end->next;
            } else if (text.size() - begin > most) {
                block.end = block.laidOut = next = characterStart(text, begin + most);
                cut = Cut::AtCleanStart;
            }
            directions.pass(begin);
            paragraph = directions.at(begin);
            const auto orient = [&](Block& b, std::size_t& bNext, Cut& bCut) {
                orientBlock(b, bNext, bCut, paragraph, afterLine, directions, strong);
            };
            orient(block, next, cut);
            std::optional<Measures> m;
            if (byWords) m = layOutRuns(block, next, cut, afterLine, runs, orient, measureInContext);
            if (!m) m = measureInContext(block, cut);
            const Measures& measures = *m;
            if (blocks.empty()) firstBaseline = measures.firstBaseline;
            if (block.context + measures.kept < block.laidOut) block.end = next = block.context + measures.kept;
            block.lines = measures.lines;
            block.contextLines = measures.contextLines;
            block.contextHeight = measures.contextHeight;
            block.width = measures.width;
            block.height = measures.height;
            block.top = top;
            block.firstLine = line;
            top += block.height;
            line += block.lines;
            widest = std::max(widest, block.width);
            blocks.push_back(block);
            ++work.blocks;
            if (block.end == text.size()) return;
            checkPromise(next > begin, "each block of a long text starts after the one before it");
            if (next <= begin) next = nextCharacter(text, begin);
            utf16 += utf16Length(std::string_view(text).substr(begin, next - begin));
            // The next block's context: the separator it follows, or the line before it.
            const bool atLineStart = next == block.end;  // (not after a paragraph end)
            const std::size_t lastKept = block.context + measures.lastKept;
            afterLine = atLineStart && lastKept < next && next - lastKept <= kContextBytes;
            context = !atLineStart ? block.end : afterLine ? lastKept : next;
            begin = next;
        }
    }

    // Whether these are the blocks of `all` laid out as `spec` lays it out: the same text, fonts,
    // alignment and wrapping, at the same width or, aligned left, at a narrower width that the
    // widest line still fits in (wrapping fills each line with what fits: the same lines; the
    // layout showing them lays each block out at its own width, so that a right-to-left line
    // stands against its own right edge). Runs of colours and underlines are only drawn: the
    // layout showing them takes these measures.
    bool layOut(std::string_view all, const std::vector<Run>& fontRuns, const ParagraphSpec& spec) const {
        const bool left = style.alignment == TextAlignment::Left || style.alignment == TextAlignment::Natural;
        const bool sameLines =
            spec.width == style.width || (left && spec.width < style.width && widest <= toPoints(spec.width));
        return sameLines && spec.font == style.font && spec.alignment == style.alignment && spec.wrap == style.wrap &&
               all == text && fontRuns == fonts;
    }

    // A block's stretch of the text with its context, laid out with `runs` (those of the layout
    // showing it) at `width` (that layout's: its lines are these, aligned within its own width).
    ParagraphSpec specOf(const Block& block, const std::vector<Run>& runs, int width) const {
        ParagraphSpec spec = style;
        spec.text = std::string_view(text).substr(block.context, block.laidOut - block.context);
        spec.runs = runs.empty() ? nullptr : &runs;
        spec.from = block.context;
        spec.lead = block.lead;
        spec.tail = block.tail;
        spec.spacesFont = block.spacesFont;
        spec.leadingSpaces = block.leadingSpaces;
        spec.width = width;
        spec.direction = block.direction;
        if (block.byCharacters) spec.wrap = PANGO_WRAP_CHAR;
        if (block.ellipsize != PANGO_ELLIPSIZE_NONE) {
            spec.ellipsize = block.ellipsize;
            spec.maxLines = block.contextLines + 1;
        }
        return spec;
    }
    ParagraphRef paragraph(const Block& block, const std::vector<Run>& runs, int width, Keep keep) const {
        return TextLayoutCacheAccess::paragraphFor(specOf(block, runs, width), keep);
    }

    int lineCount() const { return blocks.back().firstLine + blocks.back().lines; }
    double height() const { return blocks.back().top + blocks.back().height; }

    // The first block reaching down to `y` (the last when none does).
    std::size_t blockAt(double y) const {
        return indexWhere([&](const Block& b) { return b.top + b.height < y; });
    }
    // The block holding line `line` (the last past them).
    std::size_t blockOfLine(int line) const {
        return indexWhere([&](const Block& b) { return b.firstLine + b.lines <= line; });
    }
    // The block holding UTF-16 index `index` (the one before a line break left out between two).
    std::size_t blockOfIndex(std::size_t index) const {
        const std::size_t after = indexWhere([&](const Block& b) { return b.utf16 <= index; });
        return after > 0 && blocks[after].utf16 > index ? after - 1 : after;
    }

private:
    // Which lines of a stretch a block keeps: all of them (the stretch ends where a paragraph or
    // the text does); or, the stretch cut from a longer paragraph, all but its last (which the
    // cut may have cut short), up to a clean start where there is one (keptLines), or not
    // (AllButLast, which keeps nothing of a stretch of one line).
    enum class Cut : char { None = '-', AtCleanStart = 'p', AllButLast = 'l' };

    // What laying a stretch out found: the lines a block keeps of it below its context, their
    // measures (from the top of the first), and where they end and the last starts in the
    // stretch's bytes. (No lines: the block keeps nothing of it.)
    struct Measures {
        std::size_t kept = 0, lastKept = 0;
        int lines = 0;
        int contextLines = 0;
        double contextHeight = 0;
        double height = 0, width = 0, firstBaseline = 0;
    };

    // Lays `stretch` out and measures the lines below its first `contextBytes` bytes that a block
    // keeps (`cut`), of those starting before `ownEnd` (its own bytes: a stretch of a run may be
    // laid out with a little of what follows it); a stretch of a run laid out by characters
    // (`runOnly`), only those of its first lines that hold no place to break between words. None
    // when no line starts where the context ends. (Its bytes count from the stretch's text, after
    // the controls laid out before it.)
    static std::optional<Measures> measure(const ParagraphSpec& stretch, Cut cut, std::size_t contextBytes,
                                           std::size_t ownEnd, bool runOnly) {
        const ParagraphRef laidOut = TextLayoutCacheAccess::paragraphFor(stretch, Keep::No);
        PangoLayout* layout = laidOut->layout;
        const std::string_view text = pango_layout_get_text(layout);
        const std::size_t skip = stretch.lead.size();
        std::vector<std::size_t> starts;  // of the lines below the context, in the layout's text
        Measures m;
        std::size_t paragraphs = 0;
        for (GSList* line = pango_layout_get_lines_readonly(layout); line; line = line->next) {
            const auto* laidOutLine = static_cast<const PangoLayoutLine*>(line->data);
            // (The lead belongs to no line: the first starts after it, and one of it alone is
            // the context's.)
            const std::size_t start = std::max(std::size_t(laidOutLine->start_index), skip);
            paragraphs += laidOutLine->is_paragraph_start;
            const bool leadAlone =
                line->next && std::size_t(static_cast<const PangoLayoutLine*>(line->next->data)->start_index) <= skip;
            if (leadAlone || start < skip + contextBytes) {
                ++m.contextLines;
            } else {
                starts.push_back(start);
            }
        }
        work.mostParagraphs = std::max(work.mostParagraphs, paragraphs);
        if (starts.empty() || starts.front() != skip + contextBytes) return std::nullopt;
        if (stretch.wrap == PANGO_WRAP_WORD_CHAR) {
            work.longestRunByWords = std::max(work.longestRunByWords, longestRunWithoutBreaks(layout, text));
        }
        const std::size_t all = starts.size();
        std::size_t lines = runOnly ? linesWithoutBreaks(layout, text, starts) : all;
        if (cut != Cut::None) {
            if (all == 1 && cut == Cut::AllButLast) return m;
            if (all > 1) lines = std::min(lines, all - 1);
            if (cut == Cut::AtCleanStart && lines == all - 1 && lines > 0) {
                lines = std::size_t(keptLines(starts, text));
            }
        }
        if (ownEnd < stretch.text.size()) {
            // (The first line is the block's, if empty: an empty paragraph's.)
            while (lines > 1 && starts[lines - 1] >= skip + ownEnd) --lines;
        }
        // (Wrapping by characters keeps a space that ends a paragraph on its last line, past the
        // width; wrapping by words gives it a line of its own: that line is laid out by words.)
        if (runOnly && lines > 0 && overhangsWithSpace(layout, text, m.contextLines + int(lines) - 1, stretch.width)) {
            --lines;
        }
        // (A line the tail moved to a line of its own ended where it did, not where one layout's
        // does.)
        while (!stretch.tail.empty() && lines > 0 && lines < all && starts[lines] >= skip + stretch.text.size()) --lines;
        if (lines == 0) return m;
        m.lines = int(lines);
        m.kept = (lines < all ? starts[lines] : text.size()) - skip;
        m.lastKept = starts[lines - 1] - skip;
        bool first = true;
        forLines(layout, m.contextLines, m.lines, 0, [&](const PlacedLine& placed) {
            if (first) {
                m.contextHeight = placed.logical.y();
                m.firstBaseline = placed.baseline - m.contextHeight;
                first = false;
            }
            m.width = std::max(m.width, placed.logical.width());
            m.height = placed.logical.maxY() - m.contextHeight;
            return true;
        });
        return m;
    }

    // How many of the lines of `layout` (of `text`) starting at `starts`, from the first, hold no
    // place to break between words after their first character, as the layout found them: lines
    // that wrapping by characters broke where wrapping by words does.
    static std::size_t linesWithoutBreaks(PangoLayout* layout, std::string_view text,
                                          const std::vector<std::size_t>& starts) {
        int count = 0;
        const PangoLogAttr* attrs = pango_layout_get_log_attrs_readonly(layout, &count);
        std::size_t at = starts.front();
        auto index = std::size_t(g_utf8_pointer_to_offset(text.data(), text.data() + at));
        for (std::size_t line = 0; line < starts.size(); ++line) {
            const std::size_t end = line + 1 < starts.size() ? starts[line + 1] : text.size();
            for (bool first = true; at < end; first = false) {
                if (!first && attrs[index].is_line_break) return line;
                at = std::size_t(g_utf8_next_char(text.data() + at) - text.data());
                ++index;
            }
        }
        return starts.size();
    }

    // Whether line `line` of `layout` (of `text`) ends its paragraph, before the separator, in a
    // space that reaches past `width`.
    static bool overhangsWithSpace(PangoLayout* layout, std::string_view text, int line, int width) {
        const PangoLayoutLine* last = pango_layout_get_line_readonly(layout, line);
        if (width < 0 || !last || last->length == 0) return false;
        const auto end = std::size_t(last->start_index + last->length);
        if (!separatorAt(text, end)) return false;
        if (!g_unichar_isspace(g_utf8_get_char(g_utf8_prev_char(text.data() + end)))) return false;
        PangoRectangle logical;
        pango_layout_line_get_extents(const_cast<PangoLayoutLine*>(last), nullptr, &logical);
        return logical.width > width;
    }

    // The longest run of `layout`'s text (`text`) with no place to break between words, in bytes.
    static std::size_t longestRunWithoutBreaks(PangoLayout* layout, std::string_view text) {
        int count = 0;
        const PangoLogAttr* attrs = pango_layout_get_log_attrs_readonly(layout, &count);
        std::size_t longest = 0, from = 0, at = 0;
        for (std::size_t index = 0; at < text.size(); ++index) {
            if (index > 0 && attrs[index].is_line_break) {
                longest = std::max(longest, at - from);
                from = at;
            }
            at = std::size_t(g_utf8_next_char(text.data() + at) - text.data());
        }
        return std::max(longest, at - from);
    }

    // What stands about the blocks' stretches in one layout, read down the text once (see Blocks).
    class Surrounding {
    public:
        Surrounding(std::string_view text, const Font& font)
            : text_(text),
              font_(font),
              embeddings_(text),
              around_(text),
              aroundSpaces_(text),
              oneDirection_(text),
              isolateEnds_(text) {}

        // Sets what block `b` (cut as `cut`, starting in `paragraph`) is laid out with: before it
        // (or, where it stands after the stretch, after what is laid out after it), the letter
        // whose script its first characters take, when that is not laid out with them; inside its
        // paragraph, the embeddings open where it starts, the character drawn before it and the
        // tabs and line separators since; the font of the spaces it opens with; and cut inside
        // its paragraph, the first character drawn after it, the letter or digit that gives a
        // direction to the characters of none before it, and what closes the isolates open there
        // (IsolateEnds).
        void surround(Block& b, Cut cut, const ParagraphDirections::Found& paragraph, ParagraphDirections& directions) {
            const bool inside = b.context > paragraph.start && b.context < paragraph.end.next;
            // (Pango gives the characters of a paragraph it finds all of one direction their
            // levels without the bidirectional algorithm: a stretch of a paragraph that is not is
            // laid out with an empty isolate, which no character's level depends on, so that
            // Pango reads it with the algorithm too.)
            const std::string_view mixed =
                oneDirection_.holds(paragraph.start, paragraph.direction) ? std::string_view() : kEmptyIsolate;
            const std::size_t from = inside || b.context == b.begin ? b.context : b.begin;
            const Surroundings::Before before = around_.before(from);
            // (One found after the stretch, which stands after its tail where that is laid out:
            // before it, its direction would be read by what it stands before.)
            const std::string_view found = scriptLetter(before, from, b.laidOut);
            const bool letterAfter = cut != Cut::None && !found.empty() && found.data() >= text_.data() + b.laidOut;
            const std::string_view letter = letterAfter ? std::string_view() : found;
            // (Nothing can stand before a paragraph but the separator before it: a block needing
            // a letter there is laid out without that.)
            if (!letter.empty() && !inside) b.context = b.begin;
            // (Not a flag's letter: letters of flags pair up from the first of a row of them, and
            // one more before a line's first would pair them otherwise.)
            const std::string_view previous =
                inside && before.previous && !flagLetter(*before.previous) ? *before.previous : std::string_view();
            const std::string between = inside ? parting(before.between, "\x1F") : std::string();
            if (inside) embeddings_.at(b.context, paragraph.direction);
            // (The controls of what is open there; what was opened after the character drawn
            // before it stands after that character.)
            const std::size_t drawnEnd =
                before.previous ? std::size_t(before.previous->data() + before.previous->size() - text_.data()) : 0;
            const std::string outside = inside ? embeddings_.before(drawnEnd) : std::string();
            const std::string within = inside ? embeddings_.since(drawnEnd) : std::string();
            // (The mark of the last letter with a direction stands where it does: before the one
            // drawn before it, or for it, where that is a flag's letter left out.)
            const std::string_view strong = inside && before.strong ? *before.strong : std::string_view();
            const std::string_view strongBefore = before.strongIsPrevious ? std::string_view() : strong;
            const std::string_view strongFor = before.strongIsPrevious && previous.empty() ? strong : std::string_view();
            b.lead = std::string(inside ? mixed : std::string_view()) + std::string(letter) + outside + std::string(strongBefore) +
                     std::string(previous) + std::string(strongFor) + within + between;
            b.spacesFont = nullptr;
            b.leadingSpaces = 0;
            if (from == b.context && from < b.laidOut && fontRole(text_, from) == FontRole::Nothing) {
                b.leadingSpaces = spaces(from, b.laidOut) - from;
                // (Pango's itemizing reads the embeddings open there before the last character
                // drawn, the tabs and line separators since, and the space right before.)
                // (The Arabic letter mark is drawn as a letter of its own for the spaces after
                // it: a right-to-left mark has its direction for them.)
                const auto forSpaces = [](std::string_view mark) { return mark == "\u061C" ? "\u200F" : mark; };
                std::string standing = std::string(mixed) + outside + std::string(forSpaces(strongBefore)) + std::string(previous) +
                                       std::string(forSpaces(strongFor)) + within + (inside ? parting(before.between, "\t") : "");
                const std::size_t last = from > 0 ? characterStart(text_, from - 1) : 0;
                const bool ownSelector = !previous.empty() && previous.data() + previous.size() > text_.data() + last;
                if (from > 0 && !ownSelector && fontRole(text_, last) == FontRole::Nothing) {
                    standing += characterAt(last);
                }
                // (The letter they take their script from stands where it does: before them, or
                // after what follows them, where they open their paragraph.)
                const bool scriptBefore = before.script && before.script->data() < text_.data() + from;
                std::string after = following(aroundSpaces_, from);
                if (before.script && !scriptBefore) after += *before.script;
                b.spacesFont = spacesFontBetween(scriptBefore ? before.script : std::nullopt, standing, characterAt(from),
                                                 after, paragraph.direction, font_);
            }
            // (With the character at the end, where spaces stand between: a mark must not join
            // the last character laid out.)
            b.tail.clear();
            if (cut != Cut::None) {
                const auto after = around_.after(b.laidOut);
                if (after && after->data() != text_.data() + b.laidOut) b.tail = characterAt(b.laidOut);
                b.tail += following(around_, b.laidOut);
                b.tail += isolateEnds_.at(b.laidOut, b.context);
                const ParagraphDirections::Found last = directions.at(b.laidOut);
                if (!oneDirection_.holds(last.start, last.direction)) b.tail += kEmptyIsolate;
                if (letterAfter) b.tail += found;
            }
            if (b.spacesFont) b.leadingSpaces = spacesOfOnePiece(b);
        }

    private:
        // Where the characters drawn as nothing that block `b` opens with end in one piece of
        // Pango's itemizing, which their font covers: past the controls, NEXT LINE and
        // information separators after them that stand at the level of the character before
        // them (one layout keeps such a one in their piece, with their font; one at another level
        // stands in a piece of its own, which takes the font of what follows it). Their levels
        // are those Pango finds for the block's first paragraph, read only where such a
        // character follows the spaces.
        std::size_t spacesOfOnePiece(const Block& b) const {
            const std::size_t from = b.context;
            const std::size_t end = from + b.leadingSpaces;
            if (end >= b.laidOut || separatorAt(text_, end) || !partsSpaces(end)) return b.leadingSpaces;
            const ParagraphEnd paragraphEnds = paragraphEnd(text_, end, b.laidOut);
            std::string paragraph(b.lead);
            const std::size_t shift = paragraph.size();
            paragraph.append(text_.substr(from, paragraphEnds.at - from));
            if (paragraphEnds.at == b.laidOut) paragraph.append(b.tail);
            // (In the direction the block is laid out in, or, found by Pango, that of its first
            // letter with one.)
            PangoDirection direction = b.direction == Direction::RightToLeft ? PANGO_DIRECTION_RTL : PANGO_DIRECTION_LTR;
            if (b.direction == Direction::Auto) {
                G_GNUC_BEGIN_IGNORE_DEPRECATIONS
                const PangoDirection found = pango_find_base_dir(paragraph.data(), int(paragraph.size()));
                G_GNUC_END_IGNORE_DEPRECATIONS
                if (found != PANGO_DIRECTION_NEUTRAL) direction = found;
            }
            guint8* levels = pango_log2vis_get_embedding_levels(paragraph.data(), int(paragraph.size()), &direction);
            // (The characters' indices in the paragraph: the spaces' last, and each after it.)
            std::size_t index = std::size_t(g_utf8_strlen(paragraph.data(), glong(shift + end - from))) - 1;
            std::size_t at = end;
            for (; at < paragraphEnds.at; at = nextCharacter(text_, at), ++index) {
                if (fontRole(text_, at) == FontRole::Drawn) break;
                if (partsSpaces(at) && levels[index + 1] != levels[index]) break;
            }
            g_free(levels);
            return at - from;
        }

        std::string_view characterAt(std::size_t at) const { return text_.substr(at, nextCharacter(text_, at) - at); }

        // The first character drawn at or after `at` in its paragraph, and after it, where it
        // comes further, the letter or digit the characters of no direction before it take their
        // direction from (`around` asked about `at`).
        std::string following(Surroundings& around, std::size_t at) const {
            const auto after = around.after(at);
            const auto strong = around.strongAfter(at);
            // (A tab between parts the spaces before it from what it stands before.)
            const auto apart = around.apartBeforeAfter();
            std::string found(apart && apart->data() > text_.data() + at ? *apart : std::string_view());
            found += after.value_or("");
            if (strong && (!after || strong->data() > after->data())) found += directionMark(*strong);
            return found;
        }

        static bool flagLetter(std::string_view c) {
            const gunichar u = g_utf8_get_char(c.data());
            return u >= 0x1F1E6 && u <= 0x1F1FF;
        }

        // The letter the characters at `from` take their script from, where they have none of
        // their own and it stands outside [from, laidOut).
        std::string_view scriptLetter(const Surroundings::Before& before, std::size_t from, std::size_t laidOut) const {
            if (!before.script || from >= text_.size()) return {};
            if (g_unichar_get_script(g_utf8_get_char(text_.data() + from)) != G_UNICODE_SCRIPT_COMMON) return {};
            // (Not before a tab: a tab after anything on its line is laid out otherwise than one
            // opening it, and gives what follows it a script of its own.)
            if (text_[from] == '\t') return {};
            const auto at = std::size_t(before.script->data() - text_.data());
            return at < from || at >= laidOut ? *before.script : std::string_view();
        }

        // The tabs (as `tab`) and line separators among `part`, which part the text as they do.
        // (A tab in a lead would take room: one of the characters that part text as it does,
        // but for that, stands for it there.)
        static std::string parting(std::string_view part, std::string_view tab) {
            std::string kept;
            for (std::size_t k = 0; k < part.size(); k = nextCharacter(part, k)) {
                const std::string_view c = part.substr(k, nextCharacter(part, k) - k);
                if (c == "\t") kept += tab;
                if (c == "\u2028") kept += c;
            }
            return kept;
        }

        // Where the characters drawn as nothing from `from` end, before `to` (tabs and line
        // separators among them take their font too).
        std::size_t spaces(std::size_t from, std::size_t to) const {
            std::size_t end = from;
            for (; end < to; end = nextCharacter(text_, end)) {
                if (fontRole(text_, end) == FontRole::Drawn || separatorAt(text_, end) || partsSpaces(end)) break;
            }
            return end;
        }

        // Whether the character at `at`, drawn as nothing, stands in a piece of its own rather
        // than in that of the spaces before it: one standing apart (FontRole), but a tab or a line
        // separator, which take the spaces' font.
        bool partsSpaces(std::size_t at) const {
            return fontRole(text_, at) == FontRole::Apart && text_[at] != '\t' && text_.substr(at, 3) != "\u2028";
        }

        std::string_view text_;
        Font font_;
        OpenEmbeddings embeddings_;
        Surroundings around_, aroundSpaces_;  // (asked about blocks' starts and ends, and spaces')
        OneDirection oneDirection_;  // (asked about blocks' first and last paragraphs)
        IsolateEnds isolateEnds_;
        static constexpr std::string_view kEmptyIsolate = "\u2066\u2069";
    };

    // Sets the direction block `b` is laid out in (its stretch, where the next block starts and
    // which lines it keeps, as they stand), ending it earlier where that needs it. A block within
    // one paragraph takes the direction one layout gives that paragraph: laid out alone, a
    // stretch starting inside it finds the direction of its own first letter, and one of no
    // letter with a direction (a run of digits opening an Arabic paragraph) that of the layout's
    // context. A block of several paragraphs finds their directions itself when its first letter
    // with one gives its first paragraph the direction it has; otherwise it is laid out in that
    // direction, with the paragraphs after it that one layout gives the same one (those with no
    // letter with a direction, or whose first is of it), up to one that takes the other, which
    // starts the next block. (A block whose context is the line before it stands inside its
    // first paragraph: it is given that paragraph's direction too.)
    static void orientBlock(Block& b, std::size_t& next, Cut& cut, const ParagraphDirections::Found& paragraph,
                            bool afterLine, ParagraphDirections& directions, StrongLetters& strong) {
        if (b.laidOut <= paragraph.end.at) {
            b.direction = paragraph.direction;
            return;
        }
        Direction own = strong.first(b.begin, b.laidOut).direction;
        if (own == Direction::Auto) own = Direction::LeftToRight;
        if (own == paragraph.direction && !afterLine) {
            b.direction = Direction::Auto;
            return;
        }
        b.direction = paragraph.direction;
        ParagraphEnd end = paragraph.end;
        while (end.at < b.end) {
            const ParagraphDirections::Found following = directions.at(end.next);
            if (following.direction != paragraph.direction) break;
            end = following.end;
        }
        if (end.at < b.end) {
            b.end = b.laidOut = end.at;
            next = end.next;
            cut = Cut::None;
        }
    }

    // Wrapping by words: a block at or before a run of more than kRunBytes with no place to break
    // (see Blocks) laid out and measured, its stretch, where the next block starts and which lines
    // it keeps set as it was laid out. None when the block is laid out as it stands: it holds no
    // such run, or it ends now at the paragraph end before one (then set so).
    template <typename Orient, typename MeasureInContext>
    std::optional<Measures> layOutRuns(Block& block, std::size_t& next, Cut& cut, bool afterLine, LongRuns& runs,
                                       const Orient& orient, MeasureInContext& measureInContext) const {
        const std::size_t begin = block.begin;
        runs.pass(begin);
        std::optional<Unbreakable> run = runs.first(begin, block.laidOut);
        // In the run, or at its start after a paragraph's end (after a line of words, which laid
        // out by characters would break elsewhere, the run starts by words, as below): by
        // characters, to its end, however little of it is left (laid out by words, a piece of a
        // run may find places to break that all of it has not: the words of a script read with a
        // dictionary, as Thai is, are found in the whole run).
        if (run && (run->begin < begin || (run->begin == begin && !afterLine))) {
            Block inRun = block;
            inRun.byCharacters = true;
            std::size_t runNext = next;
            Cut runCut = cut;
            if (run->end < block.laidOut) {
                // (A paragraph end can only end the run.)
                const ParagraphEnd end = paragraphEnd(text, begin, run->end);
                inRun.end = inRun.laidOut = end.at;
                runNext = end.next;
                runCut = end.at < run->end ? Cut::None : Cut::AllButLast;
            }
            orient(inRun, runNext, runCut);
            const Measures& m = measureInContext(inRun, runCut);
            if (m.lines > 0) {
                block = inRun;
                next = runNext;
                cut = runCut;
                return m;
            }
            // Its rest (shorter than a line) is laid out by words.
            run = runs.first(run->end, block.laidOut);
        }
        if (!run) return std::nullopt;
        // The paragraphs before the run's are a block of their own.
        std::optional<ParagraphEnd> before;
        for (ParagraphEnd end = paragraphEnd(text, begin, run->begin); end.at < run->begin;
             end = paragraphEnd(text, end.next, run->begin)) {
            before = end;
        }
        if (before) {
            block.end = block.laidOut = before->at;
            next = before->next;
            cut = Cut::None;
            orient(block, next, cut);
            return std::nullopt;
        }
        // By words, a little way into the run: far enough for its first two lines.
        for (std::size_t into = kRunBytes;; into *= 2) {
            Block upTo = block;
            std::size_t upToNext = next;
            Cut upToCut = cut;
            if (run->begin + into < block.laidOut) {
                upTo.end = upTo.laidOut = upToNext = characterStart(text, run->begin + into);
                upToCut = Cut::AllButLast;
            }
            orient(upTo, upToNext, upToCut);
            const Measures& m = measureInContext(upTo, upToCut);
            if (upToCut != Cut::AllButLast || (m.lines > 0 && upTo.context + m.lastKept >= run->begin)) {
                block = upTo;
                next = upToNext;
                cut = upToCut;
                return m;
            }
        }
    }

    // How many lines a block keeps of a stretch cut from a longer paragraph (of at least two lines
    // below its context, starting at `starts`): all but the last, which the stretch's end may have
    // cut short; and of those, the lines up to one of the last half that starts cleanly, where
    // there is one. A line starting with a letter of a script of its own, after a space, is
    // shaped alike whatever its context is (see Blocks).
    static int keptLines(const std::vector<std::size_t>& starts, std::string_view text) {
        const auto startsCleanly = [&](std::size_t at) {
            const char* start = text.data() + at;
            const GUnicodeScript script = g_unichar_get_script(g_utf8_get_char(start));
            return g_unichar_isspace(g_utf8_get_char(g_utf8_find_prev_char(text.data(), start))) &&
                   script != G_UNICODE_SCRIPT_COMMON && script != G_UNICODE_SCRIPT_INHERITED &&
                   script != G_UNICODE_SCRIPT_UNKNOWN;
        };
        const int last = int(starts.size()) - 1;
        for (int line = last; line >= std::max(1, last / 2); --line) {
            if (startsCleanly(starts[std::size_t(line)])) return line;
        }
        return last;
    }

    // The first block for which `before` is false, or the last.
    template <typename Before>
    std::size_t indexWhere(Before before) const {
        const auto found = std::partition_point(blocks.begin(), blocks.end(), before);
        return std::min(std::size_t(found - blocks.begin()), blocks.size() - 1);
    }
};

// The blocks of a long text laid out as `spec` lays it out, measured once: a text measured again
// as it was (the label showing the text its bubble was sized by, with its links coloured) takes
// the blocks measured before. Blocks are found while a layout holds them, and the last made are
// held here besides (a bubble measures its text and lets that layout go before its label shows
// it).
std::shared_ptr<const Blocks> measuredBlocks(std::string text, std::vector<Run> fonts, const ParagraphSpec& spec,
                                             std::size_t most) {
    static std::unordered_multimap<std::size_t, std::weak_ptr<const Blocks>> measured;
    static std::shared_ptr<const Blocks> last;
    const std::size_t hash = std::hash<std::string>{}(text);
    for (auto [at, end] = measured.equal_range(hash); at != end; ++at) {
        auto blocks = at->second.lock();
        if (blocks && blocks->layOut(text, fonts, spec)) return blocks;
    }
    std::erase_if(measured, [](const auto& entry) { return entry.second.expired(); });
    last = std::make_shared<const Blocks>(std::move(text), std::move(fonts), spec, most);
    measured.emplace(hash, last);
    return last;
}

// Where a prefix of `text` laid out to find its first lines ends: after its `paragraphs`-th
// paragraph's separator, or at `bytes` (the start of the character there), or at its end.
std::size_t prefixEnd(std::string_view text, std::size_t bytes, std::size_t paragraphs) {
    const std::size_t limit = std::min(text.size(), bytes);
    for (std::size_t at = 0, n = 0; n < paragraphs; ++n) {
        const ParagraphEnd end = paragraphEnd(text, at, limit);
        if (end.at >= limit) break;
        at = end.next;
        if (n + 1 == paragraphs) return at;
    }
    return characterStart(text, limit);
}

// A text wrapping by words in a label that truncates it (`mode`) to at most `most` lines that
// fit `height` (0: any), as a phone's label draws it: the lines before the last shown as they
// wrap, and, when the text goes on past the last shown line, that line ellipsized as the mode
// puts it. Its line holds the rest of its paragraph (as far as the end of the line after it, or
// for the head and middle modes, which show its end, 4 KB of it) in one line; when its paragraph
// ends there and a later one follows (or, at no width, where lines are not wrapped), an ellipsis
// after it. Pango's own limit on the lines of a
// layout counts the lines of each paragraph, not of the whole text: a label of two lines showing
// "First line\nSecond line\nThird line" would draw its two lines with no ellipsis, and lay out
// all the rest besides.
//
// What it costs is bounded by the lines shown, not by the text: a prefix of the text is laid
// out, a few hundred bytes a line and a paragraph a line at first, twice as much each time it
// holds too few lines (each line of it but a last one a cut may have cut short is a line of the
// whole text; a prefix ending after its paragraph's separator holds that paragraph's lines whole).
struct Truncated {
    std::shared_ptr<const Blocks> blocks;  // the lines shown, the text going on past them, or
    ParagraphRef whole;                    // when it does not, the one layout of all of it
};

Truncated truncatedText(std::string_view text, std::vector<Run> fonts, const ParagraphSpec& spec, int most, double height,
                        PangoEllipsizeMode mode) {
    constexpr std::size_t kWindow = 4 << 10;
    struct LineOf {
        std::size_t start;
        double top, bottom, width, baseline;
        bool rightToLeft;
    };
    const int guess = height > 0 ? std::min(most, int(height / spec.font.lineHeight()) + 1) : most;
    std::size_t bytes = 256 * (std::size_t(guess) + 2), paragraphs = std::size_t(guess) + 1;
    for (;;) {
        const std::size_t end = prefixEnd(text, bytes, paragraphs);
        ParagraphSpec prefix = spec;
        prefix.text = text.substr(0, end);
        work.truncatedBytes += end;
        ParagraphRef laidOut = TextLayoutCacheAccess::paragraphFor(prefix);
        std::vector<LineOf> lines;
        forLines(laidOut->layout, 0, INT_MAX, 0, [&](const PlacedLine& line) {
            lines.push_back({std::size_t(line.line->start_index), line.logical.y(), line.logical.maxY(),
                             line.logical.width(), line.baseline, line.line->resolved_dir == PANGO_DIRECTION_RTL});
            return true;
        });
        // The lines known whole (but for a last one a cut made, or the empty one after a
        // separator), and where the one after them starts.
        const bool atEnd = end == text.size();
        const std::size_t known = atEnd ? lines.size() : lines.size() - 1;
        int shown = 0;
        for (std::size_t i = 0; i < known && shown < most; ++i) {
            if (i > 0 && height > 0 && lines[i].bottom > height + 1e-6) break;
            shown = int(i) + 1;
        }
        if (atEnd && std::size_t(shown) == known) return {nullptr, laidOut};
        // Known enough: the line after the last shown whole (its end ends the last line's text),
        // or, that many shown, where it starts, when it starts a paragraph of its own or the
        // last line's text does not run on to its end (lines not wrapped, or the head and middle
        // modes: a window of it).
        const bool wholeAfter = std::size_t(shown) < known;
        const bool startsAfter = shown > 0 && shown == most && std::size_t(shown) < lines.size() &&
                                 (paragraphEnd(text, lines[std::size_t(shown) - 1].start, lines[std::size_t(shown)].start).at <
                                      lines[std::size_t(shown)].start ||
                                  !spec.wraps || mode != PANGO_ELLIPSIZE_END);
        if (!wholeAfter && !startsAfter && !spec.wraps && known == 0 && end >= kWindow) {
            // (Not wrapped, a first line of more than 4 KB, thousands of points long: as much of
            // it as was laid out, with an ellipsis.)
            shown = 1;
        } else if (!wholeAfter && !startsAfter) {
            bytes = bytes > text.size() ? text.size() + 1 : bytes * 2;
            paragraphs = std::min(paragraphs * 2, text.size() + 1);
            continue;
        }
        // The lines before the last, as they wrap: a block of the prefix.
        std::vector<Block> made;
        const LineOf& last = lines[std::size_t(shown) - 1];
        if (shown > 1) {
            Block head;
            head.end = last.start;
            head.laidOut = end;
            head.lines = shown - 1;
            head.height = last.top;
            for (int i = 0; i + 1 < shown; ++i) head.width = std::max(head.width, lines[std::size_t(i)].width);
            made.push_back(head);
        }
        // The last, ellipsized: laid out with the line before it in its paragraph as its context
        // (Pango ellipsizes the line of a paragraph past its limit).
        const std::size_t after = std::size_t(shown) < lines.size() ? lines[std::size_t(shown)].start : end;
        const ParagraphEnd ends = paragraphEnd(text, last.start, after);
        const bool goesOn = ends.at == after;  // the text goes on in the last line's paragraph
        Block line;
        line.begin = line.context = last.start;
        line.utf16 = utf16Length(text.substr(0, last.start));
        line.direction = last.rightToLeft ? Direction::RightToLeft : Direction::LeftToRight;
        line.ellipsize = mode;
        line.firstLine = shown - 1;
        line.lines = 1;
        line.top = last.top;
        if (shown > 1 && paragraphEnd(text, lines[std::size_t(shown) - 2].start, last.start).at == last.start) {
            line.context = lines[std::size_t(shown) - 2].start;
            line.contextLines = 1;
        }
        if (!goesOn) {
            line.laidOut = ends.at;
            line.tail = "\u2026";
        } else if (!spec.wraps) {
            // (Not wrapping, a line goes on only past a line separator, which ends it.)
            line.laidOut = after >= 3 && text.substr(after - 3, 3) == "\u2028" ? after - 3 : after;
            line.tail = "\u2026";
        } else if (mode == PANGO_ELLIPSIZE_END) {
            const std::size_t afterNext = std::size_t(shown) + 1 < lines.size() ? lines[std::size_t(shown) + 1].start : end;
            line.laidOut = paragraphEnd(text, last.start, afterNext).at;
        } else {
            line.laidOut = paragraphEnd(text, last.start, characterStart(text, std::min(text.size(), last.start + kWindow))).at;
        }
        line.end = line.laidOut;
        made.push_back(line);
        // (The blocks keep the text they lay out.)
        const std::size_t kept = std::max(end, line.laidOut);
        auto blocks = std::make_shared<Blocks>(std::string(text.substr(0, kept)), std::move(fonts), spec, std::move(made),
                                               Blocks::Made{});
        // Measured as it is drawn, with the label's runs; laid out alone when the line before it
        // would break elsewhere alone.
        Block& shownLast = blocks->blocks.back();
        const std::vector<Run> none;
        const std::vector<Run>& runs = spec.runs ? *spec.runs : none;
        const auto place = [&] {
            const ParagraphRef ellipsized = blocks->paragraph(shownLast, runs, spec.width, Keep::InCache);
            bool placed = false;
            forLines(ellipsized->layout, shownLast.contextLines, 1, 0, [&](const PlacedLine& placedLine) {
                placed = std::size_t(placedLine.line->start_index) == shownLast.begin - shownLast.context;
                shownLast.contextHeight = placedLine.logical.y();
                shownLast.height = placedLine.logical.height();
                shownLast.width = placedLine.logical.width();
                blocks->firstBaseline = shown > 1 ? lines[0].baseline : placedLine.baseline - placedLine.logical.y();
                return false;
            });
            return placed;
        };
        if (!place() && shownLast.contextLines > 0) {
            shownLast.context = shownLast.begin;
            shownLast.contextLines = 0;
            place();
        }
        for (const Block& block : blocks->blocks) blocks->widest = std::max(blocks->widest, block.width);
        return {std::move(blocks), nullptr};
    }
}

}  // namespace paragraphs

using paragraphs::Block;
using paragraphs::Blocks;

// --- Layouts ---

struct TextLayout::Impl {
    ParagraphRef paragraph;               // the text in one layout, or
    std::shared_ptr<const Blocks> blocks;  // a long wrapped text in blocks,
    std::vector<Run> runs;                 // drawn with these runs,
    int width = -1;                        // at this width (Pango units)
    TextStyle style;
    Size bounds;
    std::string masked;  // the text shown as bullets, when masked (indexes count its units)
    int shownLines = 0;
    bool truncated = false;
    double xOffset = 0;  // alignment where Pango has no width to align in (Clip)
    Size size;

    PangoLayout* layout() const { return paragraph->layout; }

    // (`text` is valid UTF-8; it is copied where it is kept: a truncating label keeps as much of
    // it as its lines need.)
    Impl(std::string_view text, std::vector<Run> runs, const TextStyle& s, Size b) : style(s), bounds(b) {
        std::string bullets;
        if (style.masked) {
            masked = text;
            for (std::size_t i = 0, n = characterCount(text); i < n; ++i) bullets += bullet;
        }
        ParagraphSpec spec;
        spec.text = style.masked ? bullets : text;
        spec.runs = style.masked || runs.empty() ? nullptr : &runs;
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
        // Laid out in blocks: a long text, or one wrapping by words with a long run that has no
        // place to break, shown whole (wrapping alone, or truncating where as many lines as it
        // has may show). A truncating label showing fewer lines than its text has shows them as
        // truncatedText lays them out.
        const bool truncates = ellipsizeMode(mode) != PANGO_ELLIPSIZE_NONE;
        // (Measured at no width, such a label's line has its ellipsis too: drawn at the width
        // measured, it shows what was measured.)
        const bool cuts = truncates && !style.masked;
        const bool whole = mode == LineBreakMode::WordWrap || mode == LineBreakMode::CharWrap ||
                           (truncates && style.numberOfLines == 0);
        const std::size_t reach = layoutBytesWithin(style.font);
        std::vector<Run> fonts;
        std::copy_if(runs.begin(), runs.end(), std::back_inserter(fonts), paragraphs::movesLines);
        const auto truncate = [&](std::string_view all, int most) {
            paragraphs::Truncated cut =
                paragraphs::truncatedText(all, fonts, spec, most, bounds.height, ellipsizeMode(mode));
            blocks = std::move(cut.blocks);
            paragraph = blocks ? nullptr : std::move(cut.whole);
            if (blocks) width = spec.width;
            truncated = blocks != nullptr;
        };
        if (cuts && style.numberOfLines > 0) {
            // (Laid out as far as the lines shown: a text of megabytes, or a run with no place to
            // break wrapped by words, costs what its first lines cost.)
            truncate(text, style.numberOfLines);
            this->runs = std::move(runs);
        } else if (spec.wraps && whole && !style.masked &&
                   (text.size() > std::min(paragraphs::kLongText, reach) ||
                    (spec.wrap == PANGO_WRAP_WORD_CHAR && paragraphs::holdsLongRun(text)))) {
            spec.text = {};
            spec.runs = nullptr;
            blocks = paragraphs::measuredBlocks(std::string(text), fonts, spec, std::min(paragraphs::kBlockBytes, reach));
            width = spec.width;
            this->runs = std::move(runs);
        } else {
            paragraph = TextLayoutCacheAccess::paragraphFor(spec);
        }
        int maxLines = style.numberOfLines > 0 ? style.numberOfLines : INT_MAX;
        if (bounds.height > 0) maxLines = std::min(maxLines, linesWithin(bounds.height));
        if (cuts && !truncated && (blocks ? blocks->lineCount() : pango_layout_get_line_count(layout())) > maxLines) {
            // (Of the blocks, or of the one layout, which keeps its text.)
            const std::string all = blocks ? blocks->text : std::string(pango_layout_get_text(layout()));
            spec.text = all;
            if (!blocks) this->runs = std::move(runs);
            spec.runs = this->runs.empty() ? nullptr : &this->runs;
            truncate(all, maxLines);
        }
        if (truncated) {
            shownLines = blocks->lineCount();
            measure();
            return;
        }
        const int total = blocks ? blocks->lineCount() : pango_layout_get_line_count(layout());
        shownLines = std::min(total, maxLines);
        truncated = total > shownLines;
        measure();
        if (bounded && mode == LineBreakMode::Clip) {
            truncated = truncated || size.width > bounds.width;
            xOffset = std::max(0.0, bounds.width - size.width) * alignmentFactor(style.alignment);
            size.width = std::min(size.width, bounds.width);
        }
    }

    // Calls visit(index, line) for the lines whose index is below `count`, from the top of block
    // `first` (of the one layout: from its top). A visit that returns false ends the walk.
    template <typename Visit>
    void forLinesFrom(std::size_t first, int count, Keep keep, Visit visit) const {
        if (!blocks) {
            int index = 0;
            forLines(layout(), 0, count, 0, [&](const PlacedLine& line) { return visit(index++, line); });
            return;
        }
        for (std::size_t i = first; i < blocks->blocks.size() && blocks->blocks[i].firstLine < count; ++i) {
            const Block& block = blocks->blocks[i];
            int index = block.firstLine;
            const auto visitLine = [&](const PlacedLine& line) { return visit(index++, line); };
            const int upTo = std::min(count - index, block.lines);
            const ParagraphRef laidOut = blocks->paragraph(block, runs, width, keep);
            if (!forLines(laidOut->layout, block.contextLines, upTo, block.top - block.contextHeight, visitLine)) return;
        }
    }
    template <typename Visit>
    void forShownLines(std::size_t first, Keep keep, Visit visit) const {
        forLinesFrom(first, shownLines, keep, visit);
    }
    // The first block reaching down to `y` (0 for the one layout).
    std::size_t blockAt(double y) const { return blocks ? blocks->blockAt(y) : 0; }

    // How many lines fit in `height` (at least one).
    int linesWithin(double height) const {
        if (blocks && blocks->height() <= height + 1e-6) return blocks->lineCount();
        const std::size_t first = blockAt(height + 1e-6);
        int count = blocks ? blocks->blocks[first].firstLine : 0;
        forLinesFrom(first, INT_MAX, Keep::InCache, [&](int index, const PlacedLine& line) {
            if (index > 0 && line.logical.maxY() > height + 1e-6) return false;
            count = index + 1;
            return true;
        });
        return std::max(count, 1);
    }

    void measure() {
        double width = 0, bottom = 0;
        // A long text's blocks shown whole are measured already: only a block cut short is walked.
        std::size_t first = 0;
        for (; blocks && first < blocks->blocks.size(); ++first) {
            const Block& block = blocks->blocks[first];
            if (block.firstLine + block.lines > shownLines) break;
            width = std::max(width, block.width);
            bottom = block.top + block.height;
        }
        forShownLines(first, Keep::InCache, [&](int, const PlacedLine& line) {
            width = std::max(width, line.logical.width());
            bottom = line.logical.maxY();
            return true;
        });
        size = {width, bottom};
    }

    // The layout that holds a line or position: the one layout, or a block's (its context's
    // lines and bytes above and before its own).
    struct Piece {
        ParagraphRef paragraph;
        double top = 0;         // of the layout, context included
        int firstLine = 0;      // the index of the layout's first line, context included
        std::size_t utf16 = 0;  // the UTF-16 index of its first character after the context
        std::size_t contextBytes = 0;
        std::size_t leadBytes = 0;  // of those, what was laid out before its context (see Blocks)
        PangoLayout* layout() const { return paragraph->layout; }
        std::string_view text() const { return pango_layout_get_text(layout()); }
        std::string_view ownText() const { return text().substr(contextBytes); }
    };
    Piece piece(std::size_t block) const {
        if (!blocks) return {paragraph};
        const Block& b = blocks->blocks[block];
        return {blocks->paragraph(b, runs, width, Keep::InCache), b.top - b.contextHeight, b.firstLine - b.contextLines,
                b.utf16, b.lead.size() + b.begin - b.context, b.lead.size()};
    }

    // Between the UTF-16 indexes of the text and the byte offsets of a piece's text.
    std::size_t byteOffset(const Piece& in, std::size_t index) const {
        if (blocks) return in.contextBytes + utf8Offset(in.ownText(), index - in.utf16);
        if (!style.masked) return utf8Offset(in.text(), index);
        return characterCount(std::string_view(masked).substr(0, utf8Offset(masked, index))) * bulletBytes;
    }
    std::size_t utf16At(const Piece& in, std::size_t byte) const {
        if (blocks) return in.utf16 + utf16Index(in.ownText(), std::max(byte, in.contextBytes) - in.contextBytes);
        if (!style.masked) return utf16Index(in.text(), byte);
        std::size_t at = 0;
        for (std::size_t k = byte / bulletBytes; k > 0 && at < masked.size(); --k) at = nextCharacter(masked, at);
        return utf16Index(masked, at);
    }
    // The UTF-16 index of Pango's `index` with `trailing` characters after it, in a piece.
    std::size_t utf16At(const Piece& in, int index, int trailing) const {
        const std::string_view text = in.text();
        std::size_t at = std::size_t(index);
        for (; trailing > 0; --trailing) at = nextCharacter(text, at);
        return utf16At(in, at);
    }

    Line line(const PlacedLine& placed) const {
        Line line;
        line.x = placed.logical.x() + xOffset;
        line.baseline = placed.baseline;
        line.width = placed.logical.width();
        line.ascent = placed.baseline - placed.logical.y();
        line.descent = placed.logical.maxY() - placed.baseline;
        return line;
    }
};

TextLayout::TextLayout(std::string_view text, const TextStyle& style, Size bounds) {
    if (g_utf8_validate(text.data(), gssize(text.size()), nullptr)) {
        impl_ = std::make_unique<Impl>(text, std::vector<Run>{}, style, bounds);
    } else {
        impl_ = std::make_unique<Impl>(validUtf8(text), std::vector<Run>{}, style, bounds);
    }
}

TextLayout::TextLayout(const AttributedString& text, const TextStyle& style, Size bounds) {
    std::string all;
    std::vector<Run> runs;
    for (const TextRun& run : text.runs) {
        const std::size_t start = all.size();
        all += validUtf8(run.text);
        // (A run that sets nothing lays out as the plain text does.)
        if (run.font || run.color || run.underline) runs.push_back({start, all.size(), run.font, run.color, run.underline});
    }
    impl_ = std::make_unique<Impl>(all, std::move(runs), style, bounds);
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
    return impl_->blocks ? impl_->blocks->firstBaseline : toPoints(pango_layout_get_baseline(impl_->layout()));
}

Rect TextLayout::inkRect() const {
    Rect ink;
    impl_->forShownLines(0, Keep::No, [&](int, const PlacedLine& line) {
        ink = ink.unionWith(line.ink);
        return true;
    });
    if (!ink.isEmpty() && impl_->style.lineBreakMode == LineBreakMode::Clip && impl_->bounds.width > 0) {
        ink = ink.intersection(Rect(-impl_->xOffset, ink.y(), impl_->bounds.width, ink.height()));
    }
    return ink.offsetBy(impl_->xOffset, 0);
}

std::size_t TextLayout::characterIndexAtPoint(Point point) const {
    const double y = std::clamp(point.y, 0.0, std::max(impl_->size.height - 0.01, 0.0));
    const Impl::Piece piece = impl_->piece(impl_->blockAt(y));
    int index = 0, trailing = 0;
    pango_layout_xy_to_index(piece.layout(), toUnits(point.x - impl_->xOffset), toUnits(y - piece.top), &index, &trailing);
    // `trailing` counts characters after `index` (the far side of the one hit).
    return impl_->utf16At(piece, index, trailing);
}

std::vector<TextLayout::Line> TextLayout::lines() const {
    std::vector<Line> result;
    impl_->forShownLines(0, Keep::No, [&](int, const PlacedLine& line) {
        result.push_back(impl_->line(line));
        return true;
    });
    return result;
}

TextLayout::LinesInBand TextLayout::linesMeeting(double top, double bottom) const {
    LinesInBand band;
    impl_->forShownLines(impl_->blockAt(top), Keep::InCache, [&](int index, const PlacedLine& line) {
        if (line.logical.y() > bottom) return false;
        if (line.logical.maxY() < top) return true;
        if (band.lines.empty()) band.first = index;
        band.lines.push_back(impl_->line(line));
        return true;
    });
    return band;
}

std::size_t TextLayout::caretIndexInLine(int line, double x) const {
    if (line < 0 || line >= impl_->shownLines) return 0;
    const Impl::Piece piece = impl_->piece(impl_->blocks ? impl_->blocks->blockOfLine(line) : 0);
    std::size_t result = 0;
    forLines(piece.layout(), line - piece.firstLine, 1, 0, [&](const PlacedLine& shown) {
        int index = 0, trailing = 0;
        pango_layout_line_x_to_index(shown.line, toUnits(x - impl_->xOffset) - toUnits(shown.logical.x()), &index, &trailing);
        result = impl_->utf16At(piece, index, trailing);
        return false;
    });
    return result;
}

Rect TextLayout::caretRect(std::size_t index) const {
    const Impl::Piece piece = impl_->piece(impl_->blocks ? impl_->blocks->blockOfIndex(index) : 0);
    PangoLayout* layout = piece.layout();
    const int byte = int(impl_->byteOffset(piece, index));
    PangoRectangle strong;
    pango_layout_get_cursor_pos(layout, byte, &strong, nullptr);
    // As high as the line (the cursor Pango gives is as high as the character's own font).
    int line = 0, x = 0;
    pango_layout_index_to_line_x(layout, byte, FALSE, &line, &x);
    PangoLayoutIter* iter = pango_layout_get_iter(layout);
    for (int i = 0; i < line && pango_layout_iter_next_line(iter); ++i) {}
    int top = 0, bottom = 0;
    pango_layout_iter_get_line_yrange(iter, &top, &bottom);
    if (piece.leadBytes > 0 && std::size_t(byte) == piece.leadBytes && piece.contextBytes == piece.leadBytes) {
        // The start of a block's first line, after what was laid out before it there (drawn as
        // nothing): where Pango stands a caret at a line's start, its start edge.
        PangoRectangle logical;
        pango_layout_iter_get_line_extents(iter, nullptr, &logical);
        const bool rightToLeft = pango_layout_iter_get_line_readonly(iter)->resolved_dir == PANGO_DIRECTION_RTL;
        strong.x = logical.x + (rightToLeft ? logical.width : 0);
    }
    pango_layout_iter_free(iter);
    return Rect(toPoints(strong.x) + impl_->xOffset, piece.top + toPoints(top), 0, toPoints(bottom - top));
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
    // Only the lines within the clip are drawn: a text of thousands of lines draws what shows,
    // and of a long text only the blocks that meet the clip are laid out (ink may reach a line
    // above its own).
    double left, top, right, bottom;
    cairo_clip_extents(cr, &left, &top, &right, &bottom);
    const std::size_t first = d.blockAt(top - origin.y - d.style.font.lineHeight());
    // Lines go down the page: past the clip's bottom (ink included) nothing more shows.
    d.forShownLines(first, Keep::InCache, [&](int, const PlacedLine& line) {
        const double above = origin.y + std::min(line.logical.y(), line.ink.y());
        const double below = origin.y + std::max(line.logical.maxY(), line.ink.maxY());
        if (above > bottom) return false;
        if (below < top) return true;
        cairo_move_to(cr, x + line.logical.x(), origin.y + line.baseline);
        pango_cairo_show_layout_line(cr, line.line);
        return true;
    });
    cairo_restore(cr);
}

LongTextWork longTextWork() {
    return paragraphs::work;
}

void resetLongTextWork() {
    paragraphs::work = {};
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
