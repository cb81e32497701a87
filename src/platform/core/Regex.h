#pragma once
// Regular expressions in ICU's syntax (in which \d is any Unicode decimal digit, full-width
// digits included), compiled once when made and matched as often as needed. Texts are UTF-8;
// bytes that are not UTF-8 read as U+FFFD, which no character class of ASCII letters takes.
//
// Matching is safe from any thread: the compiled pattern is shared, and a matcher is kept for
// reuse, so that repeated matches on one thread allocate nothing but the text's conversion.

#include <memory>
#include <string>
#include <string_view>

namespace platform {

class Regex {
public:
    // Compiles `pattern`. A pattern that does not compile is a programming error: it throws
    // std::invalid_argument with ICU's reason. Patterns come from the program, never from input.
    explicit Regex(std::string_view pattern);
    ~Regex();
    Regex(Regex&&) noexcept;
    Regex& operator=(Regex&&) noexcept;

    // Whether the whole of `text` matches the pattern, as a "matches" predicate asks: the match
    // must start at the first character and end at the last, with or without ^ and $.
    bool matchesWhole(std::string_view text) const;

    const std::string& pattern() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace platform
