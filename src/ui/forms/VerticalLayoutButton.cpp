/*
 * Stacks a button's image above its title by moving both after the base class has done its own
 * layout.
 */
#include "ui/forms/VerticalLayoutButton.h"

#include "platform/views/controls/ImageView.h"
#include "platform/views/controls/Label.h"

namespace muyou {

void VerticalLayoutButton::layoutSubviews() {
    Button::layoutSubviews();
    const double w = bounds().width();
    const double imageHeight = imageView().bounds().height();
    imageView().setCenter({w / 2, verticalOffset_ + imageHeight / 2 + 8});
    platform::Label& title = titleLabel();
    // With an image 24 high and no offset or spacing, the image spans 8 to 32 and the title starts
    // at 34, so the visible gap is 2 plus the spacing.
    title.setFrame(platform::Rect(0, imageHeight + verticalOffset_ + 10 + spacing_, w, title.bounds().height()));
    title.setTextAlignment(platform::TextAlignment::Center);
}

}  // namespace muyou
