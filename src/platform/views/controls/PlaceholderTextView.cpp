#include "platform/views/controls/PlaceholderTextView.h"

namespace platform {

void PlaceholderTextView::draw(cairo_t* cr, const Rect& rect) {
    TextView::draw(cr, rect);
    if (!showsPlaceholder()) return;
    const EdgeInsets inset = textContainerInset();
    const double width = bounds().width() - inset.left - inset.right - 2 * lineFragmentPadding;
    const TextStyle style{font(), placeholderColor_, textAlignment(), LineBreakMode::WordWrap, 0};
    TextLayout(placeholder_, style, {width, 0}).draw(cr, {inset.left + lineFragmentPadding, inset.top});
}

}  // namespace platform
