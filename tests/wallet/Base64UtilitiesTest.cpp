/*
 * Checks a strict and a lenient Base64 decoder, the encoder with its line breaks, and the wrappers
 * that carry UTF-8 text. The decoding tests each run a table of inputs and expected bytes, so a
 * new rule is one more row.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "wallet/Base64Utilities.h"

namespace muyou::test {

namespace {

struct DecodeCase {
    const char* text;
    std::string bytes;
};

}  // namespace

TEST(Base64Utilities, theStrictDecoderSkipsLineBreaksAndRefusesEverythingElse) {
    // An empty result means a refusal as well as empty input; the result alone can't tell them
    // apart. LF and CR LF are skipped, but a lone CR is refused.
    const DecodeCase cases[] = {
        {"YWJj", "abc"},        {"YWI=", "ab"},          {"YQ==", "a"},         {"YW\nJj", "abc"},
        {"YW\r\nJj", "abc"},    {"YW Jj", ""},           {"YW\rJj", ""},        {"Y===", ""},
        {"YQ=a", ""},           {"YWJ", ""},             {"=YWJ", ""},          {"YW-j", ""},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Base64::decodeString(c.text), c.bytes);
    }
}

TEST(Base64Utilities, theLenientDecoderSkipsStrangersAndStopsAtTheFirstPad) {
    // One "=" is enough to close a group: "YQ=" holds 12 bits, enough for one byte, while "Y="
    // holds 6 and gives none.
    const DecodeCase cases[] = {
        {"YWJj", "abc"},   {"Y W*J!j", "abc"}, {"YWI=junk", "ab"}, {"YQ=", "a"},
        {"YWJjYQ", "abc"},  // the incomplete last group without "=" is dropped
        {"YWJjZA=", "abcd"}, {"Y=", ""},        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Base64Data::dataWithBase64EncodedString(c.text), c.bytes);
    }
}

TEST(Base64Utilities, encodingPadsAndBreaksLinesAfterTheGroupThatReachesTheLength) {
    EXPECT_EQ(Base64Data::base64Encoding("abcd"), "YWJjZA==");
    EXPECT_EQ(Base64Data::base64EncodingWithLineLength("abcdefghijkl", 8), "YWJjZGVm\nZ2hpamts");
    // Lines break between whole groups of four: one group is 4 characters, short of 6, so the
    // break comes after the second, at 8.
    EXPECT_EQ(Base64Data::base64EncodingWithLineLength("abcdefghijkl", 6), "YWJjZGVm\nZ2hpamts");
    EXPECT_EQ(Base64Data::base64EncodingWithLineLength("abcdefghijkl", 4), "YWJj\nZGVm\nZ2hp\namts");
    EXPECT_EQ(Base64Data::base64EncodingWithLineLength("abc", 76), "YWJj");

    EXPECT_EQ(UtilityBase64::encodeBase64("沐柚"), "5rKQ5p+a");
    EXPECT_EQ(UtilityBase64::decodeBase64("5rKQ5p+a"), "沐柚");
    // "/w==" is valid Base64 for the single byte 0xFF, so it is the text check that refuses it.
    EXPECT_EQ(UtilityBase64::decodeBase64("/w=="), std::nullopt) << "not UTF-8";
    EXPECT_EQ(UtilityBase64::decodeBase64("5rKQ5p"), std::nullopt) << "not base64";
}

}  // namespace muyou::test
