// The generated table of pinyin initials.

#include <cstring>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "chat/PinyinInitials.h"

namespace muyou::test {
namespace {

// Checks the table's length, its set of letters and sample look-ups; 20902 is the number of code
// points from U+4E00 to U+9FA5.
TEST(PinyinInitialsTable, holdsOneLetterPerIdeographAndTheTellingRows) {
    EXPECT_EQ(std::strlen(PinyinInitials), 20902u);
    const std::set<char> letters(PinyinInitials, PinyinInitials + kPinyinInitialsCount);
    // No i, u or v: no pinyin syllable begins with them.
    EXPECT_EQ(std::string(letters.begin(), letters.end()), "abcdefghjklmnopqrstwxyz");
    struct Row {
        char32_t unit;
        char letter;
    };
    for (const auto& row : {Row{U'一', 'y'}, Row{U'丁', 'd'}, Row{U'七', 'q'}, Row{U'万', 'w'}, Row{U'三', 's'},
                            Row{U'下', 'x'}, Row{U'中', 'z'}, Row{U'安', 'a'}, Row{U'陈', 'c'}, Row{U'龥', 'y'}}) {
        SCOPED_TRACE(static_cast<unsigned>(row.unit));
        EXPECT_EQ(pinyinInitial(row.unit), row.letter);
    }
    // One below the first and one above the last ideograph: both give no letter.
    EXPECT_FALSE(pinyinInitial(0x4DFF));
    EXPECT_FALSE(pinyinInitial(0x9FA6));
}

}  // namespace
}  // namespace muyou::test
