#include "platform/views/lists/RefreshView.h"

#include <algorithm>

#include "platform/views/controls/ActivityIndicatorView.h"
#include "platform/views/controls/Label.h"

namespace platform {

RefreshView::RefreshView() {
    setBackgroundColor(Color::clear());
    setAutoresizingMask(FlexibleWidth);
    label_ = View::make<Label>();
    label_->setFont(Font::system(13));
    label_->setTextColor(Color::rgb(90, 90, 90));
    label_->setTextAlignment(TextAlignment::Center);
    addSubview(label_);
    spinner_ = View::make<ActivityIndicatorView>();
    spinner_->setStyle(ActivityIndicatorStyle::Gray);
    addSubview(spinner_);
}

RefreshView::~RefreshView() = default;

ScrollView* RefreshView::scrollView() const {
    return dynamic_cast<ScrollView*>(superview());
}

void RefreshView::attach(const std::shared_ptr<RefreshView>& view, ScrollView& scrollView) {
    scrollView.addSubview(view);
    scrollView.addObserver(std::static_pointer_cast<ScrollViewObserver>(view));
    view->place();
    view->setState(RefreshState::Idle);
}

bool RefreshView::canBeSeen() const {
    const ScrollView* scroll = scrollView();
    return !scroll || frame().intersects(scroll->bounds());
}

void RefreshView::layOutOnceSeen() {
    if (layoutWaiting_ && canBeSeen()) setNeedsLayout();
}

void RefreshView::setTitle(RefreshState state, std::string title) {
    titles_[int(state)] = std::move(title);
    if (state == state_) label_->setText(titles_[int(state)]);
}

const std::string& RefreshView::title(RefreshState state) const {
    return titles_[int(state)];
}

void RefreshView::setState(RefreshState state) {
    state_ = state;
    label_->setText(titles_[int(state)]);
    if (state == RefreshState::Refreshing) {
        ++refreshes_;
        spinner_->startAnimating();
    } else {
        spinner_->stopAnimating();
    }
    setNeedsLayout();
}

void RefreshView::beginRefreshing() {
    ScrollView* scroll = scrollView();
    if (!scroll || state_ == RefreshState::Refreshing) return;
    const auto keep = weakView().lock();
    setState(RefreshState::Refreshing);
    insetAdded_ = height;
    growInset(height);
    if (!scroll->isDragging()) scroll->setContentOffset(refreshingOffset(), true);
    if (target_) {
        const auto target = target_;  // the target may replace itself
        target(*this);
    }
}

void RefreshView::endRefreshing() {
    if (state_ != RefreshState::Refreshing) return;
    setState(RefreshState::Idle);
    ScrollView* scroll = scrollView();
    if (!scroll) return;
    growInset(-std::exchange(insetAdded_, 0));
    const Point offset = scroll->contentOffset();
    const Point min = scroll->minimumContentOffset(), max = scroll->maximumContentOffset();
    const Point rest{std::clamp(offset.x, min.x, max.x), std::clamp(offset.y, min.y, max.y)};
    if (rest != offset && !scroll->isDragging()) scroll->setContentOffset(rest, true);
}

void RefreshView::removeFromScrollView() {
    ScrollView* scroll = scrollView();
    if (!scroll) return;
    const auto keep = weakView().lock();
    if (insetAdded_ != 0) growInset(-std::exchange(insetAdded_, 0));
    state_ = RefreshState::Idle;
    spinner_->stopAnimating();
    scroll->removeObserver(this);
    removeFromSuperview();
}

void RefreshView::layoutSubviews() {
    // A header's title is measured (its font loaded, its text shaped) only once it can be seen:
    // it waits above the content until pulled.
    layoutWaiting_ = showsOnlyByScrolling() && !canBeSeen();
    if (layoutWaiting_) return;
    const Rect b = bounds();
    const Size text = label_->sizeThatFits({0, 0});
    label_->setFrame(Rect((b.width() - text.width) / 2, (b.height() - text.height) / 2, text.width, text.height));
    spinner_->setFrame(Rect(label_->frame().x() - 30, (b.height() - 20) / 2, 20, 20));
}

void RefreshView::scrollViewDidScroll(ScrollView& scrollView) {
    if (&scrollView != this->scrollView()) return;
    if (state_ == RefreshState::Refreshing) {
        layOutOnceSeen();
        return;
    }
    place();
    layOutOnceSeen();
    if (!scrollView.isDragging() || isHidden()) return;
    const RefreshState wanted = pulledDistance() > height ? RefreshState::Pulling : RefreshState::Idle;
    if (wanted != state_) setState(wanted);
}

void RefreshView::scrollViewWillEndDragging(ScrollView& scrollView) {
    if (&scrollView != this->scrollView()) return;
    if (state_ == RefreshState::Pulling && !isHidden()) beginRefreshing();
}

void RefreshView::scrollViewDidChangeContentSize(ScrollView& scrollView) {
    if (&scrollView != this->scrollView()) return;
    place();
    layOutOnceSeen();
}

// --- Header ---

RefreshHeader::RefreshHeader() {
    setTitle(RefreshState::Idle, "下拉可以刷新");
    setTitle(RefreshState::Pulling, "松开立即刷新");
    setTitle(RefreshState::Refreshing, "正在刷新...");
}

std::shared_ptr<RefreshHeader> RefreshHeader::attach(ScrollView& scrollView) {
    auto header = View::make<RefreshHeader>();
    RefreshView::attach(header, scrollView);
    return header;
}

double RefreshHeader::pulledDistance() const {
    if (!scrollView()) return 0;
    return -(scrollView()->contentOffset().y + scrollView()->contentInset().top);
}

void RefreshHeader::place() {
    if (!scrollView()) return;
    setFrame(Rect(0, -height, scrollView()->bounds().width(), height));
}

void RefreshHeader::growInset(double amount) {
    EdgeInsets in = scrollView()->contentInset();
    in.top += amount;
    scrollView()->setContentInset(in);
}

Point RefreshHeader::refreshingOffset() const {
    return {scrollView()->contentOffset().x, -scrollView()->contentInset().top};
}

// --- Footer ---

RefreshFooter::RefreshFooter() {
    setTitle(RefreshState::Idle, "上拉加载更多");
    setTitle(RefreshState::Pulling, "松开加载更多");
    setTitle(RefreshState::Refreshing, "正在加载...");
}

std::shared_ptr<RefreshFooter> RefreshFooter::attach(ScrollView& scrollView) {
    auto footer = View::make<RefreshFooter>();
    RefreshView::attach(footer, scrollView);
    return footer;
}

double RefreshFooter::pulledDistance() const {
    if (!scrollView()) return 0;
    return scrollView()->contentOffset().y - scrollView()->maximumContentOffset().y;
}

void RefreshFooter::place() {
    if (!scrollView()) return;
    setFrame(Rect(0, scrollView()->contentSize().height, scrollView()->bounds().width(), height));
}

void RefreshFooter::growInset(double amount) {
    EdgeInsets in = scrollView()->contentInset();
    in.bottom += amount;
    scrollView()->setContentInset(in);
}

Point RefreshFooter::refreshingOffset() const {
    return {scrollView()->contentOffset().x, scrollView()->maximumContentOffset().y};
}

}  // namespace platform
