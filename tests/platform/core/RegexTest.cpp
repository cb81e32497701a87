#include <stdexcept>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/Regex.h"

using platform::Regex;

TEST(Regex, matchesOnlyTheWholeText) {
    const Regex digits(R"(\d{3})");
    const Regex anchored(R"(^\d{3}$)");
    struct Case {
        const char* text;
        bool matches;
    };
    const Case cases[] = {
        {"123", true},
        {"1234", false},     // a match inside is not enough
        {"x123", false},
        {"123\n", false},    // $ may stand before a final line break, the break is still unmatched
        {"\n123", false},
        {"１２３", true},     // full-width digits are decimal digits
        {"١٢٣", true},       // so are Arabic-Indic ones
        {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(digits.matchesWhole(c.text), c.matches);
        EXPECT_EQ(anchored.matchesWhole(c.text), c.matches);
    }
}

TEST(Regex, theTextIsOnlyEverTheSubject) {
    const Regex any(R"([a-z.*]+)");
    const Regex plain("abc");
    // Pattern syntax in the text is matched as characters.
    EXPECT_TRUE(any.matchesWhole(".*"));
    EXPECT_FALSE(plain.matchesWhole(".*"));
    EXPECT_FALSE(plain.matchesWhole("a.c|abc"));
    EXPECT_FALSE(plain.matchesWhole(R"(\Qabc\E)"));
    // Bytes that are not UTF-8 and zero bytes are characters that do not match.
    EXPECT_FALSE(any.matchesWhole("ab\xff"));
    EXPECT_FALSE(any.matchesWhole(std::string("ab\0c", 4)));
    EXPECT_TRUE(any.matchesWhole("abc"));
}

TEST(Regex, aPatternThatDoesNotCompileIsAProgrammingError) {
    try {
        Regex broken("(unclosed");
        FAIL() << "compiled";
    } catch (const std::invalid_argument& error) {
        EXPECT_NE(std::string(error.what()).find("(unclosed"), std::string::npos);
    }
}

TEST(Regex, oneRegexServesManyThreadsAndMovesKeepIt) {
    Regex first(R"(1\d{10})");
    const Regex mobile = std::move(first);
    EXPECT_EQ(mobile.pattern(), R"(1\d{10})");
    std::vector<std::thread> threads;
    std::vector<int> wrong(4, 0);
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 2000; ++i) {
                const bool good = mobile.matchesWhole("13800000000");
                const bool bad = mobile.matchesWhole("2380000000");
                if (!good || bad) ++wrong[std::size_t(t)];
            }
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(wrong, std::vector<int>(4, 0));
}
