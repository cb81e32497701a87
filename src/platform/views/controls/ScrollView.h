#pragma once
// A scroll view: shows part of a larger content (contentSize) through its bounds, whose origin is
// the content offset. A pan scrolls it, within the content and its insets; with bounces on it
// follows the finger half-way past the edges and springs back when let go. Paging snaps to
// multiples of the bounds. Animated scrolls take 0.3 seconds of the main loop's clock.

#include <memory>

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
    virtual void scrollViewDidEndDragging(ScrollView& scrollView, bool willDecelerate) {
        (void)scrollView, (void)willDecelerate;
    }
    virtual void scrollViewDidEndDecelerating(ScrollView& scrollView) { (void)scrollView; }
    virtual void scrollViewDidEndScrollingAnimation(ScrollView& scrollView) { (void)scrollView; }
};

class ScrollView : public View {
public:
    static constexpr double scrollAnimationDuration = 0.3;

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
    bool showsVerticalScrollIndicator() const { return showsVertical_; }
    void setShowsVerticalScrollIndicator(bool on) { showsVertical_ = on; }
    bool showsHorizontalScrollIndicator() const { return showsHorizontal_; }
    void setShowsHorizontalScrollIndicator(bool on) { showsHorizontal_ = on; }
    bool scrollsToTop() const { return scrollsToTop_; }
    void setScrollsToTop(bool on) { scrollsToTop_ = on; }

    bool isDragging() const { return dragging_; }
    bool isDecelerating() const { return settleTimer_ != nullptr; }
    // Whether an animated scroll from code has yet to end.
    bool isScrollAnimating() const { return animationTimer_ && animationTimer_->isValid(); }
    PanGestureRecognizer& panGestureRecognizer() const { return *pan_; }

    std::shared_ptr<ScrollViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<ScrollViewDelegate> delegate) { delegate_ = std::move(delegate); }

protected:
    // Subclasses hear of every offset change (tables lay out their rows here).
    virtual void contentOffsetDidChange() { setNeedsLayout(); }

private:
    void handlePan(PanGestureRecognizer& pan);
    Point clamped(Point offset) const;
    bool scrollsHorizontally() const;
    bool scrollsVertically() const;
    // Moves to `target` after a drag: decelerating on the clock when it differs.
    void settle(Point target);

    Size contentSize_;
    EdgeInsets contentInset_, indicatorInsets_;
    bool scrollEnabled_ = true, bounces_ = true, alwaysBounceVertical_ = false, alwaysBounceHorizontal_ = false;
    bool pagingEnabled_ = false, showsVertical_ = true, showsHorizontal_ = true, scrollsToTop_ = true;
    bool dragging_ = false;
    Point dragStart_;
    std::shared_ptr<PanGestureRecognizer> pan_;
    std::weak_ptr<ScrollViewDelegate> delegate_;
    TimerRef settleTimer_, animationTimer_;
};

}  // namespace platform
