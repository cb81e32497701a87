#include "desktop/OtherAppsDialog.h"

#include <memory>
#include <string>

#include "platform/kits/OtherApps.h"
#include "platform/views/core/Application.h"
#include "platform/views/core/Window.h"
#include "platform/views/overlays/AlertController.h"

namespace platform::desktop {

namespace {

const char* appTitle(kits::OtherApp app) {
    switch (app) {
    case kits::OtherApp::WeChat: return "微信";
    case kits::OtherApp::QQ: return "QQ";
    case kits::OtherApp::Weibo: return "微博";
    }
    return "";
}

// The screen on top: the root, or what it presents, and so on.
ViewController* topScreen() {
    Window* window = Application::shared().keyWindow();
    if (!window || !window->rootViewController()) return nullptr;
    ViewController* top = window->rootViewController().get();
    while (top->presentedViewController()) top = top->presentedViewController();
    return top;
}

void ask(const kits::OtherAppRequest& request) {
    ViewController* top = topScreen();
    if (!top) return;   // nothing to show it on: the request waits
    const bool auth = request.kind == "auth";
    auto alert = std::make_shared<AlertController>(appTitle(request.app), request.summary, AlertControllerStyle::Alert);
    auto answer = [id = request.id](kits::OtherAppAnswer a) {
        return [id, a](const AlertAction&) { kits::OtherApps::shared().answer(id, a); };
    };
    alert->addAction({auth ? OtherAppsDialog::kGrantAuth : OtherAppsDialog::kGrantShare, AlertActionStyle::Default,
                      answer(kits::OtherAppAnswer::grant())});
    alert->addAction({OtherAppsDialog::kCancel, AlertActionStyle::Cancel, answer(kits::OtherAppAnswer::cancel())});
    alert->addAction({OtherAppsDialog::kFail, AlertActionStyle::Destructive, answer(kits::OtherAppAnswer::fail())});
    top->presentViewController(alert, true);
}

}  // namespace

void OtherAppsDialog::install() { kits::OtherApps::shared().setResponder(ask); }

void OtherAppsDialog::uninstall() { kits::OtherApps::shared().setResponder(nullptr); }

}  // namespace platform::desktop
