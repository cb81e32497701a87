#include "home/UserHeaderImageView.h"

#include "platform/core/Log.h"
#include "platform/media/AssetLibrary.h"
#include "platform/views/controls/Button.h"
#include "platform/views/controls/ImageView.h"
#include "platform/views/core/Application.h"
#include "platform/views/core/GestureRecognizer.h"
#include "platform/views/core/Screen.h"
#include "platform/views/core/Window.h"
#include "ui/overlays/JRToast.h"

namespace muyou {

using platform::Color;
using platform::Rect;
using platform::View;

namespace {

platform::Size viewerScreen() { return platform::Screen::main().points; }
platform::Window* viewerWindow() { return platform::Application::shared().keyWindow(); }

std::shared_ptr<platform::Button> panelButton(const Rect& frame, const std::string& title) {
    auto button = View::make<platform::Button>(frame);
    button->setTitle(title);
    button->setTitleColor(Color::black());
    button->titleLabel().setFont(platform::Font::system(18));
    return button;
}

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
        const std::weak_ptr<UserHeaderImageView> weakSelf = weak_from_this();
        menuView_->addGestureRecognizer(std::make_shared<platform::TapGestureRecognizer>([weakSelf](platform::GestureRecognizer&) {
            if (auto self = weakSelf.lock()) self->touchMenuViewAction();
        }));
        menuView_->addGestureRecognizer(std::make_shared<platform::LongPressGestureRecognizer>(
            [weakSelf](platform::GestureRecognizer& press) {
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

View& UserHeaderImageView::menu() {
    if (!menu_) {
        const auto screen = viewerScreen();
        menu_ = View::make(Rect(0, screen.height, screen.width, 110));
        menu_->setBackgroundColor(Color::whiteColor());
        const std::weak_ptr<UserHeaderImageView> weakSelf = weak_from_this();
        auto save = panelButton(Rect(0, 0, screen.width, 50), "保存图片");
        save->addTarget(weakSelf, &UserHeaderImageView::clickSaveBtnAction, platform::ControlEventTouchUpInside);
        menu_->addSubview(save);
        auto bar = View::make(Rect(0, 50, screen.width, 10));
        bar->setBackgroundColor(Color::rgb(150, 150, 150));
        menu_->addSubview(bar);
        auto cancel = panelButton(Rect(0, 60, screen.width, 60), "取消");
        cancel->addTarget(weakSelf, &UserHeaderImageView::clickCancelBtnAction, platform::ControlEventTouchUpInside);
        menu_->addSubview(cancel);
    }
    return *menu_;
}

View& UserHeaderImageView::backMenu() {
    if (!backMenu_) {
        const auto screen = viewerScreen();
        backMenu_ = View::make(Rect(0, 0, screen.width, screen.height));
        backMenu_->setBackgroundColor(Color::clear());
        const std::weak_ptr<UserHeaderImageView> weakSelf = weak_from_this();
        backMenu_->addGestureRecognizer(std::make_shared<platform::TapGestureRecognizer>([weakSelf](platform::GestureRecognizer&) {
            if (auto self = weakSelf.lock()) self->touchBackMenuViewAction();
        }));
    }
    return *backMenu_;
}

void UserHeaderImageView::show(platform::ImageRef image, const Rect& frame) {
    platform::Window* window = viewerWindow();
    if (!window) return;
    const auto screen = viewerScreen();
    View& backdrop = menuView();
    window->addSubview(menuView_);
    lastRect_ = Rect(frame.minX(), frame.minY() + 64, frame.width(), frame.height());
    platform::ImageView& picture = headImgView();
    picture.setImage(std::move(image));
    picture.setFrame(lastRect_);
    window->addSubview(headImgView_);
    View::animate(kAnimation, [&backdrop, &picture, screen] {
        picture.setFrame(Rect(30, screen.height / 2 - 100, screen.width - 60, 200));
        backdrop.setAlpha(0.5);
    });
}

void UserHeaderImageView::dismiss() {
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
            backdrop->removeFromSuperview();
            picture->removeFromSuperview();
        });
}

void UserHeaderImageView::pressLongAction() {
    platform::Window* window = viewerWindow();
    if (!window) return;
    const auto screen = viewerScreen();
    backMenu();
    View& panel = menu();
    window->addSubview(backMenu_);
    window->addSubview(menu_);
    View::animate(kAnimation, [&panel, screen] { panel.setFrame(Rect(0, screen.height - 110, screen.width, 110)); });
}

void UserHeaderImageView::touchBackMenuViewAction() {
    if (!menu_ || !menu_->superview()) return;
    const auto screen = viewerScreen();
    const auto panel = menu_;
    const auto catcher = backMenu_;
    View::animate(
        kAnimation, [panel, screen] { panel->setFrame(Rect(0, screen.height, screen.width, 110)); },
        [panel, catcher](bool) {
            panel->removeFromSuperview();
            catcher->removeFromSuperview();
        });
}

void UserHeaderImageView::clickSaveBtnAction() {
    const std::weak_ptr<UserHeaderImageView> weakSelf = weak_from_this();
    platform::saveImageToSavedPhotosAlbum(headImgView().image(),
                                          [weakSelf](const std::optional<platform::MediaError>& error, const std::string&) {
                                              if (auto self = weakSelf.lock()) self->imageSavedToPhotosAlbum(error);
                                          });
    touchBackMenuViewAction();
}

void UserHeaderImageView::imageSavedToPhotosAlbum(const std::optional<platform::MediaError>& error) {
    const std::string message = error ? error->description : std::string("成功保存到相册");
    platform::logf("message is {}", message);
    JRToast::showWithText(message, 1.0);
}

}  // namespace muyou
