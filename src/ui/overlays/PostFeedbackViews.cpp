/*
 * Implements the posting feedback interface with platform overlays. Each call looks up the key
 * window afresh where it needs one, so the installed object holds no window and can be installed
 * before one exists. The progress handle keeps its HUD until the poster hides it.
 */
#include "ui/overlays/PostFeedbackViews.h"

#include "platform/views/core/Application.h"
#include "platform/views/core/Window.h"
#include "platform/views/overlays/ProgressHUD.h"
#include "platform/views/overlays/StatusHUD.h"
#include "platform/views/overlays/Toast.h"

namespace muyou {

namespace {

class HUDProgress : public PostFeedback::Progress {
public:
    explicit HUDProgress(std::shared_ptr<platform::ProgressHUD> hud) : hud_(std::move(hud)) {}

    void hide(bool removeNow) override {
        // Removing at once cuts the hide animation short; in the other case the HUD takes itself
        // off afterwards, for which the flag is set before hiding.
        if (removeNow) {
            hud_->hide(true);
            hud_->removeFromSuperview();
        } else {
            hud_->setRemoveFromSuperViewOnHide(true);
            hud_->hide(true);
        }
    }

private:
    std::shared_ptr<platform::ProgressHUD> hud_;
};

class WindowPostFeedback : public PostFeedback {
public:
    std::shared_ptr<Progress> showProgress() override {
        platform::Window* window = platform::Application::shared().keyWindow();
        // Callers must expect a null handle here.
        if (!window) return nullptr;
        return std::make_shared<HUDProgress>(platform::ProgressHUD::showHUDAddedTo(*window, true));
    }

    void showErrorStatus(const std::string& text, platform::Duration duration) override {
        platform::StatusHUD::showError(text, duration.count());
    }

    void showToastAboveBottom(const std::string& text, platform::Duration duration,
                              double bottomOffsetPerWidth) override {
        platform::Window* window = platform::Application::shared().keyWindow();
        if (!window) return;
        const platform::Rect bounds = window->bounds();
        auto toast = platform::Toast::show(*window, text, duration.count(), platform::ToastPosition::Bottom);
        // Placed again once the toast exists, as its height is needed. In a 320 x 568 window, a
        // factor of 0.25 and a toast 40 high give a centre at 568 - 80 - 20 = 468, so its lower
        // edge is 80 above the bottom.
        toast->setCenter({bounds.midX(), bounds.maxY() - bounds.width() * bottomOffsetPerWidth -
                                             toast->bounds().height() / 2});
    }
};

}  // namespace

std::shared_ptr<PostFeedback> makeWindowPostFeedback() { return std::make_shared<WindowPostFeedback>(); }

void installWindowPostFeedback() { PostFeedback::install(makeWindowPostFeedback()); }

}  // namespace muyou
