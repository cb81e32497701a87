#include "platform/core/LinkDetector.h"

#include <memory>
#include <mutex>

#include <unicode/regex.h>
#include <unicode/unistr.h>

#include "platform/core/Log.h"

namespace platform {

namespace {

// A scheme, "www.", or a host whose last label is a common top-level domain; then the printable
// ASCII characters a link can hold (not quotes or angle brackets), so that a Chinese text or
// full-width punctuation right after a link ends it. Case-insensitive.
#define LINK_CHAR R"([\x21\x23-\x3b\x3d\x3f-\x7e])"
constexpr const char* kLinkPattern =
    R"((?:(?:https?|ftp)://)" LINK_CHAR R"(+)"
    R"(|www\.)" LINK_CHAR R"(+)"
    R"(|(?<![a-z0-9@.-])(?:[a-z0-9](?:[a-z0-9-]*[a-z0-9])?\.)+(?:com|cn|net|org|edu|gov|io|me|info|biz|co|cc|tv)(?![a-z0-9-]))"
    R"((?:[/?#])" LINK_CHAR R"(*)?))";
#undef LINK_CHAR

// Characters a sentence may end with, which a link does not take at its end.
bool endsSentence(UChar c) {
    switch (c) {
        case '.': case ',': case ';': case ':': case '!': case '?': case ')': case ']': case '}':
            return true;
        default:
            return false;
    }
}

const icu::RegexPattern& linkPattern() {
    static const std::unique_ptr<icu::RegexPattern> pattern = [] {
        UErrorCode status = U_ZERO_ERROR;
        UParseError where{};
        std::unique_ptr<icu::RegexPattern> p(icu::RegexPattern::compile(
            icu::UnicodeString::fromUTF8(kLinkPattern), UREGEX_CASE_INSENSITIVE, where, status));
        if (U_FAILURE(status)) throw std::logic_error(std::string("link pattern: ") + u_errorName(status));
        return p;
    }();
    return *pattern;
}

}  // namespace

std::vector<LinkMatch> LinkDetector::matches(std::string_view text) {
    std::vector<LinkMatch> found;
    const icu::UnicodeString input = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), int32_t(text.size())));
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexMatcher> matcher(linkPattern().matcher(input, status));
    if (U_FAILURE(status)) {
        logError("LinkDetector: no matcher: {}", u_errorName(status));
        return found;
    }
    while (matcher->find(status) && U_SUCCESS(status)) {
        const int32_t start = matcher->start(status);
        int32_t end = matcher->end(status);
        while (end > start && endsSentence(input.charAt(end - 1))) {
            // A closing bracket stays when the link opened one itself ("wiki/A_(b)").
            if (input.charAt(end - 1) == ')') {
                int open = 0, close = 0;
                for (int32_t i = start; i < end; ++i) {
                    open += input.charAt(i) == '(';
                    close += input.charAt(i) == ')';
                }
                if (close <= open) break;
            }
            --end;
        }
        if (end <= start) continue;
        std::string piece;
        input.tempSubString(start, end - start).toUTF8String(piece);
        // A bare host without any dot left after trimming is no link ("www." alone).
        if (piece.find('.') == std::string::npos) continue;
        const bool hasScheme = piece.find("://") != std::string::npos;
        found.push_back({std::size_t(start), std::size_t(end - start), hasScheme ? piece : "http://" + piece});
    }
    return found;
}

}  // namespace platform
