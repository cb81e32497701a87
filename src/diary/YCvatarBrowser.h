#pragma once
// The head image enlarged over the whole window: showImage() takes the image of a head image
// view and grows a copy of it in 0.3 seconds from the head image's place (O, in the window) to
// the full screen width, keeping its proportions, centred from top to bottom, over a black
// backdrop that fades in. A tap on the backdrop shrinks the copy back to O in 0.3 seconds while
// the backdrop fades out, and then takes the backdrop away. A head image view without an image,
// or with an image of no width, is not enlarged.
//
// Only class functions: the backdrop on the window holds the enlarged copy, and O is kept from a
// showing to its hiding.

#include "platform/core/Geometry.h"

namespace platform {
class GestureRecognizer;
class ImageView;
}  // namespace platform

namespace muyou {

class YCvatarBrowser {
public:
    static constexpr double kAnimation = 0.3;
    static constexpr int kImageTag = 1;  // the enlarged copy on the backdrop

    static void showImage(platform::ImageView& avatarImageView);
    // The backdrop's tap.
    static void hideImage(platform::GestureRecognizer& tap);
    // Where the last head image shown stood, in the window (O).
    static const platform::Rect& oldFrame() { return oldFrame_; }

private:
    static inline platform::Rect oldFrame_;
};

}  // namespace muyou
