#pragma once
// An image view: draws its image (or, while highlighted, its highlighted image) by its content
// mode, and can play a list of images as frames on the main loop's clock. Image views take no
// touches unless user interaction is turned on.

#include <vector>

#include "platform/core/RunLoop.h"
#include "platform/media/Image.h"
#include "platform/views/core/View.h"

namespace platform {

class ImageView : public View {
public:
    ImageView();
    explicit ImageView(const Rect& frame);
    // Sized to the image.
    explicit ImageView(ImageRef image);
    ~ImageView() override;
    std::string className() const override { return "ImageView"; }

    const ImageRef& image() const { return image_; }
    void setImage(ImageRef image);
    const ImageRef& highlightedImage() const { return highlightedImage_; }
    void setHighlightedImage(ImageRef image);
    bool isHighlighted() const { return highlighted_; }
    void setHighlighted(bool highlighted);

    // Frame animation: the images in turn, all of them in animationDuration seconds (0: 1/30
    // second each), animationRepeatCount times (0: until stopped); then the image again.
    const std::vector<ImageRef>& animationImages() const { return animationImages_; }
    void setAnimationImages(std::vector<ImageRef> images);
    double animationDuration() const { return animationDuration_; }
    void setAnimationDuration(double seconds) { animationDuration_ = seconds; }
    int animationRepeatCount() const { return animationRepeatCount_; }
    void setAnimationRepeatCount(int count) { animationRepeatCount_ = count; }
    void startAnimating();
    void stopAnimating();
    bool isAnimating() const { return timer_ != nullptr; }

    // What is drawn now: the animation's frame, the highlighted image or the image.
    ImageRef displayedImage() const;

    Size sizeThatFits(Size size) const override;
    Size intrinsicContentSize() const override;
    void draw(cairo_t* cr, const Rect& rect) override;

private:
    ImageRef image_, highlightedImage_;
    bool highlighted_ = false;
    std::vector<ImageRef> animationImages_;
    double animationDuration_ = 0;
    int animationRepeatCount_ = 0;
    TimerRef timer_;
    std::size_t frame_ = 0;
};

// Where an image of `imageSize` goes in `bounds` for a content mode.
Rect contentRect(ContentMode mode, Size imageSize, const Rect& bounds);

}  // namespace platform
