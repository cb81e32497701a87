#pragma once
// Fonts: the one pinned system font, Noto Sans CJK SC, regular or bold, at a size in points
// (a point is a pixel at scale 1). Metrics come from Pango, as every measured text does.
// Characters the pinned font lacks come from fontconfig's fallback fonts: emoji from Debian's
// colour emoji font (Noto Color Emoji), drawn in their own colours whatever the text colour.
//
// Lines are 1.4 times the point size high, as with the phone's system CJK font (the pinned
// font's own line is about 1.45 em): every text is laid out with that line height, so the fixed
// frames of the screens hold the lines they were drawn for (three 14-point lines in 60 points).

typedef struct _PangoContext PangoContext;
typedef struct _PangoFontDescription PangoFontDescription;

namespace platform {

struct Font {
    static constexpr const char* family = "Noto Sans CJK SC";

    double size = 17;
    bool bold = false;

    static Font system(double size) { return {size, false}; }
    static Font boldSystem(double size) { return {size, true}; }
    Font withSize(double newSize) const { return {newSize, bold}; }

    static constexpr double lineHeightFactor = 1.4;

    // The height of one line of text: lineHeightFactor times the size (to Pango's 1/1024
    // point); what a one-line label is high.
    double lineHeight() const;
    double ascender() const;   // from the line's top to the baseline
    double descender() const;  // from the baseline to the line's bottom: lineHeight - ascender

    friend bool operator==(const Font&, const Font&) = default;
};

namespace detail {
// The one Pango context every text is measured and drawn with: no hinting, unrounded glyph
// positions and a fixed language, so a text measures the same at every scale and on every run.
PangoContext* pangoContext();
// The same, its paragraphs right to left: for a stretch of a right-to-left paragraph laid out
// alone (TextLayout.cpp).
PangoContext* rightToLeftPangoContext();
// Cached per size and weight; owned by the cache.
const PangoFontDescription* fontDescription(const Font& font);
// The line height in Pango units, as the layouts set it.
int lineHeightUnits(const Font& font);
}  // namespace detail

}  // namespace platform
