#pragma once
// Text measured and drawn by Pango with the pinned font, each line 1.4 times its font's size
// high (Font.h). What is measured is what is drawn: a label sizes itself and draws from the
// same TextLayout, and layouts of the same text, style and width share one Pango layout from a
// cache (TextLayoutCache), so measuring and then drawing lays the text out once.
//
// A long wrapped text (tens of kilobytes and more: a message of megabytes) is laid out in blocks,
// with the lines one layout of it would have: cut between paragraphs, or inside a paragraph
// longer than a block where a line starts (a stretch of it is laid out, and the next block starts
// where its last line does). Each block is measured once, when the layout is made, and the layout
// keeps those measures; drawing lays out only the blocks that meet the clip, through the cache,
// so drawing such a text costs what drawing a short one does, and however tall it is it measures
// right (one Pango layout cannot be taller than about two million points). A layout of such a
// text made again as it was, or left aligned a little narrower with its widest line still
// fitting, or with runs that only colour or underline (a label showing the text its bubble was
// sized by, its links styled), takes the measures made before instead of laying all of it out
// again.
//
// Positions in texts: texts are UTF-8; ranges and indexes that the screens see (text field
// ranges, characterIndexAtPoint, caretRect) count UTF-16 code units, as the platform's texts
// always have (TextPositions.h converts).

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Color.h"
#include "platform/core/Geometry.h"
#include "platform/views/text/Font.h"
#include "platform/views/text/TextPositions.h"

typedef struct _cairo cairo_t;

namespace platform {

enum class TextAlignment { Left, Center, Right, Justified, Natural };

// WordWrap breaks between words (inside a word too long for a line), CharWrap between any two
// characters. Clip does not wrap: each paragraph is one line, cut at the edge. The truncating
// modes wrap by word and put an ellipsis at the head, middle or tail of the last line shown.
enum class LineBreakMode { WordWrap, CharWrap, Clip, TruncateHead, TruncateTail, TruncateMiddle };

// A piece of an attributed text; what a run leaves unset comes from the layout's style.
struct TextRun {
    std::string text;
    std::optional<Font> font = std::nullopt;
    std::optional<Color> color = std::nullopt;
    bool underline = false;
    friend bool operator==(const TextRun&, const TextRun&) = default;
};

struct AttributedString {
    std::vector<TextRun> runs;

    AttributedString() = default;
    explicit AttributedString(std::string text) { runs.push_back({std::move(text)}); }
    AttributedString& append(TextRun run) {
        runs.push_back(std::move(run));
        return *this;
    }
    std::string text() const;
    friend bool operator==(const AttributedString&, const AttributedString&) = default;
};

struct TextStyle {
    Font font;
    Color color = Color::black();
    TextAlignment alignment = TextAlignment::Left;
    LineBreakMode lineBreakMode = LineBreakMode::WordWrap;
    int numberOfLines = 0;  // 0: as many as the text needs (and the height allows)
    // Each character shown as a bullet, close together (secure entry); indexes still count the
    // text's own UTF-16 units.
    bool masked = false;
};

class TextLayout {
public:
    // Lays the text out within `bounds`: a width or height of 0 or less is unbounded. Only the
    // lines that fit the height are shown (at least one), and at most numberOfLines.
    TextLayout(std::string_view text, const TextStyle& style, Size bounds = {});
    TextLayout(const AttributedString& text, const TextStyle& style, Size bounds = {});
    ~TextLayout();
    TextLayout(TextLayout&&) noexcept;
    TextLayout& operator=(TextLayout&&) noexcept;
    // A copy shares the laid-out text: nothing is laid out again.
    TextLayout(const TextLayout& other);
    TextLayout& operator=(const TextLayout& other);

    // The widest shown line by the height of the shown lines (not rounded).
    Size size() const;
    int lineCount() const;         // lines shown
    bool isTruncated() const;      // lines left out or an ellipsis put in
    double firstBaseline() const;  // from the top
    // Where ink falls, relative to the layout's top left.
    Rect inkRect() const;
    // UTF-16 index of the character under `point` (layout coordinates), or of the nearest one;
    // a point past a line's end gives the index after its last character.
    std::size_t characterIndexAtPoint(Point point) const;
    // A shown line as a typesetter reports it, in layout coordinates: the left end of its
    // baseline (x, baseline from the layout's top), its typographic width, and its ascent and
    // descent from the baseline (together the line's height).
    struct Line {
        double x = 0, baseline = 0, width = 0, ascent = 0, descent = 0;
    };
    // (Of a long text, lines() and inkRect() lay every block out again: ask for a band.)
    std::vector<Line> lines() const;
    // The shown lines that meet the band from `top` to `bottom` (layout coordinates), and the
    // index of the first of them: the lines near a point, without walking a long text's lines.
    struct LinesInBand {
        int first = 0;
        std::vector<Line> lines;
    };
    LinesInBand linesMeeting(double top, double bottom) const;
    // The caret position on shown line `line` nearest to `x` (layout coordinates), as a UTF-16
    // index: a point on the right half of a character gives the index after it. Positions
    // before the line's start or past its end give its first or last position.
    std::size_t caretIndexInLine(int line, double x) const;

