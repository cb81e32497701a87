#pragma once
// Where the blocks of a long text end, the direction one layout of the whole text gives their
// paragraphs, and where it runs on with no place to break a line between words: the reading of a
// text's bytes that laying a long text out in blocks (TextLayout.cpp) rests on, apart from
// Pango's layouts. Each reader moves forward only, or reads no further than the window its caller
// stops at, so that a text is read a bounded number of times whatever its lines are: a block is
// cut after kBlockLines paragraph ends or kBlockBytes bytes, and a text of a letter and a million
// empty lines is read once for its directions, not once a line. Main thread only, like all text.

#include <cstddef>
#include <deque>
#include <optional>
#include <string_view>
#include <vector>

#include <pango/pango.h>

#include "platform/views/text/TextLayout.h"

namespace platform::paragraphs {

// A wrapped text longer than kLongText bytes (or than one layout of its font can hold) is laid
// out in blocks of at most kBlockBytes (or that) and kBlockLines paragraph ends: laying all of it
// out in one layout costs at every draw, past Pango's reach measures it wrong, and Pango's work
// on each paragraph grows with the bytes of the layout before it, so a block of many short
// paragraphs would cost the square of their count.
constexpr std::size_t kLongText = 64 << 10, kBlockBytes = 16 << 10, kBlockLines = 128;

// The direction of a paragraph's lines. Pango gives each paragraph of a layout the direction of
// its first letter that has one (a paragraph of none that of the paragraph before it, the first
// that of the text's first such letter, else left to right); a stretch of a long text laid out
// alone may need the one its whole text gives it instead.
enum class Direction : char { Auto, LeftToRight, RightToLeft };

// What the readers here and the blocks have cost (longTextWork()).
extern LongTextWork work;

// `at` moved back (with `forward`, on) to the start of the character it is in.
std::size_t characterStart(std::string_view text, std::size_t at, bool forward = false);

// A paragraph's end as Pango ends paragraphs, at "\n", "\r", "\r\n" and U+2029 (PARAGRAPH
// SEPARATOR): where its separator starts and where the next paragraph starts. (U+2028, a vertical
// tab, U+0085 and a form feed end no paragraph: the first breaks a line inside one, the others
// are drawn as characters.)
struct ParagraphEnd {
    std::size_t at = 0, next = 0;
};
// The separator starting at byte `at` of `text`, if one does.
std::optional<ParagraphEnd> separatorAt(std::string_view text, std::size_t at);
// The end of the paragraph that byte `from` of `text` is in, looked for before `to` (`to`, and
// `to`, when none is).
ParagraphEnd paragraphEnd(std::string_view text, std::size_t from, std::size_t to);

// The paragraph end a block starting at `begin` ends at: its kBlockLines-th, or, when the rest of
// the text is longer than `most` bytes, the last that starts within them; none when neither is
// there (the block holds the rest, or is cut inside a paragraph).
std::optional<ParagraphEnd> blockEnd(std::string_view text, std::size_t begin, std::size_t most);

// The first letter of bytes [from, to) of `text` that has a direction, and where it stands (`to`,
// with Auto, when none has): Pango's own reading of a paragraph's direction (each character's
// strong bidirectional type), which it still makes for each paragraph though it no longer offers
// it, and which tells here where it found it.
struct Strong {
    std::size_t at = 0;
    Direction direction = Direction::Auto;
};
Strong firstStrong(std::string_view text, std::size_t from, std::size_t to);

// The first letters with a direction of a text read from positions that only move down it: what
// was read once is not read again. (The blocks of a long text ask from each block's start, up
// to a block ahead: read afresh, a text of a letter and a million empty lines after it is read
// a block for every line.)
class StrongLetters {
public:
    explicit StrongLetters(std::string_view text) : text_(text) {}
    // The first letter with a direction in [from, to) (`from` never before the one last asked).
    Strong first(std::size_t from, std::size_t to);

private:
    std::string_view text_;
    std::size_t from_ = 0, read_ = 0;  // no letter with a direction in [from_, read_),
    Strong found_;                     // and there, this one (Auto: not read past read_ yet)
};

// The direction one layout of a whole text gives its paragraphs, found paragraph by paragraph
// down the text: each paragraph is read once however many blocks ask.
class ParagraphDirections {
public:
    explicit ParagraphDirections(std::string_view text);
    // The paragraph byte `at` is in (`at` never before the one last asked for): its direction,
    // and where it ends.
    struct Found {
        Direction direction;
        ParagraphEnd end;
    };
    Found at(std::size_t at);

private:
    std::string_view text_;
    ParagraphEnd end_;  // the end of the paragraph last read
    Direction direction_ = Direction::LeftToRight;
};

// A text wrapping by words is laid out in blocks, however long it is, where it runs on for more
// than kRunBytes with no place to break a line between words (digits, letters with no space, a
// pasted key): Pango wrapping by words tries the whole of such a run at every line it breaks in
// it, so one layout of it costs the square of its length. Wrapping by characters breaks the same
// run at the same places (the last character that fits), at a cost that grows with its length.
constexpr std::size_t kRunBytes = 256;

// A stretch of a text with no place to break a line between words inside it: a line may break
// before `begin` and at `end` (the text's start and end count as such places).
struct Unbreakable {
    std::size_t begin = 0, end = 0;
};

// The runs of more than kRunBytes with no place to break a line between words in a text, read
// down it a stretch at a time with Pango's own reading of where lines may break: each byte is read
// once (and a little of each stretch's edges again, where the rules look at what stands beside).
class LongRuns {
public:
    explicit LongRuns(std::string_view text) : text_(text) {}
    // The first such run that ends after `from` and starts before `to`. Its end is known as far
    // as `to`: one running on past `to` ends at `to` or later. (`from` never before pass() was
    // last given.)
    std::optional<Unbreakable> first(std::size_t from, std::size_t to);
    // Forgets the runs ending at or before `at`: nothing is asked before it again.
    void pass(std::size_t at);

private:
    void read();  // the places to break in the next stretch

    std::string_view text_;
    std::size_t read_ = 0;       // where reading has come to,
    std::size_t runStart_ = 0;   // the last place to break before it (the run it is in starts there)
    std::deque<Unbreakable> found_;  // the long runs ended before read_, not passed yet
    std::vector<PangoLogAttr> attrs_;
};

// Whether a text holds a run of more than kRunBytes with no place to break a line between words.
// (Each text is read once: the answers of recent texts are kept by their digests.)
bool holdsLongRun(std::string_view text);

}  // namespace platform::paragraphs
