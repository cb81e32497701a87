#include "platform/views/pickers/PickerView.h"

#include <algorithm>
#include <cmath>

#include <cairo.h>

#include "platform/views/controls/Label.h"
#include "platform/views/core/GestureRecognizer.h"
#include "platform/views/render/Render.h"

namespace platform {

// --- A wheel ---

PickerWheel::PickerWheel(PickerView& picker, int component) : picker_(picker.weakView()), component_(component) {
    setShowsVerticalScrollIndicator(false);
    setShowsHorizontalScrollIndicator(false);
    setScrollsToTop(false);
    auto tap = std::make_shared<TapGestureRecognizer>();
    tap->addTarget([this](GestureRecognizer& recognizer) {
        // Within a touch sequence the recognizer may outlive the wheel; then it has no view.
        if (recognizer.view()) handleTap(recognizer.locationInView(this));
    });
    addGestureRecognizer(tap);
    // A drag taken away (the touch cancelled) ends where it was: on the row nearest the band.
    panGestureRecognizer().addTarget([this](GestureRecognizer& recognizer) {
        if (recognizer.view() && recognizer.state() == GestureState::Cancelled) {
            chosen_ = true;
            comeToRest();
        }
    });
}

PickerWheel::~PickerWheel() = default;

bool PickerWheel::isMoving() const {
    return isDragging() || isDecelerating() || animating_;
}

double PickerWheel::offsetForRow(int row) const {
    return row * rowHeight_ - (bounds().height() - rowHeight_) / 2;
}

int PickerWheel::rowNearOffset(double offsetY) const {
    if (rowCount_ <= 0 || rowHeight_ <= 0) return 0;
    const double row = std::round((offsetY + (bounds().height() - rowHeight_) / 2) / rowHeight_);
    return int(std::clamp(row, 0.0, double(rowCount_ - 1)));
}

View* PickerWheel::viewForRow(int row) const {
    auto it = shown_.find(row);
    return it == shown_.end() ? nullptr : it->second.get();
}

void PickerWheel::load(int rows, double rowHeight) {
    rowCount_ = std::max(rows, 0);
    rowHeight_ = std::max(rowHeight, 0.0);
    selected_ = std::clamp(selected_, 0, std::max(rowCount_ - 1, 0));
    recycleAll();
    setNeedsLayout();
}

void PickerWheel::showRow(int row, bool animated) {
    if (rowCount_ <= 0) return;
    selected_ = std::clamp(row, 0, rowCount_ - 1);
    if (bounds().height() <= 0) return;  // placed when laid out
    const Point target{contentOffset().x, offsetForRow(selected_)};
    if (animated && target != contentOffset()) {
        animating_ = true;
        setContentOffset(target, true);
    } else {
        animating_ = false;
        setContentOffset(target);
        if (chosen_) comeToRest();
    }
}

void PickerWheel::layoutSubviews() {
    const double h = bounds().height();
    const double inset = (h - rowHeight_) / 2;
    // Set only when they change: each setter asks for another layout.
    if (contentInset() != EdgeInsets{inset, 0, inset, 0}) setContentInset({inset, 0, inset, 0});
    if (contentSize() != Size{bounds().width(), rowCount_ * rowHeight_}) setContentSize({bounds().width(), rowCount_ * rowHeight_});
    if (!isMoving() && rowCount_ > 0) setContentOffset({0, offsetForRow(selected_)});
    placeRows();
}

void PickerWheel::contentOffsetDidChange() {
    placeRows();
}

// The rows in sight, and one more at each end, have views; the others go back to the pool.
void PickerWheel::placeRows() {
    const Rect b = bounds();
    if (rowCount_ <= 0 || rowHeight_ <= 0 || b.height() <= 0) {
        recycleAll();
        return;
    }
    const int first = std::max(0, int(std::floor(b.minY() / rowHeight_)) - 1);
    const int last = std::min(rowCount_ - 1, int(std::floor(b.maxY() / rowHeight_)) + 1);
    for (auto it = shown_.begin(); it != shown_.end();) {
        if (it->first >= first && it->first <= last) {
            ++it;
            continue;
        }
        it->second->removeFromSuperview();
        reusable_.push_back(std::move(it->second));
        it = shown_.erase(it);
    }
    for (int row = first; row <= last; ++row) {
        auto& view = shown_[row];
        if (!view) {
            view = makeRow(row);
            addSubview(view);
        }
        view->setFrame(Rect(0, row * rowHeight_, b.width(), rowHeight_));
        // Rows fade as they turn away from the band, as on a drum.
        const double away = std::abs((row + 0.5) * rowHeight_ - b.midY()) / std::max(b.height() / 2, rowHeight_);
        view->setAlpha(1 - 0.65 * std::min(1.0, away));
    }
}

void PickerWheel::recycleAll() {
    for (auto& [row, view] : shown_) {
        view->removeFromSuperview();
        reusable_.push_back(std::move(view));
    }
    shown_.clear();
}

ViewRef PickerWheel::makeRow(int row) {
    auto picker = std::static_pointer_cast<PickerView>(picker_.lock());
    ViewRef reusing;
    if (!reusable_.empty()) {
        reusing = std::move(reusable_.back());
        reusable_.pop_back();
    }
    auto delegate = picker ? picker->delegate() : nullptr;
    if (delegate) {
        if (ViewRef view = delegate->viewForRow(*picker, row, component_, reusing)) return view;
    }
    auto label = std::dynamic_pointer_cast<Label>(reusing);
    if (!label) label = View::make<Label>();
    label->setFont(picker ? picker->font() : Font::system(21));
    label->setTextAlignment(TextAlignment::Center);
    label->setText(delegate ? delegate->titleForRow(*picker, row, component_).value_or("") : "");
    return label;
}

void PickerWheel::handleTap(Point point) {
    if (rowHeight_ <= 0 || isMoving()) return;
    const int row = int(std::floor(point.y / rowHeight_));
    if (row < 0 || row >= rowCount_ || row == selected_) return;
    chosen_ = true;
    showRow(row, false);
}

// A row a notch, the way the wheel turns; parts of a notch add up until they make one.
void PickerWheel::scrollByWheel(Point notches) {
    if (rowCount_ <= 0 || notches.y == 0 || isDragging()) return;
    if (wheelNotches_ != 0 && (wheelNotches_ > 0) != (notches.y > 0)) wheelNotches_ = 0;
    wheelNotches_ += notches.y;
    const double rows = std::trunc(wheelNotches_);
    wheelNotches_ -= rows;
    if (rows == 0) return;
    chosen_ = true;
    showRow(int(std::clamp(double(selected_) + rows, 0.0, double(rowCount_ - 1))), false);
}

// A new drag takes the wheel wherever it was going.
void PickerWheel::scrollViewWillBeginDragging(ScrollView&) {
    animating_ = false;
    wheelNotches_ = 0;
}

// The finger lifts: the wheel stops on the row nearest where the content would have stopped.
void PickerWheel::scrollViewWillEndDragging(ScrollView&, Point, Point& targetContentOffset) {
    chosen_ = true;
    animating_ = false;
    if (rowCount_ <= 0) return;
    selected_ = rowNearOffset(targetContentOffset.y);
    targetContentOffset.y = offsetForRow(selected_);
}

// The wheel stands on its row at once and the picker hears of it now: what the band shows is
// the choice from the moment the finger lifts (the scroll view then has nothing left to move).
void PickerWheel::scrollViewDidEndDragging(ScrollView&, bool) {
    if (rowCount_ > 0) setContentOffset({contentOffset().x, offsetForRow(selected_)});
    comeToRest();
}

void PickerWheel::scrollViewDidEndDecelerating(ScrollView&) {
    comeToRest();
}

void PickerWheel::scrollViewDidEndScrollingAnimation(ScrollView&) {
    if (!animating_) return;
    animating_ = false;
    if (!isDragging()) comeToRest();
}

void PickerWheel::comeToRest() {
    if (rowCount_ <= 0) return;
    const auto keep = weakView().lock();
    selected_ = rowNearOffset(contentOffset().y);
    const Point target{contentOffset().x, offsetForRow(selected_)};
    if (target != contentOffset()) setContentOffset(target);
    if (!chosen_) return;
    chosen_ = false;
    if (auto picker = std::static_pointer_cast<PickerView>(picker_.lock())) picker->wheelDidSelect(component_, selected_);
}

// --- The picker ---

PickerView::PickerView() : PickerView(Rect(0, 0, 320, defaultHeight)) {}

PickerView::PickerView(const Rect& frame) : View(frame) {}

PickerView::~PickerView() = default;

void PickerView::setDataSource(std::weak_ptr<PickerViewDataSource> dataSource) {
    dataSource_ = std::move(dataSource);
    loaded_ = false;
    setNeedsLayout();
}

void PickerView::setDelegate(std::weak_ptr<PickerViewDelegate> delegate) {
    delegate_ = std::move(delegate);
    loaded_ = false;
    setNeedsLayout();
}

void PickerView::ensureLoaded() const {
    if (!loaded_) const_cast<PickerView*>(this)->reloadAllComponents();
}

int PickerView::numberOfComponents() const {
    ensureLoaded();
    return int(wheels_.size());
}

PickerWheel* PickerView::wheel(int component) const {
    ensureLoaded();
    return component >= 0 && component < int(wheels_.size()) ? wheels_[std::size_t(component)].get() : nullptr;
}

int PickerView::numberOfRowsInComponent(int component) const {
    const PickerWheel* w = wheel(component);
    return w ? w->rowCount() : 0;
}

Size PickerView::rowSizeForComponent(int component) const {
    const PickerWheel* w = wheel(component);
    return w ? Size{w->bounds().width(), w->rowHeight()} : Size{};
}

int PickerView::selectedRowInComponent(int component) const {
    const PickerWheel* w = wheel(component);
    return w ? w->selectedRow() : -1;
}

void PickerView::selectRow(int row, int component, bool animated) {
    if (PickerWheel* w = wheel(component)) w->showRow(row, animated);
}

View* PickerView::viewForRow(int row, int component) const {
    const PickerWheel* w = wheel(component);
    return w ? w->viewForRow(row) : nullptr;
}

void PickerView::reloadAllComponents() {
    const auto keep = weakView().lock();
    loaded_ = true;
    auto source = dataSource();
    const int count = source ? std::max(0, source->numberOfComponents(*this)) : 0;
    while (int(wheels_.size()) > count) {
        wheels_.back()->removeFromSuperview();
        wheels_.pop_back();
    }
    while (int(wheels_.size()) < count) {
        auto w = View::make<PickerWheel>(*this, int(wheels_.size()));
        w->setDelegate(w);
        addSubview(w);
        wheels_.push_back(std::move(w));
    }
    for (int component = 0; component < count; ++component) loadComponent(component);
    setNeedsLayout();
    layoutIfNeeded();
}

void PickerView::reloadComponent(int component) {
    ensureLoaded();
    if (component < 0 || component >= int(wheels_.size())) return;
    const auto keep = weakView().lock();
    loadComponent(component);
    setNeedsLayout();
    layoutIfNeeded();
}

void PickerView::loadComponent(int component) {
    auto source = dataSource();
    auto d = delegate();
    const int rows = source ? source->numberOfRowsInComponent(*this, component) : 0;
    const double height = d ? d->rowHeightForComponent(*this, component).value_or(defaultRowHeight) : defaultRowHeight;
    wheels_[std::size_t(component)]->load(rows, height);
}

void PickerView::layoutSubviews() {
    ensureLoaded();
    const Rect b = bounds();
    const std::size_t count = wheels_.size();
    if (count == 0) return;
    // Widths the delegate gives are kept; the components without one share what is left.
    std::vector<std::optional<double>> widths(count);
    auto d = delegate();
    double given = 0;
    std::size_t open = 0;
    for (std::size_t c = 0; c < count; ++c) {
        if (d) widths[c] = d->widthForComponent(*this, int(c));
        if (widths[c]) {
            given += *widths[c];
        } else {
            ++open;
        }
    }
    const double spacing = componentSpacing * double(count - 1);
    const double share = open ? std::max(0.0, (b.width() - given - spacing) / double(open)) : 0;
    double total = spacing;
    for (auto& w : widths) total += w.value_or(share);
    double x = b.minX() + (b.width() - total) / 2;
    for (std::size_t c = 0; c < count; ++c) {
        const double w = widths[c].value_or(share);
        wheels_[c]->setFrame(Rect(x, b.minY(), w, b.height()));
        x += w + componentSpacing;
    }
}

void PickerView::draw(cairo_t* cr, const Rect&) {
    if (!showsSelectionIndicator_) return;
    // Hairlines above and below the band of each wheel.
    setSourceColor(cr, Color::rgb(200, 199, 204));
    for (const auto& w : wheels_) {
        const Rect f = w->frame();
        const double top = f.midY() - w->rowHeight() / 2, bottom = f.midY() + w->rowHeight() / 2;
        cairo_rectangle(cr, f.minX(), top - 0.5, f.width(), 0.5);
        cairo_rectangle(cr, f.minX(), bottom, f.width(), 0.5);
    }
    cairo_fill(cr);
}

void PickerView::wheelDidSelect(int component, int row) {
    const auto keep = weakView().lock();
    if (auto d = delegate()) d->didSelectRow(*this, row, component);
}

}  // namespace platform
