#include <gtest/gtest.h>

#include "ui/base/ColorUtil.h"

using namespace muyou;

TEST(ColorUtil, hexTextsGiveColours) {
    struct Case {
        const char* text;
        std::optional<std::uint32_t> rgba;  // 0xRRGGBBAA
    };
    const Case cases[] = {
        // prefixes, case and surrounding whitespace
        {"#7ecef4", 0x7ECEF4FF},
        {"7ecef4", 0x7ECEF4FF},
        {"0x7ecef4", 0x7ECEF4FF},
        {"#7ECEF4", 0x7ECEF4FF},
        {" \t#7ecef4 \n", 0x7ECEF4FF},
        {"0X7ecef4", 0x007ECEF4},  // only a lower-case x is a prefix: eight digits, "0X" reads 0
        // lengths: 3, 4, 6 and 8 digits; alpha last
        {"#fff", 0xFFFFFFFF},
        {"#f00", 0xFF0000FF},
        {"#f008", 0xFF000088},
        {"#7ecef480", 0x7ECEF480},
        {"#d2d2d2", 0xD2D2D2FF},
        // other lengths give no colour, however short
        {"#7ecef", std::nullopt},
        {"#7ecef4a", std::nullopt},
        {"#7ecef4800", std::nullopt},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"#", std::nullopt},
        {"0x", std::nullopt},
        {"f", std::nullopt},
        {"ff", std::nullopt},
        // a group is read up to its first non-hexadecimal digit
        {"#7g0000", 0x070000FF},
        {"#zz0000", 0x000000FF},
        {"#ggg", 0x000000FF},
    };
    for (const Case& c : cases) {
        const auto colour = colorWithHexString(c.text);
        ASSERT_EQ(colour.has_value(), c.rgba.has_value()) << '"' << c.text << '"';
        if (colour) {
            EXPECT_EQ(colour->rgba8(), *c.rgba) << '"' << c.text << '"';
        }
    }
}

TEST(ColorUtil, coloursWriteBackAsHex) {
    for (auto [value, hex] : {std::pair{255, "FF"}, {126, "7E"}, {5, "05"}, {0, "00"}, {16, "10"}, {171, "AB"}})
        EXPECT_EQ(ToHex(value), hex) << value;
    EXPECT_EQ(changeUIColorToRGB(platform::Color::rgb(126, 206, 244)), "#7ECEF4");
    EXPECT_EQ(changeUIColorToRGB(*colorWithHexString("#d2d2d2")), "#D2D2D2");
}
