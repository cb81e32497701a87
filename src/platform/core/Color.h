/*
 * Holds a colour as four doubles, built by named factories and packed into 32 bits on request.
 */
#pragma once
// An RGBA colour, components 0..1.

#include <cstdint>

namespace platform {

struct Color {
    double r = 0, g = 0, b = 0, a = 0;

    // The channels are 0..255 but alpha is already 0..1; nothing is clamped here, only in rgba8().
    static Color rgb(int r, int g, int b, double alpha = 1.0) { return {r / 255.0, g / 255.0, b / 255.0, alpha}; }
    static Color white(double w, double alpha = 1.0) { return {w, w, w, alpha}; }
    static Color clear() { return {0, 0, 0, 0}; }
    static Color black() { return {0, 0, 0, 1}; }
    static Color whiteColor() { return {1, 1, 1, 1}; }
    static Color red() { return {1, 0, 0, 1}; }
    static Color green() { return {0, 1, 0, 1}; }
    static Color blue() { return {0, 0, 1, 1}; }
    static Color gray() { return {0.5, 0.5, 0.5, 1}; }
    static Color lightGray() { return {2.0 / 3, 2.0 / 3, 2.0 / 3, 1}; }
    static Color darkGray() { return {1.0 / 3, 1.0 / 3, 1.0 / 3, 1}; }

    Color withAlpha(double alpha) const { return {r, g, b, alpha}; }
    bool isClear() const { return a <= 0; }
    // 0xRRGGBBAA with each channel rounded to 0..255.
    std::uint32_t rgba8() const {
        // Clamps first, then adds 0.5 so that the cast rounds: 0.5 gives 127.5 + 0.5 = 128.
        auto ch = [](double v) { return static_cast<std::uint32_t>(v <= 0 ? 0 : v >= 1 ? 255 : v * 255 + 0.5); };
        return ch(r) << 24 | ch(g) << 16 | ch(b) << 8 | ch(a);
    }
    // Compares the doubles exactly, so colours with equal rgba8() may still differ.
    friend bool operator==(const Color&, const Color&) = default;
};

}  // namespace platform
