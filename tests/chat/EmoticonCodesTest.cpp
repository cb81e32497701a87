// Emoji and their bracket codes in chat texts: what goes on the wire and what is shown.

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>

#include <nlohmann/json.hpp>

#include "chat/ConvertToCommonEmoticonsHelper.h"
#include "platform/core/Json.h"

using muyou::ConvertToCommonEmoticonsHelper;

namespace {

TEST(EmoticonCodes, textsGoWithCodesAndShowWithEmoji) {
    struct Case {
        const char* typed;
        const char* sent;
        const char* shown;
    };
    const Case cases[] = {
        {"a😊b", "a[):]b", "a😊b"},
        {"[:D]", "[:D]", "😃"},                       // a code typed by hand shows as its emoji
        {"😂😓😘", "😂😓😘", "😂😓😘"},            // keyboard emoji without a code travel as they are
        {"🍂", "[(W)]", "🍂"},                        // not on the keyboard, converted all the same
        {"😊😊", "[):][):]", "😊😊"},
        {"你好，world", "你好，world", "你好，world"},
        {"🎅🌈👍 and 😍", "[<o)][(R)][(D)] and [({)]", "🎅🌈👍 and 😍"},
        {"[[):]]", "[[):]]", "[😊]"},
        {"[):", "[):", "[):"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        const auto sent = ConvertToCommonEmoticonsHelper::convertToCommonEmoticons(c.typed);
        EXPECT_EQ(sent, c.sent);
        EXPECT_EQ(ConvertToCommonEmoticonsHelper::convertToSystemEmoticons(sent), c.shown);
    }
}

TEST(EmoticonCodes, aMissingEmptyOrNonTextValueShowsAsEmpty) {
    using platform::Json;
    EXPECT_EQ(ConvertToCommonEmoticonsHelper::convertToSystemEmoticons(std::string()), "");
    EXPECT_EQ(ConvertToCommonEmoticonsHelper::convertToSystemEmoticons(static_cast<const char*>(nullptr)), "");
    EXPECT_EQ(ConvertToCommonEmoticonsHelper::convertToSystemEmoticons(std::optional<std::string>()), "");
    for (const Json& value : {Json(nullptr), Json(42), Json::array({"[):]"}), Json::object(), Json(""), Json(true)}) {
        SCOPED_TRACE(value.dump());
        EXPECT_EQ(ConvertToCommonEmoticonsHelper::convertToSystemEmoticons(value), "");
    }
    EXPECT_EQ(ConvertToCommonEmoticonsHelper::convertToSystemEmoticons(Json("x[;)]")), "x😉");
}

TEST(EmoticonCodes, everyPairRoundTripsAndNoCodeCanOverlapAnother) {
    const auto table = ConvertToCommonEmoticonsHelper::table();
    std::set<std::string_view> emoji, codes;
    for (const auto& pair : table) {
        SCOPED_TRACE(std::string(pair.code));
        emoji.insert(pair.emoji);
        codes.insert(pair.code);
        EXPECT_EQ(pair.emoji.size(), 4u) << "one character outside the Basic Multilingual Plane";
        ASSERT_GE(pair.code.size(), 4u);
        ASSERT_LE(pair.code.size(), 5u);
        EXPECT_EQ(pair.code.front(), '[');
        EXPECT_EQ(pair.code.back(), ']');
        EXPECT_EQ(pair.code.substr(1, pair.code.size() - 2).find_first_of("[]"), std::string_view::npos);
        EXPECT_EQ(ConvertToCommonEmoticonsHelper::convertToCommonEmoticons(std::string(pair.emoji)), pair.code);
        EXPECT_EQ(ConvertToCommonEmoticonsHelper::convertToSystemEmoticons(std::string(pair.code)), pair.emoji);
    }
    EXPECT_EQ(emoji.size(), table.size());
    EXPECT_EQ(codes.size(), table.size());

    // Every pair, in the order the conversions apply them, against the list written out here by
    // code point.
    const struct {
        char32_t codePoint;
        const char* code;
    } expected[] = {
        {0x1F60A, "[):]"},  {0x1F603, "[:D]"},  {0x1F609, "[;)]"},  {0x1F62E, "[:-o]"}, {0x1F60B, "[:p]"},
        {0x1F60E, "[(H)]"}, {0x1F621, "[:@]"},  {0x1F616, "[:s]"},  {0x1F633, "[:$]"},  {0x1F61E, "[:(]"},
        {0x1F62D, "[:'(]"}, {0x1F610, "[:|]"},  {0x1F607, "[(a)]"}, {0x1F62C, "[8o|]"}, {0x1F606, "[8-|]"},
        {0x1F631, "[+o(]"}, {0x1F385, "[<o)]"}, {0x1F634, "[|-)]"}, {0x1F615, "[*-)]"}, {0x1F637, "[:-#]"},
        {0x1F62F, "[:-*]"}, {0x1F60F, "[^o)]"}, {0x1F611, "[8-)]"}, {0x1F496, "[(|)]"}, {0x1F494, "[(u)]"},
        {0x1F319, "[(S)]"}, {0x1F31F, "[(*)]"}, {0x1F31E, "[(#)]"}, {0x1F308, "[(R)]"}, {0x1F61A, "[(})]"},
        {0x1F60D, "[({)]"}, {0x1F48B, "[(k)]"}, {0x1F339, "[(F)]"}, {0x1F342, "[(W)]"}, {0x1F44D, "[(D)]"},
    };
    // UTF-8 of a code point outside the Basic Multilingual Plane.
    const auto utf8 = [](char32_t c) {
        return std::string{char(0xF0 | (c >> 18)), char(0x80 | ((c >> 12) & 0x3F)), char(0x80 | ((c >> 6) & 0x3F)),
                           char(0x80 | (c & 0x3F))};
    };
    ASSERT_EQ(table.size(), std::size(expected));
    for (std::size_t i = 0; i < table.size(); ++i) {
        SCOPED_TRACE(expected[i].code);
        EXPECT_EQ(table[i].emoji, utf8(expected[i].codePoint));
        EXPECT_EQ(table[i].code, expected[i].code);
    }

    // No code holds another, and no code's end is another's start: a text's codes never overlap.
    for (const auto& a : table) {
        for (const auto& b : table) {
            if (a.code == b.code) continue;
            SCOPED_TRACE(std::string(a.code) + " " + std::string(b.code));
            EXPECT_EQ(a.code.find(b.code), std::string_view::npos);
            for (std::size_t n = 1; n < std::min(a.code.size(), b.code.size()); ++n) {
                EXPECT_NE(a.code.substr(a.code.size() - n), b.code.substr(0, n));
            }
        }
    }
}

// The table applied pair by pair, each replacing every occurrence: what the conversions mean.
std::string replacedPairByPair(std::string text, bool toCodes) {
    for (const auto& pair : ConvertToCommonEmoticonsHelper::table()) {
        const std::string_view from = toCodes ? pair.emoji : pair.code, to = toCodes ? pair.code : pair.emoji;
        std::string out;
        std::size_t copied = 0, at = 0;
        while ((at = text.find(from, copied)) != std::string::npos) {
            out.append(text, copied, at - copied).append(to);
            copied = at + from.size();
        }
        text = out.append(text, copied);
    }
    return text;
}

TEST(EmoticonCodes, randomTextsOfCodesBracketsAndBrokenCharactersConvertAsThePairsDo) {
    // Pieces that stick together into near-codes, codes inside brackets, emoji cut short and
    // emoji lead bytes in odd places.
    std::vector<std::string> pieces = {"[", "]", ":", ")", "(", "-", "o", "a", "你", "\xF0", "\x9F", "\x98",
                                       "\xF0\x9F\x98", "😀", "😂"};
    for (const auto& pair : ConvertToCommonEmoticonsHelper::table()) {
        pieces.emplace_back(pair.code);
        pieces.emplace_back(pair.emoji);
    }
    std::mt19937 random(20240607);
    for (int round = 0; round < 2000; ++round) {
        std::string text;
        const int length = int(random() % 24);
        for (int i = 0; i < length; ++i) text += pieces[random() % pieces.size()];
        SCOPED_TRACE(text);
        EXPECT_EQ(ConvertToCommonEmoticonsHelper::convertToSystemEmoticons(text), replacedPairByPair(text, false));
        EXPECT_EQ(ConvertToCommonEmoticonsHelper::convertToCommonEmoticons(text), replacedPairByPair(text, true));
    }
}

TEST(EmoticonCodes, aLongTextOfCodesThatChangeLengthConvertsInOnePass) {
    // Codes of five bytes become emoji of four: replacing them in place moved the rest of the
    // text at every one, minutes for a text of some megabytes.
    std::string codes, emoji;
    for (int i = 0; i < 400'000; ++i) {
        codes += i % 2 ? "[:-o]x" : "[(D)]y";
        emoji += i % 2 ? "😮x" : "👍y";
    }
    EXPECT_EQ(ConvertToCommonEmoticonsHelper::convertToSystemEmoticons(codes), emoji);
    EXPECT_EQ(ConvertToCommonEmoticonsHelper::convertToCommonEmoticons(emoji), codes);
}

}  // namespace
