#pragma once
// A row of page dots, the current one highlighted. A tap on the right of the current dot goes
// one page on, on the left one back, and sends ValueChanged.

#include <optional>

#include "platform/views/controls/Control.h"

namespace platform {

class PageControl : public Control {
public:
    static constexpr double dotSize = 7;
    static constexpr double dotSpacing = 9;

    PageControl();
    explicit PageControl(const Rect& frame);
    std::string className() const override { return "PageControl"; }

    int numberOfPages() const { return numberOfPages_; }
    void setNumberOfPages(int pages);
    // Kept within 0 ... numberOfPages - 1; sends nothing.
    int currentPage() const { return currentPage_; }
    void setCurrentPage(int page);
    bool hidesForSinglePage() const { return hidesForSinglePage_; }
    void setHidesForSinglePage(bool hides) { hidesForSinglePage_ = hides; setNeedsDisplay(); }
    std::optional<Color> pageIndicatorTintColor() const { return dotColor_; }
    void setPageIndicatorTintColor(std::optional<Color> color) { dotColor_ = color; setNeedsDisplay(); }
    std::optional<Color> currentPageIndicatorTintColor() const { return currentDotColor_; }
    void setCurrentPageIndicatorTintColor(std::optional<Color> color) { currentDotColor_ = color; setNeedsDisplay(); }

    // The size the dots of `pages` pages take (37 points high).
    static Size sizeForNumberOfPages(int pages);
    Size sizeThatFits(Size) const override { return sizeForNumberOfPages(numberOfPages_); }
    void draw(cairo_t* cr, const Rect& rect) override;

protected:
    void endTracking(const Touch& touch) override;

private:
    int numberOfPages_ = 0;
    int currentPage_ = 0;
    bool hidesForSinglePage_ = false;
    std::optional<Color> dotColor_, currentDotColor_;
};

}  // namespace platform
