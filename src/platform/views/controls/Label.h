#pragma once
// A label: plain or attributed text in a font and colour, aligned, on one or more lines, wrapped
// or truncated by its line break mode, optionally shrinking to fit its width. The text is
// centred vertically in the bounds. Labels take no touches unless user interaction is turned on.
// Measuring and drawing go through the text layout cache (TextLayout.h): a label measured and
// then drawn at one width lays its text out once. A label keeps the layout it draws until its
// text, style or size changes, so drawing it again (every frame it shows) lays nothing out
// again, however large its text and however full the cache.

#include <optional>
#include <string>

#include "platform/views/text/TextLayout.h"
#include "platform/views/core/View.h"

namespace platform {

class Label : public View {
public:
    Label();
    explicit Label(const Rect& frame);
    std::string className() const override { return "Label"; }

    // The plain text (of the attributed text when that is set).
    std::string text() const;
    void setText(std::string text);
    // Setting an attributed text replaces the plain one; setting a plain text drops it.
    const std::optional<AttributedString>& attributedText() const { return attributedText_; }
    void setAttributedText(std::optional<AttributedString> text);

    const Font& font() const { return font_; }
    void setFont(Font font);
    Color textColor() const { return textColor_; }
    void setTextColor(Color color) { textColor_ = color; restyled(); }
    std::optional<Color> highlightedTextColor() const { return highlightedTextColor_; }
    void setHighlightedTextColor(std::optional<Color> color) { highlightedTextColor_ = color; restyled(); }
    bool isHighlighted() const { return highlighted_; }
    void setHighlighted(bool highlighted) { highlighted_ = highlighted; restyled(); }
    TextAlignment textAlignment() const { return alignment_; }
    void setTextAlignment(TextAlignment alignment) { alignment_ = alignment; restyled(); }
    // 0: as many lines as the text needs.
    int numberOfLines() const { return numberOfLines_; }
    void setNumberOfLines(int lines);
    LineBreakMode lineBreakMode() const { return lineBreakMode_; }
    void setLineBreakMode(LineBreakMode mode);

    // A one-line label whose text is too wide shrinks its font, down to minimumScaleFactor.
    bool adjustsFontSizeToFitWidth() const { return adjustsFontSize_; }
    void setAdjustsFontSizeToFitWidth(bool on) { adjustsFontSize_ = on; restyled(); }
    double minimumScaleFactor() const { return minimumScaleFactor_; }
    void setMinimumScaleFactor(double factor) { minimumScaleFactor_ = factor; restyled(); }
    // The font size the text is drawn at in the present bounds.
    double actualFontSize() const;

    // The text's rectangle within `bounds` for at most `lines` lines (0: any number): at the
    // bounds' origin, as high as the text and at most as wide as the bounds. draw() centres it
    // vertically.
    virtual Rect textRectForBounds(const Rect& bounds, int lines) const;
    // The size the text needs: one line unbounded for one-line labels, else wrapped to the
    // given width (0: unbounded); rounded up to whole points.
    Size sizeThatFits(Size size) const override;
    Size intrinsicContentSize() const override { return sizeThatFits({0, 0}); }

    // The layout the label draws in `bounds` (the one it keeps, when it has drawn there).
    TextLayout layoutFor(Size bounds) const;

    void draw(cairo_t* cr, const Rect& rect) override;

private:
    TextStyle style(double fontSize) const;
    TextLayout layoutAt(Size bounds, double fontSize) const;
    bool isEmpty() const;  // no text (without joining an attributed text's runs)
    // Drops the kept layout and asks to be drawn again.
    void restyled();

    // The layout drawn last, with the size and font size it was made for.
    struct Drawn {
        TextLayout layout;
        Size bounds;
        double fontSize = 0;
    };

    std::string text_;
    std::optional<AttributedString> attributedText_;
    Font font_ = Font::system(17);
    Color textColor_ = Color::black();
    std::optional<Color> highlightedTextColor_;
    bool highlighted_ = false;
    TextAlignment alignment_ = TextAlignment::Left;
    int numberOfLines_ = 1;
    LineBreakMode lineBreakMode_ = LineBreakMode::TruncateTail;
    bool adjustsFontSize_ = false;
    double minimumScaleFactor_ = 0;
    std::optional<Drawn> drawn_;
};

}  // namespace platform
