#include "platform/views/text/LongTextEdges.h"

#include <algorithm>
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
