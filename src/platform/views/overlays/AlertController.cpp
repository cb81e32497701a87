#include "platform/views/overlays/AlertController.h"

namespace platform {

namespace {
AlertPanel::ButtonKind kindOf(AlertActionStyle style) {
    switch (style) {
        case AlertActionStyle::Cancel: return AlertPanel::ButtonKind::Cancel;
        case AlertActionStyle::Destructive: return AlertPanel::ButtonKind::Destructive;
        case AlertActionStyle::Default: break;
    }
    return AlertPanel::ButtonKind::Default;
}
}  // namespace

AlertController::AlertController(std::string title, std::string message, AlertControllerStyle style)
    : message_(std::move(message)), style_(style) {
    setTitle(std::move(title));
    setModalPresentationStyle(ModalPresentationStyle::OverFullScreen);
}

void AlertController::addAction(AlertAction action) {
    actions_.push_back(std::move(action));
    if (isViewLoaded()) addButton(actions_.back());
}

void AlertController::addButton(const AlertAction& action) {
    panel().addButton(action.title, kindOf(action.style));
}

void AlertController::loadView() {
    auto panel = View::make<AlertPanel>(style_ == AlertControllerStyle::Alert ? AlertPanel::Style::Alert
                                                                              : AlertPanel::Style::Sheet,
                                        title(), message_);
    panel->onButton = [this](std::size_t index) { tapped(index); };
    setView(panel);
    for (auto& action : actions_) addButton(action);
}

void AlertController::viewWillAppear(bool) {
    view()->setUserInteractionEnabled(true);  // shown again after an answer
}

void AlertController::tapped(std::size_t index) {
    if (index >= actions_.size() || !presentingViewController()) return;
    view()->setUserInteractionEnabled(false);  // one answer per alert
    dismissViewController(true, [self = sharedFromThis(), action = actions_[index]] {
        if (action.handler) action.handler(action);
    });
}

}  // namespace platform
