#include "platform/core/Json.h"

#include <string>

#include <gtest/gtest.h>

namespace {

using platform::JSONObject;
using platform::kMaxJsonDepth;

std::string nested(int depth, char open, char close) {
    return std::string(depth, open) + std::string(depth, close);
}

TEST(JsonReader, readsObjectsAndListsAndRefusesEverythingElse) {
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

TEST(JsonReader, nestingUpToTheLimitDecodesAndOneLevelMoreIsRefused) {
    EXPECT_TRUE(JSONObject(nested(kMaxJsonDepth, '[', ']')));
    EXPECT_FALSE(JSONObject(nested(kMaxJsonDepth + 1, '[', ']')));
    const std::string deepObject = R"({"data":)" + nested(kMaxJsonDepth, '[', ']') + "}";
    EXPECT_FALSE(JSONObject(deepObject));
}

TEST(JsonReader, aHugeNestedReplyIsRefusedWithoutExhaustingTheStack) {
    // About 400 KB of "[" then "]": decoding it whole and copying the value used to overflow
    // the stack.
    const std::string body = R"({"errorCode":0,"data":)" + nested(200'000, '[', ']') + "}";
    EXPECT_FALSE(JSONObject(body));
}

}  // namespace
