#include "platform/views/overlays/ActionSheet.h"

#include "platform/core/Log.h"
#include "platform/views/core/Window.h"

namespace platform {

ActionSheet::ActionSheet(std::string title, std::weak_ptr<ActionSheetDelegate> delegate,
                         const std::string& cancelButtonTitle, const std::string& destructiveButtonTitle,
                         const std::vector<std::string>& otherButtonTitles)
    : AlertPanel(Style::Sheet, std::move(title), ""), delegate_(std::move(delegate)) {
    if (!destructiveButtonTitle.empty()) destructiveIndex_ = int(addButton(destructiveButtonTitle, ButtonKind::Destructive));
    for (auto& other : otherButtonTitles) addButton(other);
    if (!cancelButtonTitle.empty()) cancelIndex_ = int(addButton(cancelButtonTitle, ButtonKind::Cancel));
    onButton = [this](std::size_t index) {
        const auto keep = sharedFromThis();
        if (auto d = this->delegate()) d->clickedButtonAtIndex(*this, int(index));
        dismissWithClickedButtonIndex(int(index), true);
    };
}

std::string ActionSheet::buttonTitleAtIndex(int index) const {
    return index >= 0 && std::size_t(index) < buttonCount() ? buttonTitle(std::size_t(index)) : std::string();
}

void ActionSheet::showInView(View* view) {
    if (!showOn(view ? view->window() : nullptr)) logWarning("ActionSheet: no window to show \"{}\" on", title());
}

void ActionSheet::dismissWithClickedButtonIndex(int index, bool animated) {
    if (!superview() || !isUserInteractionEnabled()) return;
    fadeAway(animated, [this, index] {
        if (auto d = delegate()) d->didDismissWithButtonIndex(*this, index);
    });
}

}  // namespace platform
