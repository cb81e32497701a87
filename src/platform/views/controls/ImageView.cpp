#include "platform/views/controls/ImageView.h"

#include <algorithm>

namespace platform {

ImageView::ImageView() {
    setUserInteractionEnabled(false);
}

ImageView::ImageView(const Rect& frame) : View(frame) {
    setUserInteractionEnabled(false);
}

ImageView::ImageView(ImageRef image) : image_(std::move(image)) {
    setUserInteractionEnabled(false);
    if (image_) setFrame(Rect({0, 0}, image_->size()));
}

ImageView::~ImageView() {
    if (timer_) timer_->invalidate();
}

void ImageView::setImage(ImageRef image) {
    image_ = std::move(image);
    setNeedsDisplay();
}

void ImageView::setHighlightedImage(ImageRef image) {
    highlightedImage_ = std::move(image);
    setNeedsDisplay();
}

void ImageView::setHighlighted(bool highlighted) {
    highlighted_ = highlighted;
    setNeedsDisplay();
}

void ImageView::setAnimationImages(std::vector<ImageRef> images) {
    stopAnimating();
    animationImages_ = std::move(images);
}

void ImageView::startAnimating() {
    if (animationImages_.empty() || timer_) return;
    const std::size_t count = animationImages_.size();
    const double cycle = animationDuration_ > 0 ? animationDuration_ : count / 30.0;
    frame_ = 0;
    timer_ = RunLoop::main().scheduleTimer(Duration(cycle / count), true, [weak = weakView(), this](Timer& timer) {
        if (!weak.lock()) return timer.invalidate();
        ++frame_;
        if (animationRepeatCount_ > 0 && frame_ >= animationImages_.size() * animationRepeatCount_) return stopAnimating();
        setNeedsDisplay();
    });
    setNeedsDisplay();
}

void ImageView::stopAnimating() {
    if (timer_) timer_->invalidate();
    timer_.reset();
    frame_ = 0;
    setNeedsDisplay();
}

ImageRef ImageView::displayedImage() const {
    if (timer_) return animationImages_[frame_ % animationImages_.size()];
    if (highlighted_ && highlightedImage_) return highlightedImage_;
    return image_;
}

Size ImageView::sizeThatFits(Size) const {
    return image_ ? image_->size() : Size{};
}

Size ImageView::intrinsicContentSize() const {
    return image_ ? image_->size() : Size{-1, -1};
}

void ImageView::draw(cairo_t* cr, const Rect&) {
    const ImageRef image = displayedImage();
    if (!image) return;
    DrawOptions options;
    options.tint = effectiveTintColor();
    image->draw(cr, contentRect(contentMode(), image->size(), bounds()), options);
}

Rect contentRect(ContentMode mode, Size size, const Rect& b) {
    if (size.width <= 0 || size.height <= 0) return b;
    switch (mode) {
        case ContentMode::ScaleToFill:
        case ContentMode::Redraw: return b;
        case ContentMode::ScaleAspectFit:
        case ContentMode::ScaleAspectFill: {
            const double sx = b.width() / size.width, sy = b.height() / size.height;
            const double s = mode == ContentMode::ScaleAspectFit ? std::min(sx, sy) : std::max(sx, sy);
            size = {size.width * s, size.height * s};
            return Rect(b.midX() - size.width / 2, b.midY() - size.height / 2, size.width, size.height);
        }
        default: break;
    }
    // The modes that keep the image's size: where along each axis.
    auto along = [](double start, double length, double extent, int where) {
        return where < 0 ? start : where > 0 ? start + length - extent : start + (length - extent) / 2;
    };
    int h = 0, v = 0;
    switch (mode) {
        case ContentMode::Top: v = -1; break;
        case ContentMode::Bottom: v = 1; break;
        case ContentMode::Left: h = -1; break;
        case ContentMode::Right: h = 1; break;
        case ContentMode::TopLeft: h = v = -1; break;
        case ContentMode::TopRight: h = 1, v = -1; break;
        case ContentMode::BottomLeft: h = -1, v = 1; break;
        case ContentMode::BottomRight: h = v = 1; break;
        default: break;
    }
    return Rect(along(b.x(), b.width(), size.width, h), along(b.y(), b.height(), size.height, v), size.width, size.height);
}

}  // namespace platform
