/*
 * Builds zoomable photo pages and holds the scroll rules their pagers share. A pager makes its
 * pages with page(), then passes its own scroll view callbacks to the static helpers. Those
 * helpers tell a page from the pager by its type, so one delegate can serve both.
 */
#include "diary/MVImageScrollView.h"

#include <cmath>

#include "platform/views/core/GestureRecognizer.h"
#include "platform/views/core/Screen.h"
#include "platform/views/web/WebImage.h"

namespace muyou {

MVImageScrollView::MVImageScrollView(const platform::Rect& frame) : ScrollView(frame) {
    const double width = platform::Screen::main().points.width;
    imageView = platform::View::make<platform::ImageView>(platform::Rect(10, 0, width - 20, frame.height()));
    imageView->setContentMode(platform::ContentMode::ScaleAspectFit);
    imageView->setUserInteractionEnabled(true);
    // The tap finds its page through the image view's superview, so no page is held by it.
    imageView->addGestureRecognizer(std::make_shared<platform::TapGestureRecognizer>([](platform::GestureRecognizer& tap) {
        auto* page = tap.view() ? dynamic_cast<MVImageScrollView*>(tap.view()->superview()) : nullptr;
        if (page && page->successBlock) page->successBlock();
    }));
    addSubview(imageView);
}

std::shared_ptr<MVImageScrollView> MVImageScrollView::page(long index, double height,
                                                         const std::weak_ptr<platform::ScrollViewDelegate>& delegate,
                                                         const std::string& url) {
    const double width = platform::Screen::main().points.width;
    // Pages stand side by side: on a screen 375 wide, page 2 starts at x = 750.
    auto page = std::make_shared<MVImageScrollView>(platform::Rect(width * double(index), 0, width, height));
    page->setMaximumZoomScale(2);
    page->setMinimumZoomScale(0.5);
    page->setDelegate(delegate);
    page->setTag(int(index));
    if (!url.empty()) platform::setImageWithURL(*page->imageView, url);
    return page;
}

platform::View* MVImageScrollView::zoomingView(platform::ScrollView& scrollView) {
    auto* page = dynamic_cast<MVImageScrollView*>(&scrollView);
    // Null for the pager itself, so a pinch there scales nothing.
    return page ? page->imageView.get() : nullptr;
}

void MVImageScrollView::centreAfterZoom(platform::ScrollView& scrollView) {
    auto* page = dynamic_cast<MVImageScrollView*>(&scrollView);
    // Above scale 1 the photo is left alone, so that scrolling around inside it is not undone.
    if (!page || page->zoomScale() > 1) return;
    const auto size = page->bounds().size;
    page->imageView->setCenter({size.width / 2, size.height / 2});
}

long MVImageScrollView::pageAtRest(const platform::ScrollView& pager,
                                   const std::vector<std::shared_ptr<MVImageScrollView>>& pages,
                                   std::shared_ptr<MVImageScrollView>& last) {
    const double width = pager.bounds().width();
    // A pager not laid out yet has no width to divide by.
    if (width <= 0) return 0;
    // Rounding down sends a pull before the first page to -1: at width 375, offset -10 gives -1
    // and offset 800 gives 2. The check below then leaves last as it is.
    const long shown = long(std::floor(pager.contentOffset().x / width));
    if (shown < 0 || std::size_t(shown) >= pages.size()) return shown;
    // Coming to rest on the same page keeps its zoom; only a real change of page resets the one
    // left behind.
    if (pages[std::size_t(shown)] != last) {
        if (last) last->setZoomScale(1);
        last = pages[std::size_t(shown)];
    }
    return shown;
}

}  // namespace muyou
