#include "platform/views/controls/PageControl.h"

#include <algorithm>
#include <cmath>

#include <cairo.h>

#include "platform/views/core/Touch.h"

namespace platform {

PageControl::PageControl() = default;

PageControl::PageControl(const Rect& frame) : Control(frame) {}

void PageControl::setNumberOfPages(int pages) {
    numberOfPages_ = std::max(pages, 0);
    setCurrentPage(currentPage_);
}

void PageControl::setCurrentPage(int page) {
    currentPage_ = std::clamp(page, 0, std::max(numberOfPages_ - 1, 0));
    setNeedsDisplay();
}

Size PageControl::sizeForNumberOfPages(int pages) {
    return {pages > 0 ? pages * dotSize + (pages - 1) * dotSpacing : 0, 37};
}

void PageControl::endTracking(const Touch& touch) {
    const Point p = touch.locationIn(this);
    if (!bounds().contains(p) || numberOfPages_ == 0) return;
    const double firstX = bounds().midX() - sizeForNumberOfPages(numberOfPages_).width / 2;
    const double currentX = firstX + currentPage_ * (dotSize + dotSpacing) + dotSize / 2;
    const int old = currentPage_;
    setCurrentPage(currentPage_ + (p.x > currentX ? 1 : -1));
    if (currentPage_ != old) sendActionsForControlEvents(ControlEventValueChanged);
}

void PageControl::draw(cairo_t* cr, const Rect&) {
    if (numberOfPages_ == 0 || (hidesForSinglePage_ && numberOfPages_ == 1)) return;
    const Rect b = bounds();
    const double firstX = b.midX() - sizeForNumberOfPages(numberOfPages_).width / 2;
    for (int i = 0; i < numberOfPages_; ++i) {
        const Color c = i == currentPage_ ? currentDotColor_.value_or(Color::whiteColor())
                                          : dotColor_.value_or(Color::white(1, 0.2));
        cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a);
        cairo_arc(cr, firstX + i * (dotSize + dotSpacing) + dotSize / 2, b.midY(), dotSize / 2, 0, 2 * M_PI);
        cairo_fill(cr);
    }
}

}  // namespace platform
