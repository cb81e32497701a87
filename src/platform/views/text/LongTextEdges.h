#pragma once
// Where the blocks of a long text end, the direction one layout of the whole text gives their
// paragraphs, and where it runs on with no place to break a line between words: the reading of a
// text's bytes that laying a long text out in blocks (TextLayout.cpp) rests on, apart from
// Pango's layouts. Each reader moves forward only, or reads no further than the window its caller
// stops at, so that a text is read a bounded number of times whatever its lines are: a block is
// cut after kBlockLines paragraph ends or kBlockBytes bytes, and a text of a letter and a million
// empty lines is read once for its directions, not once a line. Main thread only, like all text.

#include <array>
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

// The readers here promise to move forward only (each says how), which is what keeps a text's
// cost to its size. A promise broken stops a build with assertions (the test build) naming it; a
// release build reads afresh and answers right, at the cost forward reading saves.
void checkPromise(bool kept, const char* promise);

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
// down the text: each paragraph is read once however many blocks ask. A block reads ahead of its
// start for the paragraphs it may hold, and the next block may start before those (a block ends
// early before a run with no place to break): the paragraphs read since the last pass() are kept,
// and answered again.
class ParagraphDirections {
public:
    explicit ParagraphDirections(std::string_view text);
    // The paragraph byte `at` is in (`at` never before pass() was last given): its direction,
    // and where it ends.
    struct Found {
        Direction direction;
        ParagraphEnd end;
        std::size_t start = 0;
    };
    Found at(std::size_t at);
    // Forgets the paragraphs ending before `at`: nothing is asked before it again.
    void pass(std::size_t at);

private:
    void readNext();  // the paragraph after the last read

    std::string_view text_;
    std::size_t passed_ = 0;
    std::deque<Found> read_;  // the paragraphs read and not passed, in order (at least one)
};

// The bidirectional embeddings, overrides and isolates open at points of a text, as one layout
// reads them (each paragraph from its start: an embedding or an override lasts to its PDF, an
// isolate to its PDI, each to the paragraph's end at most, none past 125 levels deep). A stretch
// of a paragraph laid out alone starts with none open: laid out after the controls that open
// these, its letters take the levels one layout gives them. Read down the text once, forward only.
class OpenEmbeddings {
public:
    explicit OpenEmbeddings(std::string_view text) : text_(text) {}
    // The controls opening what is open before byte `at`, outermost first, in a paragraph of
    // `direction` (`at` never before the one last asked). An isolate whose direction its first
    // letter decides (FSI) is opened as the one it took where that letter stands before `at`,
    // and as itself where none does (it then finds the same letter after `at`). Past a character
    // the bidirectional algorithm takes for a paragraph's end (an information separator, NEXT
    // LINE) inside the layout's paragraph, one layout reads no control up to that paragraph's end:
    // there the answer is such a separator (U+001C), which stops the stretch's reading alike.
    std::string at(std::size_t at, Direction direction);
    // Of the last answer, the controls that stand before byte `split`, and those at or after it
    // (a character drawn before a stretch may stand outside some of what is open there).
    std::string before(std::size_t split) const { return controls(split, false); }
    std::string since(std::size_t split) const { return controls(split, true); }

private:
    struct Opened {
        char32_t control;
        int level;
        bool isolate;
        Direction decided = Direction::Auto;  // of an FSI, once its first letter is read
        std::size_t at = 0;                   // where it stands
    };
    std::string controls(std::size_t split, bool since) const;
    void read(char32_t c);     // one character, in order
    void reset(Direction direction);

    std::string_view text_;
    std::size_t read_ = 0;
    Direction direction_ = Direction::LeftToRight;
    std::vector<Opened> open_;
    int overflowIsolates_ = 0, overflowEmbeddings_ = 0, isolates_ = 0;
    int undecided_ = 0;  // FSIs open whose first letter is not read yet
    bool stopped_ = false;  // past a bidirectional paragraph's end inside the layout's paragraph
    std::size_t stoppedAt_ = 0;  // (there)
};

// What closes the isolates open at points of a text as one layout reads on past them: for each
// (innermost first), its PDI and the mark of the direction (directionMark) of the first letter or
// digit after that PDI in the isolate around it. The characters of no direction before an isolate
// take their direction from what stands after its PDI, which a stretch laid out alone, cut inside
// the isolate, does not hold. Read down the text once: each isolate's end is found once.
class IsolateEnds {
public:
    explicit IsolateEnds(std::string_view text) : text_(text) {}
    // About byte `at`, for the isolates opened since byte `since` (`at` never before the one last
    // asked).
    std::string at(std::size_t at, std::size_t since);

private:
    struct Open {
        std::size_t start;  // of the initiator
        std::size_t end = std::string_view::npos;  // of its PDI, once found
        std::string_view mark;  // after it, once found
        bool found = false;
    };
    void step(std::vector<Open>& stack, std::size_t& read, bool& stopped, std::vector<Open>* ended);
    // The mark of the first letter or digit after byte `end` (an isolate's PDI, read as one layout
    // reads controls there, or a bidirectional paragraph's end, past which it reads none).
    std::string_view after(std::size_t end, bool controls) const;

    std::string_view text_;
    std::size_t read_ = 0, ahead_ = 0;   // where the open isolates are known, and where their ends
    bool stopped_ = false, aheadStopped_ = false;  // past a bidirectional paragraph's end
    std::vector<Open> open_, aheadOpen_;  // open at read_ and at ahead_
    std::vector<Open> ended_;             // found ahead: initiators and their PDIs, in order
    std::optional<std::size_t> stoppedAt_;  // the bidirectional paragraph's end found ahead
    std::optional<std::string_view> stoppedMark_;  // and the mark after it, once found
};

