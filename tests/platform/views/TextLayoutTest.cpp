// Text measured with the pinned font, lines 1.4 times the size high. The numbers are pinned: a
// change means every screen that lays out by measured text moves.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/testing/TestTexts.h"
#include "platform/testing/driver/OneLayout.h"
#include "platform/views/controls/Label.h"
#include "platform/views/render/Render.h"
#include "platform/views/text/LongTextEdges.h"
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
        {kUnverified, 12, 60, 16.7998},  {kAh, 12, 60, 16.7998},  {kDate, 12, 124.6348, 16.7998},
        {kUnverified, 14, 70, 19.5996},  {kAh, 14, 70, 19.5996},  {kDate, 14, 145.3975, 19.5996},
        {kUnverified, 16, 80, 22.4004},  {kAh, 16, 80, 22.4004},  {kDate, 16, 166.1748, 22.4004},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " at " + std::to_string(c.size));
        const Size size = textSize(c.text, Font::system(c.size));
        EXPECT_NEAR(size.width, c.width, tolerance);
        EXPECT_NEAR(size.height, c.height, tolerance);
        EXPECT_NEAR(size.height, Font::system(c.size).lineHeight(), tolerance);
    }
    // Sanity of the pins: a CJK glyph is one em wide, a line 1.4 em high (to 1/1024 point).
    EXPECT_DOUBLE_EQ(textSize("啊", Font::system(15)).width, 15);
    for (double size : {10.0, 12.0, 14.0, 17.0, 20.0, 25.5}) {
        SCOPED_TRACE(size);
        const Font font = Font::system(size);
        EXPECT_NEAR(font.lineHeight(), 1.4 * size, 0.5 / 1024);
        EXPECT_NEAR(font.ascender() + font.descender(), font.lineHeight(), 1e-9);
        // The glyphs' ink sits inside the line, the baseline where the font says.
        const TextLayout layout("身份gj", TextStyle{font});
        EXPECT_NEAR(layout.firstBaseline(), font.ascender(), tolerance);
        EXPECT_GE(layout.inkRect().minY(), 0);
        EXPECT_LE(layout.inkRect().maxY(), font.lineHeight());
    }
    // An empty text is one line high and no wider, measured without a layout: the same as an
    // empty layout, at any size and weight.
    for (const Font font : {Font::system(9.3), Font::system(14), Font::boldSystem(17), Font::system(100)}) {
        SCOPED_TRACE(font.size);
        const Size empty = TextLayout("", TextStyle{font}).size();
        EXPECT_EQ(empty, Size(0, font.lineHeight()));
        EXPECT_EQ(textSize("", font), empty);
        EXPECT_EQ(boundingRect("", {50, 0}, font), Rect({0, 0}, empty));
    }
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
        {"身份未认证身份未认证身份未认证", 100, 14, LineBreakMode::WordWrap, 98, 58.7988, 3},
        {"身份未认证身份未认证身份未认证", 100, 14, LineBreakMode::CharWrap, 98, 58.7988, 3},
        {"hello world this is wrapping", 100, 14, LineBreakMode::WordWrap, 73.5684, 58.7988, 3},
        {"hello world this is wrapping", 100, 14, LineBreakMode::CharWrap, 94.3301, 39.1992, 2},
        {kDate, 80, 16, LineBreakMode::WordWrap, 72.8633, 67.2012, 3},
        {kDate, 80, 16, LineBreakMode::CharWrap, 75.5518, 67.2012, 3},
        {"supercalifragilistic", 60, 12, LineBreakMode::WordWrap, 59.5225, 33.5996, 2},  // a long word breaks
        {"一\n二", 100, 14, LineBreakMode::WordWrap, 14, 39.1992, 2},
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