    // Where the caret stands before UTF-16 index `index` (clamped to the text; at the end: after
    // the last character): a rectangle of no width, as high as its line, in layout coordinates.
    Rect caretRect(std::size_t index) const;

    // Draws the shown lines with the layout's top left at `origin`, in the style's colour where
    // a run sets none. Lines are aligned within the bounds' width (or the widest line).
    void draw(cairo_t* cr, Point origin) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// The Pango layouts of recent texts, by text (and runs), font, alignment, width and line break
// mode: a layout asked for again is taken from here instead of being laid out anew. It keeps
// the most recently used layouts, at most `capacity` of them holding at most `byteBudget` bytes
// together (either 0 turns it off). The budget is what the texts of a long list take, so that
// scrolling a list of a thousand rows back and forth lays each text out once: such a list's
// rows (a name, a message, a time and a few counts each) lay out to a few thousand layouts.
// bytes() is an estimate of what the kept layouts hold. Like all text, main thread only.
class TextLayoutCache {
public:
    static constexpr std::size_t kDefaultCapacity = 32768;
    static constexpr std::size_t kDefaultByteBudget = 24u << 20;

    static TextLayoutCache& shared();

    std::size_t capacity() const { return capacity_; }
    void setCapacity(std::size_t capacity);
    std::size_t byteBudget() const { return byteBudget_; }
    void setByteBudget(std::size_t bytes);
    std::size_t size() const;
    // About the memory the layouts kept hold (their layouts, texts, lines, glyphs and keys).
    std::size_t bytes() const;
    void clear();

    // Layouts made (laid out anew) and reused since the last resetCounts().
    std::size_t misses() const { return misses_; }
    std::size_t hits() const { return hits_; }
    void resetCounts() { misses_ = hits_ = 0; }

    struct Entries;  // (TextLayout.cpp)

private:
    friend struct TextLayoutCacheAccess;
    TextLayoutCache();
    ~TextLayoutCache();
    std::size_t capacity_ = kDefaultCapacity;
    std::size_t misses_ = 0, hits_ = 0;
    std::unique_ptr<Entries> entries_;
    std::size_t byteBudget_ = kDefaultByteBudget;
};

// What laying long texts out in blocks has cost since the last resetLongTextWork(): the blocks
// made, the bytes read for the directions of their paragraphs, for the paragraph ends their edges
// stand at, for the places a line may break between words, and for what stands about a block's
// start (the embeddings open there, the letters before it), which all grow with the texts' sizes
// alone, whatever their lines and directions; the most paragraphs one block was laid out with
// (Pango's work on each paragraph of a layout grows with the bytes before it); the longest run
// with no place to break between words that one block wrapping by words was laid out with, in
// bytes (Pango wrapping by words tries the whole of such a run at every line it breaks in it);
// and the bytes laid out to find the lines truncating labels show, which grow with those lines,
// not with their texts. Like all text, main thread only.
struct LongTextWork {
    std::size_t blocks = 0, directionBytes = 0, mostParagraphs = 0;
    std::size_t edgeBytes = 0, breakBytes = 0, longestRunByWords = 0;
    std::size_t embeddingBytes = 0, scriptBytes = 0;  // read for the context of a stretch's start
    std::size_t truncatedBytes = 0;  // laid out to find the lines a truncating label shows
};
LongTextWork longTextWork();
void resetLongTextWork();

// The size of `text` on one line (newlines still break it).
Size textSize(std::string_view text, const Font& font);
// The rectangle `text` takes within `bounds` (0 or less: unbounded), at the origin.
Rect boundingRect(std::string_view text, Size bounds, const Font& font,
                  LineBreakMode mode = LineBreakMode::WordWrap);
// The largest size, from font.size down to minimumSize, at which `text` fits `width` on one line.
double fittingFontSize(std::string_view text, const Font& font, double width, double minimumSize);

}  // namespace platform
