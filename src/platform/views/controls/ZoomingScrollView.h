#pragma once
// A scroll view that zooms one view of its content. The zoom scale scales that view (by its
// transform, around its centre) between the minimum and the maximum scale; the content size is
// the zoomed view's scaled size, and along an axis where the zoomed view is smaller than the
// bounds it stays centred in them. The zoomed view's bounds keep its unzoomed size.

#include <functional>

#include "platform/views/controls/ScrollView.h"

namespace platform {

class ZoomingScrollView : public ScrollView {
public:
    static constexpr double zoomAnimationDuration = 0.3;

    using ScrollView::ScrollView;
    std::string className() const override { return "ZoomingScrollView"; }

    // The view that zooms (made a subview); its frame at scale 1 sets the unzoomed content.
    View* zoomView() const { return zoomView_.get(); }
    void setZoomView(ViewRef view);

    double minimumZoomScale() const { return minimumZoomScale_; }
    void setMinimumZoomScale(double scale) { minimumZoomScale_ = scale; }
    double maximumZoomScale() const { return maximumZoomScale_; }
    void setMaximumZoomScale(double scale) { maximumZoomScale_ = scale; }

    double zoomScale() const { return zoomScale_; }
    // Clamped to the limits; the offset keeps the middle of what is shown in the middle.
    void setZoomScale(double scale, bool animated = false);
    // Zooms so that `point` (in the zoomed view's own coordinates) comes to the middle of the
    // bounds, as far as the content lets it.
    void zoomToPoint(Point point, double scale, bool animated);

    // After each change of the zoom scale.
    std::function<void(ZoomingScrollView&)> onZoom;

    void layoutSubviews() override;

private:
    void apply(double scale, Point pointToCentre);
    // Places the zoomed view for the present scale and bounds.
    void placeZoomView();

    ViewRef zoomView_;
    Size unzoomedSize_;
    double minimumZoomScale_ = 1, maximumZoomScale_ = 1, zoomScale_ = 1;
};

}  // namespace platform
