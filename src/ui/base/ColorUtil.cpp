/*
 * Converts between hexadecimal texts and platform colours, whose components run from 0 to 1.
 * Parsing trims the text, strips one prefix, picks the group width from the number of digits and
 * scales each group. Formatting goes back through ToHex channel by channel and leaves alpha out.
 */
#include "ui/base/ColorUtil.h"

namespace muyou {
namespace {

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The value of the group's leading hexadecimal digits.
int groupValue(std::string_view group) {
    int value = 0;
    for (char c : group) {
        const int digit = hexDigit(c);
        if (digit < 0) break;
        value = value * 16 + digit;
    }
    return value;
}

}  // namespace

platform::Color hexColor(std::string_view text) {
    return colorWithHexString(text).value_or(platform::Color::black());
}

std::optional<platform::Color> colorWithHexString(std::string_view text) {
    constexpr std::string_view kSpace = " \t\n\r\v\f";
    const std::size_t first = text.find_first_not_of(kSpace);
    if (first == std::string_view::npos) return std::nullopt;
    text = text.substr(first, text.find_last_not_of(kSpace) - first + 1);
    // The prefix goes before the digits are counted, so "0xFFF" counts as three.
    if (text.starts_with("0x"))
        text.remove_prefix(2);
    else if (text.starts_with("#"))
        text.remove_prefix(1);

    const std::size_t n = text.size();
    if (n != 3 && n != 4 && n != 6 && n != 8) return std::nullopt;
    // Short forms have one digit per component, out of 15, and long forms two, out of 255: "#F80"
    // gives 1, 8/15 and 0.
    const std::size_t d = n >= 6 ? 2 : 1;
    const double max = d == 2 ? 255 : 15;
    auto component = [&](std::size_t index) {
        if (index * d >= n) return 1.0;  // no alpha group: opaque
        return groupValue(text.substr(index * d, d)) / max;
    };
    return platform::Color{component(0), component(1), component(2), component(3)};
}

std::string ToHex(int value) {
    auto digit = [](int v) { return v >= 10 && v <= 15 ? std::string(1, char('A' + v - 10)) : std::to_string(v); };
    // For 126, high is 7 and the remainder 14, which gives "7E".
    const int high = value / 16;
    std::string hex = digit(high);
    hex += digit(value - 16 * high);
    return hex;
}

std::string changeUIColorToRGB(const platform::Color& color) {
    // The cast drops the fraction: 0.5 becomes 127.5, then 127, "7F".
    auto channel = [](double v) { return ToHex(int(v * 255)); };
    std::string text = "#";
    for (double v : {color.r, color.g, color.b}) text += channel(v);
    return text;
}

}  // namespace muyou
