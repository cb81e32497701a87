/*
 * Enlarges a head image over the key window and shrinks it back on a tap. showImage stores the
 * starting frame in a static member and tags the enlarged copy; hideImage, called by the
 * backdrop's tap, uses both to find the copy and send it back.
 */
#include "diary/YCvatarBrowser.h"

#include <memory>

#include "platform/core/Color.h"
#include "platform/views/controls/ImageView.h"
#include "platform/views/core/Application.h"
#include "platform/views/core/GestureRecognizer.h"
#include "platform/views/core/Screen.h"
#include "platform/views/core/Window.h"

namespace muyou {

using platform::Rect;
using platform::View;

void YCvatarBrowser::showImage(platform::ImageView& avatarImageView) {
    const auto image = avatarImageView.image();
    platform::Window* window = platform::Application::shared().keyWindow();
    if (!image || !window) return;
    const auto imageSize = image->size();
    // The enlarged height is the image's height scaled to the screen's width.
    if (!(imageSize.width > 0)) return;
    const auto screen = platform::Screen::main().points;

    auto backdrop = View::make(Rect(0, 0, screen.width, screen.height));
    backdrop->setBackgroundColor(platform::Color::black());
    backdrop->setAlpha(0);
    backdrop->addGestureRecognizer(std::make_shared<platform::TapGestureRecognizer>(
        [](platform::GestureRecognizer& tap) { hideImage(tap); }));
    // Taken in window coordinates, so the copy starts exactly over the head image however deeply
    // that view is nested.
    oldFrame_ = avatarImageView.convertRectTo(avatarImageView.bounds(), nullptr);
    auto enlarged = View::make<platform::ImageView>(oldFrame_);
    enlarged->setTag(kImageTag);
    enlarged->setImage(image);
    backdrop->addSubview(enlarged);
    window->addSubview(backdrop);

    // A 200 by 100 image on a 400 by 800 screen becomes 200 high, with its top at (800 - 200) / 2
    // = 300.
    const double height = imageSize.height * screen.width / imageSize.width;
    View::animate(kAnimation, [&enlarged, &backdrop, screen, height] {
        enlarged->setFrame(Rect(0, (screen.height - height) / 2, screen.width, height));
        backdrop->setAlpha(1);
    });
}

void YCvatarBrowser::hideImage(platform::GestureRecognizer& tap) {
    View* backdrop = tap.view();
    if (!backdrop) return;
    View* enlarged = backdrop->viewWithTag(kImageTag);
    // Keeps the backdrop alive until the completion has taken it off the window.
    const auto held = backdrop->sharedFromThis();
    // Copied now, so a later showImage cannot change where this copy shrinks to.
    const Rect back = oldFrame_;
    View::animate(
        kAnimation,
        [enlarged, backdrop, back] {
            if (enlarged) enlarged->setFrame(back);
            backdrop->setAlpha(0);
        },
        [held](bool) { held->removeFromSuperview(); });
}

}  // namespace muyou
