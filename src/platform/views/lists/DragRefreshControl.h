#pragma once
// The drag-driven pull control of the chat screen: a drop above a scroll view's content that
// stretches as the content is pulled down and, pulled far enough, breaks and starts refreshing
// at once, while the finger is still down.
//
// The screen adds it to the scroll view and passes on the scroll view's did-scroll and
// did-end-dragging calls; the control does not observe by itself. With
// disappearsWhenDraggedBack, a pull that goes back before it breaks hides the drop until the
// content is back at rest. While refreshing, letting go keeps the control in sight (the top
// inset grows by its resting height plus upInset) until endRefresh(). A refresh ended while the
// finger still pulls does not begin another until the content has been back at rest.

#include <memory>

#include "platform/views/core/View.h"

namespace platform {

class ScrollView;
class ActivityIndicatorView;
class DragRefreshControl;

class DragRefreshControlDelegate {
public:
    virtual ~DragRefreshControlDelegate() = default;
    virtual void dragRefreshControlDidBeginRefreshing(DragRefreshControl& control) = 0;
};

class DragRefreshControl : public View {
public:
    static constexpr double restingHeight = 32;
    // How far the content must be pulled for the drop to break.
    static constexpr double breakDistance = 90;

    DragRefreshControl();
    ~DragRefreshControl() override;
    std::string className() const override { return "DragRefreshControl"; }

    std::shared_ptr<DragRefreshControlDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<DragRefreshControlDelegate> delegate) { delegate_ = std::move(delegate); }

    // Extra top inset while refreshing.
    double upInset = 0;
    bool disappearsWhenDraggedBack = false;
    Color bodyColor = Color::gray(), skinColor = Color::gray(), shadowColor = Color::gray();
    double lineWidth = 1, shadowBlur = 4;

    bool isRefreshing() const { return refreshing_; }
    // How many refreshes have begun (a count the test driver reads).
    int refreshCount() const { return refreshCount_; }
    // How far the drop is stretched now (0 at rest or hidden).
    double stretch() const { return stretch_; }

    // Passed on by the screen from its scroll view delegate.
    void scrollViewDidScroll();
    void scrollViewDidEndDragging();
    void endRefresh();

    void draw(cairo_t* cr, const Rect& rect) override;
    void layoutSubviews() override;

private:
    ScrollView* scrollView() const;
    void place();

    std::weak_ptr<DragRefreshControlDelegate> delegate_;
    std::shared_ptr<ActivityIndicatorView> spinner_;
    bool refreshing_ = false, missed_ = false;
    int refreshCount_ = 0;
    double stretch_ = 0, lastPull_ = 0, insetAdded_ = 0;
};

}  // namespace platform
