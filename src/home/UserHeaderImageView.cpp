/*
 * Grows a picture from its place on the presenting page to a large frame over a dimmed backdrop,
 * then shrinks it back. The static entry passes the image and its starting rectangle to one shared
 * object. That object builds its views on first use and keeps them for later showings. show()
 * stores the starting rectangle in lastRect_, and dismiss() animates back to it before taking both
 * views off the window. A long press on either view goes to the save panel, which gets a callback
 * that reads the picture, not the picture itself.
 */
#include "home/UserHeaderImageView.h"

#include "platform/views/controls/ImageView.h"
#include "platform/views/core/Application.h"
#include "platform/views/core/GestureRecognizer.h"
#include "platform/views/core/Screen.h"
#include "platform/views/core/Window.h"

namespace muyou {

using platform::Color;
using platform::Rect;
using platform::View;

namespace {

platform::Size viewerScreen() { return platform::Screen::main().points; }
platform::Window* viewerWindow() { return platform::Application::shared().keyWindow(); }

}  // namespace

std::shared_ptr<UserHeaderImageView> UserHeaderImageView::shared() {
    static const auto viewer = std::make_shared<UserHeaderImageView>();
    return viewer;
}

void UserHeaderImageView::showViewWithImage(platform::ImageRef image, const Rect& frame) {
    shared()->show(std::move(image), frame);
}

View& UserHeaderImageView::menuView() {
    if (!menuView_) {
        const auto screen = viewerScreen();
        menuView_ = View::make(Rect(0, 0, screen.width, screen.height));
        menuView_->setBackgroundColor(Color::black());
        menuView_->setAlpha(0);
        // The recognizer ends up owned by a view this object owns, so a strong capture would keep
        // both alive forever.
        const std::weak_ptr<UserHeaderImageView> weakSelf = weak_from_this();
        menuView_->addGestureRecognizer(std::make_shared<platform::TapGestureRecognizer>([weakSelf](platform::GestureRecognizer&) {
            if (auto self = weakSelf.lock()) self->touchMenuViewAction();
        }));
        menuView_->addGestureRecognizer(std::make_shared<platform::LongPressGestureRecognizer>(
            [weakSelf](platform::GestureRecognizer& press) {
                // One long press passes through several states; acting on Began alone raises the
                // panel once per press.
                if (press.state() != platform::GestureState::Began) return;
                if (auto self = weakSelf.lock()) self->pressLongAction();
            }));
    }
    return *menuView_;
}

platform::ImageView& UserHeaderImageView::headImgView() {
    if (!headImgView_) {
        headImgView_ = View::make<platform::ImageView>(Rect());
        headImgView_->setContentMode(platform::ContentMode::ScaleAspectFit);
        headImgView_->setUserInteractionEnabled(true);
        const std::weak_ptr<UserHeaderImageView> weakSelf = weak_from_this();
        headImgView_->addGestureRecognizer(std::make_shared<platform::LongPressGestureRecognizer>(
            [weakSelf](platform::GestureRecognizer& press) {
                if (press.state() != platform::GestureState::Began) return;
                if (auto self = weakSelf.lock()) self->pressLongAction();
            }));
    }
    return *headImgView_;
}

View& UserHeaderImageView::menu() { return saveMenu().menu(); }

View& UserHeaderImageView::backMenu() { return saveMenu().backMenu(); }

SaveImageMenu& UserHeaderImageView::saveMenu() {
    if (!saveMenu_) saveMenu_ = SaveImageMenu::create();
    return *saveMenu_;
}

void UserHeaderImageView::show(platform::ImageRef image, const Rect& frame) {
    platform::Window* window = viewerWindow();
    if (!window) return;
    const auto screen = viewerScreen();
    // menuView() has to run before menuView_ is used, since it creates the view. The backdrop is
    // added before the picture so that the picture lies on top.
    View& backdrop = menuView();
    window->addSubview(menuView_);
    // Converts to window coordinates: a frame at y 20 starts at y 84.
    lastRect_ = Rect(frame.minX(), frame.minY() + 64, frame.width(), frame.height());
    platform::ImageView& picture = headImgView();
    picture.setImage(std::move(image));
    picture.setFrame(lastRect_);
    window->addSubview(headImgView_);
    View::animate(kAnimation, [&backdrop, &picture, screen] {
        // On a 375 × 667 screen this is (30, 233.5, 315, 200).
        picture.setFrame(Rect(30, screen.height / 2 - 100, screen.width - 60, 200));
        backdrop.setAlpha(0.5);
    });
}

void UserHeaderImageView::dismiss() {
    // A backdrop with a superview is the mark of being shown, so a second call after the views are
    // gone does nothing.
    if (!menuView_ || !menuView_->superview()) return;
    const auto backdrop = menuView_;
    const auto picture = headImgView_;
    const Rect back = lastRect_;
    View::animate(
        kAnimation,
        [backdrop, picture, back] {
            backdrop->setAlpha(0);
            picture->setFrame(back);
        },
        [backdrop, picture](bool) {
            // Removal waits for the completion block; done earlier, it would cut the shrinking
            // short.
            backdrop->removeFromSuperview();
            picture->removeFromSuperview();
        });
}

void UserHeaderImageView::pressLongAction() {
    const std::weak_ptr<UserHeaderImageView> weakSelf = weak_from_this();
    saveMenu().show([weakSelf]() -> platform::ImageRef {
        auto self = weakSelf.lock();
        return self ? self->headImgView().image() : nullptr;
    });
}

void UserHeaderImageView::touchBackMenuViewAction() { saveMenu().close(); }

void UserHeaderImageView::clickSaveBtnAction() { saveMenu().save(); }

void UserHeaderImageView::imageSavedToPhotosAlbum(const std::optional<platform::MediaError>& error) {
    SaveImageMenu::imageSavedToPhotosAlbum(error);
}

}  // namespace muyou
