/*
 * Puts progress HUDs on a given view or, without one, on the key window. Both kinds start from the
 * same spinner set-up; the icon kind then swaps in an image and schedules its own hiding, while
 * the waiting kind stays until the caller hides the returned HUD.
 */
#include "ui/overlays/ProgressHUDAdd.h"

#include "platform/views/controls/ImageView.h"
#include "platform/views/core/Application.h"
#include "platform/views/core/Window.h"

namespace muyou {

using platform::ProgressHUD;

namespace {

// Still null when there is no key window, so both callers check the result.
platform::View* orKeyWindow(platform::View* view) {
    return view ? view : platform::Application::shared().keyWindow();
}

std::shared_ptr<ProgressHUD> addHUD(platform::View& view, const std::string& text) {
    auto hud = std::make_shared<ProgressHUD>(view);
    view.addSubview(hud);
    hud->show(true);
    hud->setLabelText(text);
    // Lets a later hide also take the HUD off the view, whoever calls it.
    hud->setRemoveFromSuperViewOnHide(true);
    return hud;
}

}  // namespace

std::shared_ptr<ProgressHUD> Add::show(const std::string& text, const std::string& icon, platform::View* view) {
    view = orKeyWindow(view);
    if (!view) return nullptr;
    auto hud = addHUD(*view, text);
    hud->setCustomView(platform::View::make<platform::ImageView>(platform::Image::named(icon)));
    // The image shows in this mode, so the custom view is set first.
    hud->setMode(platform::ProgressHUDMode::CustomView);
    hud->hide(true, iconSeconds);
    return hud;
}

std::shared_ptr<ProgressHUD> Add::showError(const std::string& text, platform::View* view) {
    return show(text, "error.png", view);
}

std::shared_ptr<ProgressHUD> Add::showSuccess(const std::string& text, platform::View* view) {
    return show(text, "success.png", view);
}

std::shared_ptr<ProgressHUD> Add::showMessag(const std::string& text, platform::View* view) {
    view = orKeyWindow(view);
    if (!view) return nullptr;
    auto hud = addHUD(*view, text);
    hud->setDimBackground(true);
    return hud;
}

}  // namespace muyou
