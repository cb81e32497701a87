#include "platform/views/text/LongTextEdges.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <unordered_map>

#include "platform/views/text/Font.h"

namespace platform::paragraphs {

LongTextWork work;

std::optional<ParagraphEnd> separatorAt(std::string_view text, std::size_t at) {
    switch (text[at]) {
        case '\n': return ParagraphEnd{at, at + 1};
        case '\r': return ParagraphEnd{at, at + (at + 1 < text.size() && text[at + 1] == '\n' ? 2 : 1)};
        case '\xE2':
            if (text.substr(at, 3) == "\u2029") return ParagraphEnd{at, at + 3};
            return std::nullopt;
        default: return std::nullopt;
    }
}

std::size_t characterStart(std::string_view text, std::size_t at, bool forward) {
    while (at > 0 && at < text.size() && (text[at] & 0xC0) == 0x80) forward ? ++at : --at;
    return at;
}

namespace {

// The bidirectional type the algorithm reads a character as.
PangoBidiType bidiType(gunichar c) {
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    return pango_bidi_type_for_unichar(c);
    G_GNUC_END_IGNORE_DEPRECATIONS
}

// The bytes a separator starts with: "\n", "\r", and the lead byte of U+2029 (a lead byte is
// never inside a character).
constexpr std::string_view kSeparatorStarts = "\r\n\xE2";

// The first byte of [from, to) of `text` that may start a separator, or `to`: reads no further
// than the window its caller stops at (a search to the end of the text from every block would
// read a long paragraph once a block).
std::size_t nextSeparatorStart(std::string_view text, std::size_t from, std::size_t to) {
    if (from >= to) return to;
    const std::size_t found = text.substr(from, to - from).find_first_of(kSeparatorStarts);
    const std::size_t at = found == std::string_view::npos ? to : from + found;
    work.edgeBytes += std::min(at + 1, to) - from;
    return at;
}

}  // namespace

ParagraphEnd paragraphEnd(std::string_view text, std::size_t from, std::size_t to) {
    for (std::size_t at = nextSeparatorStart(text, from, to); at < to; at = nextSeparatorStart(text, at + 1, to)) {
        if (const auto end = separatorAt(text, at)) return *end;
    }
    return {to, to};
}

std::optional<ParagraphEnd> blockEnd(std::string_view text, std::size_t begin, std::size_t most) {
    const std::size_t limit = std::min(text.size(), begin + most + 1);  // separators start before it
    std::optional<ParagraphEnd> last;
    std::size_t count = 0;
    for (std::size_t at = nextSeparatorStart(text, begin, limit); at < limit; at = nextSeparatorStart(text, at, limit)) {
        const std::optional<ParagraphEnd> end = separatorAt(text, at);
        if (!end) {
            ++at;
            continue;
        }
        last = end;
        if (++count == kBlockLines) return last;
        at = end->next;
    }
    if (text.size() - begin > most) return last;
    return std::nullopt;
}

Strong firstStrong(std::string_view text, std::size_t from, std::size_t to) {
    std::size_t at = from;
    Strong found{to, Direction::Auto};
    for (; at < to; at = std::size_t(g_utf8_next_char(text.data() + at) - text.data())) {
        G_GNUC_BEGIN_IGNORE_DEPRECATIONS
        const PangoDirection direction = pango_unichar_direction(g_utf8_get_char(text.data() + at));
        G_GNUC_END_IGNORE_DEPRECATIONS
        if (direction == PANGO_DIRECTION_LTR || direction == PANGO_DIRECTION_RTL) {
            found = {at, direction == PANGO_DIRECTION_LTR ? Direction::LeftToRight : Direction::RightToLeft};
            break;
        }
    }
    work.directionBytes += std::min(at, to) - from;
    return found;
}

void checkPromise(bool kept, const char* promise) {
#ifndef NDEBUG
    if (!kept) {
        std::fprintf(stderr, "text layout: a reader's promise was broken: %s\n", promise);
        std::abort();
    }
#else
    (void)kept;
    (void)promise;
#endif
}

Strong StrongLetters::first(std::size_t from, std::size_t to) {
    checkPromise(from >= from_, "StrongLetters::first is never asked from before where it was last asked");
    if (from < from_ || from > read_) {
        read_ = from;
        found_ = {};
    }
    from_ = from;
    if (found_.direction == Direction::Auto && read_ < to) {
        found_ = firstStrong(text_, read_, to);
        read_ = found_.at;
    }
    if (found_.direction != Direction::Auto && found_.at < to) return found_;
    return {to, Direction::Auto};
}

bool OneDirection::holds(std::size_t start, Direction direction) {
    for (const Answer& known : known_) {
        if (known.start == start && known.direction == direction) return known.holds;
    }
    std::swap(known_[0], known_[1]);
    Answer& found = known_[0];
    found = {start, direction, true};
    bool& holds = found.holds;
    std::size_t at = start;
    for (; at < text_.size() && !separatorAt(text_, at); at = std::size_t(g_utf8_next_char(text_.data() + at) - text_.data())) {
        switch (bidiType(g_utf8_get_char(text_.data() + at))) {
            case PANGO_BIDI_TYPE_LRI: case PANGO_BIDI_TYPE_RLI: case PANGO_BIDI_TYPE_FSI: case PANGO_BIDI_TYPE_PDI:
                holds = false;
                break;
            case PANGO_BIDI_TYPE_R: case PANGO_BIDI_TYPE_AL: case PANGO_BIDI_TYPE_RLE: case PANGO_BIDI_TYPE_RLO:
                holds = direction == Direction::RightToLeft;
                break;
            case PANGO_BIDI_TYPE_AN:
                holds = false;
                break;
            case PANGO_BIDI_TYPE_L: case PANGO_BIDI_TYPE_LRE: case PANGO_BIDI_TYPE_LRO: case PANGO_BIDI_TYPE_EN:
                holds = direction != Direction::RightToLeft;
                break;
            default: break;
        }
        if (!holds) break;
    }
    work.directionBytes += at - start;
    return holds;
}

ParagraphDirections::ParagraphDirections(std::string_view text) : text_(text) {
    const ParagraphEnd end = paragraphEnd(text_, 0, text_.size());
    const Direction own = firstStrong(text_, 0, end.at).direction;
    Direction direction = own != Direction::Auto ? own : firstStrong(text_, 0, text_.size()).direction;
    if (direction == Direction::Auto) direction = Direction::LeftToRight;
    read_.push_back({direction, end, 0});
}

void ParagraphDirections::readNext() {
    const Found& last = read_.back();
    const ParagraphEnd end = paragraphEnd(text_, last.end.next, text_.size());
    const Direction own = firstStrong(text_, last.end.next, end.at).direction;
    read_.push_back({own != Direction::Auto ? own : last.direction, end, last.end.next});
}

ParagraphDirections::Found ParagraphDirections::at(std::size_t at) {
    checkPromise(at >= passed_, "ParagraphDirections::at is never asked before where it was last passed");
    if (at < passed_) {
        // (A broken promise, in a release build: read again from the start.)
        *this = ParagraphDirections(text_);
    }
    while (at >= read_.back().end.next && read_.back().end.at < text_.size()) readNext();
    const auto found = std::partition_point(read_.begin(), read_.end(), [&](const Found& f) { return f.end.next <= at; });
    return found == read_.end() ? read_.back() : *found;
}

void ParagraphDirections::pass(std::size_t at) {
    checkPromise(at >= passed_, "ParagraphDirections::pass never moves back");
    passed_ = std::max(passed_, at);
    while (read_.size() > 1 && read_.front().end.next <= passed_) read_.pop_front();
}

namespace {

// The controls of embeddings, overrides and isolates, and what closes them.
constexpr char32_t kLRE = 0x202A, kRLE = 0x202B, kPDF = 0x202C, kLRO = 0x202D, kRLO = 0x202E;
constexpr char32_t kLRI = 0x2066, kRLI = 0x2067, kFSI = 0x2068, kPDI = 0x2069;
constexpr int kMostLevels = 125;

bool isControl(char32_t c) {
    return (c >= kLRE && c <= kRLO) || (c >= kLRI && c <= kPDI);
}

// Characters the bidirectional algorithm takes for a paragraph's end where Pango's layout goes on
// with the same paragraph: the information separators and NEXT LINE.
bool endsBidiParagraph(char32_t c) {
    return (c >= 0x1C && c <= 0x1E) || c == 0x85;
}

}  // namespace

void OpenEmbeddings::reset(Direction direction) {
    direction_ = direction;
    open_.clear();
    overflowIsolates_ = overflowEmbeddings_ = isolates_ = undecided_ = 0;
    stopped_ = false;
}

void OpenEmbeddings::read(char32_t c) {
    const int level = open_.empty() ? (direction_ == Direction::RightToLeft ? 1 : 0) : open_.back().level;
    switch (c) {
        case kLRE: case kRLE: case kLRO: case kRLO: case kLRI: case kRLI: case kFSI: {
            const bool isolate = c >= kLRI;
            bool rightToLeft = c == kRLE || c == kRLO || c == kRLI;
            if (c == kFSI) {
                // (Its level is that of the direction it takes: until its first letter is read,
                // the one a left-to-right isolate would have; replayed, it finds its own.)
                rightToLeft = false;
            }
            const int next = rightToLeft ? (level + 1) | 1 : (level + 2) & ~1;
            if (next <= kMostLevels && overflowIsolates_ == 0 && overflowEmbeddings_ == 0) {
                open_.push_back({c, next, isolate, Direction::Auto, read_});
                if (isolate) ++isolates_;
                if (c == kFSI) ++undecided_;
            } else if (isolate) {
                ++overflowIsolates_;
            } else if (overflowIsolates_ == 0) {
                ++overflowEmbeddings_;
            }
            return;
        }
        case kPDI:
            if (overflowIsolates_ > 0) {
                --overflowIsolates_;
            } else if (isolates_ > 0) {
                overflowEmbeddings_ = 0;
                while (!open_.back().isolate) open_.pop_back();
                if (open_.back().control == kFSI && open_.back().decided == Direction::Auto) --undecided_;
                open_.pop_back();
                --isolates_;
            }
            return;
        case kPDF:
            if (overflowIsolates_ > 0) return;
            if (overflowEmbeddings_ > 0) {
                --overflowEmbeddings_;
            } else if (!open_.empty() && !open_.back().isolate) {
                open_.pop_back();
            }
            return;
        default: break;
    }
    // A letter with a direction decides the innermost isolate it stands in, if that is an FSI
    // not decided yet (an overflowing isolate it stands in keeps it from the one outside).
    if (undecided_ == 0 || overflowIsolates_ > 0) return;
    auto innermost = std::find_if(open_.rbegin(), open_.rend(), [](const Opened& o) { return o.isolate; });
    if (innermost == open_.rend() || innermost->control != kFSI || innermost->decided != Direction::Auto) return;
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    const PangoDirection direction = pango_unichar_direction(c);
    G_GNUC_END_IGNORE_DEPRECATIONS
    if (direction != PANGO_DIRECTION_LTR && direction != PANGO_DIRECTION_RTL) return;
    innermost->decided = direction == PANGO_DIRECTION_LTR ? Direction::LeftToRight : Direction::RightToLeft;
    --undecided_;
}

std::string OpenEmbeddings::at(std::size_t at, Direction direction) {
    checkPromise(at >= read_, "OpenEmbeddings::at is never asked before where it was last asked");
    if (at < read_) {
        read_ = 0;
        reset(direction);
    }
    if (read_ == 0) reset(direction);
    const std::size_t start = read_;
    // The characters that matter: the controls (E2 80 AA..AE, E2 81 A6..A9), the ends of
    // paragraphs, and while an FSI is undecided, every letter.
    while (read_ < at) {
        if (stopped_ || undecided_ == 0) {
            // (Past a bidirectional paragraph's end, only the layout's paragraph end matters.)
            const std::size_t found = text_.substr(read_, at - read_).find_first_of(stopped_ ? "\r\n\xE2" : "\r\n\xE2\x1C\x1D\x1E\xC2");
            if (found == std::string_view::npos) {
                read_ = at;
                break;
            }
            read_ += found;
        }
        if (const auto end = separatorAt(text_, read_)) {
            reset(direction);
            read_ = end->next;
            continue;
        }
        const char32_t c = g_utf8_get_char_validated(text_.data() + read_, gssize(text_.size() - read_));
        const std::size_t next = std::size_t(g_utf8_next_char(text_.data() + read_) - text_.data());
        if (!stopped_ && endsBidiParagraph(c)) {
            stopped_ = true;
            stoppedAt_ = read_;
        } else if (!stopped_ && c < 0x110000 && (undecided_ > 0 || isControl(c))) {
            read(c);
        }
        read_ = std::min(next, text_.size());
    }
    work.embeddingBytes += read_ - start;
    return controls(0, true);
}

std::string OpenEmbeddings::controls(std::size_t split, bool since) const {
    // (One such end laid out before a stretch stops it reading controls as one layout does.)
    if (stopped_) return (stoppedAt_ >= split) == since ? "\x1C" : "";
    std::string controls;
    for (const Opened& o : open_) {
        if ((o.at >= split) != since) continue;
        char32_t c = o.control;
        if (c == kFSI && o.decided != Direction::Auto) c = o.decided == Direction::RightToLeft ? kRLI : kLRI;
        char buffer[6];
        controls.append(buffer, std::size_t(g_unichar_to_utf8(gunichar(c), buffer)));
    }
    return controls;
}

namespace {

// Whether the character at byte `at` has a script of its own (a letter, a mark's base), as
// Pango's itemizing reads it: not one of the common characters nor a mark.
bool hasOwnScript(std::string_view text, std::size_t at) {
    const GUnicodeScript script = g_unichar_get_script(g_utf8_get_char(text.data() + at));
    return script != G_UNICODE_SCRIPT_COMMON && script != G_UNICODE_SCRIPT_INHERITED &&
           script != G_UNICODE_SCRIPT_UNKNOWN;
}

std::string_view characterAt(std::string_view text, std::size_t at) {
    return text.substr(at, std::size_t(g_utf8_next_char(text.data() + at) - (text.data() + at)));
}

bool variationSelector(gunichar c) {
    return (c >= 0xFE00 && c <= 0xFE0F) || (c >= 0xE0100 && c <= 0xE01EF);
}

// The cluster of characters drawn as one that holds byte `at` (a flag's two letters, an emoji with
// its modifier or selector, a sequence joined by ZWJ, a letter and its marks), up to `end` at most,
// as Pango's reading of where a caret may stand finds it within kReach bytes either side.
std::string_view clusterAround(std::string_view text, std::size_t at, std::size_t end) {
    constexpr std::size_t kReach = 64;
    const std::size_t from = characterStart(text, at > kReach ? at - kReach : 0);
    const std::size_t to = characterStart(text, std::min(end, at + kReach), true);
    const std::string_view window = text.substr(from, to - from);
    std::vector<PangoLogAttr> attrs(std::size_t(g_utf8_strlen(window.data(), gssize(window.size()))) + 1);
    pango_get_log_attrs(window.data(), int(window.size()), -1, pango_context_get_language(detail::pangoContext()),
                        attrs.data(), int(attrs.size()));
    std::size_t start = at, k = from;
    for (std::size_t index = 0; k < to; ++index) {
        if (attrs[index].is_cursor_position) {
            if (k > at) break;
            start = k;
        }
        k = std::size_t(g_utf8_next_char(text.data() + k) - text.data());
    }
    return text.substr(start, std::min(k, end) - start);
}

// The character drawn at byte `at` as what stands before a stretch from `end` has it: with the
// variation selectors after it (a few at most; an emoji's selector decides its presentation, and
// so the font of what follows it), and an emoji's modifier with the emoji it modifies.
std::string_view drawnAt(std::string_view text, std::size_t at, std::size_t end) {
    constexpr int kSelectors = 4;
    std::size_t next = std::size_t(g_utf8_next_char(text.data() + at) - text.data());
    for (int n = 0; n < kSelectors && next < end && variationSelector(g_utf8_get_char(text.data() + next)); ++n) {
        next = std::size_t(g_utf8_next_char(text.data() + next) - text.data());
    }
    const gunichar c = g_utf8_get_char(text.data() + at);
    if (c >= 0x1F3FB && c <= 0x1F3FF && at > 0) at = characterStart(text, at - 1);
    return text.substr(at, next - at);
}

}  // namespace

std::string_view directionMark(std::string_view character) {
    switch (bidiType(g_utf8_get_char(character.data()))) {
        case PANGO_BIDI_TYPE_L: return "\u200E";   // LEFT-TO-RIGHT MARK
        case PANGO_BIDI_TYPE_R: return "\u200F";   // RIGHT-TO-LEFT MARK
        case PANGO_BIDI_TYPE_AL: return "\u061C";  // ARABIC LETTER MARK
        default: return character;
    }
}

FontRole fontRole(std::string_view text, std::size_t at) {
    const gunichar c = g_utf8_get_char(text.data() + at);
    if (c == '\t' || c == 0x2028 || c == 0x2029 || c == '\n' || c == '\r' || isControl(char32_t(c)) ||
        endsBidiParagraph(char32_t(c))) {
        return FontRole::Apart;
    }
    const GUnicodeType type = g_unichar_type(c);
    const bool nothing = type == G_UNICODE_CONTROL ||
                         (type == G_UNICODE_FORMAT && !((c >= 0x600 && c <= 0x6FF) || c == 0x70F || c == 0x8E2)) ||
                         type == G_UNICODE_SURROGATE || (type == G_UNICODE_SPACE_SEPARATOR && c != 0x1680) ||
                         variationSelector(c);
    return nothing ? FontRole::Nothing : FontRole::Drawn;
}

void IsolateEnds::step(std::vector<Open>& stack, std::size_t& read, bool& stopped, std::vector<Open>* ended) {
    if (const auto end = separatorAt(text_, read)) {
        stack.clear();
        stopped = false;
        read = end->next;
        return;
    }
    const gunichar c = g_utf8_get_char(text_.data() + read);
    const std::size_t at = read;
    read = std::size_t(g_utf8_next_char(text_.data() + read) - text_.data());
    if (stopped) return;
    if (endsBidiParagraph(char32_t(c))) {
        // (Past it one layout reads no control.)
        stack.clear();
        stopped = true;
    } else if (c == kLRI || c == kRLI || c == kFSI) {
        if (stack.size() < std::size_t(kMostLevels)) stack.push_back({at, std::string_view::npos, {}, false});
    } else if (c == kPDI && !stack.empty()) {
        if (ended) ended->push_back({stack.back().start, at, {}, false});
        stack.pop_back();
    }
}

std::string_view IsolateEnds::after(std::size_t end, bool controls) const {
    std::size_t k = std::size_t(g_utf8_next_char(text_.data() + end) - text_.data());
    for (; k < text_.size() && !separatorAt(text_, k); k = std::size_t(g_utf8_next_char(text_.data() + k) - text_.data())) {
        work.embeddingBytes += 1;
        const gunichar c = g_utf8_get_char(text_.data() + k);
        if (controls) {
            // (Up to a control: the end of the isolate around it, or another, which may be open to
            // the paragraph's end. Each PDI's search ends before the next one's starts.)
            if (isControl(char32_t(c)) || endsBidiParagraph(char32_t(c))) break;
        } else if (isControl(char32_t(c))) {
            continue;
        }
        switch (bidiType(c)) {
            case PANGO_BIDI_TYPE_L: case PANGO_BIDI_TYPE_R: case PANGO_BIDI_TYPE_AL: case PANGO_BIDI_TYPE_EN:
            case PANGO_BIDI_TYPE_AN:
                return directionMark(characterAt(text_, k));
            default: break;
        }
    }
    return {};
}

std::string IsolateEnds::at(std::size_t at, std::size_t since) {
    checkPromise(at >= read_, "IsolateEnds::at is never asked before where it was last asked");
    if (at < read_) *this = IsolateEnds(text_);
    const std::size_t start = read_;
    // The isolates open at `at`: read on to it (only the controls and paragraph ends matter).
    while (read_ < at) {
        const std::size_t found = text_.substr(read_, at - read_).find_first_of("\r\n\xE2\x1C\x1D\x1E\xC2");
        if (found == std::string_view::npos) {
            read_ = at;
            break;
        }
        read_ += found;
        step(open_, read_, stopped_, nullptr);
    }
    work.embeddingBytes += read_ - start;
    // (Only those opened since `since` have characters before them there.)
    const auto first = std::find_if(open_.begin(), open_.end(), [&](const Open& o) { return o.start >= since; });
    if (first == open_.end()) return {};
    // Their ends: read on ahead (from where that was, or from here) until the outermost's is
    // found or its paragraph ends, keeping each end found on the way.
    if (ahead_ < read_) {
        ahead_ = read_;
        aheadOpen_ = open_;
        aheadStopped_ = stopped_;
        stoppedAt_.reset();
        stoppedMark_.reset();
        ended_.clear();
    }
    const std::size_t outermost = first->start;
    const std::size_t aheadFrom = ahead_;
    while (!aheadStopped_ && (ended_.empty() || ended_.back().start != outermost)) {
        const std::size_t found = text_.substr(ahead_).find_first_of("\r\n\xE2\x1C\x1D\x1E\xC2");
        if (found == std::string_view::npos) {
            ahead_ = text_.size();
            break;
        }
        ahead_ += found;
        if (separatorAt(text_, ahead_)) break;  // (the rest are open to the paragraph's end)
        const std::size_t stepped = ahead_;
        step(aheadOpen_, ahead_, aheadStopped_, &ended_);
        if (aheadStopped_) {
            // (A bidirectional paragraph's end: one layout reads no PDI past it, and what
            // stands after it follows the outermost isolate.)
            stoppedAt_ = stepped;
            break;
        }
    }
    work.embeddingBytes += ahead_ - aheadFrom;
    // (Ends found before here are of isolates closed already.)
    ended_.erase(ended_.begin(), std::find_if(ended_.begin(), ended_.end(), [&](const Open& o) { return o.end >= read_; }));
    std::string closing;
    auto ended = ended_.end();  // (ends are found in the order the isolates close: innermost first)
    for (auto open = open_.rbegin(); open != open_.rend() && open->start >= since; ++open) {
        ended = std::find_if(ended == ended_.end() ? ended_.begin() : ended, ended_.end(),
                             [&](const Open& o) { return o.start == open->start; });
        if (ended == ended_.end()) {
            // Open to its paragraph's end (nothing stands after it), or to an end of the
            // bidirectional algorithm's: that, and the first letter or digit after it.
            if (stoppedAt_ && *stoppedAt_ >= read_) {
                if (!stoppedMark_) stoppedMark_ = after(*stoppedAt_, false);
                closing += "\x1C" + std::string(*stoppedMark_);
            }
            break;
        }
        if (!ended->found) {
            ended->mark = after(ended->end, true);
            ended->found = true;
        }
        closing += "\u2069";
        closing += ended->mark;
    }
    return closing;
}

Surroundings::Before Surroundings::before(std::size_t from) {
    checkPromise(from >= asked_, "Surroundings::before is never asked before where it was last asked");
    if (from < asked_) *this = Surroundings(text_);
    // Back from `from` to where it was last asked, until both are known: the last letter of a
    // script before it, and the last character drawn, with the tabs, line separators and
    // controls between.
    bool letterKnown = false, previousKnown = false, strongKnown = false;
    std::string between;  // (backwards)
    for (std::size_t k = from; k > asked_ && !(letterKnown && previousKnown && strongKnown);) {
        k = characterStart(text_, k - 1);
        work.scriptBytes += 1;
        if (separatorAt(text_, k)) {
            if (!letterKnown) letter_.reset();
            if (!previousKnown) previous_.reset(), between_.clear();
            if (!strongKnown) strong_.reset();
            letterKnown = previousKnown = strongKnown = true;
            break;
        }
        if (!strongKnown) {
            const gunichar c = g_utf8_get_char(text_.data() + k);
            const PangoBidiType type = bidiType(c);
            if (type == PANGO_BIDI_TYPE_L || type == PANGO_BIDI_TYPE_R || type == PANGO_BIDI_TYPE_AL) {
                strong_ = characterAt(text_, k);
                strongKnown = true;
            } else if (isControl(char32_t(c)) || endsBidiParagraph(char32_t(c))) {
                strong_.reset();
                strongKnown = true;
            }
        }
        if (!previousKnown) {
            const FontRole role = fontRole(text_, k);
            if (role == FontRole::Drawn) {
                previous_ = drawnAt(text_, k, from);
                between_.clear();
                previousKnown = true;
            } else if (role == FontRole::Apart && between.size() < kBetween) {
                between.insert(0, characterAt(text_, k));
            }
        }
        if (!letterKnown && hasOwnScript(text_, k)) {
            letter_ = characterAt(text_, k);
            letterKnown = true;
        }
    }
    between_ += between;
    if (between_.size() > kBetween) between_.erase(0, between_.size() - kBetween);
    std::size_t cut = 0;
    while (cut < between_.size() && (between_[cut] & 0xC0) == 0x80) ++cut;
    between_.erase(0, cut);
    asked_ = from;
    Before found;
    found.previous = previous_;
    found.between = between_;
    if (strong_) {
        found.strong = directionMark(*strong_);
        found.strongIsPrevious = previous_ && strong_->data() == previous_->data();
    }
    if (letter_) {
        if (!previous_ || !hasOwnScript(text_, std::size_t(previous_->data() - text_.data()))) found.script = letter_;
        return found;
    }
    // None before it: the first after it in its paragraph.
    found.script = search(ahead_, from, [&](std::size_t k) { return hasOwnScript(text_, k) ? Step::Found : Step::On; });
    return found;
}

template <typename Look>
std::optional<std::string_view> Surroundings::search(Search& search, std::size_t from, Look look) {
    // What a search from an earlier start found stands for a later one that has not passed it.
    if (!search.known || search.at < from || from < search.from) {
        search.known = true;
        search.hit = false;
        search.apart.reset();
        std::size_t k = from;
        for (; k < text_.size() && !separatorAt(text_, k); k = std::size_t(g_utf8_next_char(text_.data() + k) - text_.data())) {
            work.scriptBytes += 1;
            const Step step = look(k);
            search.hit = step == Step::Found;
            if (step != Step::On) break;
            if (fontRole(text_, k) == FontRole::Apart) search.apart = k;
        }
        search.at = k;
    }
    if (search.apart && *search.apart < from) search.apart.reset();
    search.from = from;
    return search.hit ? std::optional(characterAt(text_, search.at)) : std::nullopt;
}

std::optional<std::string_view> Surroundings::after(std::size_t to) {
    checkPromise(to >= after_.from, "Surroundings::after is never asked before where it was last asked");
    const auto found =
        search(after_, to, [&](std::size_t k) { return fontRole(text_, k) == FontRole::Drawn ? Step::Found : Step::On; });
    if (!found) return std::nullopt;
    // (From it: what stands before it is the stretch's.)
    const std::string_view cluster = clusterAround(text_, std::size_t(found->data() - text_.data()), text_.size());
    return std::string_view(found->data(), std::size_t(cluster.data() + cluster.size() - found->data()));
}

std::optional<std::string_view> Surroundings::apartBeforeAfter() const {
    return after_.apart ? std::optional(characterAt(text_, *after_.apart)) : std::nullopt;
}

std::optional<std::string_view> Surroundings::strongAfter(std::size_t to) {
    checkPromise(to >= strongAhead_.from, "Surroundings::strongAfter is never asked before where it was last asked");
    return search(strongAhead_, to, [&](std::size_t k) {
        const gunichar c = g_utf8_get_char(text_.data() + k);
        switch (bidiType(c)) {
            case PANGO_BIDI_TYPE_L: case PANGO_BIDI_TYPE_R: case PANGO_BIDI_TYPE_AL: case PANGO_BIDI_TYPE_EN:
            case PANGO_BIDI_TYPE_AN:
                return Step::Found;
            default:
                return isControl(char32_t(c)) || endsBidiParagraph(char32_t(c)) ? Step::Stop : Step::On;
        }
    });
}

namespace {

// LongRuns reads a stretch of this many bytes at a time, and this many on either side of it
// again: where a line may break depends on the characters about the place.
constexpr std::size_t kRunStretch = 4 << 10, kRunEdge = 64;

}  // namespace

void LongRuns::read() {
    const std::size_t from = read_;
    const std::size_t to = characterStart(text_, std::min(text_.size(), from + kRunStretch), true);
    const std::size_t before = characterStart(text_, from > kRunEdge ? from - kRunEdge : 0, false);
    const std::size_t after = characterStart(text_, std::min(text_.size(), to + kRunEdge), true);
    const std::string_view stretch = text_.substr(before, after - before);
    const auto characters = std::size_t(g_utf8_strlen(stretch.data(), gssize(stretch.size())));
    attrs_.resize(characters + 1);
    pango_get_log_attrs(stretch.data(), int(stretch.size()), -1, pango_context_get_language(detail::pangoContext()),
                        attrs_.data(), int(attrs_.size()));
    work.breakBytes += stretch.size();
    // A line may break at each place in [from, to) so marked (the stretch's own first place is
    // never marked: it is read from the stretch before), and at the text's end.
    std::size_t at = before;
    for (std::size_t index = 0; at < to; ++index) {
        if (at >= from && at > 0 && attrs_[index].is_line_break) {
            if (at - runStart_ > kRunBytes) found_.push_back({runStart_, at});
            runStart_ = at;
        }
        at = std::size_t(g_utf8_next_char(text_.data() + at) - text_.data());
    }
    read_ = to;
    if (read_ == text_.size()) {
        if (read_ - runStart_ > kRunBytes) found_.push_back({runStart_, read_});
        runStart_ = read_;
    }
}

std::optional<Unbreakable> LongRuns::first(std::size_t from, std::size_t to) {
    checkPromise(from >= passed_, "LongRuns::first is never asked from before where it was last passed");
    for (;;) {
        for (const Unbreakable& run : found_) {
            if (run.end > from) return run.begin < to ? std::optional(run) : std::nullopt;
        }
        // None ended yet after `from`: the run being read, once it is known to be long and to
        // reach `to`; none when it starts at `to` or later.
        if (runStart_ >= to) return std::nullopt;
        if (read_ - runStart_ > kRunBytes && read_ >= to && read_ > from) return Unbreakable{runStart_, read_};
        read();
    }
}

void LongRuns::pass(std::size_t at) {
    checkPromise(at >= passed_, "LongRuns::pass never moves back");
    passed_ = std::max(passed_, at);
    while (!found_.empty() && found_.front().end <= at) found_.pop_front();
}

bool holdsLongRun(std::string_view text) {
    if (text.size() <= kRunBytes) return false;
    // (A digest's answer given to another text would only lay that one out another way, with the
    // same lines.)
    static std::unordered_map<std::size_t, bool> answers;
    if (answers.size() >= 4096) answers.clear();
    const auto [answer, fresh] = answers.try_emplace(std::hash<std::string_view>{}(text));
    if (fresh) answer->second = LongRuns(text).first(0, text.size()).has_value();
    return answer->second;
}

}  // namespace platform::paragraphs
