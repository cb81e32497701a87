#pragma once
// Progress HUDs of any screen: one kept wait HUD per screen, and text hints over the whole
// window.
//
// showHudInView() keeps the new HUD as the screen's HUD (hideHud() hides that one). A HUD kept
// before is hidden first, so a wait shown twice never leaves a spinner running that no call can
// hide any more; hidden that way it also leaves its view. A HUD hidden by hideHud() stays in its
// view, hidden, as the kept HUD.
//
// showHint() puts a text-only HUD on the app's window (the key window) that lets touches
// through, 200 points below the window's centre on a 568-point-high screen and 150 points below
// on any other, and hides and removes itself after 2 seconds. An empty text shows nothing.
//
// Screens are owned by std::shared_ptr; the kept HUD goes when its screen goes.

#include <memory>
#include <string>

#include "platform/views/overlays/ProgressHUD.h"
#include "platform/views/screens/ViewController.h"

namespace muyou {

// Shows a spinner HUD with `hint` as its label on `view` (animated) and keeps it as the
// screen's HUD.
void showHudInView(platform::ViewController& screen, platform::View& view, const std::string& hint);
// Hides the kept HUD, animated; nothing when there is none.
void hideHud(platform::ViewController& screen);
void showHint(platform::ViewController& screen, const std::string& text);
// As showHint, `yOffset` points further down.
void showHint(platform::ViewController& screen, const std::string& text, double yOffset);

// The screen's kept HUD, or none.
std::shared_ptr<platform::ProgressHUD> HUD(const platform::ViewController& screen);
void setHUD(platform::ViewController& screen, std::shared_ptr<platform::ProgressHUD> hud);

}  // namespace muyou