// Whether Pango finds a paragraph all of one direction, and so gives its characters their levels
// without the bidirectional algorithm: left to right, it holds nothing of the other direction,
// no Arabic digit and no isolate; right to left, no letter or control of the other direction, no
// digit and no isolate. A stretch of a paragraph laid out alone may be of one direction where its
// paragraph is not, and must then be laid out with something that makes Pango read it alike.
class OneDirection {
public:
    explicit OneDirection(std::string_view text) : text_(text) {}
    // About the paragraph starting at byte `start`, of `direction` (read once, up to the first
    // character that answers, while it is one of the last two asked about: a block's first and
    // last paragraphs).
    bool holds(std::size_t start, Direction direction);

private:
    struct Answer {
        std::size_t start = std::string_view::npos;
        Direction direction = Direction::Auto;
        bool holds = true;
    };
    std::string_view text_;
    std::array<Answer, 2> known_;
};

// How Pango's itemizing takes the character at byte `at` of a text for its font: one drawn as
// nothing (a space, a no-break space, a format character, a variation selector) takes the font
// of the text before it (or, where none before is of its script and level, of the next drawn);
// of those, a tab, a line separator, an embedding's control, NEXT LINE and the information
// separators stand apart in a piece of their own, the control and the separators at another
// level.
enum class FontRole { Drawn, Nothing, Apart };

// The mark of the direction of a letter with one (left to right, right to left, Arabic): the
// letter's direction and nothing else (no script, no font, no place in a flag); any other
// character as it is.
std::string_view directionMark(std::string_view character);
FontRole fontRole(std::string_view text, std::size_t at);

// What stands about a stretch of a paragraph laid out alone that one layout of the whole text
// reads there (OpenEmbeddings apart). Characters of no script of their own (spaces, no-break
// spaces, digits, punctuation) take the script, and so the font, of the last letter of a script
// before them in their paragraph (at its start, of the first after them); those drawn as nothing
// take the font of the last character drawn before them, or the next one's (FontRole); letters
// are shaped with those beside them. A stretch opening inside a run of digits or of no-break
// spaces, or cut inside an Arabic word, needs these laid out with it. Each byte is read a bounded
// number of times, whatever is asked: the questions about starts move forward only, and so do
// those about ends.
class Surroundings {
public:
    explicit Surroundings(std::string_view text) : text_(text) {}
    struct Before {
        // The letter whose script the characters of none at the start take, unless that is the
        // one before it.
        std::optional<std::string_view> script;
        // The last character drawn before the start in its paragraph (with its variation
        // selectors, an emoji's modifier with its emoji), and the tabs, line separators and
        // controls between (the last few).
        std::optional<std::string_view> previous;
        std::string between;
        // The mark of the direction (directionMark) of the last letter with one before the
        // start, with no control of an embedding or isolate between (digits and the characters
        // of no direction after it take theirs from it), and whether that is `previous`.
        std::optional<std::string_view> strong;
        bool strongIsPrevious = false;
    };
    // About a stretch starting at byte `from` (never before the one last asked).
    Before before(std::size_t from);
    // The first character drawn at or after byte `to` in its paragraph, with those after it drawn
    // as one with it (`to` never before the one last asked).
    std::optional<std::string_view> after(std::size_t to);
    // The last tab, line separator or control standing apart between where after() was last asked
    // and what it found.
    std::optional<std::string_view> apartBeforeAfter() const;
    // The first letter with a direction or digit at or after byte `to` in its paragraph, before
    // any control of an embedding or isolate: the characters of none before it take their
    // direction from it (`to` never before the one last asked).
    std::optional<std::string_view> strongAfter(std::size_t to);

private:
    std::string_view text_;
    std::size_t asked_ = 0;
    std::optional<std::string_view> letter_;    // the last letter of a script before asked_
    static constexpr std::size_t kBetween = 24;  // bytes
    std::optional<std::string_view> previous_;  // Before::previous, between and strong of asked_
    std::string between_;
    std::optional<std::string_view> strong_;
    // The last search forward for each kind of character (the first letter of a script, after()
    // and strongAfter()): where it started, where it stopped and whether on what it looked for (or
    // on the paragraph's end, or what ends the search).
    struct Search {
        std::size_t from = 0, at = 0;
        bool known = false, hit = false;
        std::optional<std::size_t> apart;  // the last character standing apart it passed
    };
    enum class Step { On, Found, Stop };
    // The character at or after `from` in its paragraph that look(byte) finds, searching on from
    // `from` unless the last search stands.
    template <typename Look>
    std::optional<std::string_view> search(Search& search, std::size_t from, Look look);
    Search ahead_, after_, strongAhead_;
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
    std::size_t passed_ = 0;
    std::size_t read_ = 0;       // where reading has come to,
    std::size_t runStart_ = 0;   // the last place to break before it (the run it is in starts there)
    std::deque<Unbreakable> found_;  // the long runs ended before read_, not passed yet
    std::vector<PangoLogAttr> attrs_;
};

// Whether a text holds a run of more than kRunBytes with no place to break a line between words.
// (Each text is read once: the answers of recent texts are kept by their digests.)
bool holdsLongRun(std::string_view text);

}  // namespace platform::paragraphs
