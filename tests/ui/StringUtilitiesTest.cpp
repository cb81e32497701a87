/*
 * Runs the free functions of StringUtilities.h over tables of texts and expected results:
 * validators for phone numbers, addresses and Chinese text, then splitting, cutting, cleaning,
 * hashing and the handling of absent strings. The loops name the current row with SCOPED_TRACE and
 * mostly check with EXPECT, so one wrong row is reported by its text and the rest still run. The
 * tests share no state and need no order.
 */
#include <set>

#include <gtest/gtest.h>

#include "ui/texts/StringUtilities.h"

using namespace muyou;

namespace {

// Every three-digit mobile prefix from 130 to 189 (134 by its fourth digit), against the
// carriers' prefix lists.
TEST(MobileValidators, everyPrefixGoesToItsCarrier) {
    // This set is the union of the three carrier lists below, with 134 standing for both 1340 to
    // 1348 and 1349. A prefix added to a carrier list therefore has to be added here too, if the
    // two are to stay in step.
    const std::set<std::string> mobile2 = {"130", "131", "132", "133", "134", "135", "136", "137", "138", "139",
                                           "150", "151", "152", "153", "155", "156", "157", "158", "159",
                                           "180", "182", "185", "186", "187", "188", "189"};
    // Entries of three digits cover all ten fourth digits; 134 is spelled out by four because 1349
    // belongs to chinaTelecom.
    const std::set<std::string> chinaMobile = {"1340", "1341", "1342", "1343", "1344", "1345", "1346", "1347", "1348",
                                               "135", "136", "137", "138", "139", "150", "151", "157", "158", "159",
                                               "182", "187", "188"};
    const std::set<std::string> chinaUnicom = {"130", "131", "132", "152", "155", "156", "185", "186"};
    const std::set<std::string> chinaTelecom = {"133", "153", "180", "189", "1349"};

    // Sixty prefixes by ten fourth digits make 600 numbers, so prefixes missing from the lists,
    // such as 154 or 170, are checked to be refused as well.
    for (int prefix = 130; prefix <= 189; ++prefix) {
        for (int fourth = 0; fourth <= 9; ++fourth) {
            const std::string three = std::to_string(prefix);
            const std::string four = three + std::to_string(fourth);
            // Four digits and seven zeros make the eleven a mobile number needs.
            const std::string number = four + "0000000";
            SCOPED_TRACE(number);
            const bool inMobile2 = mobile2.count(three) > 0;
            // Both lengths are looked up: 1350 is found by its three digits "135", 1340 only by
            // its four, while 1349 is found by neither and falls to inCT.
            const bool inCM = chinaMobile.count(three) > 0 || chinaMobile.count(four) > 0;
            const bool inCU = chinaUnicom.count(three) > 0;
            const bool inCT = chinaTelecom.count(three) > 0 || chinaTelecom.count(four) > 0;
            EXPECT_EQ(isValidMobile2(number), inMobile2);
            EXPECT_EQ(isValidCMMobile(number), inCM);
            EXPECT_EQ(isValidCUMobile(number), inCU);
            EXPECT_EQ(isValidCTMobile(number), inCT);
            // These two ask only for eleven digits, so even an unassigned prefix passes; the
            // fixed-line check fails throughout, as these numbers start with 1 and not 0.
            EXPECT_TRUE(isValidWildMobile(number));
            EXPECT_TRUE(isValidMobile(number));
            EXPECT_FALSE(isValidPHSMobile(number));
        }
    }
}

// Each row gives one text and the answer of every validator. The rows with a final line break
// matter because in many regex engines "$" also matches just before one; the whole text has to
// match, so they are refused. Eleven-digit fixed lines such as 01012345678 pass wild too, which
// looks at the number of digits alone.
TEST(MobileValidators, shapesOfNumbers) {
    struct Case {
        const char* text;
        bool wild, mobile2, cm, cu, ct, phs;
    };
    // wild also decides isValidMobile.
    const Case cases[] = {
        {"13800138000", true, true, true, false, false, false},
        {"23800138000", true, false, false, false, false, false},    // any eleven digits are "mobile"
        {"17700000000", true, false, false, false, false, false},
        {"1380013800", false, false, false, false, false, false},    // ten digits
        {"138001380000", false, false, false, false, false, false},  // twelve
        {"138 0013 8000", false, false, false, false, false, false},
        {"138-0013-8000", false, false, false, false, false, false},
        {"13800138000\n", false, false, false, false, false, false},
        {" 13800138000", false, false, false, false, false, false},
        {"1380013800a", false, false, false, false, false, false},
        {"", false, false, false, false, false, false},
        // Full-width digits are decimal digits: they pass \d, not the literal leading 1.
        {"１３８００１３８０００", true, false, false, false, false, false},
        {"138００138０００", true, true, true, false, false, false},
        {"٠١٢٣٤٥٦٧٨٩٠", true, false, false, false, false, false},    // Arabic-Indic digits
        // Fixed lines: 0, an area code, seven or eight digits.
        {"01012345678", true, false, false, false, false, true},     // 010 and eight digits
        {"0101234567", false, false, false, false, false, true},     // 010 and seven
        {"02112345678", true, false, false, false, false, true},     // 021
        {"075512345678", false, false, false, false, false, true},   // a three-digit area code and eight
        {"07551234567", true, false, false, false, false, true},     // ... and seven
        {"0755123456789", false, false, false, false, false, false}, // ... and nine
        {"075512345", false, false, false, false, false, false},     // ... and five
        {"7551234567", false, false, false, false, false, false},    // no leading 0
        {"01012345678\n", false, false, false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(isValidWildMobile(c.text), c.wild);
        // The same column as isValidWildMobile, so the two have to agree on every row.
        EXPECT_EQ(isValidMobile(c.text), c.wild);
        EXPECT_EQ(isValidMobile2(c.text), c.mobile2);
        EXPECT_EQ(isValidCMMobile(c.text), c.cm);
        EXPECT_EQ(isValidCUMobile(c.text), c.cu);
        EXPECT_EQ(isValidCTMobile(c.text), c.ct);
        EXPECT_EQ(isValidPHSMobile(c.text), c.phs);
    }
}

TEST(EmailValidator, shapesOfAddresses) {
    const std::pair<const char*, bool> cases[] = {
        {"a@b.co", true},
        {"first.last@mail.example.com", true},  // dot-separated parts
        {"A_B%c+d-e@x-y.CN", true},
        {"a@b.info", true},                     // four letters at the end
        {"a@b.c", false},                       // one
        {"a@b.abcde", false},                   // five
        {"a@b.museum", false},
        {"a@b.c1", false},
        {"a@b", false},
        {"@b.com", false},
        {"a@.com", false},
        {"a@b@c.com", false},
        {"a b@c.com", false},
        {"a@b.com ", false},
        {"a@b.com\n", false},
        {"张三@b.com", false},
        {"ａ@b.com", false},                    // a full-width letter is not A-Z
        {".*@.*\\.com", false},                 // pattern syntax in the text is just text
        {"", false},
    };
    for (const auto& [text, valid] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(isValidEmail(text), valid);
    }
}

TEST(EmailValidator, anAddressMayHave254CharactersNotMore) {
    const std::pair<std::size_t, bool> cases[] = {{253, true}, {254, true}, {255, false}, {400, false}};
    for (const auto& [length, valid] : cases) {
        SCOPED_TRACE(length);
        // "@b.com" takes six characters, so length 254 means 248 letters before it; the assertion
        // below guards this sum, or the limit would be tested at the wrong place.
        const std::string address = std::string(length - 6, 'a') + "@b.com";
        ASSERT_EQ(address.size(), length);
        EXPECT_EQ(isValidEmail(address), valid);
    }
}

// Every character has to lie in the range, so one Latin letter, space or line break spoils the
// text. The empty text is refused, whereas containsOnlyLetters accepts it.
TEST(ChineseTest, onlyCharactersFromYiToYu) {
    const std::pair<const char*, bool> cases[] = {
        {"中文", true},   {"一", true},       {"龥", true},       // U+4E00 and U+9FA5, the ends
        {"龦", false},    {"〇", false},      {"", false},        // U+9FA6, U+3007
        {"中文a", false}, {"中 文", false},   {"中文\n", false},  {"ａ", false},
    };
    for (const auto& [text, chinese] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(isChinese(text), chinese);
    }
}

TEST(StringContent, containsAndSplitting) {
    EXPECT_TRUE(contains("hello", "ell"));
    EXPECT_TRUE(contains("中文字", "文"));
    EXPECT_FALSE(contains("hello", "L"));
    // An empty search text is never found, not even in an empty text; std::string::find would
    // report it at position 0.
    EXPECT_FALSE(contains("hello", ""));
    EXPECT_FALSE(contains("", ""));

    struct Case {
        const char* text;
        const char* separator;
        std::vector<std::string> pieces;
    };
    // Nothing is dropped: n separators give n + 1 pieces, empty ones included, so the result has
    // at least one element even for an empty text. Matching runs from the left without overlap: in
    // "a--b---c" the first two of the three hyphens separate and the third stays in "-c". An empty
    // separator leaves the text whole.
    const Case cases[] = {
        {"a,b,,c", ",", {"a", "b", "", "c"}},
        {",a,", ",", {"", "a", ""}},
        {"abc", ",", {"abc"}},
        {"", ",", {""}},
        {"a--b---c", "--", {"a", "b", "-c"}},
        {"abc", "", {"abc"}},
        {"北京、上海", "、", {"北京", "上海"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " by " + c.separator);
        EXPECT_EQ(splitBy(c.text, c.separator), c.pieces);
    }

    EXPECT_EQ(add("ab", "cd"), "abcd");
    EXPECT_EQ(add("ab", ""), "ab");
    // An absent suffix adds nothing, just as an empty one does.
    EXPECT_EQ(add("ab", std::nullopt), "ab");
}

// The name is cut at each single space and the first two pieces are used. No space means no last
// name at all (nullopt), while two spaces in a row give an empty one, so callers can tell the
// cases apart.
TEST(StringContent, firstAndLastName) {
    struct Case {
        const char* text;
        std::string first;
        std::optional<std::string> last;
    };
    const Case cases[] = {
        {"", "", std::nullopt},
        {"Li", "Li", std::nullopt},
        {"Li Lei", "Li", "Lei"},
        {"Li Lei Han", "Li", "Lei"},  // further pieces are dropped
        {"Li  Lei", "Li", ""},        // two spaces: the second piece is empty
        {" Lei", "", "Lei"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const FirstAndLastName name = firstAndLastName(c.text);
        EXPECT_EQ(name.firstName, c.first);
        EXPECT_EQ(name.lastName, c.last);
    }
}

// The empty text passes all three checks, since it has no character that breaks a rule. The
// combined check is not simply one of the others being true: "abc123" and full-width digits fail
// both single checks and still pass it.
TEST(StringContent, onlyLettersOnlyNumbersAndBoth) {
    struct Case {
        const char* text;
        bool letters, numbers, lettersAndNumbers;
    };
    const Case cases[] = {
        {"", true, true, true},
        {"abcXYZ", true, false, true},
        {"中文", true, false, true},
        {"Ångström", true, false, true},
        {"e\u0301", true, false, true},  // a combining mark
        {"0123456789", false, true, true},
        {"１２３", false, false, true},   // full-width digits are numbers, not 0-9
        {"abc123", false, false, true},
        {"abc 123", false, false, false},
        {"a_b", false, false, false},
        {"a\n", false, false, false},
        {"😀", false, false, false},
        {"ab\xff", false, false, false},  // not UTF-8
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(containsOnlyLetters(c.text), c.letters);
        EXPECT_EQ(containsOnlyNumbers(c.text), c.numbers);
        EXPECT_EQ(containsOnlyNumbersAndLetters(c.text), c.lettersAndNumbers);
    }
}

// The index counts UTF-16 units, not bytes or characters: "中文字" cut at 1 keeps a whole character
// that takes three bytes in UTF-8. In "a😀b" the emoji fills units 1 and 2, so 3 cuts after it and
// 2 falls between its halves. An index equal to the length already counts as too large and costs
// the last character.
TEST(StringCutting, safeSubstringToIndexNeverReadsPastTheEnd) {
    struct Case {
        const char* text;
        std::size_t index;
        const char* result;
    };
    const Case cases[] = {
        {"", 0, ""},          // nothing to cut from
        {"", 5, ""},
        {"abc", 0, ""},
        {"abc", 2, "ab"},
        {"abc", 3, "ab"},     // at or past the length: all but the last character
        {"abc", 100, "ab"},
        {"a", 1, ""},
        {"中文字", 1, "中"},
        {"中文字", 3, "中文"},
        {"a😀b", 3, "a😀"},    // the emoji counts two units
        {"a😀b", 2, "a"},      // an index inside it cuts before it
        {"a😀", 9, "a"},       // the last character goes whole
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " to " + std::to_string(c.index));
        EXPECT_EQ(safeSubstringToIndex(c.text, c.index), c.result);
    }
}

TEST(StringCutting, prefixes) {
    EXPECT_EQ(stringByRemovingPrefix("abc", "ab"), "c");
    EXPECT_EQ(stringByRemovingPrefix("abc", "bc"), "abc");
    // One call takes the prefix off once, although the rest starts with it again.
    EXPECT_EQ(stringByRemovingPrefix("abab", "ab"), "ab");
    EXPECT_EQ(stringByRemovingPrefix("abc", ""), "abc");
    EXPECT_EQ(stringByRemovingPrefix("ab", "abc"), "ab");

    // List order decides, not length: with "ab" first "c" is left, with "a" first "bc", though
    // "ab" would match as well. An empty prefix does not keep the later ones from being tried.
    EXPECT_EQ(stringByRemovingPrefixes("abc", {"ab", "a"}), "c");
    EXPECT_EQ(stringByRemovingPrefixes("abc", {"a", "ab"}), "bc");
    EXPECT_EQ(stringByRemovingPrefixes("abc", {"x", "", "abc"}), "");
    EXPECT_EQ(stringByRemovingPrefixes("abc", {}), "abc");

    EXPECT_TRUE(hasPrefixes("http://x", {"https://", "http://"}));
    EXPECT_FALSE(hasPrefixes("ftp://x", {"https://", "http://"}));
    // An empty prefix counts as no match, where a plain starts-with test would say yes.
    EXPECT_FALSE(hasPrefixes("abc", {""}));
    EXPECT_FALSE(hasPrefixes("abc", {}));

    // The comparison is exact and heeds case; with an empty list nothing matches, not even the
    // empty text.
    EXPECT_TRUE(isEqualToOneOf("jpg", {"png", "jpg"}));
    EXPECT_FALSE(isEqualToOneOf("JPG", {"png", "jpg"}));
    EXPECT_FALSE(isEqualToOneOf("", {}));
}

TEST(StringTransforms, md5OfTexts) {
    // The last two rows need the explicit lengths 7 and 4, because a std::string made from the
    // literal alone would end at the zero byte and the rows would prove nothing. Their digests
    // equal those of "abc" and of the empty text.
    const std::pair<std::string, const char*> cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"中文", "a7bac2239fcdcb3a067903d8077c4a07"},
        {"密码123", "d18902dd4cc8df459a9e769dc749888d"},
        {std::string("abc\0def", 7), "900150983cd24fb0d6963f7d28e17f72"},  // up to the first zero byte
        {std::string("\0abc", 4), "d41d8cd98f00b204e9800998ecf8427e"},
    };
    for (const auto& [text, hex] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(md5(text), hex);
    }
}

// The first kind of separator found is removed wherever it occurs, as in "a-b-c", and the other
// kinds are left alone. That is why "(010) 1234-5678" loses just its hyphen.
TEST(StringTransforms, telephoneLosesOneKindOfSeparator) {
    const std::pair<const char*, const char*> cases[] = {
        {"(010) 1234-5678", "(010) 12345678"},  // hyphens first; parentheses and space stay
        {"010 1234 5678", "01012345678"},
        {"(010)12345678", "010)12345678"},      // "(" before ")"
        {"010)1234", "0101234"},
        {"a-b-c", "abc"},
        {"12345678", "12345678"},
        {"", ""},
    };
    for (const auto& [text, result] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(telephoneWithReformat(text), result);
    }
}

// A line break stops the trimming: in "\na " the space at the end goes, while the break at the
// start stays. Spaces between words are kept.
TEST(StringTransforms, trimTakesSpacesAndTabsAndLeavesLineBreaks) {
    const std::pair<const char*, const char*> cases[] = {
        {" a\n", "a\n"},
        {"\na ", "\na"},
        {"\t a b \t", "a b"},
        {"\u3000中文\u3000", "中文"},  // the ideographic space
        {"\u00a0x", "x"},              // a no-break space
        {"   ", ""},
        {"", ""},
        {"abc", "abc"},
    };
    for (const auto& [text, result] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(trim(text), result);
    }
}

// Wider than trim, which leaves line breaks: here they count as blank too. A single character of
// another kind, wherever it stands, makes the text not blank.
TEST(StringTransforms, aBlankTextHoldsOnlySpacesAndLineBreaksOfAnyKind) {
    const std::pair<const char*, bool> cases[] = {
        {"", true},
        {" \t\r\n\v\f", true},
        {"\u00a0", true},              // a no-break space
        {"\u3000\u3000", true},        // ideographic spaces, as a Chinese keyboard types them
        {"\u2028\u2029\u0085", true},  // line and paragraph separators, next line
        {"\u2003 \u202f", true},        // an em space and a narrow no-break space
        {" a ", false},
        {"\u3000中\u3000", false},
        {"\u200b", false},              // a zero-width space is a format character, not a space
        {"\xff ", false},               // a malformed byte is no space
    };
    for (const auto& [text, blank] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(isBlankText(text), blank);
    }
}

// An absent string is treated as an empty one throughout. A lone space is not empty here, although
// isBlankText would call it blank.
TEST(StringNothingSafe, safeStrIsNullOrEmptyAndEquals) {
    EXPECT_EQ(safeStr(std::nullopt), "");
    EXPECT_EQ(safeStr("x"), "x");
    EXPECT_TRUE(isNullOrEmpty(std::nullopt));
    EXPECT_TRUE(isNullOrEmpty(""));
    EXPECT_FALSE(isNullOrEmpty(" "));

    struct Case {
        std::optional<std::string> a, b;
        bool equal;
    };
    // nullopt and "" are equal in either order; otherwise the texts are compared exactly, with
    // case.
    const Case cases[] = {
        {std::nullopt, std::nullopt, true}, {std::nullopt, "", true}, {"", std::nullopt, true},
        {"", "a", false},                   {"a", std::nullopt, false}, {"a", "a", true},
        {"a", "A", false},                  {"中文", "中文", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.a.value_or("(none)") + " vs " + c.b.value_or("(none)"));
        EXPECT_EQ(equals(c.a, c.b), c.equal);
    }
}

}  // namespace
