/*
 * Shows a post's photos full screen over the key window, growing from the tapped thumbnail and
 * shrinking back to the grid on a tap. create() puts up a transparent pager and reports the view;
 * showImage() then adds the pages and starts the opening. The window holds the pager and the pager
 * holds the viewer, while the viewer refers back weakly, so closing means removing the pager and
 * dropping its reference. Two flags steer the animations: isFirst lets the opening run once, and
 * closing_ blocks further taps and stops the opening from overriding the way back.
 */
#include "diary/MVShowImageView.h"

#include <algorithm>
#include <cmath>

#include "diary/MVImageScrollView.h"
#include "net/CommonRequestService.h"
#include "platform/core/Color.h"
#include "platform/views/core/Application.h"
#include "platform/views/core/Screen.h"
#include "platform/views/core/Window.h"

namespace muyou {

using platform::Rect;

// The pager keeps its viewer for as long as the window keeps the pager.
class MVShowImageView::Pager : public platform::ScrollView {
public:
    using ScrollView::ScrollView;
    std::string className() const override { return "MVShowImagePager"; }
    // This strong reference lets the caller drop the viewer while it is on screen. It is reset on
    // closing.
    std::shared_ptr<MVShowImageView> viewer;
};

namespace {

constexpr double kShowImageBarHeight = 64;  // the opener's rectangle is in a screen under the bar
constexpr int kShowImageGridColumns = 3;
constexpr double kShowImageGridGap = 10;

platform::Size showImageScreen() { return platform::Screen::main().points; }

}  // namespace

std::shared_ptr<MVShowImageView> MVShowImageView::create(std::optional<std::string> photoId) {
    std::shared_ptr<MVShowImageView> viewer(new MVShowImageView());
    viewer->photoId = std::move(photoId);
    // Without a key window no pager is made: the view is still counted, but showImage() does
    // nothing.
    if (platform::Window* window = platform::Application::shared().keyWindow()) {
        const auto screen = showImageScreen();
        auto pager = platform::View::make<Pager>(Rect(0, 0, screen.width, screen.height));
        pager->setDelegate(std::static_pointer_cast<platform::ScrollViewDelegate>(viewer));
        pager->setBackgroundColor(platform::Color::black());
        // Stays invisible until the opening animation fades it in.
        pager->setAlpha(0);
        pager->setPagingEnabled(true);
        pager->setUserInteractionEnabled(true);
        pager->viewer = viewer;
        window->addSubview(pager);
        window->setUserInteractionEnabled(true);
        viewer->showImageView_ = pager;
    }
    viewer->addReadNumber();
    return viewer;
}

MVShowImageView::~MVShowImageView() = default;

void MVShowImageView::addReadNumber() {
    Json params = Json::object();
    if (photoId) params["photoId"] = *photoId;
    // The view is counted or not: nothing of the answer is shown.
    CommonRequestService::create()->getCommonNetworkData(params, "addReadCount.do",
                                                         [](const std::optional<Json>&, const StatusManager&) {});
}

platform::ScrollView* MVShowImageView::showImageView() const { return showImageView_.lock().get(); }

Rect MVShowImageView::fullFrame() const {
    const auto screen = showImageScreen();
    // The same frame a new page gives its image view: on a screen 375 wide, x = 10 and 355 wide.
    return Rect(10, 0, screen.width - 20, screen.height);
}

void MVShowImageView::showImage(platform::ImageView& thumbnail, const Rect& frame, long allIndex, long index,
                                const std::vector<std::string>& array) {
    const auto pager = showImageView_.lock();
    if (!pager || closing_) return;
    const auto screen = showImageScreen();
    isFirst = true;
    imageView = std::static_pointer_cast<platform::ImageView>(thumbnail.sharedFromThis());
    rect = frame;
    // The scrollable width follows allIndex while the pages follow array, so both must give the
    // same count for the last page to be reachable.
    pager->setContentSize({double(std::max(allIndex, 0L)) * screen.width, screen.height});
    // Moves the thumbnail's rectangle down into window coordinates: y = 100 becomes 164.
    startFrame_ = Rect(frame.minX(), frame.minY() + kShowImageBarHeight, frame.width(), frame.height());

    const std::weak_ptr<MVShowImageView> weakSelf = weak_from_this();
    const auto asDelegate = std::static_pointer_cast<platform::ScrollViewDelegate>(shared_from_this());
    for (std::size_t i = 0; i < array.size(); ++i) {
        auto page = MVImageScrollView::page(long(i), screen.height, asDelegate, array[i]);
        page->setBackgroundColor(platform::Color::black());
        page->setAlpha(1);
        // The page is owned by the viewer, so its block refers to the viewer weakly to avoid a
        // cycle.
        page->successBlock = [weakSelf] {
            if (auto self = weakSelf.lock()) self->transformTapAction();
        };
        // Photos start at the thumbnail's place, and the opening animation grows the current one
        // from there.
        page->imageView->setFrame(startFrame_);
        page->setUserInteractionEnabled(true);
        pager->addSubview(page);
        array_.push_back(page);
    }
    if (array_.empty()) {
        // Nothing to show: the black pager must not stay over the screen.
        closing_ = true;
        pager->removeFromSuperview();
        // asDelegate still holds the viewer here, so giving up the pager's reference cannot
        // destroy it in the middle of this method.
        pager->viewer.reset();
        return;
    }
    // An index outside the pages opens on the nearest page instead of none.
    currentIndex = std::clamp<long>(index, 0, long(array_.size()) - 1);
    // Set before the offset moves, because scrollViewDidScroll ignores scrolling until there is a
    // page to open.
    lastMVImageView = array_[std::size_t(currentIndex)];
    // Away from the first page the offset's change reaches scrollViewDidScroll, which opens.
    pager->setContentOffset({screen.width * double(currentIndex), 0});
    // On page 0 the offset does not change, so the opening starts here; if scrolling has already
    // started it, isFirst is false by now.
    if (isFirst) openingAnimation(*lastMVImageView);
}

void MVShowImageView::openingAnimation(MVImageScrollView& page) {
    const auto pager = showImageView_.lock();
    if (!pager) return;
    // Cleared before animating, so later scrolling cannot start the opening again.
    isFirst = false;
    page.setAlpha(0);
    const Rect full = fullFrame();
    const std::weak_ptr<MVShowImageView> weakSelf = weak_from_this();
    platform::View::animate(
        kAnimation,
        [&page, &pager, full] {
            page.imageView->setFrame(full);
            pager->setAlpha(1);
            page.setAlpha(1);
        },
        [weakSelf, full](bool) {
            auto self = weakSelf.lock();
            // A tap during the opening has the closing photo on its way back: it keeps its way.
            if (!self || self->closing_) return;
            // Only the opened page was animated. The others still sit at the thumbnail's rectangle
            // and take their full frame here.
            for (const auto& each : self->array_) each->imageView->setFrame(full);
        });
}

void MVShowImageView::scrollViewDidScroll(platform::ScrollView& scrollView) {
    // The pages share this delegate, so scrolling inside a zoomed photo arrives here too and is
    // ignored.
    if (!isFirst || &scrollView != showImageView() || !lastMVImageView) return;
    openingAnimation(*lastMVImageView);
}

void MVShowImageView::scrollViewDidEndDecelerating(platform::ScrollView& scrollView) {
    // Likewise, a zoomed page coming to rest must not count as paging.
    if (&scrollView != showImageView()) return;
    MVImageScrollView::pageAtRest(scrollView, array_, lastMVImageView);
}

platform::View* MVShowImageView::viewForZoomingInScrollView(platform::ScrollView& scrollView) {
    return MVImageScrollView::zoomingView(scrollView);
}

void MVShowImageView::scrollViewDidZoom(platform::ScrollView& scrollView) {
    MVImageScrollView::centreAfterZoom(scrollView);
}

void MVShowImageView::transformTapAction() {
    const auto pager = showImageView_.lock();
    if (!pager || closing_ || array_.empty()) return;
    const double width = showImageScreen().width;
    const long shown = width > 0 ? long(std::trunc(pager->contentOffset().x / width)) : 0;
    // An offset dragged past either end still picks a real page.
    const long c = std::clamp<long>(shown, 0, long(array_.size()) - 1);
    // Photo c's place in a grid of thumbnails three a row, counted from the opening one's row.
    startFrame_.origin.x = double(c % kShowImageGridColumns) * (startFrame_.width() + kShowImageGridGap);
    // Opened on photo 1 with a thumbnail 80 x 80 and closed on photo 5: column 5 % 3 = 2 gives x =
    // 2 * (80 + 10) = 180, and row 1 against row 0 adds 80 to y. Closing in an earlier row makes
    // the difference negative and moves it up.
    startFrame_.origin.y += double(c / kShowImageGridColumns - currentIndex / kShowImageGridColumns) * startFrame_.height();
    // Set before the animation, so a second tap cannot shift startFrame_ again.
    closing_ = true;
    const auto page = array_[std::size_t(c)];
    const Rect back = startFrame_;
    auto self = shared_from_this();
    platform::View::animate(
        kAnimation,
        [&page, &pager, back] {
            page->imageView->setFrame(back);
            page->setAlpha(0);
            pager->setAlpha(0);
        },
        [self, pager](bool) {
            pager->removeFromSuperview();
            pager->viewer.reset();
        });
}

}  // namespace muyou
