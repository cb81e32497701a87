/*
 * Measures a label's text by passing its font and settings to TextLayout or fittingFontSize,
 * leaving the label unchanged.
 */
#include "ui/texts/LabelUtil.h"

namespace muyou {

platform::Size contentSize(const platform::Label& label) {
    platform::TextStyle style;
    style.font = label.font();
    style.alignment = label.textAlignment();
    style.lineBreakMode = label.lineBreakMode();
    return platform::TextLayout(label.text(), style, label.frame().size).size();
}

double getActualFontSizeWithMinSize(const platform::Label& label, double minSize, double width) {
    return platform::fittingFontSize(label.text(), label.font(), width, minSize);
}

double getActualFontSize(const platform::Label& label) {
    // A 20-point font with a scale factor of 0.5 gives a minimum of 10.
    return getActualFontSizeWithMinSize(label, label.font().size * label.minimumScaleFactor(), label.bounds().size.width);
}

}  // namespace muyou
