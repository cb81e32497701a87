#include <gtest/gtest.h>

#include "platform/core/Digest.h"

TEST(Digest, md5OfTheReferenceSuite) {
    // The test suite of RFC 1321, then texts in UTF-8.
    const std::pair<std::string, const char*> cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
        {"中文", "a7bac2239fcdcb3a067903d8077c4a07"},
    };
    for (const auto& [bytes, hex] : cases) {
        SCOPED_TRACE(bytes);
        EXPECT_EQ(platform::md5Hex(bytes), hex);
    }
    const platform::Md5Digest abc = platform::md5("abc");
    EXPECT_EQ(abc[0], 0x90);
    EXPECT_EQ(abc[15], 0x72);
}

TEST(Digest, everyByteCountsZeroBytesToo) {
    EXPECT_NE(platform::md5Hex(std::string("abc\0", 4)), platform::md5Hex("abc"));
}
