#include "ui/texts/NumberUtil.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include <fmt/format.h>

namespace muyou {

namespace {

std::string withDecimals(float value, int decimals) {
    char buffer[512];
    const int length = std::snprintf(buffer, sizeof buffer, "%.*f", decimals, double(value));
    if (length < 0) return {};
    if (std::size_t(length) < sizeof buffer) return std::string(buffer, std::size_t(length));
    std::string text(std::size_t(length) + 1, '\0');
    std::snprintf(text.data(), text.size(), "%.*f", decimals, double(value));
    text.resize(std::size_t(length));
    return text;
}

// The integer at the start of the value's "%f" text, as a text's integer value reads it: the
// fraction cut off after the text's rounding to six decimals, clamped to int; 0 for nan or inf.
int wholeSecondsOf(float value) {
    const std::string text = withDecimals(value, 6);
    const long long whole = std::strtoll(text.c_str(), nullptr, 10);
    if (whole > INT_MAX) return INT_MAX;
    if (whole < INT_MIN) return INT_MIN;
    return int(whole);
}

}  // namespace

std::string NumberUtil::stringFromFloat(float value, int decimals) {
    std::string result;
    for (int i = 0; i < decimals; ++i) {
        // Scaled in double, then narrowed: 0.1f scaled by 10 is exactly 1 in single precision.
        const float scaled = float(double(value) * std::pow(10.0, i));
        if (std::fmod(scaled, 1.0f) == 0) result = withDecimals(value, i);
    }
    if (result.empty()) result = withDecimals(value, decimals);
    return result;
}

std::string NumberUtil::getTimeFormatFromFloat(float seconds) {
    const int s = wholeSecondsOf(seconds);
    if (s <= 0) return "00:00";
    const int minutes = s / 60, rest = s % 60;
    return fmt::format("{:02}:{:02}", minutes, rest);
}

}  // namespace muyou
