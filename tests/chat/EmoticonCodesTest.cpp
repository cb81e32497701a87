// Emoji and their bracket codes in chat texts: what goes on the wire and what is shown.

#include <gtest/gtest.h>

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
    EXPECT_EQ(table.front().code, "[):]");
    EXPECT_EQ(table.back().code, "[(D)]");
}

}  // namespace
