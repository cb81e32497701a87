#include "platform/views/controls/ScrollView.h"

#include <algorithm>
#include <cmath>

namespace platform {

namespace {
// How far a flick carries the content on after the finger lifts, per point per second.
constexpr double decelerationReach = 0.5;
// Flicks slower than this (points per second) do not turn a page on their own.
constexpr double pagingFlickSpeed = 100;
}  // namespace

ScrollView::ScrollView() : ScrollView(Rect()) {}

ScrollView::ScrollView(const Rect& frame) : View(frame), pan_(std::make_shared<PanGestureRecognizer>()) {
    setClipsToBounds(true);
    pan_->addTarget([this](GestureRecognizer& recognizer) {
        // The recognizer outlives its view only within a touch sequence; then it has no view.
        if (recognizer.view()) handlePan(static_cast<PanGestureRecognizer&>(recognizer));
    });
    addGestureRecognizer(pan_);
}

ScrollView::~ScrollView() {
    if (settleTimer_) settleTimer_->invalidate();
    if (animationTimer_) animationTimer_->invalidate();
}

void ScrollView::setContentSize(Size size) {
    contentSize_ = size;
    setNeedsLayout();
}

void ScrollView::setContentOffset(Point offset) {
    if (offset == contentOffset()) return;
    Rect b = bounds();
    b.origin = offset;
    setBounds(b);
    contentOffsetDidChange();
    if (auto d = delegate()) d->scrollViewDidScroll(*this);
}

void ScrollView::setContentOffset(Point offset, bool animated) {
    if (!animated || offset == contentOffset()) {
        setContentOffset(offset);
        return;
    }
    if (animationTimer_) animationTimer_->invalidate();
    setContentOffset(offset);
    animationTimer_ = RunLoop::main().postAfter(Duration(scrollAnimationDuration), [weak = weakView(), this] {
        if (!weak.lock()) return;
        animationTimer_.reset();
        if (auto d = delegate()) d->scrollViewDidEndScrollingAnimation(*this);
    });
}

void ScrollView::setContentInset(EdgeInsets insets) {
    contentInset_ = insets;
    setNeedsLayout();
}

Point ScrollView::minimumContentOffset() const {
    return {-contentInset_.left, -contentInset_.top};
}

Point ScrollView::maximumContentOffset() const {
    const Point min = minimumContentOffset();
    return {std::max(min.x, contentSize_.width + contentInset_.right - bounds().width()),
            std::max(min.y, contentSize_.height + contentInset_.bottom - bounds().height())};
}

Point ScrollView::clamped(Point p) const {
    const Point min = minimumContentOffset(), max = maximumContentOffset();
    return {std::clamp(p.x, min.x, max.x), std::clamp(p.y, min.y, max.y)};
}

void ScrollView::scrollRectToVisible(const Rect& rect, bool animated) {
    const Rect b = bounds();
    Point target = b.origin;
    if (rect.minX() < b.minX()) {
        target.x = rect.minX();
    } else if (rect.maxX() > b.maxX()) {
        target.x = std::min(rect.minX(), rect.maxX() - b.width());
    }
    if (rect.minY() < b.minY()) {
        target.y = rect.minY();
    } else if (rect.maxY() > b.maxY()) {
        target.y = std::min(rect.minY(), rect.maxY() - b.height());
    }
    setContentOffset(clamped(target), animated);
}

void ScrollView::setScrollEnabled(bool on) {
    scrollEnabled_ = on;
    pan_->setEnabled(on);
}

bool ScrollView::scrollsHorizontally() const {
    return alwaysBounceHorizontal_ || contentSize_.width + contentInset_.left + contentInset_.right > bounds().width();
}

bool ScrollView::scrollsVertically() const {
    return alwaysBounceVertical_ || contentSize_.height + contentInset_.top + contentInset_.bottom > bounds().height();
}

void ScrollView::handlePan(PanGestureRecognizer& pan) {
    const auto keep = weakView().lock();
    const Point min = minimumContentOffset(), max = maximumContentOffset();
    switch (pan.state()) {
        case GestureState::Began:
            if (settleTimer_) settleTimer_->invalidate();
            settleTimer_.reset();
            dragging_ = true;
            dragStart_ = contentOffset();
            if (auto d = delegate()) d->scrollViewWillBeginDragging(*this);
            [[fallthrough]];
        case GestureState::Changed: {
            const Point t = pan.translationInView(this);
            // Past an edge the content follows the finger half-way (or not at all without bounces).
            auto follow = [&](double start, double moved, double lo, double hi) {
                const double wanted = start - moved;
                if (wanted < lo) return bounces_ ? lo - (lo - wanted) / 2 : lo;
                if (wanted > hi) return bounces_ ? hi + (wanted - hi) / 2 : hi;
                return wanted;
            };
            setContentOffset({scrollsHorizontally() ? follow(dragStart_.x, t.x, min.x, max.x) : dragStart_.x,
                              scrollsVertically() ? follow(dragStart_.y, t.y, min.y, max.y) : dragStart_.y});
            break;
        }
        case GestureState::Ended: {
            dragging_ = false;
            const Point v = pan.velocityInView(this), now = contentOffset();
            Point target = clamped({now.x - v.x * decelerationReach, now.y - v.y * decelerationReach});
            if (pagingEnabled_) {
                // The page the drag ends nearest, or the next one the way a flick goes; never
                // more than one page from where the drag began.
                auto page = [&](double offset, double start, double velocity, double size) {
                    if (size <= 0) return offset;
                    double index = velocity < -pagingFlickSpeed ? std::ceil(offset / size)
                                 : velocity > pagingFlickSpeed  ? std::floor(offset / size)
                                                                : std::round(offset / size);
                    const double from = std::round(start / size);
                    index = std::clamp(index, from - 1, from + 1);
                    return index * size;
                };
                target = clamped({page(now.x, dragStart_.x, v.x, bounds().width()),
                                  page(now.y, dragStart_.y, v.y, bounds().height())});
            }
            if (!scrollsHorizontally()) target.x = now.x;
            if (!scrollsVertically()) target.y = now.y;
            if (auto d = delegate()) d->scrollViewDidEndDragging(*this, target != now);
            settle(target);
            break;
        }
        case GestureState::Cancelled:
            dragging_ = false;
            settle(clamped(contentOffset()));
            break;
        default: break;
    }
}

void ScrollView::settle(Point target) {
    if (target == contentOffset()) return;
    setContentOffset(target);
    settleTimer_ = RunLoop::main().postAfter(Duration(scrollAnimationDuration), [weak = weakView(), this] {
        if (!weak.lock()) return;
        settleTimer_.reset();
        if (auto d = delegate()) d->scrollViewDidEndDecelerating(*this);
    });
}

}  // namespace platform
