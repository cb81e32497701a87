#pragma once
// The full-screen photo viewer of the pages that show a person: the picture grows from where it
// stood (a rectangle in the presenting screen's view, which starts 64 points down the window) to
// (30, H / 2 − 100, W − 60, 200), fitted with its proportions kept, over a backdrop that dims to
// alpha 0.5. A tap on the backdrop shrinks it back and takes both away; the picture itself takes
// taps without closing. A long press on either raises the save panel, (0, H − 110, W, 110), over
// a clear catcher (SaveImageMenu): while the panel is up a tap anywhere closes only the panel.
//
// One shared viewer serves the process; its views are made at first use, reused by every showing
// and on the key window only while shown. It keeps no reference to the host. Every animation
// lasts 0.3 seconds.

#include <memory>
#include <optional>
#include <string>

#include "platform/core/Geometry.h"
#include "platform/media/Image.h"
#include "platform/media/MediaError.h"
#include "platform/views/core/View.h"
#include "ui/photos/SaveImageMenu.h"

namespace platform {
class Button;
class ImageView;
}  // namespace platform

namespace muyou {

class UserHeaderImageView : public std::enable_shared_from_this<UserHeaderImageView> {
public:
    static constexpr double kAnimation = 0.3;

    // The shared viewer, made at the first call.
    static std::shared_ptr<UserHeaderImageView> shared();
    // Shows `image` growing from `frame` (in the presenting screen's view).
    static void showViewWithImage(platform::ImageRef image, const platform::Rect& frame);

    void show(platform::ImageRef image, const platform::Rect& frame);
    void dismiss();

    void pressLongAction();
    void touchMenuViewAction() { dismiss(); }
    void touchBackMenuViewAction();
    void clickSaveBtnAction();
    void clickCancelBtnAction() { touchBackMenuViewAction(); }
    // The album's answer to a save.
    void imageSavedToPhotosAlbum(const std::optional<platform::MediaError>& error);

    // The views, made at their first use.
    platform::View& menuView();
    platform::ImageView& headImgView();
    platform::View& menu();
    platform::View& backMenu();
    const platform::Rect& lastRect() const { return lastRect_; }

private:
    SaveImageMenu& saveMenu();

    platform::ViewRef menuView_;
    std::shared_ptr<SaveImageMenu> saveMenu_;
    std::shared_ptr<platform::ImageView> headImgView_;
    platform::Rect lastRect_;
};

}  // namespace muyou
