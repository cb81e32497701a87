#pragma once
// Text measured and drawn by Pango with the pinned font. What is measured is what is drawn: a
// label sizes itself and draws from the same TextLayout.
//
// Positions in texts: texts are UTF-8; ranges and indexes that the screens see (text field
// ranges, characterIndexAtPoint) count UTF-16 code units, as the platform's texts always have.
// The helpers at the end convert.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Color.h"
#include "platform/core/Geometry.h"
#include "platform/views/text/Font.h"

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

    // Draws the shown lines with the layout's top left at `origin`, in the style's colour where
    // a run sets none. Lines are aligned within the bounds' width (or the widest line).
    void draw(cairo_t* cr, Point origin) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// The size of `text` on one line (newlines still break it).
Size textSize(std::string_view text, const Font& font);
// The rectangle `text` takes within `bounds` (0 or less: unbounded), at the origin.
Rect boundingRect(std::string_view text, Size bounds, const Font& font,
                  LineBreakMode mode = LineBreakMode::WordWrap);
// The largest size, from font.size down to minimumSize, at which `text` fits `width` on one line.
double fittingFontSize(std::string_view text, const Font& font, double width, double minimumSize);

// UTF-16 positions in UTF-8 texts.
std::size_t utf16Length(std::string_view text);
// The byte offset of UTF-16 index `index` (clamped to the end; never inside a character).
std::size_t utf8Offset(std::string_view text, std::size_t index);
std::size_t utf16Index(std::string_view text, std::size_t byteOffset);
// The UTF-16 length of the character before UTF-16 index `index` (0 at the start).
std::size_t utf16LengthBefore(std::string_view text, std::size_t index);

}  // namespace platform
