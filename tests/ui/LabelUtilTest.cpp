/*
 * Checks the text measuring and font fitting helpers on labels that are in no window, mostly
 * against platform::textSize so that the bounds follow the font in use.
 */
#include <gtest/gtest.h>

#include "platform/views/controls/Label.h"
#include "ui/texts/LabelUtil.h"

using namespace muyou;
using platform::Font;
using platform::Label;
using platform::Rect;

TEST(LabelUtil, contentSizeIsTheTextWithinTheFrame) {
    Label label(Rect(0, 0, 60, 200));
    label.setFont(Font::system(14));
    label.setLineBreakMode(platform::LineBreakMode::WordWrap);
    label.setText("身份未认证身份未认证身份未认证");
    const platform::Size wrapped = contentSize(label);
    const platform::Size oneLine = platform::textSize("身份未认证身份未认证身份未认证", Font::system(14));
    EXPECT_LE(wrapped.width, 60);
    EXPECT_GT(wrapped.height, 2 * oneLine.height);

    label.setFrame(Rect(0, 0, 1000, 200));
    EXPECT_EQ(contentSize(label), oneLine);
}

TEST(LabelUtil, actualFontSizeShrinksToTheWidthNotBelowTheMinimum) {
    Label label(Rect(0, 0, 50, 20));
    label.setFont(Font::system(20));
    label.setText("啊啊啊啊啊");  // five 20-point characters: about 100 points wide
    const double fitted = getActualFontSizeWithMinSize(label, 6, 50);
    EXPECT_LT(fitted, 20);
    EXPECT_LE(platform::textSize("啊啊啊啊啊", Font::system(fitted)).width, 50);
    // Fitting about 100 points of text into 50 takes a font near 10, so a minimum of 16 decides.
    // With 500 points of room the label's own 20 is the upper limit.
    EXPECT_EQ(getActualFontSizeWithMinSize(label, 16, 50), 16);
    EXPECT_EQ(getActualFontSizeWithMinSize(label, 6, 500), 20);

    // 0.9 x 20 = 18, still too wide for the 50-point label, so the scale factor's floor decides.
    label.setMinimumScaleFactor(0.9);
    EXPECT_EQ(getActualFontSize(label), 18);
}
