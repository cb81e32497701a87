#include <gtest/gtest.h>

#include "ui/texts/StringUtil.h"

using muyou::StringUtil;

TEST(StringUtil, pinyinOfMixedTexts) {
    const std::pair<const char*, const char*> cases[] = {
        {"北京", "bei jing"},
        {"上海", "shang hai"},
        {"广州", "guang zhou"},
        {"绿", "lu"},                      // ü loses its dots with the tone mark
        {"上海abc", "shang hai abc"},     // a syllable stands apart from what follows
        {"A城", "A cheng"},
        {"北京 2016", "bei jing 2016"},
        {"café", "cafe"},                  // accents of Latin letters go too
        {"abc-123", "abc-123"},
        {"", ""},
    };
    for (const auto& [text, pinyin] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(StringUtil::pinyinWithChineseString(text), pinyin);
    }
}
