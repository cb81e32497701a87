#pragma once
// Measuring a label's text.

#include "platform/views/controls/Label.h"

namespace muyou {

// The size of the label's text laid out within the label's frame size, in its font, alignment
// and line break mode.
platform::Size contentSize(const platform::Label& label);

// The font size, not below `minSize`, at which the label's text fits `width` on one line.
double getActualFontSizeWithMinSize(const platform::Label& label, double minSize, double width);

// getActualFontSizeWithMinSize with the minimum the label's minimumScaleFactor allows (that
// fraction of its font size) and the label's bounds width.
double getActualFontSize(const platform::Label& label);

}  // namespace muyou
