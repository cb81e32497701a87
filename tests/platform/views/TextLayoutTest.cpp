// Text measured with the pinned font. The numbers are pinned: a change means every screen that
// lays out by measured text moves.

#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "platform/views/controls/Label.h"
#include "platform/views/text/TextLayout.h"

namespace platform {
namespace {

constexpr double tolerance = 1e-3;
const char* const kUnverified = "身份未认证";
const char* const kAh = "啊啊啊啊啊";
const char* const kDate = "1970年 00月00日 00:00";

TEST(TextLayout, singleLineSizesArePinned) {
    struct Case {
        const char* text;
        double size, width, height;
    } cases[] = {
        {kUnverified, 12, 60, 17.376},   {kAh, 12, 60, 17.376},   {kDate, 12, 124.6348, 17.376},
        {kUnverified, 14, 70, 20.2725},  {kAh, 14, 70, 20.2725},  {kDate, 14, 145.3975, 20.2725},
        {kUnverified, 16, 80, 23.168},   {kAh, 16, 80, 23.168},   {kDate, 16, 166.1748, 23.168},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " at " + std::to_string(c.size));
        const Size size = textSize(c.text, Font::system(c.size));
        EXPECT_NEAR(size.width, c.width, tolerance);
        EXPECT_NEAR(size.height, c.height, tolerance);
        EXPECT_NEAR(size.height, Font::system(c.size).lineHeight(), tolerance);
    }
    // Sanity of the pins: a CJK glyph is one em wide, a line about 1.45 em high.
    EXPECT_DOUBLE_EQ(textSize("啊", Font::system(15)).width, 15);
    EXPECT_NEAR(Font::system(10).lineHeight() / 10, 1.448, 0.001);
    EXPECT_NEAR(Font::system(14).ascender() + Font::system(14).descender(), Font::system(14).lineHeight(), 1e-9);
    // Bold CJK keeps the em; bold Latin is wider.
    EXPECT_DOUBLE_EQ(textSize(kUnverified, Font::boldSystem(14)).width, 70);
    EXPECT_GT(textSize("hello", Font::boldSystem(14)).width, textSize("hello", Font::system(14)).width);
}

TEST(TextLayout, wrappedHeightsArePinned) {
    struct Case {
        const char* text;
        double width, size;
        LineBreakMode mode;
        double usedWidth, height;
        int lines;
    } cases[] = {
        {"身份未认证身份未认证身份未认证", 100, 14, LineBreakMode::WordWrap, 98, 60.8174, 3},
        {"身份未认证身份未认证身份未认证", 100, 14, LineBreakMode::CharWrap, 98, 60.8174, 3},
        {"hello world this is wrapping", 100, 14, LineBreakMode::WordWrap, 73.5684, 60.8174, 3},
        {"hello world this is wrapping", 100, 14, LineBreakMode::CharWrap, 97.3809, 40.5449, 2},
        {kDate, 80, 16, LineBreakMode::WordWrap, 72.8633, 69.5039, 3},
        {kDate, 80, 16, LineBreakMode::CharWrap, 75.5518, 69.5039, 3},
        {"supercalifragilistic", 60, 12, LineBreakMode::WordWrap, 59.666, 34.752, 2},  // a long word breaks
        {"一\n二", 100, 14, LineBreakMode::WordWrap, 14, 40.5449, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " within " + std::to_string(c.width));
        TextStyle style{Font::system(c.size)};
        style.lineBreakMode = c.mode;
        const TextLayout layout(c.text, style, {c.width, 0});
        EXPECT_NEAR(layout.size().width, c.usedWidth, tolerance);
        EXPECT_NEAR(layout.size().height, c.height, tolerance);
        EXPECT_EQ(layout.lineCount(), c.lines);
        EXPECT_FALSE(layout.isTruncated());
        EXPECT_EQ(boundingRect(c.text, {c.width, 0}, Font::system(c.size), c.mode).size, layout.size());
    }
}

TEST(TextLayout, linesAreLimitedByCountAndHeightAndTruncated) {
    const std::string text = "身份未认证身份未认证身份未认证";  // three lines of 7, 7 and 1 at 14 pt in 100
    const double line = Font::system(14).lineHeight();
    struct Case {
        const char* name;
        LineBreakMode mode;
        int lines;
        Size bounds;
        int shownLines;
        bool truncated;
    } cases[] = {
        {"two lines asked", LineBreakMode::WordWrap, 2, {100, 0}, 2, true},
        {"height for two and a half", LineBreakMode::WordWrap, 0, {100, line * 2.5}, 2, true},
        {"height for less than one still shows one", LineBreakMode::CharWrap, 0, {100, 5}, 1, true},
        {"tail truncation on one line", LineBreakMode::TruncateTail, 1, {100, 0}, 1, true},
        {"head truncation in two lines", LineBreakMode::TruncateHead, 2, {100, 0}, 2, true},
        {"middle truncation with room to spare", LineBreakMode::TruncateMiddle, 0, {100, 0}, 3, false},
        {"clipping keeps one line per paragraph", LineBreakMode::Clip, 0, {100, 0}, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TextStyle style{Font::system(14)};
        style.lineBreakMode = c.mode;
        style.numberOfLines = c.lines;
        const TextLayout layout(text, style, c.bounds);
        EXPECT_EQ(layout.lineCount(), c.shownLines);
        EXPECT_EQ(layout.isTruncated(), c.truncated);
        EXPECT_NEAR(layout.size().height, line * c.shownLines, tolerance);
        EXPECT_LE(layout.size().width, 100 + tolerance);
    }
}

TEST(TextLayout, attributedRunsTakeTheirFonts) {
    AttributedString text;
    text.append({"已阅读并同意《"}).append({"用户协议", Font::boldSystem(20), Color::blue(), true}).append({"》"});
    EXPECT_EQ(text.text(), "已阅读并同意《用户协议》");
    const TextLayout layout(text, TextStyle{Font::system(12)});
    EXPECT_NEAR(layout.size().width, 12 * 8 + 20 * 4, tolerance);
    EXPECT_NEAR(layout.size().height, Font::system(20).lineHeight(), 0.5);
}

TEST(TextLayout, characterIndexAtPointCountsUtf16) {
    const TextLayout cjk(kUnverified, TextStyle{Font::system(14)});
    struct Case {
        Point point;
        std::size_t index;
    } cases[] = {{{-5, 5}, 0}, {{1, 5}, 0}, {{30, 5}, 2}, {{40, 5}, 3}, {{69, 5}, 5}, {{500, 50}, 5}};
    for (const Case& c : cases) EXPECT_EQ(cjk.characterIndexAtPoint(c.point), c.index) << c.point.x;

    // A character outside the basic plane counts two units.
    const TextLayout astral("a\U0001F600b", TextStyle{Font::system(14)});
    EXPECT_EQ(astral.characterIndexAtPoint({1000, 5}), 4u);
    // The second line of a wrapped text.
    TextStyle wrapped{Font::system(14)};
    const TextLayout two("身份未认证身份未认证", wrapped, {70, 0});
    EXPECT_EQ(two.characterIndexAtPoint({1, Font::system(14).lineHeight() + 5}), 5u);
}

TEST(TextLayout, fittingFontSizeShrinksInHalfPointsToTheMinimum) {
    const Font font = Font::system(16);
    const double fitted = fittingFontSize(kDate, font, 100, 8);
    EXPECT_LE(textSize(kDate, font.withSize(fitted)).width, 100);
    EXPECT_GT(textSize(kDate, font.withSize(fitted + 0.5)).width, 100);
    EXPECT_DOUBLE_EQ(std::fmod(fitted, 0.5), 0);
    EXPECT_EQ(fittingFontSize(kDate, font, 20, 12), 12);
    EXPECT_EQ(fittingFontSize(kDate, font, 500, 12), 16);
}

TEST(TextLayout, utf16Positions) {
    const std::string text = "a中\U0001F600b";  // units: a 1, 中 1, emoji 2, b 1
    EXPECT_EQ(utf16Length(text), 5u);
    struct Case {
        std::size_t index, byteOffset, before;
    } cases[] = {{0, 0, 0}, {1, 1, 1}, {2, 4, 1}, {3, 4, 1}, {4, 8, 2}, {5, 9, 1}, {9, 9, 1}};
    for (const Case& c : cases) {
        EXPECT_EQ(utf8Offset(text, c.index), c.byteOffset) << c.index;
        EXPECT_EQ(utf16LengthBefore(text, c.index), c.before) << c.index;
    }
    EXPECT_EQ(utf16Index(text, 8), 4u);
}

TEST(Label, sizesItselfFromItsText) {
    Label label;
    EXPECT_EQ(label.sizeThatFits({0, 0}), (Size{0, 0}));
    label.setFont(Font::system(14));
    label.setText(kDate);
    EXPECT_EQ(label.sizeThatFits({50, 0}), (Size{146, 21}));  // one line ignores the width
    label.setNumberOfLines(0);
    EXPECT_EQ(label.sizeThatFits({100, 0}), (Size{std::ceil(boundingRect(kDate, {100, 0}, Font::system(14)).width()),
                                                  std::ceil(boundingRect(kDate, {100, 0}, Font::system(14)).height())}));
    label.setText("身份未认证身份未认证身份未认证");
    label.setNumberOfLines(2);
    label.setLineBreakMode(LineBreakMode::WordWrap);
    EXPECT_EQ(label.sizeThatFits({100, 0}), (Size{98, 41}));
    label.setFrame(Rect(5, 5, 100, 0));  // sizeToFit wraps to the present width
    label.sizeToFit();
    EXPECT_EQ(label.frame(), Rect(5, 5, 98, 41));
    EXPECT_FALSE(label.isUserInteractionEnabled());
}

TEST(Label, shrinksToFitItsWidthDownToTheMinimumScale) {
    Label label(Rect(0, 0, 100, 30));
    label.setFont(Font::system(16));
    label.setText(kDate);
    EXPECT_EQ(label.actualFontSize(), 16);
    label.setAdjustsFontSizeToFitWidth(true);
    label.setMinimumScaleFactor(0.5);
    EXPECT_EQ(label.actualFontSize(), fittingFontSize(kDate, Font::system(16), 100, 8));
    label.setMinimumScaleFactor(0.9);
    EXPECT_EQ(label.actualFontSize(), 14.4);
    EXPECT_TRUE(label.layoutFor(label.bounds().size).isTruncated());
    label.setNumberOfLines(2);  // only one-line labels shrink
    EXPECT_EQ(label.actualFontSize(), 16);
}

TEST(Label, attributedTextReplacesThePlainText) {
    Label label;
    label.setText("plain");
    label.setAttributedText(AttributedString("一二").append({"三", Font::boldSystem(20)}));
    EXPECT_EQ(label.text(), "一二三");
    EXPECT_EQ(label.sizeThatFits({}).width, 17 * 2 + 20);
    label.setText("again");
    EXPECT_FALSE(label.attributedText());
    EXPECT_EQ(label.text(), "again");
}

}  // namespace
}  // namespace platform
