#pragma once
// A scroll view: shows part of a larger content (contentSize) through its bounds, whose origin is
// the content offset. A pan scrolls it, within the content and its insets; with bounces on it
// follows the finger half-way past the edges and springs back when let go. Paging snaps to
// multiples of the bounds. Animated scrolls take 0.3 seconds of the main loop's clock.
//
// Dragging: the pan begins only along an axis the view can scroll (content wider, or taller,
// than the bounds less the insets, or always bouncing that way), so a horizontal pager inside a
// vertical list leaves vertical drags to the list. When the finger lifts, the content goes on to
// a target offset, the flick's reach (or the page) within the limits; the delegate's
// willEndDragging may move that target (pickers snap to rows with it). The offset is set to the
// target at once and the view counts as decelerating until 0.3 seconds later, unless the
// delegate, told the drag ended (didEndDragging), has moved the content itself. A finger that
// held still before it lifted has no speed to carry on with.
//
// Zooming: with a delegate that names a view to zoom and a maximum scale above the minimum, a
// pinch (or setZoomScale) scales that view by its transform; the content size follows the view's
// scaled size and the point under the pinch stays put. An animated zoom from code takes
// zoomAnimationDuration of the clock.
//
// The delegate hears of every offset change (didScroll), whether a drag or code made it, and of
// every zoom (didZoom). Observers (pull-to-refresh views) hear of scrolling and dragging before
// the delegate does.

#include <memory>
#include <optional>
#include <vector>

#include "platform/core/RunLoop.h"
#include "platform/views/core/GestureRecognizer.h"
#include "platform/views/core/View.h"

namespace platform {

class ScrollView;

class ScrollViewDelegate {
public:
    virtual ~ScrollViewDelegate() = default;
    virtual void scrollViewDidScroll(ScrollView& scrollView) { (void)scrollView; }
    virtual void scrollViewWillBeginDragging(ScrollView& scrollView) { (void)scrollView; }
    // The finger lifts: `velocity` is the content's, in points per second (positive towards
    // larger offsets); `targetContentOffset` is where the content will come to rest, which the
    // delegate may change.
    virtual void scrollViewWillEndDragging(ScrollView& scrollView, Point velocity, Point& targetContentOffset) {
        (void)scrollView, (void)velocity, (void)targetContentOffset;
    }
    virtual void scrollViewDidEndDragging(ScrollView& scrollView, bool willDecelerate) {
        (void)scrollView, (void)willDecelerate;
    }
    virtual void scrollViewDidEndDecelerating(ScrollView& scrollView) { (void)scrollView; }
    virtual void scrollViewDidEndScrollingAnimation(ScrollView& scrollView) { (void)scrollView; }

    // Zooming: the view to scale (none: the scroll view does not zoom).
    virtual View* viewForZoomingInScrollView(ScrollView& scrollView) {
        (void)scrollView;
        return nullptr;
    }
    virtual void scrollViewWillBeginZooming(ScrollView& scrollView, View* view) { (void)scrollView, (void)view; }
    virtual void scrollViewDidZoom(ScrollView& scrollView) { (void)scrollView; }
    virtual void scrollViewDidEndZooming(ScrollView& scrollView, View* view, double scale) {
        (void)scrollView, (void)view, (void)scale;
    }
};

// Views that follow a scroll view without being its delegate (pull-to-refresh headers and
// footers). Told before the delegate.
class ScrollViewObserver {
public:
    virtual ~ScrollViewObserver() = default;
    virtual void scrollViewDidScroll(ScrollView& scrollView) { (void)scrollView; }
    virtual void scrollViewWillBeginDragging(ScrollView& scrollView) { (void)scrollView; }
    // The finger lifts, before the resting offset is worked out (an observer may change the
    // insets that bound it).
    virtual void scrollViewWillEndDragging(ScrollView& scrollView) { (void)scrollView; }
    virtual void scrollViewDidChangeContentSize(ScrollView& scrollView) { (void)scrollView; }
};

class ScrollView : public View {
public:
    static constexpr double scrollAnimationDuration = 0.3;
    static constexpr double zoomAnimationDuration = 0.3;

    ScrollView();
    explicit ScrollView(const Rect& frame);
    ~ScrollView() override;
    std::string className() const override { return "ScrollView"; }

    Size contentSize() const { return contentSize_; }
    void setContentSize(Size size);
    Point contentOffset() const { return bounds().origin; }
    // Tells the delegate (didScroll) when the offset changes.
    void setContentOffset(Point offset);
    // Animated: the offset is set at once and the scroll ends (didEndScrollingAnimation) on the
    // clock.
    void setContentOffset(Point offset, bool animated);
    EdgeInsets contentInset() const { return contentInset_; }
    void setContentInset(EdgeInsets insets);
    EdgeInsets scrollIndicatorInsets() const { return indicatorInsets_; }
    void setScrollIndicatorInsets(EdgeInsets insets) { indicatorInsets_ = insets; }

