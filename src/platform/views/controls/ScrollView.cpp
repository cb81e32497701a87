#include "platform/views/controls/ScrollView.h"

#include <algorithm>
#include <cmath>

namespace platform {

namespace {
// How far a flick carries the content on after the finger lifts, per point per second.
constexpr double decelerationReach = 0.5;
// Flicks slower than this (points per second) do not turn a page on their own.
constexpr double pagingFlickSpeed = 100;
// Indicator bars: thickness, distance from the edge, shortest length.
constexpr double indicatorThickness = 2.5;
constexpr double indicatorMargin = 2.5;
constexpr double indicatorMinimumLength = 7;
// How long flashScrollIndicators() shows them.
constexpr double indicatorFlashDuration = 0.5;

// A scroll view's pan: at each touch it takes the axes its scroll view can scroll now.
class ScrollPan : public PanGestureRecognizer {
public:
    explicit ScrollPan(ScrollView& owner) : owner_(owner) {}

protected:
    void touchBegan(const Touch& touch) override {
        setAllowedDirections((owner_.scrollsHorizontally() ? PanDirectionHorizontal : 0u) |
                             (owner_.scrollsVertically() ? PanDirectionVertical : 0u));
        PanGestureRecognizer::touchBegan(touch);
    }

private:
    ScrollView& owner_;  // owns this recognizer
};

class ScrollIndicator : public View {
public:
    ScrollIndicator() {
        setUserInteractionEnabled(false);
        setBackgroundColor(Color::rgb(0, 0, 0, 0.35));
        setCornerRadius(indicatorThickness / 2);
        setHidden(true);
    }
    std::string className() const override { return "ScrollIndicator"; }
};
}  // namespace

ScrollView::ScrollView() : ScrollView(Rect()) {}

ScrollView::ScrollView(const Rect& frame)
    : View(frame), pan_(std::make_shared<ScrollPan>(*this)), pinch_(std::make_shared<PinchGestureRecognizer>()) {
    setClipsToBounds(true);
    pan_->addTarget([this](GestureRecognizer& recognizer) {
        // The recognizer outlives its view only within a touch sequence; then it has no view.
        if (recognizer.view()) handlePan(static_cast<PanGestureRecognizer&>(recognizer));
    });
    addGestureRecognizer(pan_);
    pinch_->addTarget([this](GestureRecognizer& recognizer) {
        if (recognizer.view()) handlePinch(static_cast<PinchGestureRecognizer&>(recognizer));
    });
    pinch_->setEnabled(false);  // until there is a range to zoom in
    addGestureRecognizer(pinch_);
}

ScrollView::~ScrollView() {
    for (auto* timer : {&settleTimer_, &animationTimer_, &flashTimer_}) {
        if (*timer) (*timer)->invalidate();
    }
}

template <typename F>
void ScrollView::notifyObservers(F&& call) {
    std::erase_if(observers_, [](const auto& weak) { return weak.expired(); });
    for (auto& weak : std::vector(observers_)) {
        if (auto observer = weak.lock()) call(*observer);
    }
}

void ScrollView::addObserver(const std::shared_ptr<ScrollViewObserver>& observer) {
    if (observer) observers_.push_back(observer);
}

void ScrollView::removeObserver(const ScrollViewObserver* observer) {
    std::erase_if(observers_, [&](const auto& weak) { return weak.expired() || weak.lock().get() == observer; });
}

void ScrollView::setContentSize(Size size) {
    if (size == contentSize_) return;
    contentSize_ = size;
    setNeedsLayout();
    const auto keep = weakView().lock();
    notifyObservers([&](ScrollViewObserver& o) { o.scrollViewDidChangeContentSize(*this); });
}

void ScrollView::setContentOffset(Point offset) {
    if (offset == contentOffset()) return;
    const auto keep = weakView().lock();
    Rect b = bounds();
    b.origin = offset;
    setBounds(b);
    contentOffsetDidChange();
    updateIndicators();
    notifyObservers([&](ScrollViewObserver& o) { o.scrollViewDidScroll(*this); });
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

void ScrollView::scrollByWheel(Point notches) {
    // Only the axes turned are brought within the limits.
    const Point lo = minimumContentOffset(), hi = maximumContentOffset();
    Point offset = contentOffset();
    if (notches.x != 0) offset.x = std::clamp(offset.x + notches.x * wheelNotchDistance, lo.x, hi.x);
    if (notches.y != 0) offset.y = std::clamp(offset.y + notches.y * wheelNotchDistance, lo.y, hi.y);
    setContentOffset(offset);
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
    switch (pan.state()) {
        case GestureState::Began:
            if (settleTimer_) settleTimer_->invalidate();
            settleTimer_.reset();
            dragging_ = true;
            dragStart_ = contentOffset();
            notifyObservers([&](ScrollViewObserver& o) { o.scrollViewWillBeginDragging(*this); });
            if (auto d = delegate()) d->scrollViewWillBeginDragging(*this);
            [[fallthrough]];
        case GestureState::Changed: {
            const Point min = minimumContentOffset(), max = maximumContentOffset();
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
            notifyObservers([&](ScrollViewObserver& o) { o.scrollViewWillEndDragging(*this); });
            const Point finger = pan.velocityInView(this), now = contentOffset();
            const Point velocity{scrollsHorizontally() ? -finger.x : 0, scrollsVertically() ? -finger.y : 0};
            Point target = clamped({now.x + velocity.x * decelerationReach, now.y + velocity.y * decelerationReach});
            if (pagingEnabled_) {
                // The page the drag ends nearest, or the next one the way a flick goes; never
                // more than one page from where the drag began.
                auto page = [&](double offset, double start, double speed, double size) {
                    if (size <= 0) return offset;
                    double index = speed > pagingFlickSpeed    ? std::ceil(offset / size)
                                 : speed < -pagingFlickSpeed ? std::floor(offset / size)
                                                               : std::round(offset / size);
                    const double from = std::round(start / size);
                    index = std::clamp(index, from - 1, from + 1);
                    return index * size;
                };
                target = clamped({page(now.x, dragStart_.x, velocity.x, bounds().width()),
                                  page(now.y, dragStart_.y, velocity.y, bounds().height())});
            }
            if (!scrollsHorizontally()) target.x = now.x;
            if (!scrollsVertically()) target.y = now.y;
            if (auto d = delegate()) d->scrollViewWillEndDragging(*this, velocity, target);
            const bool decelerate = target != now;
            if (auto d = delegate()) d->scrollViewDidEndDragging(*this, decelerate);
            // Without deceleration the content stays where the delegate left it (a picker may
            // turn itself on to another row at once), and so it does where the delegate has
            // moved it on itself (a picker stands on its row as the finger lifts).
            if (decelerate && contentOffset() == now) settle(target);
            break;
        }
        case GestureState::Cancelled:
            dragging_ = false;
            settle(clamped(contentOffset()));
            break;
        default: break;
    }
    updateIndicators();
}

void ScrollView::settle(Point target) {
    if (target == contentOffset()) return;
    setContentOffset(target);
    settleTimer_ = RunLoop::main().postAfter(Duration(scrollAnimationDuration), [weak = weakView(), this] {
        if (!weak.lock()) return;
        settleTimer_.reset();
        updateIndicators();
        if (auto d = delegate()) d->scrollViewDidEndDecelerating(*this);
    });
}

// --- Zoom ---

View* ScrollView::zoomingView() const {
    auto d = delegate();
    return d ? d->viewForZoomingInScrollView(const_cast<ScrollView&>(*this)) : nullptr;
}

void ScrollView::setMinimumZoomScale(double scale) {
    minimumZoomScale_ = std::max(scale, 0.0001);
    pinch_->setEnabled(maximumZoomScale_ > minimumZoomScale_);
}

void ScrollView::setMaximumZoomScale(double scale) {
    maximumZoomScale_ = std::max(scale, 0.0001);
    pinch_->setEnabled(maximumZoomScale_ > minimumZoomScale_);
}

void ScrollView::applyZoom(double scale, Point anchor) {
    View* view = zoomingView();
    if (!view) return;
    const auto keep = weakView().lock();
    // The point of the zoomed view under the anchor, before the change.
    const Point before = view->convertPointFrom(anchor, this);
    zoomScale_ = scale;
    view->setTransform(AffineTransform::scale(scale, scale));
    const Size size{view->bounds().width() * scale, view->bounds().height() * scale};
    view->setCenter({size.width / 2, size.height / 2});
    contentSize_ = size;
    // Scroll so that the same point of the view lies under the anchor again.
    const Point after = view->convertPointTo(before, this);
    setContentOffset(clamped({contentOffset().x + after.x - anchor.x, contentOffset().y + after.y - anchor.y}));
    setNeedsLayout();
    notifyObservers([&](ScrollViewObserver& o) { o.scrollViewDidChangeContentSize(*this); });
    if (auto d = delegate()) d->scrollViewDidZoom(*this);
}

void ScrollView::setZoomScale(double scale, bool animated) {
    View* view = zoomingView();
    if (!view) return;
    scale = std::clamp(scale, minimumZoomScale_, maximumZoomScale_);
    const Point middle{bounds().midX(), bounds().midY()};
    if (!animated) return applyZoom(scale, middle);
    View::animate(zoomAnimationDuration, [&] { applyZoom(scale, middle); });
}

void ScrollView::zoomToRect(const Rect& rect, bool animated) {
    View* view = zoomingView();
    if (!view || rect.isEmpty()) return;
    const double scale = std::clamp(std::min(bounds().width() / rect.width(), bounds().height() / rect.height()),
                                    minimumZoomScale_, maximumZoomScale_);
    auto zoom = [&] {
        applyZoom(scale, {bounds().midX(), bounds().midY()});
        const Rect shown = view->convertRectTo(rect, this);
        setContentOffset(clamped({shown.midX() - bounds().width() / 2, shown.midY() - bounds().height() / 2}), animated);
    };
    if (!animated) return zoom();
    View::animate(zoomAnimationDuration, zoom);
}

void ScrollView::handlePinch(PinchGestureRecognizer& pinch) {
    const auto keep = weakView().lock();
    View* view = zoomingView();
    if (!view) return;
    switch (pinch.state()) {
        case GestureState::Began:
            zooming_ = true;
            pinchStartScale_ = zoomScale_;
            if (auto d = delegate()) d->scrollViewWillBeginZooming(*this, view);
            [[fallthrough]];
        case GestureState::Changed:
            applyZoom(std::clamp(pinchStartScale_ * pinch.scale(), minimumZoomScale_, maximumZoomScale_),
                      pinch.locationInView(this));
            break;
        case GestureState::Ended:
        case GestureState::Cancelled:
            zooming_ = false;
            if (auto d = delegate()) d->scrollViewDidEndZooming(*this, view, zoomScale_);
            break;
        default: break;
    }
}

// --- Indicators ---

std::optional<Rect> ScrollView::verticalIndicatorFrame() const {
    if (!verticalIndicator_ || verticalIndicator_->isHidden()) return std::nullopt;
    return verticalIndicator_->frame();
}

std::optional<Rect> ScrollView::horizontalIndicatorFrame() const {
    if (!horizontalIndicator_ || horizontalIndicator_->isHidden()) return std::nullopt;
    return horizontalIndicator_->frame();
}

void ScrollView::flashScrollIndicators() {
    flashing_ = true;
    updateIndicators();
    if (flashTimer_) flashTimer_->invalidate();
    flashTimer_ = RunLoop::main().postAfter(Duration(indicatorFlashDuration), [weak = weakView(), this] {
        if (!weak.lock()) return;
        flashTimer_.reset();
        flashing_ = false;
        updateIndicators();
    });
}

void ScrollView::layoutSubviews() {
    updateIndicators();
}

void ScrollView::updateIndicators() {
    const bool moving = dragging_ || isDecelerating() || flashing_;
    const Rect b = bounds();
    const EdgeInsets in = indicatorInsets_;
    // One bar along an axis: its length is the visible share of the content (at least a few
    // points), its place the share scrolled past.
    auto place = [&](ViewRef& bar, bool shown, bool vertical) {
        if (!shown) {
            if (bar) bar->setHidden(true);
            return;
        }
        if (!bar) bar = View::make<ScrollIndicator>();
        if (bar->superview() != this) addSubview(bar);
        bringSubviewToFront(bar.get());
        const double visible = vertical ? b.height() - in.top - in.bottom : b.width() - in.left - in.right;
        const double content = vertical ? contentSize_.height + contentInset_.top + contentInset_.bottom
                                        : contentSize_.width + contentInset_.left + contentInset_.right;
        const double offset = vertical ? b.y() + contentInset_.top : b.x() + contentInset_.left;
        const double travel = std::max(content - (vertical ? b.height() : b.width()), 1.0);
        const double length = std::max(indicatorMinimumLength, visible * std::min(1.0, visible / std::max(content, 1.0)));
        const double at = std::clamp(offset / travel, 0.0, 1.0) * (visible - length);
        bar->setFrame(vertical ? Rect(b.maxX() - indicatorMargin - indicatorThickness - in.right, b.y() + in.top + at,
                                      indicatorThickness, length)
                               : Rect(b.x() + in.left + at, b.maxY() - indicatorMargin - indicatorThickness - in.bottom,
                                      length, indicatorThickness));
        bar->setHidden(false);
    };
    place(verticalIndicator_, moving && showsVertical_ && scrollsVertically(), true);
    place(horizontalIndicator_, moving && showsHorizontal_ && scrollsHorizontally(), false);
}

}  // namespace platform
