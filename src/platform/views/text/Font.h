#pragma once
// Fonts: the one pinned system font, Noto Sans CJK SC, regular or bold, at a size in points
// (a point is a pixel at scale 1). Metrics come from Pango, as every measured text does.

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

    // The height of one line of text (ascent plus descent); what a one-line label is high.
    double lineHeight() const;
    double ascender() const;   // above the baseline
    double descender() const;  // below the baseline, positive

    friend bool operator==(const Font&, const Font&) = default;
};

namespace detail {
// The one Pango context every text is measured and drawn with: no hinting, unrounded glyph
// positions and a fixed language, so a text measures the same at every scale and on every run.
PangoContext* pangoContext();
// Cached per size and weight; owned by the cache.
const PangoFontDescription* fontDescription(const Font& font);
}  // namespace detail

}  // namespace platform
