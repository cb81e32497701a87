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

void RefreshView::attach(const std::shared_ptr<RefreshView>& view, ScrollView& scrollView) {
    view->scrollView_ = &scrollView;
    scrollView.addSubview(view);
    scrollView.addObserver(std::static_pointer_cast<ScrollViewObserver>(view));
    view->place();
    view->setState(RefreshState::Idle);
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
        spinner_->startAnimating();
    } else {
        spinner_->stopAnimating();
    }
    setNeedsLayout();
}

void RefreshView::beginRefreshing() {
    if (!scrollView_ || state_ == RefreshState::Refreshing) return;
    const auto keep = weakView().lock();
    setState(RefreshState::Refreshing);
    insetAdded_ = height;
    growInset(height);
    if (!scrollView_->isDragging()) scrollView_->setContentOffset(refreshingOffset(), true);
    if (target_) {
        const auto target = target_;  // the target may replace itself
        target(*this);
    }
}

void RefreshView::endRefreshing() {
    if (state_ != RefreshState::Refreshing) return;
    setState(RefreshState::Idle);
    if (!scrollView_) return;
    growInset(-std::exchange(insetAdded_, 0));
    const Point offset = scrollView_->contentOffset();
    const Point min = scrollView_->minimumContentOffset(), max = scrollView_->maximumContentOffset();
    const Point rest{std::clamp(offset.x, min.x, max.x), std::clamp(offset.y, min.y, max.y)};
    if (rest != offset && !scrollView_->isDragging()) scrollView_->setContentOffset(rest, true);
}

void RefreshView::removeFromScrollView() {
    if (!scrollView_) return;
    const auto keep = weakView().lock();
    if (insetAdded_ != 0) growInset(-std::exchange(insetAdded_, 0));
    state_ = RefreshState::Idle;
    spinner_->stopAnimating();
    scrollView_->removeObserver(this);
    scrollView_ = nullptr;
    removeFromSuperview();
}

void RefreshView::layoutSubviews() {
    const Rect b = bounds();
    const Size text = label_->sizeThatFits({0, 0});
    label_->setFrame(Rect((b.width() - text.width) / 2, (b.height() - text.height) / 2, text.width, text.height));
    spinner_->setFrame(Rect(label_->frame().x() - 30, (b.height() - 20) / 2, 20, 20));
}

void RefreshView::scrollViewDidScroll(ScrollView& scrollView) {
    if (&scrollView != scrollView_ || state_ == RefreshState::Refreshing) return;
    place();
    if (!scrollView.isDragging() || isHidden()) return;
    const RefreshState wanted = pulledDistance() > height ? RefreshState::Pulling : RefreshState::Idle;
    if (wanted != state_) setState(wanted);
}

void RefreshView::scrollViewWillEndDragging(ScrollView& scrollView) {
    if (&scrollView != scrollView_) return;
    if (state_ == RefreshState::Pulling && !isHidden()) beginRefreshing();
}

void RefreshView::scrollViewDidChangeContentSize(ScrollView& scrollView) {
    if (&scrollView == scrollView_) place();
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
    return -(scrollView_->contentOffset().y + scrollView_->contentInset().top);
}

void RefreshHeader::place() {
    setFrame(Rect(0, -height, scrollView_->bounds().width(), height));
}

void RefreshHeader::growInset(double amount) {
    EdgeInsets in = scrollView_->contentInset();
    in.top += amount;
    scrollView_->setContentInset(in);
}

Point RefreshHeader::refreshingOffset() const {
    return {scrollView_->contentOffset().x, -scrollView_->contentInset().top};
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
    return scrollView_->contentOffset().y - scrollView_->maximumContentOffset().y;
}

void RefreshFooter::place() {
    setFrame(Rect(0, scrollView_->contentSize().height, scrollView_->bounds().width(), height));
}

void RefreshFooter::growInset(double amount) {
    EdgeInsets in = scrollView_->contentInset();
    in.bottom += amount;
    scrollView_->setContentInset(in);
}

Point RefreshFooter::refreshingOffset() const {
    return {scrollView_->contentOffset().x, scrollView_->maximumContentOffset().y};
}

}  // namespace platform