    // The offsets the content can rest at.
    Point minimumContentOffset() const;
    Point maximumContentOffset() const;
    // Scrolls the least needed to show `rect` (content coordinates).
    void scrollRectToVisible(const Rect& rect, bool animated);
    // A mouse wheel's turn over the view: `notches` along each axis, towards larger offsets
    // (fractions are parts of a notch). It moves the content wheelNotchDistance points a notch,
    // within the offsets it can rest at; a view that rests on rows may step by rows instead.
    static constexpr double wheelNotchDistance = 40;
    virtual void scrollByWheel(Point notches);

    bool isScrollEnabled() const { return scrollEnabled_; }
    void setScrollEnabled(bool on);
    bool bounces() const { return bounces_; }
    void setBounces(bool on) { bounces_ = on; }
    bool alwaysBounceVertical() const { return alwaysBounceVertical_; }
    void setAlwaysBounceVertical(bool on) { alwaysBounceVertical_ = on; }
    bool alwaysBounceHorizontal() const { return alwaysBounceHorizontal_; }
    void setAlwaysBounceHorizontal(bool on) { alwaysBounceHorizontal_ = on; }
    bool isPagingEnabled() const { return pagingEnabled_; }
    void setPagingEnabled(bool on) { pagingEnabled_ = on; }
    bool scrollsToTop() const { return scrollsToTop_; }
    void setScrollsToTop(bool on) { scrollsToTop_ = on; }
    // Whether a drag can move the content along each axis now.
    bool scrollsHorizontally() const;
    bool scrollsVertically() const;

    // Indicators: thin bars along the right and bottom edges, shown while the content is dragged
    // or decelerating (and for a moment after flashScrollIndicators()), where that axis scrolls.
    bool showsVerticalScrollIndicator() const { return showsVertical_; }
    void setShowsVerticalScrollIndicator(bool on) { showsVertical_ = on; updateIndicators(); }
    bool showsHorizontalScrollIndicator() const { return showsHorizontal_; }
    void setShowsHorizontalScrollIndicator(bool on) { showsHorizontal_ = on; updateIndicators(); }
    void flashScrollIndicators();
    // The indicator bars now on screen, in the scroll view's bounds coordinates; none when hidden.
    std::optional<Rect> verticalIndicatorFrame() const;
    std::optional<Rect> horizontalIndicatorFrame() const;

    bool isDragging() const { return dragging_; }
    bool isDecelerating() const { return settleTimer_ != nullptr; }
    // Whether an animated scroll from code has yet to end.
    bool isScrollAnimating() const { return animationTimer_ && animationTimer_->isValid(); }
    PanGestureRecognizer& panGestureRecognizer() const { return *pan_; }

    // --- Zoom ---
    double minimumZoomScale() const { return minimumZoomScale_; }
    void setMinimumZoomScale(double scale);
    double maximumZoomScale() const { return maximumZoomScale_; }
    void setMaximumZoomScale(double scale);
    double zoomScale() const { return zoomScale_; }
    // Within the minimum and maximum, about the middle of the visible part.
    void setZoomScale(double scale, bool animated = false);
    // Zooms so that `rect` (in the zoomed view's coordinates) fills the bounds as far as the
    // scale limits allow, and scrolls it into the middle.
    void zoomToRect(const Rect& rect, bool animated);
    bool isZooming() const { return zooming_; }
    PinchGestureRecognizer& pinchGestureRecognizer() const { return *pinch_; }

    std::shared_ptr<ScrollViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<ScrollViewDelegate> delegate) { delegate_ = std::move(delegate); }
    void addObserver(const std::shared_ptr<ScrollViewObserver>& observer);
    void removeObserver(const ScrollViewObserver* observer);

    void layoutSubviews() override;

protected:
    // Subclasses hear of every offset change (tables lay out their rows here).
    virtual void contentOffsetDidChange() { setNeedsLayout(); }

private:
    void handlePan(PanGestureRecognizer& pan);
    void handlePinch(PinchGestureRecognizer& pinch);
    Point clamped(Point offset) const;
    // Moves to `target` after a drag: decelerating on the clock when it differs.
    void settle(Point target);
    View* zoomingView() const;
    // Scales the zoomed view to `scale`, keeping `anchor` (bounds coordinates) over the same
    // point of it.
    void applyZoom(double scale, Point anchor);
    void updateIndicators();
    template <typename F>
    void notifyObservers(F&& call);

    Size contentSize_;
    EdgeInsets contentInset_, indicatorInsets_;
    bool scrollEnabled_ = true, bounces_ = true, alwaysBounceVertical_ = false, alwaysBounceHorizontal_ = false;
    bool pagingEnabled_ = false, showsVertical_ = true, showsHorizontal_ = true, scrollsToTop_ = true;
    bool dragging_ = false, zooming_ = false, flashing_ = false;
    Point dragStart_;
    double minimumZoomScale_ = 1, maximumZoomScale_ = 1, zoomScale_ = 1, pinchStartScale_ = 1;
    std::shared_ptr<PanGestureRecognizer> pan_;
    std::shared_ptr<PinchGestureRecognizer> pinch_;
    std::weak_ptr<ScrollViewDelegate> delegate_;
    std::vector<std::weak_ptr<ScrollViewObserver>> observers_;
    ViewRef verticalIndicator_, horizontalIndicator_;  // made when first shown
    TimerRef settleTimer_, animationTimer_, flashTimer_;
};

}  // namespace platform
