/*
 * Finds the frame by casting the application's delegate, and arms the one-shot callback through a
 * text flag in the user defaults.
 */
#include "frame/AppFrame.h"

#include "platform/core/UserDefaults.h"
#include "platform/views/core/Application.h"

namespace muyou {

std::shared_ptr<AppFrame> AppFrame::shared() {
    return std::dynamic_pointer_cast<AppFrame>(platform::Application::shared().delegate());
}

void AppFrame::armCallback() { platform::UserDefaults::standard().setString("0", kCallbackArmedKey); }

}  // namespace muyou
