#include "platform/views/overlays/AlertView.h"

#include "platform/core/Log.h"

namespace platform {

AlertView::AlertView(std::string title, std::string message, std::weak_ptr<AlertViewDelegate> delegate,
                     const std::string& cancelButtonTitle, const std::vector<std::string>& otherButtonTitles)
    : AlertPanel(Style::Alert, std::move(title), std::move(message)), delegate_(std::move(delegate)) {
    if (!cancelButtonTitle.empty()) cancelIndex_ = int(addButton(cancelButtonTitle, ButtonKind::Cancel));
    for (auto& other : otherButtonTitles) addButton(other);
    onButton = [this](std::size_t index) {
        const auto keep = sharedFromThis();
        if (auto d = this->delegate()) d->clickedButtonAtIndex(*this, int(index));
        dismissWithClickedButtonIndex(int(index), true);
    };
}

std::string AlertView::buttonTitleAtIndex(int index) const {
    return index >= 0 && std::size_t(index) < buttonCount() ? buttonTitle(std::size_t(index)) : std::string();
}

void AlertView::show() {
    if (!showOn(nullptr)) logWarning("AlertView: no key window to show \"{}\" on", title());
}

void AlertView::dismissWithClickedButtonIndex(int index, bool animated) {
    if (!superview() || !isUserInteractionEnabled()) return;
    if (auto d = delegate()) d->willDismissWithButtonIndex(*this, index);
    fadeAway(animated, [this, index] {
        if (auto d = delegate()) d->didDismissWithButtonIndex(*this, index);
    });
}

}  // namespace platform
