#include <stdexcept>

#include <gtest/gtest.h>

#include "platform/core/Transliteration.h"

using platform::Transliteration;

TEST(Transliteration, mandarinGivesPinyinWithToneMarksAndStrippingTakesThemOff) {
    const Transliteration toLatin(Transliteration::mandarinToLatin);
    const Transliteration strip(Transliteration::stripDiacritics);
    EXPECT_EQ(toLatin.apply("中国"), "zhōng guó");
    EXPECT_EQ(strip.apply("zhōng guó"), "zhong guo");
    EXPECT_EQ(strip.apply("Ångström lǜ"), "Angstrom lu");
    EXPECT_EQ(toLatin.apply("abc 123"), "abc 123");
    EXPECT_EQ(toLatin.apply(""), "");
}

TEST(Transliteration, anUnknownIdIsAProgrammingError) {
    EXPECT_THROW(Transliteration("No-Such-Transform"), std::invalid_argument);
}
