/*
 * Ties one tap recogniser to the keyboard's notifications: it is added to the screen's view when
 * the keyboard is about to show and taken off when it is about to hide.
 */
#include "ui/base/DismissKeyboard.h"

#include "platform/core/NotificationCenter.h"
#include "platform/views/core/GestureRecognizer.h"
#include "platform/views/overlays/Keyboard.h"

namespace muyou {

void setupForDismissKeyboard(platform::ViewController& screen) {
    platform::Keyboard::install();  // its notifications are what this listens to
    const std::weak_ptr<platform::Responder> weak = screen.weak_from_this();
    // Locking keeps the screen alive while `act` runs. The static cast holds because the pointer
    // was taken from a ViewController.
    auto withScreen = [weak](auto&& act) {
        if (auto alive = weak.lock()) act(static_cast<platform::ViewController&>(*alive));
    };
    auto tap = std::make_shared<platform::TapGestureRecognizer>(
        [withScreen](platform::GestureRecognizer&) { withScreen(tapAnywhereToDismissKeyboard); });

    auto& center = platform::NotificationCenter::defaultCenter();
    // Both observers own the recogniser, which keeps it alive while it is off the view.
    center.addObserver(tap.get(), platform::KeyboardWillShowNotification, [withScreen, tap](const platform::Notification&) {
        withScreen([&](platform::ViewController& s) { s.view()->addGestureRecognizer(tap); });
    });
    center.addObserver(tap.get(), platform::KeyboardWillHideNotification, [withScreen, tap](const platform::Notification&) {
        withScreen([&](platform::ViewController& s) { s.view()->removeGestureRecognizer(tap.get()); });
    });
}

void tapAnywhereToDismissKeyboard(platform::ViewController& screen) { screen.view()->endEditing(true); }

}  // namespace muyou
