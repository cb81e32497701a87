#include "platform/views/screens/PhotoBrowser.h"

#include <algorithm>
#include <cmath>

#include "platform/views/controls/ImageView.h"
#include "platform/views/core/GestureRecognizer.h"
#include "platform/views/web/ImageDownloader.h"

namespace platform {

namespace {
// A page's scroll view delegate: names the photo to zoom, keeps it centred where it is smaller
// than the page, and lets the page pan only while zoomed in (otherwise the drag pages the
// browser).
class PageZoom : public ScrollViewDelegate {
public:
    explicit PageZoom(std::weak_ptr<ImageView> imageView) : imageView_(std::move(imageView)) {}

    View* viewForZoomingInScrollView(ScrollView&) override { return imageView_.lock().get(); }

    void scrollViewDidZoom(ScrollView& page) override {
        page.setScrollEnabled(page.zoomScale() > 1);
        auto photo = imageView_.lock();
        if (!photo) return;
        const Size content = page.contentSize(), shown = page.bounds().size;
        photo->setCenter({std::max(content.width, shown.width) / 2, std::max(content.height, shown.height) / 2});
    }

private:
    std::weak_ptr<ImageView> imageView_;  // the page holds it
};
}  // namespace

void PhotoBrowserDelegate::didFinish(PhotoBrowser& browser) {
    browser.dismissViewController(true);
}

PhotoBrowser::PhotoBrowser(std::weak_ptr<PhotoBrowserDataSource> dataSource) : dataSource_(std::move(dataSource)) {
    setModalTransitionStyle(ModalTransitionStyle::CrossDissolve);
}

PhotoBrowser::~PhotoBrowser() {
    if (closeTimer_) closeTimer_->invalidate();
    for (auto& page : pages_) {
        if (page.load) page.load->cancel();
    }
}

void PhotoBrowser::viewDidLoad() {
    view()->setBackgroundColor(Color::black());
    pager_ = View::make<ScrollView>(view()->bounds());
    pager_->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
    pager_->setBackgroundColor(Color::black());
    pager_->setPagingEnabled(true);
    pager_->setShowsHorizontalScrollIndicator(false);
    pager_->setShowsVerticalScrollIndicator(false);
    pager_->setDelegate(std::static_pointer_cast<PhotoBrowser>(weak_from_this().lock()));
    view()->addSubview(pager_);
    reloadData();
}

void PhotoBrowser::viewWillLayoutSubviews() {
    if (view()->bounds().size != laidOutSize_) layoutPages();
}

void PhotoBrowser::reloadData() {
    photos_.clear();
    if (auto source = dataSource_.lock()) {
        const std::size_t count = source->numberOfPhotos(*this);
        for (std::size_t i = 0; i < count; ++i) photos_.push_back(source->photoAtIndex(*this, i).value_or(BrowserPhoto{}));
    }
    current_ = photos_.empty() ? 0 : std::min(current_, photos_.size() - 1);
    if (isViewLoaded()) buildPages();
}

void PhotoBrowser::buildPages() {
    for (auto& page : pages_) {
        if (page.load) page.load->cancel();
        page.scroll->removeFromSuperview();
    }
    pages_.clear();
    const std::weak_ptr<PhotoBrowser> weak = std::static_pointer_cast<PhotoBrowser>(weak_from_this().lock());
    for (std::size_t i = 0; i < photos_.size(); ++i) {
        Page page;
        page.scroll = View::make<ScrollView>();
        page.scroll->setBackgroundColor(Color::black());
        page.scroll->setShowsHorizontalScrollIndicator(false);
        page.scroll->setShowsVerticalScrollIndicator(false);
        page.scroll->setMaximumZoomScale(maximumZoomScale_);
        // A page pans only while zoomed in; otherwise the drag pages the browser.
        page.scroll->setScrollEnabled(false);
        page.imageView = View::make<ImageView>();
        page.imageView->setContentMode(ContentMode::ScaleAspectFit);
        page.scroll->addSubview(page.imageView);
        page.zoom = std::make_shared<PageZoom>(page.imageView);
        page.scroll->setDelegate(page.zoom);

        auto single = std::make_shared<TapGestureRecognizer>([weak](GestureRecognizer&) {
            if (auto browser = weak.lock()) browser->singleTap();
        });
        auto twice = std::make_shared<TapGestureRecognizer>([weak, i](GestureRecognizer& recognizer) {
            auto browser = weak.lock();
            if (browser && i < browser->pages_.size()) {
                browser->doubleTap(i, recognizer.locationInView(browser->pages_[i].imageView.get()));
            }
        });
        twice->numberOfTapsRequired = 2;
        if (!tapsTogether_) {
            struct TapsTogether : GestureRecognizerDelegate {
                bool shouldRecognizeSimultaneously(GestureRecognizer&, GestureRecognizer&) override { return true; }
            };
            tapsTogether_ = std::make_shared<TapsTogether>();
        }
        single->setDelegate(tapsTogether_);
        twice->setDelegate(tapsTogether_);
        page.scroll->addGestureRecognizer(single);
        page.scroll->addGestureRecognizer(twice);
        pager_->addSubview(page.scroll);
        pages_.push_back(std::move(page));
    }
    layoutPages();
    loadAround(current_);
}

void PhotoBrowser::layoutPages() {
    if (!pager_) return;
    const Rect bounds = view()->bounds();
    laidOutSize_ = bounds.size;
    pager_->setFrame(bounds);
    const double width = bounds.width();
    for (std::size_t i = 0; i < pages_.size(); ++i) {
        pages_[i].scroll->setFrame(Rect(width * double(i), 0, width, bounds.height()));
        fitImageView(pages_[i]);
    }
    pager_->setContentSize({width * double(pages_.size()), bounds.height()});
    pager_->setContentOffset({width * double(current_), 0});
}

void PhotoBrowser::fitImageView(Page& page) {
    const Rect area({0, 0}, page.scroll->bounds().size);
    const ImageRef& image = page.imageView->image();
    const Rect fitted = image ? contentRect(ContentMode::ScaleAspectFit, image->size(), area) : area;
    page.imageView->setTransform(AffineTransform::identity());
    page.imageView->setFrame(Rect({0, 0}, fitted.size));
    // Back to scale 1, which sets the content to the fitted photo and centres it.
    page.scroll->setZoomScale(1);
}

void PhotoBrowser::loadAround(std::size_t index) {
    const std::size_t first = index > 0 ? index - 1 : 0;
    const std::weak_ptr<PhotoBrowser> weak = std::static_pointer_cast<PhotoBrowser>(weak_from_this().lock());
    for (std::size_t i = first; i <= index + 1 && i < pages_.size(); ++i) {
        Page& page = pages_[i];
        if (page.requested) continue;
        page.requested = true;
        const BrowserPhoto& photo = photos_[i];
        if (photo.image) {
            showImage(i, photo.image);
        } else if (!photo.url.empty()) {
            page.load = ImageDownloader::shared().load(photo.url, [weak, i](const ImageLoad& load) {
                auto browser = weak.lock();
                if (browser && load.loaded() && i < browser->pages_.size()) browser->showImage(i, load.image);
            });
        }
    }
}

void PhotoBrowser::showImage(std::size_t index, const ImageRef& image) {
    Page& page = pages_[index];
    page.imageView->setImage(image);
    fitImageView(page);
}

ScrollView* PhotoBrowser::pageAt(std::size_t index) const {
    return index < pages_.size() ? pages_[index].scroll.get() : nullptr;
}

ImageView* PhotoBrowser::imageViewAt(std::size_t index) const {
    return index < pages_.size() ? pages_[index].imageView.get() : nullptr;
}

void PhotoBrowser::setCurrentPhotoIndex(std::size_t index) {
    if (!pager_) {
        current_ = index;  // kept to the photos when they are known
        return;
    }
    if (photos_.empty()) return;
    index = std::min(index, photos_.size() - 1);
    pager_->setContentOffset({pager_->bounds().width() * double(index), 0});
}

void PhotoBrowser::showNextPhoto(bool animated) {
    if (pager_ && current_ + 1 < photos_.size()) {
        pager_->setContentOffset({pager_->bounds().width() * double(current_ + 1), 0}, animated);
    }
}

void PhotoBrowser::showPreviousPhoto(bool animated) {
    if (pager_ && current_ > 0) pager_->setContentOffset({pager_->bounds().width() * double(current_ - 1), 0}, animated);
}

void PhotoBrowser::scrollViewDidScroll(ScrollView& scrollView) {
    if (&scrollView != pager_.get() || pages_.empty()) return;
    const double width = pager_->bounds().width();
    if (width <= 0) return;
    const double page = std::round(pager_->contentOffset().x / width);
    const std::size_t index = std::min(pages_.size() - 1, static_cast<std::size_t>(std::max(0.0, page)));
    if (index == current_) return;
    pages_[std::min(current_, pages_.size() - 1)].scroll->setZoomScale(1);
    current_ = index;
    becameCurrent(index);
}

void PhotoBrowser::becameCurrent(std::size_t index) {
    loadAround(index);
    if (auto d = delegate_.lock()) d->didShowPhoto(*this, index);
}

void PhotoBrowser::singleTap() {
    if (closeTimer_ && closeTimer_->isValid()) return;
    const std::weak_ptr<PhotoBrowser> weak = std::static_pointer_cast<PhotoBrowser>(weak_from_this().lock());
    closeTimer_ = RunLoop::main().postAfter(Duration(doubleTapInterval), [weak] {
        auto browser = weak.lock();
        if (!browser) return;
        browser->closeTimer_.reset();
        if (auto d = browser->delegate_.lock()) {
            d->didFinish(*browser);
        } else {
            browser->dismissViewController(true);
        }
    });
}

void PhotoBrowser::doubleTap(std::size_t index, Point inImageView) {
    if (closeTimer_) closeTimer_->invalidate();
    closeTimer_.reset();
    ScrollView& page = *pages_[index].scroll;
    if (page.zoomScale() > 1) {
        page.setZoomScale(1, true);
        return;
    }
    // The part of the photo around the tapped point that fills the page at the maximum scale.
    const double scale = page.maximumZoomScale();  // kept above 0 by the scroll view
    const Size shown{page.bounds().width() / scale, page.bounds().height() / scale};
    page.zoomToRect(Rect(inImageView.x - shown.width / 2, inImageView.y - shown.height / 2, shown.width, shown.height),
                    true);
}

}  // namespace platform
