// Cutting a text into its characters: whole code points of one to four bytes, and every byte of a
// broken sequence a piece of its own, so nothing is lost and nothing is cut in two.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/Utf8.h"

namespace {

TEST(Utf8Characters, wholeCodePointsAndBrokenBytesOneByOne) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::string> characters;
    };
    const Case cases[] = {
        {"empty", "", {}},
        {"one to four bytes", "a\u00e9中😀", {"a", "\u00e9", "中", "😀"}},
        {"a cut-off sequence at the end", "a\xe4\xb8", {"a", "\xe4", "\xb8"}},
        {"a stray continuation byte", "\x80" "b", {"\x80", "b"}},
        {"a lead byte before an ASCII one", "\xe4" "ab", {"\xe4", "a", "b"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> got;
        for (const auto piece : platform::utf8Characters(c.text)) got.emplace_back(piece);
        EXPECT_EQ(got, c.characters);
    }
}

}  // namespace
