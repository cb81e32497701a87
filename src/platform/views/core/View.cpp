#include "platform/views/core/View.h"

#include <algorithm>

#include "platform/views/core/Animation.h"
#include "platform/views/core/GestureRecognizer.h"

namespace platform {

View::View() = default;

View::View(const Rect& frame) {
    setFrame(frame);
}

View::~View() {
    for (auto& sub : subviews_) sub->superview_ = nullptr;
    for (auto& recognizer : gestureRecognizers_) recognizer->view_ = nullptr;
}

// --- Geometry ---

AffineTransform View::transformToSuperview() const {
    const Size s = bounds_.size;
    return AffineTransform::translation(-bounds_.origin.x - anchorPoint_.x * s.width,
                                        -bounds_.origin.y - anchorPoint_.y * s.height)
        .concat(transform_)
        .concat(AffineTransform::translation(center_.x, center_.y));
}

AffineTransform View::transformToRoot() const {
    AffineTransform t;
    for (const View* v = this; v->superview_; v = v->superview_) t = t.concat(v->transformToSuperview());
    return t;
}

Rect View::frame() const {
    return transformToSuperview().apply(bounds_);
}

void View::setFrame(const Rect& frame) {
    const Size oldSize = bounds_.size;
    center_ = {frame.origin.x + anchorPoint_.x * frame.size.width, frame.origin.y + anchorPoint_.y * frame.size.height};
    bounds_.size = frame.size;
    noteAnimatableChange(*this, AnimatesGeometry);
    if (oldSize != frame.size) boundsSizeChanged(oldSize);
}

void View::setBounds(const Rect& bounds) {
    const Size oldSize = bounds_.size;
    bounds_ = bounds;
    noteAnimatableChange(*this, AnimatesGeometry);
    if (oldSize != bounds.size) boundsSizeChanged(oldSize);
}

void View::setCenter(Point center) {
    center_ = center;
    noteAnimatableChange(*this, AnimatesGeometry);
}

void View::setTransform(const AffineTransform& transform) {
    transform_ = transform;
    noteAnimatableChange(*this, AnimatesTransform);
}

void View::setAnchorPoint(Point anchor) {
    anchorPoint_ = anchor;
}

AffineTransform View::transformFromRoot() const {
    return transformToRoot().inverted().value_or(AffineTransform());
}

Point View::convertPointTo(Point p, const View* to) const {
    const Point inRoot = transformToRoot().apply(p);
    return to ? to->transformFromRoot().apply(inRoot) : inRoot;
}

Point View::convertPointFrom(Point p, const View* from) const {
    const Point inRoot = from ? from->transformToRoot().apply(p) : p;
    return transformFromRoot().apply(inRoot);
}

Rect View::convertRectTo(const Rect& r, const View* to) const {
    AffineTransform t = transformToRoot();
    if (to) t = t.concat(to->transformFromRoot());
    return t.apply(r);
}

Rect View::convertRectFrom(const Rect& r, const View* from) const {
    AffineTransform t = from ? from->transformToRoot() : AffineTransform();
    return t.concat(transformFromRoot()).apply(r);
}

void View::boundsSizeChanged(Size oldSize) {
    setNeedsLayout();
    setNeedsDisplay();
    if (!autoresizesSubviews_) return;
    for (auto& sub : subviews_) sub->resizeWithOldSuperviewSize(oldSize);
}

namespace {
// Spreads `delta` over the flexible parts of one axis (margin, size, margin) in proportion to
// their present lengths, or evenly when they are all zero.
void distribute(double delta, double parts[3], const bool flexible[3]) {
    double total = 0;
    int count = 0;
    for (int i = 0; i < 3; ++i) {
        if (!flexible[i]) continue;
        total += std::max(parts[i], 0.0);
        ++count;
    }
    if (count == 0) return;
    for (int i = 0; i < 3; ++i) {
        if (!flexible[i]) continue;
        parts[i] += total > 0 ? delta * std::max(parts[i], 0.0) / total : delta / count;
    }
}
}  // namespace

void View::resizeWithOldSuperviewSize(Size oldSize) {
    if (autoresizingMask_ == AutoresizingNone || !superview_) return;
    const Size newSize = superview_->bounds().size;
    const Rect f = frame();
    double h[3] = {f.x(), f.width(), oldSize.width - f.maxX()};
    const bool hf[3] = {bool(autoresizingMask_ & FlexibleLeftMargin), bool(autoresizingMask_ & FlexibleWidth),
                        bool(autoresizingMask_ & FlexibleRightMargin)};
    double v[3] = {f.y(), f.height(), oldSize.height - f.maxY()};
    const bool vf[3] = {bool(autoresizingMask_ & FlexibleTopMargin), bool(autoresizingMask_ & FlexibleHeight),
                        bool(autoresizingMask_ & FlexibleBottomMargin)};
    distribute(newSize.width - oldSize.width, h, hf);
    distribute(newSize.height - oldSize.height, v, vf);
    setFrame(Rect(h[0], v[0], std::max(h[1], 0.0), std::max(v[1], 0.0)));
}

// --- Appearance ---

void View::setBackgroundColor(std::optional<Color> color) {
    backgroundColor_ = color;
    noteAnimatableChange(*this, AnimatesBackground);
    setNeedsDisplay();
}

void View::setBackgroundPatternImage(ImageRef image) {
    backgroundPattern_ = std::move(image);
    setNeedsDisplay();
}

void View::setShadowOpacity(double opacity) {
    shadowOpacity_ = std::clamp(opacity, 0.0, 1.0);
    setNeedsDisplay();
}

void View::setAlpha(double alpha) {
    alpha_ = std::clamp(alpha, 0.0, 1.0);
    noteAnimatableChange(*this, AnimatesAlpha);
}

void View::setHidden(bool hidden) {
    hidden_ = hidden;
}

std::optional<Color> View::tintColor() const {
    for (const View* v = this; v; v = v->superview_) {
        if (v->tintColor_) return v->tintColor_;
    }
    return std::nullopt;
}

// --- Hierarchy ---

Window* View::window() const {
    const View* root = this;
    while (root->superview_) root = root->superview_;
    return root->selfWindow_;
}

void View::addSubview(const ViewRef& view) {
    insertSubview(view, subviews_.size());
}

void View::insertSubview(const ViewRef& view, std::size_t index) {
    if (!view || view.get() == this || isDescendantOf(view.get())) return;
    const ViewRef keep = view;  // removing it from its old place must not destroy it
    Window* oldWindow = view->window();
    Window* newWindow = window();
    if (view->superview_ == this) {
        // Re-adding to the same superview only changes its place.
        subviews_.erase(subviews_.begin() + indexOf(view.get()));
        subviews_.insert(subviews_.begin() + std::min(index, subviews_.size()), view);
        setNeedsLayout();
        return;
    }
    View* oldParent = view->superview_;
    if (oldParent) oldParent->willRemoveSubview(view.get());
    view->willMoveToSuperview(this);
    if (oldWindow != newWindow) view->notifyWindowChange(oldWindow, newWindow);
    if (oldParent) {
        view->detachFrom(oldParent);
        oldParent->setNeedsLayout();
    }
    subviews_.insert(subviews_.begin() + std::min(index, subviews_.size()), view);
    view->superview_ = this;
    if (oldWindow != newWindow) {
        view->visitSubtree([&](View& v) { v.didMoveToWindow(); });
    }
    view->didMoveToSuperview();
    didAddSubview(view.get());
    setNeedsLayout();
}

std::size_t View::indexOf(const View* view) const {
    auto it = std::find_if(subviews_.begin(), subviews_.end(), [&](auto& s) { return s.get() == view; });
    return std::size_t(it - subviews_.begin());
}

// The index at which `view` lands next to `sibling`, counted after `view` has left its present
// place among the subviews (if it is one). No sibling: the front when above, the back when below.
std::size_t View::indexNextTo(const View* view, const View* sibling, bool above) const {
    const std::size_t at = indexOf(sibling);
    if (at == subviews_.size()) return above ? at : 0;
    std::size_t index = above ? at + 1 : at;
    if (indexOf(view) < at) --index;
    return index;
}

void View::insertSubviewAbove(const ViewRef& view, const View* sibling) {
    if (view.get() != sibling) insertSubview(view, indexNextTo(view.get(), sibling, true));
}

void View::insertSubviewBelow(const ViewRef& view, const View* sibling) {
    if (view.get() != sibling) insertSubview(view, indexNextTo(view.get(), sibling, false));
}

void View::removeFromSuperview() {
    View* parent = superview_;
    if (!parent) return;
    const ViewRef keep = sharedFromThis();
    Window* oldWindow = window();
    parent->willRemoveSubview(this);
    willMoveToSuperview(nullptr);
    if (oldWindow) notifyWindowChange(oldWindow, nullptr);
    detachFrom(parent);
    if (oldWindow) visitSubtree([](View& v) { v.didMoveToWindow(); });
    didMoveToSuperview();
    parent->setNeedsLayout();
}

void View::detachFrom(View* parent) {
    auto& list = parent->subviews_;
    list.erase(std::find_if(list.begin(), list.end(), [&](auto& s) { return s.get() == this; }));
    superview_ = nullptr;
}

void View::notifyWindowChange(Window* oldWindow, Window* newWindow) {
    // Leaving a window ends editing inside the subtree, whatever the responder says.
    if (oldWindow && !newWindow) {
        if (auto* responder = Responder::firstResponder()) {
            auto* view = dynamic_cast<View*>(responder);
            if (view && view->isDescendantOf(this)) view->giveUpFirstResponder(true);
        }
    }
    visitSubtree([&](View& v) { v.willMoveToWindow(newWindow); });
}

void View::visitSubtree(const std::function<void(View&)>& visit) {
    visit(*this);
    const auto children = subviews_;  // a visitor may change the tree
    for (auto& sub : children) sub->visitSubtree(visit);
}

void View::bringSubviewToFront(const View* view) {
    auto it = std::find_if(subviews_.begin(), subviews_.end(), [&](auto& s) { return s.get() == view; });
    if (it == subviews_.end()) return;
    std::rotate(it, it + 1, subviews_.end());
}

void View::sendSubviewToBack(const View* view) {
    auto it = std::find_if(subviews_.begin(), subviews_.end(), [&](auto& s) { return s.get() == view; });
    if (it == subviews_.end()) return;
    std::rotate(subviews_.begin(), it, it + 1);
}

void View::exchangeSubviews(std::size_t a, std::size_t b) {
    if (a < subviews_.size() && b < subviews_.size()) std::swap(subviews_[a], subviews_[b]);
}

bool View::isDescendantOf(const View* view) const {
    for (const View* v = this; v; v = v->superview_) {
        if (v == view) return true;
    }
    return false;
}

View* View::viewWithTag(int tag) {
    if (tag_ == tag) return this;
    for (auto& sub : subviews_) {
        if (View* found = sub->viewWithTag(tag)) return found;
    }
    return nullptr;
}

// --- Layout ---

void View::layoutIfNeeded() {
    if (needsLayout_) {
        needsLayout_ = false;
        layoutSubviews();
    }
    const auto children = subviews_;
    for (auto& sub : children) sub->layoutIfNeeded();
}

Size View::sizeThatFits(Size) const {
    return bounds_.size;
}

void View::sizeToFit() {
    const Rect f = frame();
    setFrame(Rect(f.origin, sizeThatFits(bounds_.size)));
}

void View::draw(cairo_t*, const Rect&) {}

// --- Touches ---

View* View::hitTest(Point point) {
    if (hidden_ || alpha_ < 0.01 || !userInteractionEnabled_ || !pointInside(point)) return nullptr;
    for (auto it = subviews_.rbegin(); it != subviews_.rend(); ++it) {
        View& sub = **it;
        // A view collapsed by a singular transform covers nothing: no point maps into it.
        const auto toSub = sub.transformToSuperview().inverted();
        if (!toSub) continue;
        if (View* hit = sub.hitTest(toSub->apply(point))) return hit;
    }
    return this;
}

bool View::pointInside(Point point) const {
    return bounds_.contains(point);
}

void View::addGestureRecognizer(const std::shared_ptr<GestureRecognizer>& recognizer) {
    if (!recognizer || recognizer->view_ == this) return;
    if (recognizer->view_) recognizer->view_->removeGestureRecognizer(recognizer.get());
    recognizer->view_ = this;
    gestureRecognizers_.push_back(recognizer);
}

void View::removeGestureRecognizer(const GestureRecognizer* recognizer) {
    std::erase_if(gestureRecognizers_, [&](const auto& r) {
        if (r.get() != recognizer) return false;
        r->view_ = nullptr;
        return true;
    });
}

bool View::endEditing(bool force) {
    auto* view = dynamic_cast<View*>(Responder::firstResponder());
    if (!view || !view->isDescendantOf(this)) return true;
    return view->giveUpFirstResponder(force);
}

Responder* View::nextResponder() const {
    if (owningResponder_) return owningResponder_;
    return superview_;
}

}  // namespace platform
