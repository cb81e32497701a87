#include "platform/core/Json.h"
#include "platform/core/Settings.h"

#include <string>

#include <gtest/gtest.h>

#include "platform/testing/Fixture.h"

namespace {

using platform::JSONObject;
using platform::kDefaultMaxJsonDepth;

// The reader follows a setting: each test has a home of its own for it.
class JsonReader : public platform::test::Fixture {};

std::string nested(int depth, char open, char close) {
    return std::string(depth, open) + std::string(depth, close);
}

TEST_F(JsonReader, readsObjectsAndListsAndRefusesEverythingElse) {
    struct Case {
        const char* text;
        bool decodes;
    } cases[] = {
        {R"({"errorCode":0,"data":[1,2]})", true},
        {"[]", true},
        {"", false},
        {"\"text\"", false},
        {"12", false},
        {"null", false},
        {"{\"a\":", false},
        {"{\"a\":\"\xff\"}", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(JSONObject(std::string_view(c.text)).has_value(), c.decodes);
    }
}

TEST_F(JsonReader, nestingUpToTheLimitDecodesAndOneLevelMoreIsRefused) {
    EXPECT_TRUE(JSONObject(nested(kDefaultMaxJsonDepth, '[', ']')));
    EXPECT_FALSE(JSONObject(nested(kDefaultMaxJsonDepth + 1, '[', ']')));
    const std::string deepObject = R"({"data":)" + nested(kDefaultMaxJsonDepth, '[', ']') + "}";
    EXPECT_FALSE(JSONObject(deepObject));
}

TEST_F(JsonReader, bracketsInsideTextDoNotCountAsNesting) {
    // Within the limit by structure, whatever the brackets and escaped quotes in the strings.
    const std::string brackets = nested(kDefaultMaxJsonDepth + 5, '[', '{');
    struct Case {
        std::string text;
        bool decodes;
    } cases[] = {
        {R"({"text":")" + brackets + R"("})", true},
        {R"({"text":"\")" + brackets + R"(\"","more":[1]})", true},
        {R"({"text":"\\"})" + std::string(","), false},
        {std::string("[").append(nested(kDefaultMaxJsonDepth - 1, '[', ']')).append(R"(,"]]]]"])"), true},
        {R"(["\\",)" + nested(kDefaultMaxJsonDepth, '[', ']') + "]", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 80));
        EXPECT_EQ(JSONObject(c.text).has_value(), c.decodes);
    }
}

TEST_F(JsonReader, theDepthLimitIsASettingWithinACeiling) {
    struct Case {
        const char* setting;
        int limit;
    } cases[] = {
        {"3", 3},
        {"4096", platform::kMaxJsonDepthCeiling},
        {"100000", platform::kMaxJsonDepthCeiling},
        {"0", kDefaultMaxJsonDepth},
        {"deep", kDefaultMaxJsonDepth},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.setting);
        platform::Settings::set("MaxJsonDepth", c.setting);
        EXPECT_TRUE(JSONObject(nested(c.limit, '[', ']')));
        EXPECT_FALSE(JSONObject(nested(c.limit + 1, '[', ']')));
    }
}

TEST_F(JsonReader, aHugeNestedReplyIsRefusedWithoutExhaustingTheStack) {
    // About 400 KB of "[" then "]": decoding it whole and copying the value used to overflow
    // the stack.
    const std::string body = R"({"errorCode":0,"data":)" + nested(200'000, '[', ']') + "}";
    EXPECT_FALSE(JSONObject(body));
}

}  // namespace
