/*
 * Builds a strip of full-width picture pages with one blank page after them, and turns scroll
 * positions into dot changes and the finish callback. The constructor lays out the scroll view and
 * the dots; setImages() then sizes the strip and adds the pages. Scroll events arrive through a
 * small delegate object held by the view, which forwards them to scrollViewDidEndDecelerating()
 * and scrollViewDidScroll(). Both compare the offset with the size of images_, so that list
 * decides where the blank page begins.
 */
#include "app/LaunchGuideView.h"

#include <cmath>

#include "platform/media/Image.h"
#include "platform/views/controls/ImageView.h"
#include "platform/views/controls/PageControl.h"
#include "platform/views/controls/ScrollView.h"
#include "platform/views/core/GestureRecognizer.h"

namespace muyou {

using namespace platform;

// Hands the scroll view's calls to the guide view that owns it.
class LaunchGuideScrollDelegate : public ScrollViewDelegate {
public:
    explicit LaunchGuideScrollDelegate(LaunchGuideView& owner) : owner_(owner) {}
    void scrollViewDidEndDecelerating(ScrollView&) override { owner_.scrollViewDidEndDecelerating(); }
    // A drag that ended on a page has no glide to end: it rests there now.
    void scrollViewDidEndDragging(ScrollView&, bool willDecelerate) override {
        if (!willDecelerate) owner_.scrollViewDidEndDecelerating();
    }
    void scrollViewDidScroll(ScrollView&) override { owner_.scrollViewDidScroll(); }

private:
    // A bare reference, so delegate and view do not keep each other alive; it is valid only while
    // the view exists.
    LaunchGuideView& owner_;
};

LaunchGuideView::LaunchGuideView(const Rect& frame) : View(frame) { setupLayout(); }

LaunchGuideView::~LaunchGuideView() {
    // A caller may still hold the shared scroll view, and its delegate refers back to this view,
    // so the link is cut before the view goes.
    if (scrollView) scrollView->setDelegate({});
}

void LaunchGuideView::setupLayout() {
    const Rect b = bounds();
    scrollDelegate_ = std::make_shared<LaunchGuideScrollDelegate>(*this);
    scrollView = View::make<ScrollView>(b);
    // Without bouncing the offset stays within the content, so the page worked out from it runs
    // from 0 to the picture count.
    scrollView->setBounces(false);
    scrollView->setPagingEnabled(true);
    scrollView->setShowsHorizontalScrollIndicator(false);
    scrollView->setShowsVerticalScrollIndicator(false);
    scrollView->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
    scrollView->setDelegate(scrollDelegate_);
    addSubview(scrollView);

    pageControl = View::make<PageControl>();
    pageControl->setAutoresizingMask(FlexibleTopMargin);
    pageControl->setCurrentPageIndicatorTintColor(Color::rgb(76, 197, 173));
    pageControl->setPageIndicatorTintColor(Color::whiteColor().withAlpha(0.3));
    // Placed by its centre, 40 above the bottom edge; setImages() later sizes the control around
    // this point.
    pageControl->setCenter({b.width() / 2, b.height() - 40});
    addSubview(pageControl);
}

void LaunchGuideView::setImages(std::vector<std::string> names) {
    images_ = std::move(names);
    if (images_.empty()) return;
    const double width = bounds().width(), height = bounds().height();
    const int count = static_cast<int>(images_.size());
    // With 3 pictures at width 320 the content is 1280 wide, and the last resting offset, 960,
    // shows the blank page.
    scrollView->setContentSize({(count + 1) * width, height});
    pageControl->setNumberOfPages(count);
    pageControl->setCurrentPage(0);
    // Fitting the size to the new number of dots can shift the centre, so it is saved first and
    // put back afterwards.
    const Point centre = pageControl->center();
    pageControl->sizeToFit();
    pageControl->setCenter(centre);
    for (int i = 0; i < count; ++i) {
        auto page = View::make<View>(Rect(i * width, 0, width, height));
        auto picture = View::make<ImageView>(Rect(0, 0, width, height));
        picture->setImage(Image::named(images_[static_cast<std::size_t>(i)]));
        picture->setContentMode(ContentMode::ScaleAspectFit);
        picture->setBackgroundColor(Color::rgb(64, 64, 64));
        if (i == count - 1) {
            picture->setUserInteractionEnabled(true);
            auto tap = std::make_shared<TapGestureRecognizer>();
            tap->addTarget([this](GestureRecognizer& recognizer) {
                // Acting on the Ended state alone makes one tap run the action once.
                if (recognizer.state() == GestureState::Ended) lastImageTapAction(recognizer);
            });
            picture->addGestureRecognizer(tap);
        }
        page->addSubview(picture);
        scrollView->addSubview(page);
    }
}

void LaunchGuideView::scrollViewDidEndDecelerating() {
    const double width = scrollView->bounds().width();
    if (width <= 0) return;
    // At width 320 with 3 pictures, offset 640 gives page 2, the last dot; offset 960 gives page
    // 3, which equals the count and so finishes the guide.
    const int page = static_cast<int>(std::floor(scrollView->contentOffset().x / width));
    const int count = static_cast<int>(images_.size());
    if (page < count) {
        pageControl->setCurrentPage(page);
    } else if (page == count && onSlideFinished) {
        onSlideFinished();
    }
}

void LaunchGuideView::scrollViewDidScroll() {
    const double width = bounds().width();
    const int count = static_cast<int>(images_.size());
    if (count == 0) return;
    const double offset = scrollView->contentOffset().x;
    const double lastPage = width * (count - 1);
    // The centre is worked out from the offset, not added to the previous centre, so repeated
    // events do not pile up. With 3 pictures at width 320, offset 700 is 60 past the last picture
    // and puts the centre at 100 instead of 160.
    if (offset > lastPage) pageControl->setCenter({width / 2 - (offset - lastPage), pageControl->center().y});
}

void LaunchGuideView::lastImageTapAction(GestureRecognizer& tap) {
    // Measured in this view and not in the scrolled picture, so the limit is a share of the
    // visible height: at height 600 a tap must land below 480.
    const Point p = tap.locationInView(this);
    if (p.y > bounds().height() * 0.8 && onSlideFinished) onSlideFinished();
}

}  // namespace muyou