// A label truncating its tail to a count of lines, or to its height, ends the last line it shows
// in an ellipsis wherever the text goes on past it, a later paragraph too (Pango's own limit
// counts each paragraph's lines: the label drew its first lines as if the text ended there): it
// draws what a label holding that line with an ellipsis after it draws, pixel for pixel. A line
// running on past the label's edge is ellipsized within it, at its tail, head or middle as the
// mode puts it; a text that fits shows whole, with none.
TEST(TextLayout, aTruncatingLabelEndsItsLastLineInAnEllipsisWhereTheTextGoesOn) {
    constexpr double kWidth = 250;
    const auto label = [&](const std::string& text, int lines, LineBreakMode mode, double height) {
        auto made = View::make<Label>(Rect(0, 0, kWidth, height > 0 ? height : 120));
        made->setFont(Font::system(15));
        made->setNumberOfLines(lines);
        made->setLineBreakMode(mode);
        made->setBackgroundColor(Color::whiteColor());
        made->setText(text);
        return made;
    };
    const auto differingPixels = [](const ImageRef& one, const ImageRef& other, double height) {
        int differ = 0;
        for (double y = 0.25; y < height; y += 0.5) {
            for (double x = 0.25; x < kWidth; x += 0.5) differ += pixelAt(*one, {x, y}) != pixelAt(*other, {x, y});
        }
        return differ;
    };
    struct Case {
        const char* what;
        std::string text;
        int lines;
        double height;  // (0: as many lines as asked fit)
        const char* shows;
        LineBreakMode mode = LineBreakMode::TruncateTail;
    } cases[] = {
        {"three lines in one", "First line\nSecond line\nThird line", 1, 0, "First line\u2026"},
        {"three lines in two", "First line\nSecond line\nThird line", 2, 0, "First line\nSecond line\u2026"},
        {"a chat preview", "你好\n明天见", 1, 0, "你好\u2026"},
        {"a photo's description", "Sunny day\nAt the park\nWith friends", 2, 0, "Sunny day\nAt the park\u2026"},
        {"paragraphs ended by U+2029", "Sunny day\u2029At the park\u2029With friends", 2, 0, "Sunny day\u2029At the park\u2026"},
        {"empty lines after the first", "Hi\n\n\nthere", 2, 0, "Hi\n\u2026"},
        {"cut by its height", "First line\nSecond line\nThird line", 0, 45, "First line\nSecond line\u2026"},
        {"the head mode, a later paragraph", "First line\nSecond line", 1, 0, "First line\u2026", LineBreakMode::TruncateHead},
        {"the middle mode, a later paragraph", "First line\nSecond line", 1, 0, "First line\u2026", LineBreakMode::TruncateMiddle},
        {"a text that fits", "First line\nSecond line", 2, 0, "First line\nSecond line"},
        {"a text that fits its height", "First line\nSecond line", 0, 45, "First line\nSecond line"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto cut = label(c.text, c.lines, c.mode, c.height);
        const auto shown = label(c.shows, 0, LineBreakMode::WordWrap, c.height);
        const TextLayout layout = cut->layoutFor(cut->bounds().size);
        const TextLayout expected = shown->layoutFor(shown->bounds().size);
        EXPECT_EQ(layout.lineCount(), expected.lineCount());
        EXPECT_EQ(layout.isTruncated(), std::string(c.shows) != c.text);
        EXPECT_EQ(layout.size(), expected.size());
        if (c.height == 0) {
            EXPECT_EQ(cut->sizeThatFits({kWidth, 0}), shown->sizeThatFits({kWidth, 0}));
            // Measured at no width, it takes the width it is drawn at.
            EXPECT_EQ(cut->sizeThatFits({0, 0}), shown->sizeThatFits({0, 0}));
        }
        const auto drawn = renderToImage(*cut, 2), wanted = renderToImage(*shown, 2);
        ASSERT_TRUE(drawn && wanted);
        EXPECT_EQ(differingPixels(drawn, wanted, cut->bounds().height()), 0) << "not drawn as \"" << c.shows << "\" is";
    }
    // A line running on past the edge is ellipsized within it, as the mode puts it: its tail, its
    // head or its middle left out. (Its first line, in two, is drawn as it wraps.)
    const std::string words = "A long first line of words that runs on past the edge of the label, and on";
    for (const LineBreakMode mode : {LineBreakMode::TruncateTail, LineBreakMode::TruncateHead, LineBreakMode::TruncateMiddle}) {
        for (const int lines : {1, 2}) {
            SCOPED_TRACE(testing::Message() << int(mode) << ", " << lines << " lines");
            const auto cut = label(words + " " + words, lines, mode, 0);
            const TextLayout layout = cut->layoutFor(cut->bounds().size);
            ASSERT_EQ(layout.lineCount(), lines);
            EXPECT_TRUE(layout.isTruncated());
            const std::vector<TextLayout::Line> shown = layout.lines();
            EXPECT_LE(shown.back().width, kWidth);
            EXPECT_GT(shown.back().width, kWidth - 20) << "the last line is filled";
            if (lines == 2) {
                const TextLayout first = label(words + " " + words, 0, LineBreakMode::WordWrap, 0)->layoutFor({kWidth, 120});
                EXPECT_NEAR(shown[0].width, first.lines()[0].width, 1e-3);
            }
        }
    }
}

TEST(TextLayout, threeFourteenPointLinesFitSixtyPoints) {
    // The frames of the screens were drawn for lines 1.4 times the size: 60 points hold three
    // lines of 14-point text, all shown, none cut short.
    Label label(Rect(0, 0, 98, 60));
    label.setFont(Font::system(14));
    label.setNumberOfLines(0);
    label.setLineBreakMode(LineBreakMode::TruncateTail);
    label.setText("身份未认证身份未认证身份未认证身份未认证身");  // 7, 7 and 7 characters
    const TextLayout layout = label.layoutFor(label.bounds().size);
    EXPECT_EQ(layout.lineCount(), 3);
    EXPECT_FALSE(layout.isTruncated());
    EXPECT_NEAR(layout.size().height, 3 * 19.6, 0.01);
    EXPECT_LE(label.textRectForBounds(label.bounds(), 0).height(), 60);
    EXPECT_EQ(label.sizeThatFits({98, 0}), (Size{98, 59}));
    label.setText(label.text() + "认证");  // a fourth line does not fit
    EXPECT_EQ(label.layoutFor(label.bounds().size).lineCount(), 3);
    EXPECT_TRUE(label.layoutFor(label.bounds().size).isTruncated());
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

TEST(TextLayout, caretPositionsComeFromTheLayout) {
    const double line = Font::system(14).lineHeight();
    TextStyle wrapped{Font::system(14)};
    TextStyle right{Font::system(14)};
    right.alignment = TextAlignment::Right;
    right.lineBreakMode = LineBreakMode::Clip;
    TextStyle masked{Font::system(20)};
    masked.masked = true;
    const TextLayout cjk(kUnverified, TextStyle{Font::system(14)});
    const TextLayout two("身份未认证身份未认证", wrapped, {70, 0});
    const TextLayout astral("a\U0001F600b", TextStyle{Font::system(14)});
    const TextLayout aligned("身份", right, {100, 0});
    const TextLayout secret("密码a\U0001F600b", masked);
    struct Case {
        const char* name;
        const TextLayout& layout;
        std::size_t index;
        Rect caret;
    } cases[] = {
        {"at the start", cjk, 0, {0, 0, 0, line}},
        {"between characters", cjk, 2, {28, 0, 0, line}},
        {"at the end", cjk, 5, {70, 0, 0, line}},
        {"past the end: at the end", cjk, 9, {70, 0, 0, line}},
        {"the start of the second line", two, 5, {0, line, 0, line}},
        {"in the second line", two, 7, {28, line, 0, line}},
        // (A line with a character of a fallback font is as high as the fonts' boxes reach.)
        {"after a two-unit character", astral, 3,
         {textSize("a\U0001F600", Font::system(14)).width, 0, 0, astral.size().height}},
        {"inside a two-unit character: before it", astral, 2,
         {textSize("a", Font::system(14)).width, 0, 0, astral.size().height}},
        {"right aligned in its width", aligned, 1, {100 - 14, 0, 0, line}},
        {"a bullet per character, two units or one", secret, 5, {4 * 11, 0, 0, Font::system(20).lineHeight()}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Rect caret = c.layout.caretRect(c.index);
        EXPECT_NEAR(caret.x(), c.caret.x(), tolerance);
        EXPECT_NEAR(caret.y(), c.caret.y(), tolerance);
        EXPECT_EQ(caret.width(), 0);
        EXPECT_NEAR(caret.height(), c.caret.height(), tolerance);
    }
    // Masked: the bullets are 0.55 em apart whatever the characters; points map back to the text.
    EXPECT_NEAR(secret.size().width, 5 * 11, tolerance);
    EXPECT_EQ(secret.characterIndexAtPoint({4 * 11 + 2, 5}), 5u);  // before "b", after the emoji
    EXPECT_EQ(secret.characterIndexAtPoint({100, 5}), 6u);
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
    EXPECT_EQ(characterCount(text), 4u);
    struct Case {
        std::size_t index, byteOffset, before;
    } cases[] = {{0, 0, 0}, {1, 1, 1}, {2, 4, 1}, {3, 4, 1}, {4, 8, 2}, {5, 9, 1}, {9, 9, 1}};
    for (const Case& c : cases) {
        EXPECT_EQ(utf8Offset(text, c.index), c.byteOffset) << c.index;
        EXPECT_EQ(utf16LengthBefore(text, c.index), c.before) << c.index;
    }
    EXPECT_EQ(utf16Index(text, 8), 4u);

    // Stepping by character, malformed bytes one character each, never past either end.
    const std::string bad = "a\xFF\xE4\xB8中";  // a stray byte, a cut-off character, then 中
    struct Step {
        std::size_t at, next, previous;
    } steps[] = {{0, 1, 0}, {1, 2, 0}, {2, 4, 1}, {4, 7, 2}, {7, 7, 4}, {99, 7, 4}};
    for (const Step& s : steps) {
        EXPECT_EQ(nextCharacter(bad, s.at), s.next) << s.at;
        EXPECT_EQ(previousCharacter(bad, s.at), s.previous) << s.at;
    }
    EXPECT_EQ(characterCount(bad), 4u);
    EXPECT_EQ(utf16Length(bad), 4u);
    EXPECT_EQ(utf16LengthBefore(bad, 4), 1u);
}

TEST(TextLayoutCache, aLabelMeasuredAndDrawnAtOneWidthIsLaidOutOnce) {
    TextLayoutCache& cache = TextLayoutCache::shared();
    cache.clear();
    cache.resetCounts();
    auto label = View::make<Label>(Rect(0, 0, 100, 60));
    label->setFont(Font::system(14));
    label->setNumberOfLines(0);
    label->setText("身份未认证身份未认证身份未认证");
    EXPECT_EQ(label->sizeThatFits({100, 0}), (Size{98, 59}));
    EXPECT_EQ(cache.misses(), 1u);
    label->textRectForBounds(label->bounds(), 0);
    ASSERT_TRUE(renderToImage(*label, 1));
    EXPECT_EQ(cache.misses(), 1u);
    EXPECT_GE(cache.hits(), 2u);

    // Another text, font, width, mode or alignment is laid out anew; a colour is only drawn.
    struct Change {
        const char* name;
        std::function<void(Label&)> change;
        std::size_t newLayouts;
    } changes[] = {
        {"another colour", [](Label& l) { l.setTextColor(Color::red()); }, 0},
        {"another text", [](Label& l) { l.setText("身份未认证"); }, 1},
        {"another font", [](Label& l) { l.setFont(Font::boldSystem(14)); }, 1},
        {"another width", [](Label& l) { l.setFrame(Rect(0, 0, 90, 60)); }, 1},
        {"another mode", [](Label& l) { l.setLineBreakMode(LineBreakMode::CharWrap); }, 1},
        {"another alignment", [](Label& l) { l.setTextAlignment(TextAlignment::Center); }, 1},
        {"the same again", [](Label&) {}, 0},
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.name);
        const std::size_t before = cache.misses();
        c.change(*label);
        label->sizeThatFits({label->bounds().width(), 0});
        renderToImage(*label, 1);
        EXPECT_EQ(cache.misses() - before, c.newLayouts);
    }

    // The most recently used are kept; with no capacity every layout is made anew.
    cache.setCapacity(2);
    EXPECT_LE(cache.size(), 2u);
    cache.resetCounts();
    for (const char* text : {"一", "二", "一", "三", "二", "一"}) textSize(text, Font::system(14));
    EXPECT_EQ(cache.misses(), 5u);  // 一 二 (一 kept) 三 二 一
    EXPECT_EQ(cache.hits(), 1u);
    cache.setCapacity(0);
    cache.resetCounts();
    textSize("一", Font::system(14));
    textSize("一", Font::system(14));
    EXPECT_EQ(cache.misses(), 2u);
    EXPECT_EQ(cache.size(), 0u);
    cache.setCapacity(TextLayoutCache::kDefaultCapacity);
}

// A label showing a text whose layout is more than the cache's whole budget (a message of
// megabytes) lays it out once, and the cache keeps its other layouts: drawn again at every
// frame, given the same text again or read under a tap, the label uses the layout it keeps.
// Drawing it shows the lines within the clip, wherever they are.
TEST(TextLayoutCache, aLabelLaysOutATextTheCacheCannotKeepOnce) {
    TextLayoutCache& cache = TextLayoutCache::shared();
    cache.setByteBudget(64 << 10);
    const std::string text(20000, 'x');
    auto screen = View::make<View>(Rect(0, 0, 200, 300));
    screen->setBackgroundColor(Color::whiteColor());
    screen->setClipsToBounds(true);
    auto label = View::make<Label>(Rect(0, 0, 200, 0));
    label->setFont(Font::system(14));
    label->setNumberOfLines(0);
    label->setLineBreakMode(LineBreakMode::CharWrap);
    label->setText(text);
    label->setFrame(Rect({0, 0}, label->sizeThatFits({200, 0})));
    ASSERT_GT(label->frame().height(), 10000);
    screen->addSubview(label);
    cache.clear();
    textSize("一", Font::system(14));
    cache.resetCounts();
    EXPECT_TRUE(renderToImage(*screen, 1));
    EXPECT_EQ(cache.misses(), 1u);
    EXPECT_EQ(cache.size(), 1u) << "the cache keeps no layout of it and keeps the others";

    struct Again {
        const char* name;
        std::function<void()> act;
    } agains[] = {
        {"a frame", [] {}},
        {"the same text", [&] { label->setText(text); }},
        {"read under a tap", [&] { EXPECT_GT(label->layoutFor(label->bounds().size).lineCount(), 500); }},
        {"scrolled far down", [&] { screen->setBounds(Rect(0, 9000, 200, 300)); }},
    };
    for (const Again& again : agains) {
        SCOPED_TRACE(again.name);
        again.act();
        const auto frame = renderToImage(*screen, 1);
        ASSERT_TRUE(frame);
        EXPECT_EQ(cache.misses(), 1u) << "laid out again";
        double ink = 0;
        for (double x : {50, 100, 150}) {
            for (double y = 1; y < 300; y += 2) ink += 1 - pixelAt(*frame, {x, y}).g;
        }
        EXPECT_GT(ink, 5) << "the text shows";
    }
    label->setText(text + "y");
    renderToImage(*screen, 1);
    EXPECT_EQ(cache.misses(), 2u) << "another text is laid out";
    cache.setByteBudget(TextLayoutCache::kDefaultByteBudget);
    cache.clear();
}

// A text of megabytes, taller than one Pango layout can measure, measures whole: as many lines
// as its paragraphs wrap to, each a line high, whatever breaks its paragraphs. Drawn, it lays
// out only what shows, at its top or in its middle; a point in it reads the character there.
TEST(TextLayout, aTextOfMegabytesMeasuresWholeAndLaysOutWhatShows) {
    const TextStyle style{Font::system(14), Color::black(), TextAlignment::Left, LineBreakMode::CharWrap};
    const double lineHeight = style.font.lineHeight();
    const std::string paragraph = "一句话说了又说一句话说了又说";
    const int paragraphLines = TextLayout(paragraph, style, {100, 0}).lineCount();
    ASSERT_EQ(paragraphLines, 2);
    const int wordLines = 6'000'000 / 2600 * TextLayout(std::string(2600, 'x'), style, {100, 0}).lineCount();
    struct Case {
        const char* what;
        std::string text;
        int lines;
    } cases[] = {
        {"one word", std::string(6'000'000, 'x'), wordLines},
        {"paragraphs", "", 0},
        {"paragraphs, CR LF", "", 0},
        {"paragraphs, CR", "", 0},
    };
    const char* const breaks[] = {"\n", "\r\n", "\r"};
    for (int i = 0; i < 3; ++i) {
        // Each paragraph two lines; the break after the last starts an empty one.
        Case& c = cases[i + 1];
        for (int n = 0; n < 60'000; ++n) c.text += paragraph + breaks[i];
        c.lines = 60'000 * paragraphLines + 1;
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const TextLayout layout(c.text, style, {100, 0});
        EXPECT_NEAR(layout.lineCount(), c.lines, c.lines / 100);
        EXPECT_FALSE(layout.isTruncated());
        EXPECT_DOUBLE_EQ(layout.size().height, layout.lineCount() * lineHeight);
        EXPECT_GT(layout.size().height, 2.2e6) << "beyond what one layout measures";
        EXPECT_LE(layout.size().width, 100);
        EXPECT_GT(layout.size().width, 90);

        // A point halfway down reads the character under it, on the line under it.
        const double middle = (layout.lineCount() / 2 + 0.4) * lineHeight;
        const auto near = layout.linesMeeting(middle, middle);
        ASSERT_EQ(near.lines.size(), 1u);
        EXPECT_EQ(near.first, layout.lineCount() / 2);
        EXPECT_NEAR(near.lines[0].baseline - near.lines[0].ascent, near.first * lineHeight, 1e-6);
        const std::size_t index = layout.characterIndexAtPoint({30, middle});
        EXPECT_EQ(layout.caretIndexInLine(near.first, 30), index);
        const Rect caret = layout.caretRect(index);
        EXPECT_NEAR(caret.midY(), near.first * lineHeight + lineHeight / 2, 1e-6);
        EXPECT_NEAR(caret.x(), 30, 15);
    }

    // Shown by a label in a screen of 300 points: drawn at the top and halfway down, it lays out
    // a few blocks (none when drawn again), and the text shows. (Large digits: as tall a text of
    // fewer characters, none of its blocks the same as another.)
    TextLayoutCache& cache = TextLayoutCache::shared();
    std::string varied;
    for (int n = 0; varied.size() < 200'000; ++n) varied += std::to_string(n);
    auto screen = View::make<View>(Rect(0, 0, 100, 300));
    screen->setBackgroundColor(Color::whiteColor());
    screen->setClipsToBounds(true);
    auto label = View::make<Label>();
    label->setFont(Font::system(40));
    label->setNumberOfLines(0);
    label->setLineBreakMode(LineBreakMode::CharWrap);
    label->setText(varied);
    label->setFrame(Rect({0, 0}, label->sizeThatFits({100, 0})));
    ASSERT_GT(label->frame().height(), 2.2e6);
    screen->addSubview(label);
    for (double top : {0.0, label->frame().height() / 2}) {
        SCOPED_TRACE(top);
        screen->setBounds(Rect(0, top, 100, 300));
        cache.resetCounts();
        ASSERT_TRUE(renderToImage(*screen, 1));
        EXPECT_LE(cache.misses(), 3u);
        cache.resetCounts();
        const auto frame = renderToImage(*screen, 1);
        ASSERT_TRUE(frame);
        EXPECT_EQ(cache.misses(), 0u);
        double ink = 0;
        for (double x : {10, 30, 50}) {
            for (double y = 1; y < 300; y += 2) ink += 1 - pixelAt(*frame, {x, y}).g;
        }
        EXPECT_GT(ink, 5) << "the text shows";
    }
}

// The lines of a text laid out in blocks unlike one layout's, line by line: where each line stands
// and how wide it is, and, on every `every`-th line, where the caret before its first character
// stands, and what the position left of it reads, asked of the line and tapped. Describes the
// first `described` of them.
struct UnlikeLines {
    std::size_t count = 0;
    std::vector<std::string> described;
};
UnlikeLines linesUnlikeOneLayout(const TextLayout& blocks, const test::OneLayout& one, std::size_t every = 1,
                                 std::size_t described = 3) {
    UnlikeLines unlike;
    const std::vector<TextLayout::Line> lines = blocks.lines();
    for (std::size_t i = 0; i < std::max(lines.size(), one.lines.size()); ++i) {
        if (i >= lines.size() || i >= one.lines.size()) {
            ++unlike.count;
            continue;
        }
        const test::OneLayout::Line& expected = one.lines[i];
        const TextLayout::Line& line = lines[i];
        const double top = line.baseline - line.ascent, middle = top + (line.ascent + line.descent) / 2;
        const bool asked = i % every == 0;
        const Rect caret = asked ? blocks.caretRect(expected.start) : Rect(expected.caretX, expected.top, 0, 0);
        const std::size_t startAtLeft = asked ? blocks.caretIndexInLine(int(i), -1) : expected.atLeft;
        const std::size_t tapAtLeft = asked ? blocks.characterIndexAtPoint({-1, middle}) : expected.atLeft;
        if (std::abs(line.x - expected.x) < tolerance && std::abs(line.width - expected.width) < tolerance &&
            std::abs(top - expected.top) < tolerance && std::abs(caret.x() - expected.caretX) < tolerance &&
            std::abs(caret.y() - expected.top) < tolerance && startAtLeft == expected.atLeft &&
            tapAtLeft == expected.atLeft) {
            continue;
        }
        if (++unlike.count > described) continue;
        unlike.described.push_back(
            (testing::Message() << "line " << i << " of " << lines.size() << " (starting at " << expected.start << "): at "
                                << line.x << "," << top << " (one layout: " << expected.x << "," << expected.top << "), "
                                << line.width << " wide (" << expected.width << "), left of it reads " << startAtLeft
                                << " and a tap " << tapAtLeft << " (" << expected.atLeft << "), the caret stands at "
                                << caret.x() << "," << caret.y() << " (" << expected.caretX << ")")
                .GetString());
    }
    return unlike;
}

// Expects a text laid out in blocks to have the lines one layout of it has (linesUnlikeOneLayout),
// reporting at most three that differ.
void expectTheLinesOfOneLayout(const TextLayout& blocks, const test::OneLayout& one, std::size_t every = 1) {
    EXPECT_EQ(blocks.lineCount(), int(one.lines.size()));
    EXPECT_NEAR(blocks.size().height, one.height, tolerance);
    double oneWidest = 0;
    for (const auto& line : one.lines) oneWidest = std::max(oneWidest, line.width);
    EXPECT_NEAR(blocks.size().width, oneWidest, tolerance);
    for (const std::string& line : linesUnlikeOneLayout(blocks, one, every).described) ADD_FAILURE() << line;
}

// `lines` joined, each after the next of `breaks` in turn (the first after none).
std::string joined(const std::vector<std::string>& lines, const std::vector<const char*>& breaks) {
    std::string text;
    for (std::size_t n = 0; n < lines.size(); ++n) {
        if (n > 0) text += breaks[(n - 1) % breaks.size()];
        text += lines[n];
    }
    return text;
}

// The lines of `text` (split at "\n") each after the next of `breaks` in turn.
std::string separatedBy(const std::string& text, const std::vector<const char*>& breaks) {
    std::vector<std::string> lines;
    for (std::size_t at = 0;;) {
        const std::size_t end = text.find('\n', at);
        lines.push_back(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
        if (end == std::string::npos) break;
        at = end + 1;
    }
    return joined(lines, breaks);
}

// A long text laid out in blocks has the lines one layout of it has, across every block's edge,
// whatever stands there: flags (two letters each), families joined into one emoji, letters with
// combining accents, Chinese without spaces, Latin words, Arabic and Hebrew words, words of both
// directions in one paragraph, short lines (some of a number alone, some empty) and paragraphs
// ending in CR LF or U+2029 (PARAGRAPH SEPARATOR), no block laid out with more than 128 of them
// (Pango's work on each paragraph of a layout grows with the bytes before it); right-to-left texts at a width narrower than they were measured in that their
// widest line fits in (a label showing the text its bubble was sized by). Each line stands where
// one layout at that width puts it, a right-to-left one against the right edge: its first
// character where one layout's is, a tap left of it reading what one layout reads there. (300 KB
// of Arabic words: a block starting inside a word would shape its first letter unjoined, and every
// line after it would break elsewhere.)
TEST(TextLayout, aLongTextInBlocksHasTheLinesOfOneLayout) {
    using test::TextKind;
    struct Case {
        const char* what;
        std::string text;
        bool narrower = false;
        bool wordsOnly = false;  // lines shorter than the width: wrapped alike either way
    } cases[] = {
        {"flags", test::variedText(80'000, TextKind::Flags)},
        {"families", test::variedText(80'000, TextKind::Families)},
        {"accents", test::variedText(80'000, TextKind::Accents)},
        {"Chinese", test::variedText(80'000, TextKind::Chinese)},
        {"Latin words", test::variedText(80'000, TextKind::Latin)},
        {"mixed", test::variedText(80'000, TextKind::Mixed)},
        {"paragraphs, CR LF", ""},
        {"Arabic", test::variedText(70'000, TextKind::Arabic), true},
        {"both directions", test::variedText(70'000, TextKind::BothDirections), true},
        {"lines of Hebrew", test::variedLines(70'000, TextKind::Hebrew), true},
        {"lines of both directions", test::variedLines(70'000, TextKind::BothDirections), true},
        {"Arabic, 300 KB", test::variedText(300'000, TextKind::Arabic), true},
        {"paragraphs of Hebrew separated by U+2029",
         separatedBy(test::variedLines(70'000, TextKind::Hebrew), {"\u2029"}), true, true},
        {"paragraphs of Latin words separated by U+2029",
         separatedBy(test::variedLines(70'000, TextKind::Latin), {"\u2029"}), false, true},
        {"lines of both directions separated by U+2029 among newlines",
         separatedBy(test::variedLines(70'000, TextKind::BothDirections), {"\u2029", "\n", "\u2029", "\r\n", "\r"}),
         true, true},
    };
    // Paragraphs longer than a block, and short ones, each ending in CR LF.
    for (std::uint32_t seed = 1; seed <= 6; ++seed) {
        cases[6].text += test::variedText(seed % 2 ? 30'000 : 300, TextKind::Mixed, seed) + "\r\n";
    }
    for (const LineBreakMode mode : {LineBreakMode::CharWrap, LineBreakMode::WordWrap}) {
        const TextStyle style{Font::system(14), Color::black(), TextAlignment::Left, mode};
        for (const Case& c : cases) {
            if (c.wordsOnly && mode != LineBreakMode::WordWrap) continue;
            // (Measured at 200 points first, as a bubble measures its text.)
            resetLongTextWork();
            const double widest = TextLayout(c.text, style, {200, 0}).size().width;
            for (const double width : {c.narrower ? std::min(widest + 3, 200.0) : 200.0}) {
                SCOPED_TRACE(testing::Message() << c.what << (mode == LineBreakMode::CharWrap ? ", any character" : ", words")
                                                << ", " << width << " wide");
                const TextLayout blocks(c.text, style, {width, 0});
                EXPECT_LE(longTextWork().mostParagraphs, 130u) << "a block's own 128, its context's and the empty one after its end";
                expectTheLinesOfOneLayout(blocks, test::oneLayout(c.text, style, width));
            }
        }
    }
}

// A right-to-left line followed by lines with no letter of either direction (empty, numbers,
// emoji, punctuation), which one layout gives the direction of the line before them, and a Latin
// line followed by lines of both directions among such lines: laid out in blocks, each has the
// lines one layout has, and the work grows with the text's size, not its count of lines (a
// block for each such line, each reading a block ahead for a letter, freezes a chat showing a
// million empty lines after an Arabic word). Paragraphs separated by U+2029 are paragraphs too.
TEST(TextLayout, linesWithoutLettersAfterOnesWithADirectionCostWorkByTheTextsSize) {
    constexpr std::size_t kBytes = 66'000;  // (laid out in blocks past 64 KB)
    // `first`, then lines from `next(n)` for the n-th line, up to kBytes, each after `breaks`
    // in turn.
    const auto text = [](std::string first, auto next, std::vector<const char*> breaks = {"\n"}) {
        for (int n = 0; first.size() < kBytes; ++n) first += breaks[std::size_t(n) % breaks.size()] + next(n);
        return first;
    };
    using test::Letterless;
    const auto none = [](int) { return std::string(); };
    const auto numbers = [](int n) { return test::letterlessLine(Letterless::Numbers, n); };
    // Mostly lines without letters, now and then an Arabic or a Latin one.
    const auto both = [&](int n) {
        return n % 40 == 0 ? test::variedText(40, test::TextKind::Arabic, std::uint32_t(n))
             : n % 40 == 20 ? test::variedText(40, test::TextKind::Latin, std::uint32_t(n))
             : n % 2 ? numbers(n) : none(n);
    };
    const struct Case {
        const char* what;
        std::string text;
    } cases[] = {
        {"Arabic, then empty lines and lines of numbers", text("حسنا", [&](int n) { return n % 2 ? numbers(n) : none(n); })},
        {"Arabic, then paragraphs of numbers separated by U+2029", text("حسنا", numbers, {"\u2029"})},
        {"Latin, then paragraphs of numbers separated by U+2029", text("hello", numbers, {"\u2029"})},
        {"Hebrew, then empty paragraphs and numbers, U+2029 among newlines",
         text("שלום", [&](int n) { return n % 3 ? numbers(n) : none(n); }, {"\u2029", "\n", "\u2029", "\r\n"})},
        {"Hebrew, then lines of emoji and of punctuation", text("שלום", [](int n) {
             return test::letterlessLine(n % 2 ? Letterless::Emoji : Letterless::Punctuation, n);
         })},
        {"Arabic, then empty lines ending in CR LF", text("حسنا", none, {"\r\n"})},
        {"Latin, then lines of both directions among lines without letters",
         text("hello", both, {"\n", "\r\n", "\u2029", "\r"})},
    };
    const TextStyle style{Font::system(14), Color::black(), TextAlignment::Left, LineBreakMode::WordWrap};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        resetLongTextWork();
        const TextLayout blocks(c.text, style, {200, 0});
        const LongTextWork work = longTextWork();
        // (A block ends after 128 paragraph ends or 16 KiB, or before a paragraph that takes
        // the other direction; the block starting there runs on its full length. Pango's work on
        // each paragraph of a layout grows with the bytes before it: a block of thousands of
        // short paragraphs costs the square of their count.)
        EXPECT_LE(work.blocks, c.text.size() / 128 + 4);
        EXPECT_LE(work.directionBytes, 3 * c.text.size());

        EXPECT_LE(work.mostParagraphs, 130u) << "a block's own 128, its context's and the empty one after its end";
        expectTheLinesOfOneLayout(blocks, test::oneLayout(c.text, style, 200));
    }
}

// Lines opening with characters that join what comes before them (combining marks, joiners,
// variation selectors, emoji modifiers) are drawn as one layout draws them wherever a block's
// edge falls, in texts made only of such lines: one layout shapes each line with the text before
// it, so a mark after a line break is drawn joined, at no width, where alone at the start of a
// text it would be drawn on a dotted circle. Lines after newlines, CR LF, U+2029 and U+2028, and
// a paragraph of words opening with marks (its lines open with them inside the paragraph).
TEST(TextLayout, linesOpeningWithJoiningCharactersAreDrawnAsOneLayoutDrawsThemAtEveryBlockEdge) {
    constexpr std::size_t kBytes = 66'000;  // (laid out in blocks past 64 KB)
    // Lines from `line(n)` for the n-th, up to kBytes, after `first`, each after the next of
    // `breaks` in turn.
    const auto text = [](std::string first, auto line, std::vector<const char*> breaks = {"\n"}) {
        std::vector<std::string> lines{std::move(first)};
        for (std::size_t n = 0, bytes = lines[0].size(); bytes < kBytes; ++n) {
            lines.push_back(line(n));
            bytes += std::strlen(breaks[n % breaks.size()]) + lines.back().size();
        }
        return joined(lines, breaks);
    };
    const auto pick = [](std::size_t n, std::initializer_list<const char*> of) { return std::string(of.begin()[n % of.size()]); };
    const auto word = [](std::size_t n, test::TextKind kind) { return test::variedText(24, kind, std::uint32_t(n + 1)); };
    const auto marks = [&](std::size_t n) { return pick(n, {"\u0301", "\u0651", "\u05B0"}); };
    const auto markThenWord = [&](std::size_t n) {
        return marks(n) + word(n, n % 3 == 1 ? test::TextKind::Arabic : n % 3 == 2 ? test::TextKind::Hebrew : test::TextKind::Latin);
    };
    const auto joiners = [&](std::size_t n) { return pick(n, {"\u200D👍", "\u200Cبسم", "\u200D", "\u200C"}); };
    const auto selectors = [&](std::size_t n) { return pick(n, {"\uFE0F", "\uFE0Fx", "\uFE0E❤", "\U000E0100"}); };
    const auto modifiers = [&](std::size_t n) { return pick(n, {"\U0001F3FB", "\U0001F3FD👍", "\U0001F3FF"}); };
    const auto mix = [&](std::size_t n) {
        switch (n % 6) {
            case 0: return marks(n);
            case 1: return joiners(n);
            case 2: return selectors(n);
            case 3: return modifiers(n);
            case 4: return markThenWord(n);
            default: return word(n, test::TextKind::BothDirections);
        }
    };
    // Words of letters, each opening with a mark, a space between two: each line after the first
    // opens with a mark.
    std::string wordsOpeningWithMarks;
    for (std::size_t n = 0; wordsOpeningWithMarks.size() < kBytes; ++n) {
        std::string opening = markThenWord(n);
        std::erase(opening, ' ');
        wordsOpeningWithMarks += opening + " ";
    }
    const struct Case {
        const char* what;
        std::string text;
        bool eachWrapping = false;  // (lines shorter than the width wrap alike either way)
    } cases[] = {
        {"an Arabic word, then lines of a combining mark each", text("حسنا", marks)},
        {"lines opening with a combining mark", text("hello", markThenWord)},
        {"lines opening with a joiner or a non-joiner", text("שלום", joiners)},
        {"lines opening with a variation selector", text("hello", selectors)},
        {"lines opening with an emoji modifier", text("حسنا", modifiers)},
        {"a mix, after newlines, CR LF, U+2029 and U+2028", text("hello", mix, {"\n", "\r\n", "\u2029", "\u2028"})},
        {"lines of a combining mark each after U+2028", text("hello", marks, {"\u2028"})},
        {"a paragraph of words opening with combining marks", wordsOpeningWithMarks, true},
    };
    for (const LineBreakMode mode : {LineBreakMode::WordWrap, LineBreakMode::CharWrap}) {
        const TextStyle style{Font::system(14), Color::black(), TextAlignment::Left, mode};
        for (const Case& c : cases) {
            if (mode != LineBreakMode::WordWrap && !c.eachWrapping) continue;
            SCOPED_TRACE(testing::Message() << c.what << (mode == LineBreakMode::CharWrap ? ", any character" : ", words"));
            ASSERT_GT(c.text.size(), 64u << 10);
            resetLongTextWork();
            const TextLayout blocks(c.text, style, {200, 0});
            EXPECT_LE(longTextWork().blocks, c.text.size() / 128 + 4);
            expectTheLinesOfOneLayout(blocks, test::oneLayout(c.text, style, 200));
        }
    }
}

std::string digits(std::size_t bytes, std::uint32_t seed = 1) {
    return test::unbrokenRun(bytes, test::Unbroken::Digits, seed);
}

std::string letters(std::size_t bytes, std::uint32_t seed = 1) {
    return test::unbrokenRun(bytes, test::Unbroken::Letters, seed);
}

// One paragraph with no end, of `bytes`, of each kind: digits, Chinese prose, Latin words,
// Chinese, Latin and emoji mixed (as the chat's long texts are), and short lines of words broken
// by U+2028 (LINE SEPARATOR), which breaks a line but ends no paragraph.
struct EndlessParagraph {
    const char* what;
    std::string (*make)(std::size_t bytes);
};
const EndlessParagraph kEndlessParagraphs[] = {
    {"digits", [](std::size_t bytes) { return digits(bytes); }},
    {"Chinese prose", [](std::size_t bytes) { return test::variedText(bytes, test::TextKind::Chinese); }},
    {"Latin words", [](std::size_t bytes) { return test::variedText(bytes, test::TextKind::Latin); }},
    {"Chinese, Latin and emoji", [](std::size_t bytes) { return test::variedText(bytes, test::TextKind::Mixed); }},
    {"lines after U+2028",
     [](std::size_t bytes) { return separatedBy(test::variedLines(bytes, test::TextKind::Latin), {"\u2028"}); }},
};

// The readers of a paragraph with no end read it a few times over, however long it is: each
// block's search for its end (and for its paragraph's) reads only the block's own window, as the
// blocks call them (a search reading on to the end of the text from every block reads a text of
// megabytes once a block: 8 MB, 64 times what 1 MB costs).
TEST(TextLayout, theEdgesOfAParagraphWithNoEndAreReadOnceAtAnySize) {
    using paragraphs::kBlockBytes;
    // The bytes read finding the edges of the blocks of `text`, each block ending a line before
    // its window's end (as a block cut inside a paragraph keeps all but its last line).
    const auto edgeBytes = [](const std::string& text) {
        resetLongTextWork();
        paragraphs::ParagraphDirections directions(text);
        for (std::size_t begin = 0;;) {
            directions.at(begin);
            paragraphs::paragraphEnd(text, begin, std::min(text.size(), begin + kBlockBytes));
            if (const auto end = paragraphs::blockEnd(text, begin, kBlockBytes)) {
                begin = end->next;
            } else if (text.size() - begin > kBlockBytes) {
                begin += kBlockBytes - 40;
            } else {
                break;
            }
        }
        return longTextWork().edgeBytes;
    };
    for (const EndlessParagraph& kind : kEndlessParagraphs) {
        SCOPED_TRACE(kind.what);
        const std::string small = kind.make(1'000'000), large = kind.make(8'000'000);
        const std::size_t smallBytes = edgeBytes(small), largeBytes = edgeBytes(large);
        EXPECT_GE(smallBytes, small.size());
        EXPECT_LE(smallBytes, 4 * small.size());
        EXPECT_LE(double(largeBytes), 8.5 * double(smallBytes)) << smallBytes << " bytes read for 1 MB";
    }
}

// The same laid out as a bubble and as a text view lay it out, at 128 KB and at 1 MB: every
// count of the work grows by the same 8 times as the text. (Each byte is read for its direction
// by the paragraphs' directions, the blocks' first letters, and whether a paragraph is all of one
// direction, about once each.)
TEST(TextLayout, theBlocksOfAParagraphWithNoEndCostWorkByItsSize) {
    for (const LineBreakMode mode : {LineBreakMode::CharWrap, LineBreakMode::WordWrap}) {
        const TextStyle style{Font::system(14), Color::black(), TextAlignment::Left, mode};
        for (const EndlessParagraph& kind : {kEndlessParagraphs[0], kEndlessParagraphs[3]}) {
            SCOPED_TRACE(testing::Message() << kind.what << (mode == LineBreakMode::CharWrap ? ", any character" : ", words"));
            LongTextWork work[2];
            for (int i = 0; i < 2; ++i) {
                const std::string text = kind.make(i == 0 ? 128'000 : 1'024'000);
                resetLongTextWork();
                const TextLayout layout(text, style, {200, 0});
                work[i] = longTextWork();
                EXPECT_GT(layout.lineCount(), int(text.size() / 100));
                EXPECT_LE(work[i].edgeBytes, 3 * text.size());
                EXPECT_LE(work[i].directionBytes, 4 * text.size());
                EXPECT_LE(work[i].breakBytes, 2 * text.size());
            }
            EXPECT_LE(double(work[1].edgeBytes), 8.5 * double(work[0].edgeBytes));
            EXPECT_LE(double(work[1].directionBytes), 8.5 * double(work[0].directionBytes));
            EXPECT_LE(double(work[1].breakBytes), 8.5 * double(work[0].breakBytes));
            EXPECT_LE(double(work[1].blocks), 8.5 * double(work[0].blocks));
        }
    }
}

// What stands before each block of a long paragraph (the embeddings open there, the letters and
// spaces before it) and after it is read once down the text by each of its readers (back to the
// character drawn and the letters before a block; on to the character drawn and the letter with a
// direction after a block's end, and after the spaces it opens with), whatever the paragraph holds: a
// megabyte of no-break spaces between two letters, of digits inside an isolate whose direction
// its first letter decides (found only past them), or of embeddings opened and closed, costs 8
// times what 128 KB of it costs, not 64 (read again from each block, back to the last letter or
// on to the next, each would cost the square of its length). The embeddings are read by three
// readers, once each: those open at each block's start, the isolates open at each block's cut,
// and on ahead to where those close.
TEST(TextLayout, whatStandsAboutTheBlocksOfAParagraphIsReadOnceAtAnySize) {
    const struct Kind {
        const char* what;
        std::string (*make)(std::size_t bytes);
    } kinds[] = {
        {"no-break spaces between two letters",
         [](std::size_t bytes) {
             std::string text = "hello \u0628";
             while (text.size() < bytes) text += "\u00A0";
             return text + "\u05D0 world";
         }},
        {"digits in an isolate its first letter decides",
         [](std::size_t bytes) { return "\u0645\u0631\u062D\u0628\u0627 \u2068" + digits(bytes) + " \u05D0\u2069 end"; }},
        {"embeddings opened and closed among words",
         [](std::size_t bytes) {
             std::string text;
             for (std::uint32_t n = 0; text.size() < bytes; ++n) {
                 text += (n % 3 ? "\u202B" : "\u2067") + test::variedText(60, test::TextKind::Latin, n) + (n % 5 ? "\u202C" : "\u2069");
             }
             return text;
         }},
        {"right-to-left words and no-break spaces past NEXT LINE, a Latin word last",
         [](std::size_t bytes) {
             std::string text = "\u0645\u0631\u062D\u0628\u0627\u0085";
             for (std::uint32_t n = 0; text.size() < bytes; ++n) {
                 text += test::variedText(60, test::TextKind::Arabic, n) + " ";
                 for (std::uint32_t k = 0; k < ((n * 2654435761u) >> 24) % 200; ++k) text += "\u00A0";
             }
             return text + " end";
         }},
    };
    const TextStyle style{Font::system(14), Color::black(), TextAlignment::Left, LineBreakMode::WordWrap};
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.what);
        LongTextWork work[2];
        for (int i = 0; i < 2; ++i) {
            const std::string text = kind.make(i == 0 ? 128'000 : 1'024'000);
            resetLongTextWork();
            const TextLayout layout(text, style, {200, 0});
            work[i] = longTextWork();
            EXPECT_GT(layout.lineCount(), int(text.size() / 200));
            EXPECT_LE(work[i].embeddingBytes, 3 * text.size() + 64);
            EXPECT_LE(work[i].scriptBytes, 3 * text.size());
        }
        // (At most once each byte: about 8 times as much of 8 times the text.)
        EXPECT_LE(double(work[1].embeddingBytes), 9.0 * double(work[0].embeddingBytes));
        EXPECT_LE(double(work[1].scriptBytes), 9.0 * double(work[0].scriptBytes) + 64);
        EXPECT_LE(double(work[1].blocks), 8.5 * double(work[0].blocks));
    }
}

// A run with no place to break a line between words (digits, letters with no space, a pasted
// key), wrapped by words as a text view, a label or a truncating label showing all its lines wrap
// it, has the lines one layout by words has: each line of the run as full as it can be, the line
// before the run keeping the words one layout leaves on it, the run's last line running on with
// the words after it. Runs long and short, after a paragraph's start, among words, in both
// directions, of letters with marks; and runs that hold spaces but no place to break (after an
// opening bracket a line may not break, spaces or not). A run laid out alone has what stands about
// it in one layout: its paragraph's direction, and that of the paragraphs after it (a paragraph
// after a run takes its own); the embeddings and overrides open before it; the script and font of
// the letters before it (digits and no-break spaces have none of their own); the letters it is
// joined to; the font of the no-break spaces after a tab. No block is laid out by words with much
// more than kRunBytes of such a run: Pango wrapping by words tries the whole rest of a run at
// every line it breaks in it, so a layout of a run costs the square of its length.
TEST(TextLayout, aRunWithNoPlaceToBreakWrappedByWordsHasTheLinesOfOneLayout) {
    const auto words = [](std::size_t bytes, std::uint32_t seed) { return test::variedText(bytes, test::TextKind::Latin, seed); };
    // Runs of letters of each length among words.
    std::string amongWords;
    for (std::uint32_t n = 1; n <= 12; ++n) amongWords += words(60 * n, n) + letters(std::size_t(n * n * 40), n) + " ";
    std::string brackets;
    while (brackets.size() < 6'000) brackets += "( ";
    std::string accented;
    for (std::uint32_t n = 0; accented.size() < 6'000; ++n) accented += n % 3 ? letters(1, n) : "e\u0301";
    std::string arabic;
    for (std::uint32_t n = 0; arabic.size() < 6'000; ++n) arabic += n % 7 ? "\u0628" : "\u0645";
    const auto repeated = [](std::string_view piece, int times) {
        std::string text;
        for (int n = 0; n < times; ++n) text += piece;
        return text;
    };
    const std::string greeting = "\u0645\u0631\u062D\u0628\u0627 \u0628\u0643";  // an Arabic greeting
    std::string joinedArabic;  // 128 letters that join, of no word
    for (std::uint32_t n = 0; joinedArabic.size() < 256; ++n) appendUtf8(joinedArabic, 0x0628 + (n * 7 % 19));
    // Arabic words with runs of no-break spaces among them.
    std::string spacedArabic;
    for (std::uint32_t n = 1; spacedArabic.size() < 5'000; ++n) {
        spacedArabic += test::variedText(200, test::TextKind::Arabic, n) + repeated("\u00A0", int(100 + n * 37 % 200)) + " ";
    }
    // Arabic words in one paragraph with NEXT LINE and information separators among them, which
    // the bidirectional algorithm takes for ends of paragraphs (and stops reading controls at),
    // runs of Arabic letters, and embeddings opened; with Latin words or without any.
    const auto bidiParagraphs = [&](bool latin) {
        std::string text;
        for (std::uint32_t n = 0; n < 20; ++n) {
            text += test::variedText(200, test::TextKind::Arabic, n + 1);
            text += n % 3 == 0 ? "\u0085" : n % 3 == 1 ? "\x1C" : " ";
            if (n % 5 == 2) text += repeated("\u0628", 200) + "\u00A0\u00A0 ";
            if (n % 7 == 3) text += "\u202B";
            if (latin && n % 11 == 3) text += "abc ";
        }
        return text;
    };
    // Thai letters of no word: no place to break in all of them, where some of their pieces,
    // read alone, find words.
    std::string thai;
    for (const int letter :
         {0x1A, 0x07, 0x09, 0x02, 0x1B, 0x21, 0x29, 0x02, 0x16, 0x0C, 0x22, 0x25, 0x1B, 0x26, 0x2E, 0x1D, 0x0B, 0x0E,
          0x1B, 0x2E, 0x10, 0x1C, 0x2C, 0x16, 0x19, 0x13, 0x0D, 0x03, 0x0C, 0x2E, 0x1C, 0x28, 0x1D, 0x13, 0x2D, 0x2C,
          0x0F, 0x1F, 0x19, 0x29, 0x0A, 0x07, 0x04, 0x23, 0x04, 0x2C, 0x02, 0x29, 0x0F, 0x04, 0x29, 0x0E, 0x22, 0x07,
          0x27, 0x24, 0x02, 0x0E, 0x27, 0x2A, 0x07, 0x05, 0x29, 0x2D, 0x24, 0x03, 0x1C, 0x23, 0x13, 0x08, 0x22, 0x0E,
          0x02, 0x29, 0x27, 0x21, 0x13, 0x02, 0x0B, 0x01, 0x02, 0x0C, 0x03, 0x25, 0x14, 0x1D, 0x2B, 0x1E, 0x07, 0x22,
          0x12, 0x0E, 0x24, 0x07, 0x03, 0x1F, 0x13, 0x2D, 0x1B, 0x10, 0x1C, 0x26, 0x28, 0x05, 0x2E, 0x04, 0x24, 0x24,
          0x0B, 0x15, 0x1D, 0x02, 0x25, 0x26, 0x1E, 0x28, 0x08, 0x1B, 0x20, 0x09, 0x03, 0x16, 0x1A, 0x05, 0x09}) {
        appendUtf8(thai, char32_t(0x0E00 + letter));
    }
    const struct Case {
        const char* what;
        std::string text;
    } cases[] = {
        {"a line, then digits", "hello\n" + digits(8'000)},
        {"words, then letters with no space, then words", words(300, 2) + letters(8'000) + " " + words(2'000, 3)},
        {"digits alone", digits(6'000)},
        {"runs of each length among words", amongWords},
        {"paragraphs of runs and words", digits(3'000) + "\n" + words(500, 4) + letters(3'000, 5) + "\r\n" +
                                             letters(1'000, 6) + "\u2029" + words(400, 7)},
        {"a run ending where its paragraph does", words(200, 8) + digits(2'000) + "\n" + words(200, 9)},
        {"runs after U+2028, a vertical tab, U+0085 and a form feed",
         digits(1'500) + "\u2028" + letters(1'500) + "\v" + digits(1'500, 2) + "\u0085" + letters(1'500, 3) + "\f" +
             digits(1'500, 4)},
        {"spaces with no place to break", "hello " + brackets + "world"},
        {"letters with combining accents", "hello " + accented},
        {"Arabic with no space", "\u0633\u0644\u0627\u0645 " + arabic},
        {"Thai letters of no word", "abc omixy " + thai + ". " + words(300, 4)},
        {"a text in blocks, runs among words", amongWords + amongWords + amongWords + amongWords + amongWords + amongWords},
        // A paragraph after one ending in a run takes its own direction, whatever comes after it.
        {"a right-to-left paragraph after a run and a paragraph of words",
         "Order number: " + digits(600) + "\nTracking code " + letters(600, 2) + " thanks\n" + greeting},
        {"a right-to-left paragraph after a run", "Order number: " + digits(600) + "\nThank you, see you soon\n" + greeting},
        // A run laid out alone has its paragraph's direction, and the script of the letters beside it.
        {"a run opening a right-to-left paragraph", digits(1'000) + " " + test::variedText(340, test::TextKind::Arabic)},
        {"no-break spaces opening a right-to-left paragraph", repeated("\u00A0", 128) + " \u0628"},
        {"Arabic words with runs of no-break spaces", spacedArabic},
        // What stands about a run: an override open before it, letters joined to it, a tab.
        {"an override open before a run", "\u202E \u0628" + letters(255)},
        {"Arabic letters joined up to a run's end", joinedArabic + " r"},
        {"no-break spaces after a tab, then a mark", "words " + test::variedText(100, test::TextKind::Hebrew) + "\t" +
                                                         repeated("\u00A0", 300) + "\u0301\u5D1E words"},
        {"no-break spaces after an emoji and its presentation selector",
         "abc \u72EC\u2764\uFE0F" + repeated("\u00A0", 300) + "\U0001F44D\U0001F3FF \u062B"},
        {"no-break spaces taking their direction from a letter past an emoji",
         "\u202B\u0639\u0637 \u05D7\u05E5 546999 \u062B\u063A Lrbo. yor\u0302 " + repeated("\u00A0", 300) +
             "\u200D\U0001F469 \u8555 qtplalq"},
        // Past a NEXT LINE one layout reads no control: an override opened there is none.
        {"an override after NEXT LINE", "\u061C" + test::variedText(300, test::TextKind::Arabic, 3) + " abc \u0085" +
                                            test::variedText(300, test::TextKind::Arabic, 3) + " \u202D\u202D" +
                                            test::variedText(300, test::TextKind::Arabic, 3) + " " + digits(600) + " " +
                                            test::variedText(300, test::TextKind::Arabic, 3)},
        {"NEXT LINE in right-to-left words with Latin ones", bidiParagraphs(true)},
        {"NEXT LINE in right-to-left words alone", bidiParagraphs(false)},
        // The font of no-break spaces opening a block covers the controls after them at their
        // level (one layout keeps those in the spaces' piece), and no other.
        {"no-break spaces, then NEXT LINE, in a right-to-left paragraph", "\u05D0 " + repeated("\u00A0", 300) + " \u0085b\u0327y"},
        {"no-break spaces after a right-to-left letter, then NEXT LINE",
         "abc \u05D0 " + repeated("\u00A0", 300) + "\u0085\u9CE2 \u7476"},
        {"no-break spaces inside embeddings, then NEXT LINE",
         "abc \u202B\u202D\u2068\u05D0 " + repeated("\u00A0", 300) + "\u0085\u9CE2 \u7476"},
        // Characters of no script opening a paragraph take theirs from the first letter after
        // them, but not its direction where that stands after the run.
        {"a vertical tab opening a right-to-left paragraph", "\v127202, \u064A\u0635 wvqcb " + digits(600)},
        {"a paragraph of digits before a right-to-left word", "abc\n\v258940, \t" + digits(600) + " \u05E8\u05D0 abc"},
        // Spaces in one piece with what follows them take its font laid out with it: a font set
        // on them alone parts them from it.
        {"a form feed opening the text", "\f158624 \u9BF2 \u546C\u6BC3 " + digits(600)},
        {"no-break spaces, form feeds and an isolate opened",
         "\u8555 " + repeated("\u00A0", 300) + "\f\u2028\f\u2068\u6423 963764: \u202E\U0001F1FA\U0001F1F8\U0001F60DLbd aec"},
    };
    for (const LineBreakMode mode : {LineBreakMode::WordWrap, LineBreakMode::TruncateTail}) {
        const TextStyle style{Font::system(14), Color::black(), TextAlignment::Left, mode};
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.what << (mode == LineBreakMode::WordWrap ? "" : ", truncating"));
            resetLongTextWork();
            const TextLayout blocks(c.text, style, {200, 0});
            EXPECT_GE(longTextWork().blocks, 1u);
            EXPECT_LE(longTextWork().longestRunByWords, 2 * paragraphs::kRunBytes);
            expectTheLinesOfOneLayout(blocks, test::oneLayout(c.text, style, 200));
        }
    }
    // A text of words alone is one layout, as it always was.
    resetLongTextWork();
    const std::string plain = words(20'000, 11);
    const TextStyle style{Font::system(14), Color::black(), TextAlignment::Left, LineBreakMode::WordWrap};
    expectTheLinesOfOneLayout(TextLayout(plain, style, {200, 0}), test::oneLayout(plain, style, 200));
    EXPECT_EQ(longTextWork().blocks, 0u);
}

// Seeded texts as a careless or hostile peer pastes them (test::mixedRuns: words of both
// directions, Chinese, numbers, emoji, marks, bidi controls left open, tabs, every separator, and
// runs of 200 bytes to 20 KB with no place to break: digits, letters, Arabic, Thai, a link, base64,
// a path, no-break spaces, joiners, soft hyphens), wrapped by words: laid out in blocks, each a
// run laid out alone or cut inside its paragraph, they have the lines of one layout of each. Among
// them: NEXT LINE inside a paragraph (seed 11), spaces after an emoji and its selector (3), digits
// taking their direction from a letter before an embedding (28), a tab between spaces and what
// follows them (50), a paragraph opening with a tab (24, 197), isolates closing past a cut or a
// NEXT LINE (57), spaces before a NEXT LINE (122, 134), an isolate opened after the character
// drawn before a block (185), a run's last no-break space laid out by characters (25), a form feed
// and an isolate opened after spaces (143), the rest of a run of Thai letters (329), a form feed
// opening the text (469).
TEST(TextLayout, mixedTextsOfRunsHaveTheLinesOfOneLayout) {
    const struct Case {
        std::uint32_t seed;
        std::size_t bytes;
    } cases[] = {
        {1, 60'000},  {2, 60'000},   {3, 60'000},   {4, 60'000},   {5, 60'000},  {6, 60'000},  {8, 60'000},
        {9, 60'000},  {10, 60'000},  {11, 60'000},  {14, 60'000},  {17, 60'000}, {24, 60'000}, {25, 60'000},
        {28, 60'000}, {50, 60'000},  {53, 60'000},  {57, 60'000},  {68, 60'000}, {122, 60'000}, {134, 60'000},
        {143, 60'000}, {185, 60'000}, {197, 60'000}, {329, 60'000}, {469, 60'000}, {2, 75'835}, {3, 83'755},
    };
    const TextStyle style{Font::system(14), Color::black(), TextAlignment::Left, LineBreakMode::WordWrap};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "seed " << c.seed << ", " << c.bytes << " bytes");
        const std::string text = test::mixedRuns(c.bytes, c.seed);
        resetLongTextWork();
        const TextLayout blocks(text, style, {200, 0});
        EXPECT_LE(longTextWork().longestRunByWords, 2 * paragraphs::kRunBytes);
        const test::OneLayout one = test::oneLayout(text, style, 200);
        EXPECT_EQ(blocks.lineCount(), int(one.lines.size()));
        const UnlikeLines unlike = linesUnlikeOneLayout(blocks, one);
        EXPECT_EQ(unlike.count, 0u);
        for (const std::string& line : unlike.described) ADD_FAILURE() << line;
    }
}

// The readers a long text's blocks rest on move forward only, which keeps a text's cost to its
// size: asked back, each stops a build with assertions (this one), so that a change breaking one
// fails here instead of costing the square of a text's size, or answering for another paragraph.
TEST(TextLayoutDeathTest, aReaderAskedBackStopsTheTestBuild) {
#ifdef NDEBUG
    GTEST_SKIP() << "promises are checked in builds with assertions";
#endif
    testing::FLAGS_gtest_death_test_style = "threadsafe";
    const std::string text = "hello\n" + digits(2'000) + "\n\u0645\u0631\u062D\u0628\u0627\n" + letters(2'000);
    const std::size_t late = text.size() - 10;
    EXPECT_DEATH(({
                     paragraphs::ParagraphDirections directions(text);
                     directions.pass(late);
                     directions.at(10);
                 }),
                 "ParagraphDirections::at");
    EXPECT_DEATH(({
                     paragraphs::StrongLetters strong(text);
                     strong.first(late, text.size());
                     strong.first(10, text.size());
                 }),
                 "StrongLetters::first");
    EXPECT_DEATH(({
                     paragraphs::LongRuns runs(text);
                     runs.pass(late);
                     runs.first(10, text.size());
                 }),
                 "LongRuns::first");
    EXPECT_DEATH(({
                     paragraphs::OpenEmbeddings embeddings(text);
                     embeddings.at(late, paragraphs::Direction::LeftToRight);
                     embeddings.at(10, paragraphs::Direction::LeftToRight);
                 }),
                 "OpenEmbeddings::at");
    EXPECT_DEATH(({
                     paragraphs::Surroundings around(text);
                     around.before(late);
                     around.before(10);
                 }),
                 "Surroundings::before");
    EXPECT_DEATH(({
                     paragraphs::Surroundings around(text);
                     around.after(late);
                     around.after(10);
                 }),
                 "Surroundings::after");
    // Asked forward, each answers again for what it passed last: the paragraph a block starts in,
    // after a block that read further ahead.
    paragraphs::ParagraphDirections directions(text);
    const auto arabic = directions.at(text.size() - 2'010);
    EXPECT_EQ(arabic.direction, paragraphs::Direction::RightToLeft);
    EXPECT_EQ(directions.at(10).direction, paragraphs::Direction::LeftToRight);
    directions.pass(20);
    EXPECT_EQ(directions.at(20).direction, paragraphs::Direction::LeftToRight);
}

// A truncating label showing one to three lines of a text of megabytes lays out as much of the
// text as those lines need, whatever follows them: the bytes laid out to find them are those of
// the same label over the text's first 64 KB (Pango laid all of it out: a second of a megabyte,
// more of six, and a line of a run it measured past its reach came out blank). Each line it shows
// holds text, and it says it is truncated.
TEST(TextLayout, aTruncatingLabelLaysOutOnlyTheLinesItShows) {
    const struct Kind {
        const char* what;
        std::string text;
    } kinds[] = {
        {"a line, then digits", "hello\n" + digits(6'000'000)},
        {"words", test::variedText(6'000'000, test::TextKind::Latin)},
        {"paragraphs of a word each", [] {
             std::string text;
             for (int n = 0; text.size() < 6'000'000; ++n) text += "word " + std::to_string(n) + "\n";
             return text;
         }()},
    };
    for (const Kind& kind : kinds) {
        for (const int lines : {1, 2, 3}) {
            SCOPED_TRACE(testing::Message() << kind.what << ", " << lines << " lines");
            const TextStyle style{Font::system(15), Color::black(), TextAlignment::Left, LineBreakMode::TruncateTail, lines};
            std::size_t laidOut[3] = {};
            const std::size_t sizes[] = {64 << 10, 1'000'000, kind.text.size()};
            for (int i = 0; i < 3; ++i) {
                resetLongTextWork();
                const TextLayout layout(std::string_view(kind.text).substr(0, sizes[i]), style, {250, 0});
                laidOut[i] = longTextWork().truncatedBytes;
                ASSERT_EQ(layout.lineCount(), lines);
                EXPECT_TRUE(layout.isTruncated());
                for (const TextLayout::Line& line : layout.lines()) EXPECT_GT(line.width, 10) << "a line with text";
            }
            EXPECT_EQ(laidOut[1], laidOut[0]);
            EXPECT_EQ(laidOut[2], laidOut[0]);
            EXPECT_LT(laidOut[0], 8'000u);
        }
    }
}

// Runs of digits and of letters with no space, wrapped by words, at 128 KB and at 1 MB: laid out
// by characters in the run, the work grows with the run's length (8 times the text, 8 times the
// blocks and the bytes read), and no block is laid out by words with more than about kRunBytes
// of it; a screen drawn for the first time lays out a few blocks. A label truncating its tail
// with as many lines as its text has shows all of it in blocks alike; one of three lines puts the
// ellipsis on its last, the text laid out once with it.
TEST(TextLayout, aLongRunWithNoPlaceToBreakCostsWorkByItsLength) {
    const TextStyle style{Font::system(14), Color::black(), TextAlignment::Left, LineBreakMode::WordWrap};
    for (const auto make : {+[](std::size_t bytes) { return "hello\n" + digits(bytes); },
                            +[](std::size_t bytes) { return "hello\n" + letters(bytes); }}) {
        LongTextWork work[2];
        for (int i = 0; i < 2; ++i) {
            const std::string text = make(i == 0 ? 128'000 : 1'024'000);
            SCOPED_TRACE(text.substr(0, 12));
            resetLongTextWork();
            const TextLayout layout(text, style, {200, 0});
            work[i] = longTextWork();
            EXPECT_LE(work[i].longestRunByWords, 2 * paragraphs::kRunBytes);
            EXPECT_LE(work[i].breakBytes, 2 * text.size());

            // Shown by a label, halfway down: a few blocks laid out.
            auto label = View::make<Label>();
            label->setNumberOfLines(0);
            label->setFont(style.font);
            label->setText(text);
            label->setFrame(Rect({0, 0}, label->sizeThatFits({200, 0})));
            EXPECT_NEAR(label->frame().height(), layout.size().height, 1);
            auto screen = View::make<View>(Rect(0, label->frame().height() / 2, 200, 600));
            screen->addSubview(label);
            TextLayoutCache::shared().resetCounts();
            ASSERT_TRUE(renderToImage(*screen, 1));
            EXPECT_LE(TextLayoutCache::shared().misses(), 4u);

            // Cut to three lines, the third ends in an ellipsis. (Not of a megabyte: Pango cannot
            // measure the line it ellipsizes, the rest of the paragraph, past about two million
            // points.)
            if (i == 0) {
                const TextLayout three(
                    text, {style.font, Color::black(), TextAlignment::Left, LineBreakMode::TruncateTail, 3}, {200, 0});
                EXPECT_EQ(three.lineCount(), 3);
                EXPECT_TRUE(three.isTruncated());
                EXPECT_LE(three.size().width, 200);
            }
        }
        EXPECT_LE(double(work[1].blocks), 8.5 * double(work[0].blocks));
        EXPECT_LE(double(work[1].breakBytes), 8.5 * double(work[0].breakBytes));
    }
}

// A list of a thousand rows as the conversation list shows them (a name, a two-line message, a
// time and a count each), scrolled a screen a frame from the top to the bottom, each row's
// labels measured as a layout does and the screen drawn: a second pass lays no text out again,
// and the layouts kept stay within the cache's budget.
TEST(TextLayoutCache, aLongListScrolledAgainLaysNoTextOutAgain) {
    TextLayoutCache& cache = TextLayoutCache::shared();
    cache.clear();
    constexpr int kRows = 1000;
    constexpr double kRowHeight = 64, kWidth = 320, kHeight = 568;
    auto screen = View::make<View>(Rect(0, 0, kWidth, kHeight));
    screen->setClipsToBounds(true);
    screen->setBackgroundColor(Color::whiteColor());
    std::vector<std::shared_ptr<Label>> labels;
    const auto label = [&](View& row, Rect frame, std::string text, Font font, int lines) {
        auto made = View::make<Label>(frame);
        made->setText(std::move(text));
        made->setFont(font);
        made->setNumberOfLines(lines);
        made->setLineBreakMode(LineBreakMode::TruncateTail);
        row.addSubview(made);
        labels.push_back(made);
    };
    for (int i = 0; i < kRows; ++i) {
        auto row = View::make<View>(Rect(0, i * kRowHeight, kWidth, kRowHeight));
        const std::string n = std::to_string(i);
        label(*row, Rect(60, 6, 180, 20), "用户" + n + "号", Font::boldSystem(16), 1);
        label(*row, Rect(60, 26, 250, 34), "第" + n + "条消息：明天下午三点在人民广场见，别迟到了", Font::system(13), 2);
        label(*row, Rect(250, 6, 60, 16), "12:" + std::to_string(i % 60), Font::system(11), 1);
        label(*row, Rect(20, 40, 30, 16), std::to_string(i % 99 + 1), Font::system(11), 1);
        screen->addSubview(row);
    }
    const auto pass = [&] {
        for (double y = 0; y < kRows * kRowHeight; y += kHeight) {
            screen->setBounds(Rect(0, y, kWidth, kHeight));
            for (const auto& l : labels) {
                const Rect frame = l->superview()->frame();
                if (frame.maxY() > y && frame.minY() < y + kHeight) l->sizeThatFits(l->bounds().size);
            }
            ASSERT_TRUE(renderToImage(*screen, 1));
        }
    };
    pass();
    const std::size_t laidOut = cache.size();
    EXPECT_GE(laidOut, std::size_t(4 * kRows)) << "every text of the list was laid out";
    cache.resetCounts();
    pass();
    EXPECT_EQ(cache.misses(), 0u) << "a text laid out again on the second pass";
    EXPECT_GT(cache.hits(), std::size_t(4 * kRows));
    EXPECT_LE(cache.bytes(), cache.byteBudget());
    EXPECT_GT(cache.bytes(), laidOut * 500) << "what a layout holds is counted";

    // A budget smaller than the list keeps the most recent and drops the rest, by bytes.
    cache.setByteBudget(cache.bytes() / 4);
    EXPECT_LE(cache.bytes(), cache.byteBudget());
    EXPECT_LT(cache.size(), laidOut / 2);
    cache.resetCounts();
    pass();
    EXPECT_GT(cache.misses(), std::size_t(kRows));
    EXPECT_LE(cache.bytes(), cache.byteBudget());
    cache.setByteBudget(TextLayoutCache::kDefaultByteBudget);
    cache.clear();
}

// A Latin word broken at a line's end is drawn as the text has it, with no hyphen put in: a label
// wrapping it draws what one of the same text broken by hand where it wraps draws, pixel for
// pixel, and measures as that one does.
TEST(Label, aWordBrokenAtALineEndGetsNoHyphen) {
    struct Case {
        const char* text;
        LineBreakMode mode;
        double width;
    } cases[] = {
        {"The quick brown fox jumps over the lazy dog", LineBreakMode::CharWrap, 61},
        {"Send me the photo from Shanghai tomorrow", LineBreakMode::CharWrap, 47},
        {"Pneumonoultramicroscopicsilicovolcanoconiosis", LineBreakMode::WordWrap, 80},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto label = [&](const std::string& text) {
            auto made = View::make<Label>(Rect(0, 0, c.width, 200));
            made->setFont(Font::system(14));
            made->setNumberOfLines(0);
            made->setLineBreakMode(c.mode);
            made->setBackgroundColor(Color::whiteColor());
            made->setText(text);
            return made;
        };
        const auto wrapped = label(c.text);
        const TextLayout layout = wrapped->layoutFor(wrapped->bounds().size);
        ASSERT_GT(layout.lineCount(), 1);
        // The text broken by hand where the label breaks it (a space where a line wraps is not
        // drawn, nor measured).
        const std::string text = c.text;
        std::string byHand;
        bool insideAWord = false;
        for (int i = 0; i < layout.lineCount(); ++i) {
            const std::size_t start = layout.caretIndexInLine(i, -1);
            const std::size_t end = i + 1 < layout.lineCount() ? layout.caretIndexInLine(i + 1, -1) : text.size();
            std::string line = text.substr(start, end - start);
            if (i + 1 < layout.lineCount()) {
                insideAWord = insideAWord || line.back() != ' ';
                while (!line.empty() && line.back() == ' ') line.pop_back();
                line += '\n';
            }
            byHand += line;
        }
        ASSERT_TRUE(insideAWord) << "a line ends inside a word";
        const auto broken = label(byHand);
        EXPECT_EQ(broken->layoutFor(broken->bounds().size).lineCount(), layout.lineCount());
        EXPECT_EQ(wrapped->sizeThatFits({c.width, 0}), broken->sizeThatFits({c.width, 0}));
        const auto drawn = renderToImage(*wrapped, 2), expected = renderToImage(*broken, 2);
        ASSERT_TRUE(drawn && expected);
        int differ = 0;
        for (double y = 0.25; y < 200; y += 0.5) {
            for (double x = 0.25; x < c.width; x += 0.5) differ += pixelAt(*drawn, {x, y}) != pixelAt(*expected, {x, y});
        }
        EXPECT_EQ(differ, 0) << "pixels drawn that the text broken by hand does not draw";
    }
}

TEST(Label, sizesItselfFromItsText) {
    Label label;
    EXPECT_EQ(label.sizeThatFits({0, 0}), (Size{0, 0}));
    label.setFont(Font::system(14));
    label.setText(kDate);
    EXPECT_EQ(label.sizeThatFits({50, 0}), (Size{146, 20}));  // one line ignores the width
    label.setNumberOfLines(0);
    EXPECT_EQ(label.sizeThatFits({100, 0}), (Size{std::ceil(boundingRect(kDate, {100, 0}, Font::system(14)).width()),
                                                  std::ceil(boundingRect(kDate, {100, 0}, Font::system(14)).height())}));
    label.setText("身份未认证身份未认证身份未认证");
    label.setNumberOfLines(2);
    label.setLineBreakMode(LineBreakMode::WordWrap);
    EXPECT_EQ(label.sizeThatFits({100, 0}), (Size{98, 40}));
    label.setFrame(Rect(5, 5, 100, 0));  // sizeToFit wraps to the present width
    label.sizeToFit();
    EXPECT_EQ(label.frame(), Rect(5, 5, 98, 40));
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
