#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/core/Base64.h"
#include "platform/core/Hmac.h"

namespace {

std::string hex(const platform::Sha1Digest& digest) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    for (std::uint8_t byte : digest) {
        out += digits[byte >> 4];
        out += digits[byte & 0xF];
    }
    return out;
}

TEST(HmacSha1, matchesTheReferenceVectors) {
    // RFC 2202 section 3, then an empty key and message and a key longer than the block.
    struct Case {
        const char* name;
        std::string key, message;
        const char* digest;
    };
    const Case cases[] = {
        {"case 1", std::string(20, '\x0b'), "Hi There", "b617318655057264e28bc0b6fb378c8ef146be00"},
        {"case 2", "Jefe", "what do ya want for nothing?", "effcdf6ae5eb2fa2d27416d5f184df9c259a7c79"},
        {"case 3", std::string(20, '\xaa'), std::string(50, '\xdd'), "125d7342b9ac11cd91a39af48aa17b4f63f175d3"},
        {"case 6: key longer than a block", std::string(80, '\xaa'),
         "Test Using Larger Than Block-Size Key - Hash Key First", "aa4ae5e15272d00e95705637ce8a3b55ed402112"},
        {"empty key and message", "", "", "fbdb1d1b18aa6c08324b7d64b71fb76370690e1d"},
        {"a key with a zero byte (\"a\" alone gives 0d52c882...)", std::string("a\0b", 3), "", "6da082de46ac58aa419962e01b44bd5afe21ef75"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(hex(platform::hmacSha1(c.key, c.message)), c.digest);
    }
}

TEST(Base64UrlSafe, usesTheSafeAlphabetAndPads) {
    // RFC 4648 section 10, then bytes that fall on "+" and "/" in the standard alphabet.
    const std::pair<std::string, const char*> cases[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
        {"\xfb\xff\xbf", "-_-_"},
        {std::string("\0\0", 2), "AAA="},
        {"中文", "5Lit5paH"},
    };
    for (const auto& [bytes, text] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(platform::base64UrlSafeEncode(bytes), text);
    }
}

TEST(Base64UrlSafe, aLongInputEncodesWholeAcrossPieces) {
    // Longer than one piece of the encoder, and not a multiple of three.
    const std::string bytes(3 * 1024 * 1024 + 4, '\xfb');
    const std::string text = platform::base64UrlSafeEncode(bytes);
    ASSERT_EQ(text.size(), 4 * ((bytes.size() + 2) / 3));
    EXPECT_EQ(text.substr(0, 8), "-_v7-_v7");
    EXPECT_EQ(text.substr(text.size() - 8), "-_v7-w==");
    EXPECT_EQ(text.find_first_not_of("-_v7w="), std::string::npos);
}

}  // namespace

TEST(Base64Standard, encodesWithPlusAndSlashAndDecodesOnlyStrictText) {
    EXPECT_EQ(platform::base64Encode("\xfb\xff\xbf"), "+/+/");
    EXPECT_EQ(platform::base64Encode("ab"), "YWI=");
    struct Case {
        const char* text;
        std::optional<std::string> bytes;
    };
    const Case cases[] = {
        {"", std::string()},          {"YWI=", std::string("ab")}, {"YQ==", std::string("a")},
        {"+/+/", std::string("\xfb\xff\xbf")},
        {"YWI", std::nullopt},        {"Y=I=", std::nullopt},      {"YW-=", std::nullopt},
        {"Y===", std::nullopt},       {"YWI=\n", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(platform::base64Decode(c.text), c.bytes);
    }
}
