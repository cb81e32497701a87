#include <gtest/gtest.h>

#include <string>

#include "platform/core/TextSearch.h"

using platform::TextSearch;

namespace {

TEST(TextSearch, containsIgnoresCaseAndDiacriticsAndTakesThePartAsPlainText) {
    struct Case {
        std::string text, part;
        bool contained;
    };
    const Case cases[] = {
        {"Guangzhou", "GZH", true},
        {"Guangzhou", "gx", false},
        {"Zürich", "zu", true},
        {"ZURICH", "ÜRI", true},
        {"ZURICH", "rü", false},
        {"guǎngzhōu", "GUANGZHOU", true},
        {"Ǆemal", "ǆe", true},            // a letter with three cases
        {"Straße", "STRASSE", true},       // case folding, not lower-casing
        {"广州市", "州", true},
        {"广州市", "廣", false},           // another character, not a case of it
        {"C++城", "C++", true},
        {"C城", "C+", false},              // "+" is no repetition
        {"(测试)市", "(测", true},
        {"测试市", "(测", false},          // "(" is no group
        {"a.c", ".", true},
        {"abc", ".", false},               // "." is no wildcard
        {"abc", "a*", false},
        {"abc", "[a]", false},
        {"abc", "", false},                // an empty part is contained nowhere
        {"", "a", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text + " / " + c.part);
        EXPECT_EQ(TextSearch::contains(c.text, c.part), c.contained);
    }
}

TEST(TextSearch, firstCharacterIsOneCodePoint) {
    struct Case {
        std::string text, first;
    };
    const Case cases[] = {
        {"广州", "广"}, {"abc", "a"}, {"𠀀x", "𠀀"}, {"é", "é"}, {"", ""}, {"\xe5\xb9", "\xe5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(TextSearch::firstCharacter(c.text), c.first);
    }
}

}  // namespace
