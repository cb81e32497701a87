/*
 * Shows a slide-up panel for saving an image, over a full-screen view that catches taps outside
 * it. show() stores the image source, puts both views on the key window and slides the panel in;
 * the buttons and the catcher lead to save() or close(), which slides it out and removes both. The
 * views are built once and kept for the next opening, and whether the panel is open is read from
 * its superview, not from a flag.
 */
#include "ui/photos/SaveImageMenu.h"

#include <string>

#include "platform/core/Log.h"
#include "platform/media/AssetLibrary.h"
#include "platform/views/controls/Button.h"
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

std::shared_ptr<platform::Button> saveMenuButton(const Rect& frame, const std::string& title) {
    auto button = View::make<platform::Button>(frame);
    button->setTitle(title);
    button->setTitleColor(Color::black());
    button->titleLabel().setFont(platform::Font::system(18));
    return button;
}

}  // namespace

View& SaveImageMenu::menu() {
    if (!menu_) {
        const auto screen = platform::Screen::main().points;
        // Starts just below the screen's bottom edge, so the first opening has somewhere to slide
        // in from.
        menu_ = View::make(Rect(0, screen.height, screen.width, kHeight));
        menu_->setBackgroundColor(Color::whiteColor());
        // The menu owns these views, so their actions hold it weakly; a strong reference would
        // form a cycle and neither would be freed.
        const std::weak_ptr<SaveImageMenu> weakSelf = weak_from_this();
        auto save = saveMenuButton(Rect(0, 0, screen.width, 50), "保存图片");
        save->addTarget(weakSelf, &SaveImageMenu::save, platform::ControlEventTouchUpInside);
        menu_->addSubview(save);
        auto band = View::make(Rect(0, 50, screen.width, 10));
        band->setBackgroundColor(Color::rgb(150, 150, 150));
        menu_->addSubview(band);
        auto cancel = saveMenuButton(Rect(0, 60, screen.width, 60), "取消");
        cancel->addTarget(weakSelf, &SaveImageMenu::close, platform::ControlEventTouchUpInside);
        menu_->addSubview(cancel);
    }
    return *menu_;
}

View& SaveImageMenu::backMenu() {
    if (!backMenu_) {
        const auto screen = platform::Screen::main().points;
        backMenu_ = View::make(Rect(0, 0, screen.width, screen.height));
        backMenu_->setBackgroundColor(Color::clear());
        const std::weak_ptr<SaveImageMenu> weakSelf = weak_from_this();
        backMenu_->addGestureRecognizer(std::make_shared<platform::TapGestureRecognizer>([weakSelf](platform::GestureRecognizer&) {
            if (auto self = weakSelf.lock()) self->close();
        }));
    }
    return *backMenu_;
}

void SaveImageMenu::show(std::function<platform::ImageRef()> image) {
    platform::Window* window = platform::Application::shared().keyWindow();
    // Without a key window nothing happens, and the earlier image source is kept.
    if (!window) return;
    image_ = std::move(image);
    const auto screen = platform::Screen::main().points;
    // Called only to make sure backMenu_ exists before it is added below.
    backMenu();
    View& panel = menu();
    // The catcher goes on first so that the panel lies above it and its buttons get their taps.
    window->addSubview(backMenu_);
    window->addSubview(menu_);
    // On a screen 800 high the panel's top moves from 800 to 690, which shows all 110 points.
    View::animate(kAnimation, [&panel, screen] { panel.setFrame(Rect(0, screen.height - kHeight, screen.width, kHeight)); });
}

void SaveImageMenu::close() {
    if (!isOpen()) return;
    const auto screen = platform::Screen::main().points;
    // Local shared pointers keep both views alive until the animation ends, so they are still
    // taken off the window if the menu itself is released meanwhile. isOpen() stays true until
    // that removal.
    const auto panel = menu_;
    const auto catcher = backMenu_;
    View::animate(
        kAnimation, [panel, screen] { panel->setFrame(Rect(0, screen.height, screen.width, kHeight)); },
        [panel, catcher](bool) {
            panel->removeFromSuperview();
            catcher->removeFromSuperview();
        });
}

void SaveImageMenu::save() {
    // The source is called only now, so a viewer that has moved to another photo saves the one it
    // gives at the tap. The callback captures nothing, so the toast does not depend on the menu,
    // and the panel closes without waiting for the album.
    platform::saveImageToSavedPhotosAlbum(image_ ? image_() : nullptr,
                                          [](const std::optional<platform::MediaError>& error, const std::string&) {
                                              imageSavedToPhotosAlbum(error);
                                          });
    close();
}

void SaveImageMenu::imageSavedToPhotosAlbum(const std::optional<platform::MediaError>& error) {
    const std::string message = error ? error->description : std::string("成功保存到相册");
    platform::logf("message is {}", message);
    JRToast::showWithText(message, 1.0);
}

}  // namespace muyou
