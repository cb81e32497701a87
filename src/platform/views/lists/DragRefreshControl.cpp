#include "platform/views/lists/DragRefreshControl.h"

#include <algorithm>
#include <cmath>

#include <cairo.h>

#include "platform/views/controls/ActivityIndicatorView.h"
#include "platform/views/controls/ScrollView.h"
#include "platform/views/render/Render.h"

namespace platform {

DragRefreshControl::DragRefreshControl() {
    setUserInteractionEnabled(false);
    setHidden(true);
    spinner_ = View::make<ActivityIndicatorView>();
    spinner_->setStyle(ActivityIndicatorStyle::Gray);
    addSubview(spinner_);
}

DragRefreshControl::~DragRefreshControl() = default;

ScrollView* DragRefreshControl::scrollView() const {
    return dynamic_cast<ScrollView*>(superview());
}

void DragRefreshControl::place() {
    ScrollView* scroll = scrollView();
    if (!scroll) return;
    // Just above the content, over what the pull uncovers beyond the screen's own inset.
    const double baseTop = scroll->contentInset().top - insetAdded_;
    const double shown = refreshing_ ? std::max(restingHeight, stretch_) : stretch_;
    setFrame(Rect(0, -baseTop - shown, scroll->bounds().width(), std::max(shown, 0.0)));
    setHidden(shown <= 0);
    setNeedsDisplay();
}

void DragRefreshControl::scrollViewDidScroll() {
    ScrollView* scroll = scrollView();
    if (!scroll) return;
    const auto keep = weakView().lock();
    const double pull = -(scroll->contentOffset().y + scroll->contentInset().top - insetAdded_);
    // Back at rest, the finger off: the next pull starts afresh. Under the finger a pull that is
    // spent stays spent, even when the list's offset jumps (rows put in above while it is held).
    if (pull <= 0 && !scroll->isDragging()) missed_ = false;
    if (refreshing_) {
        stretch_ = std::max(pull, 0.0);
        place();
        return;
    }
    if (!scroll->isDragging() || missed_) {
        stretch_ = 0;
        lastPull_ = std::max(pull, 0.0);
        place();
        return;
    }
    if (disappearsWhenDraggedBack && pull < lastPull_ && pull > 0) {
        missed_ = true;
        stretch_ = 0;
        lastPull_ = pull;
        place();
        return;
    }
    lastPull_ = pull;
    stretch_ = std::max(pull, 0.0);
    if (pull >= breakDistance) {
        refreshing_ = true;
        ++refreshCount_;
        spinner_->startAnimating();
        place();
        if (auto d = delegate()) d->dragRefreshControlDidBeginRefreshing(*this);
        return;
    }
    place();
}

void DragRefreshControl::scrollViewDidEndDragging() {
    ScrollView* scroll = scrollView();
    if (!scroll || !refreshing_ || insetAdded_ > 0) return;
    insetAdded_ = restingHeight + upInset;
    EdgeInsets in = scroll->contentInset();
    in.top += insetAdded_;
    scroll->setContentInset(in);
    place();
}

void DragRefreshControl::endRefresh() {
    if (!refreshing_) return;
    refreshing_ = false;
    spinner_->stopAnimating();
    stretch_ = 0;
    lastPull_ = 0;
    // Ended under the finger (a quick delegate ends it at once): the rest of this pull is spent.
    if (ScrollView* scroll = scrollView(); scroll && scroll->isDragging()) missed_ = true;
    if (ScrollView* scroll = scrollView(); scroll && insetAdded_ > 0) {
        EdgeInsets in = scroll->contentInset();
        in.top -= insetAdded_;
        insetAdded_ = 0;
        scroll->setContentInset(in);
        if (!scroll->isDragging() && scroll->contentOffset().y < scroll->minimumContentOffset().y) {
            scroll->setContentOffset({scroll->contentOffset().x, scroll->minimumContentOffset().y}, true);
        }
    }
    insetAdded_ = 0;
    place();
}

void DragRefreshControl::layoutSubviews() {
    const Rect b = bounds();
    spinner_->setFrame(Rect((b.width() - 20) / 2, std::max(b.height() - 26, 0.0), 20, 20));
}

void DragRefreshControl::draw(cairo_t* cr, const Rect&) {
    if (refreshing_) return;  // the drop broke: only the spinner shows
    const Rect b = bounds();
    if (b.height() <= 0) return;
    // A circle at the bottom that thins as it stretches, with a tail up to where the pull began.
    const double radius = std::max(restingHeight / 2 * (1 - std::min(stretch_ / breakDistance, 1.0) * 0.6), 4.0);
    const double cx = b.midX(), bottomY = b.maxY() - radius - 2, topY = std::min(b.minY() + radius + 2, bottomY);
    const double tail = radius * 0.5;
    cairo_new_path(cr);
    cairo_arc(cr, cx, bottomY, radius, 0, M_PI);
    cairo_line_to(cr, cx - tail, topY);
    cairo_arc(cr, cx, topY, tail, M_PI, 2 * M_PI);
    cairo_close_path(cr);
    setSourceColor(cr, bodyColor);
    cairo_fill_preserve(cr);
    cairo_set_line_width(cr, lineWidth);
    setSourceColor(cr, skinColor);
    cairo_stroke(cr);
}

}  // namespace platform
