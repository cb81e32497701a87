#pragma once
// What the screens ask of the application frame, and all they may ask of it: the window, the
// main tab bar in front (and through it the selected tab), a new main tab bar, the one-shot
// arming of the answers other apps send back, and the forced sign-out. The application delegate
// implements it; a screen reaches it through AppFrame::shared() and never includes the app's
// own headers, so the screens stand below the app that assembles them.
//
// shared() is the application's delegate when that delegate is an AppFrame, none otherwise (a
// screen shown on its own in a test): every caller treats none as "no frame, nothing to do".
// Main thread only.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>

namespace platform {
class NavigationController;
class TabBarController;
class Window;
}  // namespace platform

namespace muyou {

class AppFrame {
public:
    virtual ~AppFrame() = default;

    // The application's delegate as a frame; none when there is no such delegate.
    static std::shared_ptr<AppFrame> shared();

    // The one window; none before launch.
    virtual const std::shared_ptr<platform::Window>& window() const = 0;

    // The main tab bar the frame keeps (the one in front once installed); none before the first.
    virtual std::shared_ptr<platform::TabBarController> mainTabBar() const = 0;
    // A new main tab bar, neither kept nor shown: the caller presents it or makes it a root.
    virtual std::shared_ptr<platform::TabBarController> makeMainTabBar() const = 0;
    // A new main tab bar kept as the frame's, on `selectedIndex` when given (else its first tab),
    // made the window's root: every screen of the old root goes with it. Returns it.
    virtual std::shared_ptr<platform::TabBarController> installNewTabBar(
        std::optional<std::size_t> selectedIndex = std::nullopt) = 0;

    // The frame's own navigation stack, when it has one.
    virtual std::shared_ptr<platform::NavigationController> frameNavigationController() const = 0;

    // The answers of other apps (WeChat) are handled once per arming: the defaults key below
    // reading "0" (or missing) arms it, and the frame sets it to "1" when it has handled one.
    static constexpr const char* kCallbackArmedKey = "Appdelegate";
    static void armCallback();
    // The "state" of the WeChat authorisation just sent: a granted answer carrying another state
    // is dropped. None: not checked.
    virtual void expectWeChatAuthState(std::optional<std::string> state) = 0;

    // Signs the user out on this device because the account signed in elsewhere, and puts the
    // screens back in the signed-out place (the first tab at the root of its stack).
    virtual void doBackAction() = 0;
};

}  // namespace muyou
