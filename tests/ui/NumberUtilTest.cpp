#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "ui/texts/NumberUtil.h"

using muyou::NumberUtil;

TEST(NumberUtil, stringFromFloatKeepsTheDecimalsOfTheLastWholeScaling) {
    struct Case {
        float value;
        int decimals;
        const char* text;
    };
    const Case cases[] = {
        {2.5f, 3, "2.50"},     // whole at 1 and 2 decimals: the later one stays
        {0.123f, 3, "0.123"},  // never whole below 3: 3 decimals
        {3.0f, 2, "3.0"},
        {3.0f, 1, "3"},
        {3.0f, 0, "3"},
        {2.6f, 0, "3"},        // no decimals: rounded
        {0.1f, 3, "0.10"},     // 0.1 x 10 narrowed to single precision is exactly 1
        {1.25f, 2, "1.25"},
        {1.25f, 3, "1.25"},
        {-1.5f, 2, "-1.5"},
        {0.0f, 3, "0.00"},
        {1234567.0f, 2, "1234567.0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.value) + " up to " + std::to_string(c.decimals));
        EXPECT_EQ(NumberUtil::stringFromFloat(c.value, c.decimals), c.text);
    }
}

TEST(NumberUtil, timeFormatIsMinutesAndSeconds) {
    const std::pair<float, const char*> cases[] = {
        {0, "00:00"},     {5, "00:05"},      {9, "00:09"},      {10, "00:10"},   {59.9f, "00:59"},
        {60, "01:00"},    {75, "01:15"},     {599, "09:59"},    {600, "10:00"},  {754, "12:34"},
        {3600, "60:00"},  // minutes are not limited to 59
        {0.9999999f, "00:01"},  // the fraction is cut from the six-decimal text, which rounds up here
        {1e10f, "35791394:07"},  // clamped to the largest int
        // Below zero there is no time to show.
        {-5, "00:00"},    {-0.5f, "00:00"},
        {std::numeric_limits<float>::quiet_NaN(), "00:00"},
        {std::numeric_limits<float>::infinity(), "00:00"},
    };
    for (const auto& [seconds, text] : cases) {
        SCOPED_TRACE(seconds);
        EXPECT_EQ(NumberUtil::getTimeFormatFromFloat(seconds), text);
    }
}
