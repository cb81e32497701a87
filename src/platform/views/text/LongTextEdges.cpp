#include "platform/views/text/LongTextEdges.h"

#include <algorithm>

#include <pango/pango.h>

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

namespace {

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

Strong StrongLetters::first(std::size_t from, std::size_t to) {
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

ParagraphDirections::ParagraphDirections(std::string_view text) : text_(text) {
    end_ = paragraphEnd(text_, 0, text_.size());
    const Direction own = firstStrong(text_, 0, end_.at).direction;
    direction_ = own != Direction::Auto ? own : firstStrong(text_, 0, text_.size()).direction;
    if (direction_ == Direction::Auto) direction_ = Direction::LeftToRight;
}

ParagraphDirections::Found ParagraphDirections::at(std::size_t at) {
    while (at >= end_.next && end_.at < text_.size()) {
        const ParagraphEnd end = paragraphEnd(text_, end_.next, text_.size());
        if (const Direction own = firstStrong(text_, end_.next, end.at).direction; own != Direction::Auto) {
            direction_ = own;
        }
        end_ = end;
    }
    return {direction_, end_};
}

}  // namespace platform::paragraphs
