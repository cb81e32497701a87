#pragma once
// Shortcuts of the progress HUD: an icon with a text that goes by itself, and a dimmed wait that
// the caller hides. A view of none means the key window (nothing is shown without one).

#include <memory>
#include <string>

#include "platform/views/overlays/ProgressHUD.h"

namespace muyou {

struct Add {
    static constexpr double iconSeconds = 0.7;

    // A HUD on the view with the text and the named image as its custom view, removed from the
    // view once hidden, hiding itself (animated) after 0.7 seconds.
    static std::shared_ptr<platform::ProgressHUD> show(const std::string& text, const std::string& icon,
                                                       platform::View* view);
    // show() with "error.png" / "success.png".
    static std::shared_ptr<platform::ProgressHUD> showError(const std::string& text, platform::View* view);
    static std::shared_ptr<platform::ProgressHUD> showSuccess(const std::string& text, platform::View* view);
    // A spinner HUD on the view with the text, on a dimmed background, removed from the view once
    // hidden; the caller hides it.
    static std::shared_ptr<platform::ProgressHUD> showMessag(const std::string& text, platform::View* view);
};

}  // namespace muyou
