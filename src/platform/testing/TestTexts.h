#pragma once
// Long texts as people paste them, that do not repeat: Chinese, Latin words, emoji (with skin
// tones, flags and families), accented letters, Arabic and Hebrew words, alone or mixed, drawn from
// a fixed seed, so that a test or a benchmark lays out the same text on every run and no stretch of
// it equals another (a text of one phrase over and over would be measured once a stretch).
// variedText is one paragraph (no line breaks); variedLines is a list of short lines; linesAfter is
// a line of words and lines without letters after it.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <string_view>

#include "platform/core/Utf8.h"

namespace platform::test {

enum class TextKind {
    Chinese,   // characters with no spaces, now and then a comma or a full stop
    Latin,     // words of letters between spaces, now and then a comma or a full stop
    Emoji,     // faces and gestures with skin tones, hearts, flags, families (joined sequences)
    Flags,     // flags only: pairs of regional indicators, one after the other
    Families,  // family emoji only: people joined by zero-width joiners
    Accents,   // words of letters carrying combining accents
    Mixed,     // Chinese, Latin words and emoji, a few characters or words of each at a time
    Arabic,    // words of Arabic letters (now and then with vowel marks), an Arabic comma now and then
    Hebrew,    // words of Hebrew letters, now and then a comma or a full stop
    // Both directions: Arabic and Hebrew words, Latin words and numbers (which have no direction
    // of their own), one word at a time.
    BothDirections,
};

namespace texts_detail {

// A piece of `kind` drawn from `next`.
template <typename Next>
std::string piece(TextKind kind, Next& next) {
    static const char32_t tones[] = {0x1F3FB, 0x1F3FC, 0x1F3FD, 0x1F3FE, 0x1F3FF};
    static const char32_t faces[] = {0x1F600, 0x1F602, 0x1F60D, 0x1F62D, 0x1F970, 0x1F914, 0x1F389, 0x1F431};
    static const char32_t hands[] = {0x1F44D, 0x1F44B, 0x1F64F, 0x1F44F};
    static const char* const flags[] = {"CN", "FR", "JP", "DE", "BR", "GB", "US", "IT", "KR", "CA", "ES", "IN"};
    static const char32_t people[] = {0x1F468, 0x1F469, 0x1F467, 0x1F466};
    static const char32_t accents[] = {0x0301, 0x0300, 0x0308, 0x0302, 0x0327, 0x0303};
    static const char32_t harakat[] = {0x064E, 0x064F, 0x0650, 0x0651, 0x0652};
    std::string s;
    const auto letter = [&] { appendUtf8(s, U'a' + next() % 26); };
    // Arabic letters: beh to ghain, feh to yeh.
    const auto arabicLetter = [&] {
        const char32_t k = next() % 29;
        appendUtf8(s, k < 19 ? 0x0628 + k : 0x0641 + (k - 19));
    };
    const auto flag = [&] {
        for (const char* c = flags[next() % std::size(flags)]; *c; ++c) appendUtf8(s, 0x1F1E6 + (*c - 'A'));
    };
    const auto family = [&] {
        const int members = 2 + int(next() % 3);
        for (int i = 0; i < members; ++i) {
            if (i) appendUtf8(s, 0x200D);
            appendUtf8(s, people[next() % std::size(people)]);
        }
    };
    switch (kind) {
        case TextKind::Chinese:
            for (int i = 1 + int(next() % 12); i > 0; --i) appendUtf8(s, 0x4E00 + next() % (0x9FA5 - 0x4E00));
            if (next() % 4 == 0) s += next() % 2 ? "，" : "。";
            break;
        case TextKind::Latin:
            if (next() % 6 == 0) appendUtf8(s, U'A' + next() % 26);
            for (int i = 1 + int(next() % 10); i > 0; --i) letter();
            if (next() % 8 == 0) s += next() % 2 ? "," : ".";
            s += ' ';
            break;
        case TextKind::Emoji:
            switch (next() % 5) {
                case 0: appendUtf8(s, faces[next() % std::size(faces)]); break;
                case 1:
                    appendUtf8(s, hands[next() % std::size(hands)]);
                    appendUtf8(s, tones[next() % std::size(tones)]);
                    break;
                case 2: s += "\u2764\uFE0F"; break;
                case 3: flag(); break;
                default: family(); break;
            }
            break;
        case TextKind::Flags: flag(); break;
        case TextKind::Families: family(); break;
        case TextKind::Accents:
            for (int i = 1 + int(next() % 8); i > 0; --i) {
                letter();
                for (int k = int(next() % 3); k > 0; --k) appendUtf8(s, accents[next() % std::size(accents)]);
            }
            s += ' ';
            break;
        case TextKind::Arabic:
            for (int i = 2 + int(next() % 7); i > 0; --i) {
                arabicLetter();
                if (next() % 5 == 0) appendUtf8(s, harakat[next() % std::size(harakat)]);
            }
            if (next() % 8 == 0) s += next() % 2 ? "\u060C" : ".";
            s += ' ';
            break;
        case TextKind::Hebrew:
            for (int i = 2 + int(next() % 6); i > 0; --i) appendUtf8(s, 0x05D0 + next() % 27);
            if (next() % 8 == 0) s += next() % 2 ? "," : ".";
            s += ' ';
            break;
        case TextKind::BothDirections:
            switch (next() % 8) {
                case 0: case 1: case 2: s = piece(TextKind::Arabic, next); break;
                case 3: case 4: s = piece(TextKind::Hebrew, next); break;
                case 5: case 6: s = piece(TextKind::Latin, next); break;
                default: s = std::to_string(next() % 100000) + (next() % 2 ? ": " : " "); break;
            }
            break;
        case TextKind::Mixed: {
            // Mostly Chinese and Latin, as people write; now and then an emoji.
            const std::uint32_t r = next() % 16;
            s = piece(r < 7 ? TextKind::Chinese : r < 14 ? TextKind::Latin : TextKind::Emoji, next);
            break;
        }
    }
    return s;
}

}  // namespace texts_detail

// A text of `kind` of at most `bytes` bytes (as close to it as its pieces come), from `seed`.
inline std::string variedText(std::size_t bytes, TextKind kind, std::uint32_t seed = 1) {
    std::mt19937 engine(seed);
    const auto next = [&] { return std::uint32_t(engine()); };
    std::string text;
    text.reserve(bytes);
    for (;;) {
        const std::string piece = texts_detail::piece(kind, next);
        if (text.size() + piece.size() > bytes) return text;
        text += piece;
    }
}

// A text of `kind` in short lines, one to three pieces each (as a list, a poem or a pasted log
// is), now and then a line of a number alone or an empty one, of at most `bytes` bytes.
inline std::string variedLines(std::size_t bytes, TextKind kind, std::uint32_t seed = 1) {
    std::mt19937 engine(seed);
    const auto next = [&] { return std::uint32_t(engine()); };
    std::string text;
    text.reserve(bytes);
    for (;;) {
        std::string line = text.empty() ? "" : "\n";
        if (const std::uint32_t r = next() % 16; r == 0) {
            line += std::to_string(next() % 1000) + ".";
        } else if (r != 1) {
            for (int i = 1 + int(next() % 3); i > 0; --i) {
                line += texts_detail::piece(kind, next);
            }
        }
        if (text.size() + line.size() > bytes) return text;
        text += line;
    }
}

// A run with no place to break a line between words, as a pasted number, key or word with no
// spaces is: digits, or lower case letters, that do not repeat, of `bytes` bytes.
enum class Unbroken { Digits, Letters };

inline std::string unbrokenRun(std::size_t bytes, Unbroken kind, std::uint32_t seed = 1) {
    std::mt19937 engine(seed);
    std::string text(bytes, ' ');
    for (char& c : text) c = kind == Unbroken::Digits ? char('0' + engine() % 10) : char('a' + engine() % 26);
    return text;
}

// A text as a hostile or careless peer pastes it, of at most `bytes` bytes: words of Arabic,
// Hebrew, Latin and Chinese, numbers, emoji sequences, letters with marks, bidi controls
// (embeddings, overrides, isolates and marks, opened and closed or left open), tabs and every
// character that ends a paragraph or breaks a line, among runs of 200 to `longestRun` bytes with
// no place to break a line between words: digits, letters, Arabic letters, Thai, a link, base64,
// a path, words joined by no-break spaces or word joiners, runs ending in a mark or a joined
// emoji, letters split by soft hyphens, runs after a tab. One paragraph ends now and then, and no
// stretch repeats another.
inline std::string mixedRuns(std::size_t bytes, std::uint32_t seed, std::size_t longestRun = 20'000) {
    std::mt19937 engine(seed);
    const auto next = [&] { return std::uint32_t(engine()); };
    const auto pick = [&](std::initializer_list<const char*> options) { return options.begin()[next() % options.size()]; };
    const auto code = [](char32_t c) {
        std::string s;
        appendUtf8(s, c);
        return s;
    };
    // A run with no place to break of about `length` bytes.
    const auto run = [&](std::size_t length) {
        std::string s;
        const std::uint32_t kind = next() % 12;
        while (s.size() < length) {
            switch (kind) {
                case 0: s += char('0' + next() % 10); break;
                case 1: s += char('a' + next() % 26); break;
                case 2: appendUtf8(s, 0x0628 + next() % 19); break;           // Arabic letters
                case 3: appendUtf8(s, 0x0E01 + next() % 46); break;           // Thai
                case 4:
                    s += s.empty() ? "https://example.com/" : "";
                    s += char('a' + next() % 26);
                    if (next() % 9 == 0) s += pick({"%20", "-", "_", ".", "%E4"});
                    break;
                case 5: s += "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/"[next() % 64]; break;
                case 6:
                    s += s.empty() ? "/home/" : "";
                    s += char('a' + next() % 26);
                    if (next() % 7 == 0) s += "_";
                    break;
                case 7:                                                            // words joined by NBSP
                    s += char('a' + next() % 26);
                    if (next() % 5 == 0) s += "\u00A0";
                    break;
                case 8:                                                            // by word joiners
                    s += char('a' + next() % 26);
                    if (next() % 5 == 0) s += "\u2060";
                    break;
                case 9:                                                            // split by soft hyphens
                    s += char('a' + next() % 26);
                    if (next() % 6 == 0) s += "\u00AD";
                    break;
                case 10: s += "\u00A0"; break;                                     // no-break spaces alone
                default: s += char('0' + next() % 10); break;
            }
        }
        if (next() % 4 == 0) s += next() % 2 ? "\u0301" : "\u200D\U0001F469";  // ends in a mark or a joiner
        return s;
    };
    static const char* const separators[] = {"\n", "\r\n", "\r", "\u2029", "\u2028", "\v", "\u0085", "\f"};
    static const char* const controls[] = {"\u202A", "\u202B", "\u202D", "\u202E", "\u202C", "\u2066",
                                           "\u2067", "\u2068", "\u2069", "\u200E", "\u200F", "\u061C"};
    std::string text;
    text.reserve(bytes);
    for (;;) {
        std::string piece;
        const std::uint32_t r = next() % 100;
        if (r < 14) piece = texts_detail::piece(TextKind::Arabic, next);
        else if (r < 22) piece = texts_detail::piece(TextKind::Hebrew, next);
        else if (r < 40) piece = texts_detail::piece(TextKind::Latin, next);
        else if (r < 52) piece = texts_detail::piece(TextKind::Chinese, next);
        else if (r < 57) piece = texts_detail::piece(TextKind::Emoji, next);
        else if (r < 60) piece = texts_detail::piece(TextKind::Accents, next);
        else if (r < 65) piece = std::to_string(next() % 1'000'000) + pick({" ", ", ", ": ", ""});
        else if (r < 71) piece = controls[next() % std::size(controls)];
        else if (r < 73) piece = "\t";
        else if (r < 78) piece = separators[next() % std::size(separators)];
        else if (r < 80) piece = "\t" + run(200 + next() % 400);
        else if (r < 84) {
            // Mostly runs of a few hundred bytes, now and then a long one.
            const std::size_t most = std::max<std::size_t>(longestRun, 201);
            const std::size_t length = next() % 5 ? 200 + next() % 800 : 200 + next() % (most - 199);
            piece = run(length) + pick({" ", "", ". ", "\n"});
        } else piece = code(0x4E00 + next() % 0x5000) + " ";
        // (A long run that does not fit makes way for shorter pieces.)
        if (text.size() + piece.size() > bytes) {
            if (piece.size() < 64) return text;
            continue;
        }
        text += piece;
    }
}

// Lines with no letter of either direction, which take the direction of the line before them:
// blank lines, numbers and prices, emoji (no flags: a regional indicator is a letter read left
// to right), punctuation.
enum class Letterless { Empty, Numbers, Emoji, Punctuation };

// The `n`-th line of `kind`.
inline std::string letterlessLine(Letterless kind, int n) {
    static const char* const emoji[] = {"😀", "👍🏽👍", "❤️", "👨‍👩‍👧 🎉", "🐱🐱🐱"};
    switch (kind) {
        case Letterless::Empty: return {};
        case Letterless::Numbers: return n % 3 ? std::to_string(n * 7919 % 100000) : "¥" + std::to_string(n) + ".50";
        case Letterless::Emoji: return emoji[std::size_t(n) % std::size(emoji)];
        case Letterless::Punctuation: return n % 2 ? "... !?" : "-- * --  (" + std::to_string(n % 10) + ")";
    }
    return {};
}

// `first` (a line of words), then lines of `kind`, of at most `bytes` bytes (a list pasted after a
// greeting; a hostile peer's word and a million blank lines), each after the next of `breaks` in
// turn.
inline std::string linesAfter(std::string first, Letterless kind, std::size_t bytes,
                              std::initializer_list<std::string_view> breaks = {"\n"}) {
    for (int n = 0;; ++n) {
        std::string line(breaks.begin()[std::size_t(n) % breaks.size()]);
        line += letterlessLine(kind, n);
        if (first.size() + line.size() > bytes) return first;
        first += line;
    }
}

// What a benchmark names the characters that end a paragraph or a line by: "lf" "\n", "cr" "\r",
// "crlf", "ps" U+2029 (PARAGRAPH SEPARATOR), "ls" U+2028 (LINE SEPARATOR), "vt" a vertical tab,
// "nel" U+0085 (NEXT LINE), "ff" a form feed.
inline std::optional<std::string_view> namedBreak(std::string_view name) {
    static const struct {
        std::string_view name, text;
    } breaks[] = {{"lf", "\n"},      {"cr", "\r"}, {"crlf", "\r\n"},   {"ps", "\u2029"},
                  {"ls", "\u2028"}, {"vt", "\v"}, {"nel", "\u0085"}, {"ff", "\f"}};
    for (const auto& b : breaks) {
        if (b.name == name) return b.text;
    }
    return std::nullopt;
}

// The text a benchmark names by `name`: "mixed" (variedText of TextKind::Mixed), "chinese" and
// "latin" (variedText of those kinds), "arabic-lines" (variedLines of TextKind::Arabic), "digits"
// and "letters" (unbrokenRun), "letter-runs" (runs of letters of 100 to 1,000 bytes between
// spaces), or a first line and letterless lines after it,
// "FIRST+LINES" with FIRST one of arabic, hebrew, latin and LINES one of empty, numbers, emoji,
// punctuation, each line after a "\n" or, named "FIRST+LINES/BREAK", after BREAK (namedBreak);
// none for another name.
inline std::optional<std::string> namedText(const std::string& name, std::size_t bytes) {
    if (name == "mixed") return variedText(bytes, TextKind::Mixed);
    if (name == "chinese") return variedText(bytes, TextKind::Chinese);
    if (name == "latin") return variedText(bytes, TextKind::Latin);
    if (name == "digits") return unbrokenRun(bytes, Unbroken::Digits);
    if (name == "letters") return unbrokenRun(bytes, Unbroken::Letters);
    if (name == "letter-runs") {
        // Runs of letters of 100 to 1,000 bytes, a space between two.
        std::string text;
        for (std::uint32_t n = 1; text.size() < bytes; ++n) {
            text += unbrokenRun(100 + n * 7919 % 900, Unbroken::Letters, n) + " ";
        }
        return text.substr(0, bytes);
    }
    if (name == "arabic-lines") return variedLines(bytes, TextKind::Arabic);
    const std::size_t plus = name.find('+'), slash = name.find('/');
    if (plus == std::string::npos) return std::nullopt;
    std::string_view lineBreak = "\n";
    if (slash != std::string::npos) {
        const std::optional<std::string_view> named = namedBreak(std::string_view(name).substr(slash + 1));
        if (!named || slash < plus) return std::nullopt;
        lineBreak = *named;
    }
    const std::string first = name.substr(0, plus), lines = name.substr(plus + 1, slash - plus - 1);
    const char* const word = first == "arabic" ? "حسنا" : first == "hebrew" ? "שלום" : first == "latin" ? "hello" : nullptr;
    const std::optional<Letterless> kind = lines == "empty"         ? std::optional(Letterless::Empty)
                                           : lines == "numbers"     ? std::optional(Letterless::Numbers)
                                           : lines == "emoji"       ? std::optional(Letterless::Emoji)
                                           : lines == "punctuation" ? std::optional(Letterless::Punctuation)
                                                                    : std::nullopt;
    if (!word || !kind) return std::nullopt;
    return linesAfter(word, *kind, bytes, {lineBreak});
}

}  // namespace platform::test
