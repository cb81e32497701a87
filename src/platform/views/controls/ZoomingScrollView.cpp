#include "platform/views/controls/ZoomingScrollView.h"

#include <algorithm>

namespace platform {

void ZoomingScrollView::setZoomView(ViewRef view) {
    if (zoomView_) {
        zoomView_->setTransform(AffineTransform::identity());
        zoomView_->removeFromSuperview();
    }
    zoomView_ = std::move(view);
    zoomScale_ = 1;
    if (!zoomView_) {
        setContentSize({});
        return;
    }
    zoomView_->setTransform(AffineTransform::identity());
    unzoomedSize_ = zoomView_->bounds().size;
    addSubview(zoomView_);
    setContentSize(unzoomedSize_);
    placeZoomView();
}

void ZoomingScrollView::setZoomScale(double scale, bool animated) {
    const Rect b = bounds();
    // The content point in the middle of the bounds, in the zoomed view's coordinates.
    Point middle{b.midX(), b.midY()};
    if (zoomView_) middle = zoomView_->convertPointFrom(middle, this);
    if (!animated) return apply(scale, middle);
    View::animate(zoomAnimationDuration, [&] { apply(scale, middle); });
}

void ZoomingScrollView::zoomToPoint(Point point, double scale, bool animated) {
    if (!animated) return apply(scale, point);
    View::animate(zoomAnimationDuration, [&] { apply(scale, point); });
}

void ZoomingScrollView::apply(double scale, Point pointToCentre) {
    scale = std::clamp(scale, minimumZoomScale_, std::max(minimumZoomScale_, maximumZoomScale_));
    const bool changed = scale != zoomScale_;
    zoomScale_ = scale;
    if (zoomView_) {
        zoomView_->setTransform(AffineTransform::scale(scale, scale));
        setContentSize({unzoomedSize_.width * scale, unzoomedSize_.height * scale});
        placeZoomView();
        const Point at = zoomView_->convertPointTo(pointToCentre, this);
        const Point min = minimumContentOffset(), max = maximumContentOffset();
        setContentOffset({std::clamp(at.x - bounds().width() / 2, min.x, max.x),
                          std::clamp(at.y - bounds().height() / 2, min.y, max.y)});
    }
    if (changed && onZoom) onZoom(*this);
}

void ZoomingScrollView::placeZoomView() {
    if (!zoomView_) return;
    const Size content = contentSize();
    const Size shown = bounds().size;
    zoomView_->setCenter({std::max(content.width, shown.width) / 2, std::max(content.height, shown.height) / 2});
}

void ZoomingScrollView::layoutSubviews() {
    ScrollView::layoutSubviews();
    placeZoomView();
}

}  // namespace platform
