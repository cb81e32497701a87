/*
 * Keeps one waiting HUD for each screen in a map outside the screen classes, and shows brief text
 * hints that are not kept. showHudInView stores the HUD that hideHud later finds through the same
 * screen. The map has no lock, so these calls belong on one thread.
 */
#include "ui/overlays/ViewControllerHUD.h"

#include <map>

#include "platform/views/core/Application.h"
#include "platform/views/core/Screen.h"
#include "platform/views/core/Window.h"

namespace muyou {

using platform::ProgressHUD;

namespace {

constexpr double kHintSeconds = 2.0;

// The kept HUD of each screen, by the screen's identity; entries of screens gone are dropped at
// the next use.
using KeptHUDs = std::map<std::weak_ptr<const platform::Responder>, std::shared_ptr<ProgressHUD>,
                          std::owner_less<std::weak_ptr<const platform::Responder>>>;

KeptHUDs& keptHUDs() {
    static KeptHUDs kept;
    // Entries are ordered by ownership, not by address, so an expired key keeps its place and a
    // new screen at the same address cannot inherit an old HUD.
    std::erase_if(kept, [](const auto& entry) { return entry.first.expired(); });
    return kept;
}

std::weak_ptr<const platform::Responder> keyOf(const platform::ViewController& screen) {
    return screen.weak_from_this();
}

}  // namespace

std::shared_ptr<ProgressHUD> HUD(const platform::ViewController& screen) {
    auto& kept = keptHUDs();
    const auto it = kept.find(keyOf(screen));
    return it == kept.end() ? nullptr : it->second;
}

void setHUD(platform::ViewController& screen, std::shared_ptr<ProgressHUD> hud) {
    auto key = keyOf(screen);
    if (key.expired()) return;  // not owned by a std::shared_ptr: nothing can hold its HUD
    auto& kept = keptHUDs();
    // Replacing or erasing an entry only lets go of the old HUD; hiding it is up to the caller, as
    // showHudInView does first.
    if (hud) kept[key] = std::move(hud);
    else kept.erase(key);
}

void showHudInView(platform::ViewController& screen, platform::View& view, const std::string& hint) {
    if (auto old = HUD(screen)) {
        // Set before hiding, so that the replaced HUD leaves its view instead of staying there
        // unseen.
        old->setRemoveFromSuperViewOnHide(true);
        old->hide(true);
    }
    auto hud = std::make_shared<ProgressHUD>(view);
    hud->setLabelText(hint);
    view.addSubview(hud);
    hud->show(true);
    setHUD(screen, std::move(hud));
}

void hideHud(platform::ViewController& screen) {
    // The HUD remains the screen's kept one after this, and HUD() still returns it until it is
    // replaced or cleared.
    if (auto hud = HUD(screen)) hud->hide(true);
}

void showHint(platform::ViewController& screen, const std::string& text) { showHint(screen, text, 0); }

void showHint(platform::ViewController& screen, const std::string& text, double yOffset) {
    (void)screen;
    if (text.empty()) return;  // a hint without text would be a bare box
    platform::Window* window = platform::Application::shared().keyWindow();
    if (!window) return;
    auto hud = std::make_shared<ProgressHUD>(*window);
    window->addSubview(hud);
    hud->show(true);
    // Touches go through to the content while the hint is up.
    hud->setUserInteractionEnabled(false);
    hud->setMode(platform::ProgressHUDMode::Text);
    hud->setLabelText(text);
    hud->setMargin(10);
    // The caller's offset is added to the base: -20 gives 180 on a screen 568 high and 130 on
    // others.
    hud->setYOffset((platform::Screen::main().bounds().height() == 568 ? 200 : 150) + yOffset);
    hud->setRemoveFromSuperViewOnHide(true);
    hud->hide(true, kHintSeconds);
}

}  // namespace muyou
