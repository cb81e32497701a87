#pragma once
// A sheet of buttons that rises from the bottom of the window. Button indexes: the destructive
// button (when there is one) is 0, the other buttons follow in the order given, the cancel
// button (when there is one) comes last. A tap on a button tells the delegate its index and the
// sheet goes; the did-dismiss call comes when it is gone (dismissDuration on the clock).

#include <memory>
#include <string>
#include <vector>

#include "platform/views/overlays/AlertPanel.h"

namespace platform {

class ActionSheet;

class ActionSheetDelegate {
public:
    virtual ~ActionSheetDelegate() = default;
    virtual void clickedButtonAtIndex(ActionSheet& sheet, int index) { (void)sheet; (void)index; }
    virtual void didDismissWithButtonIndex(ActionSheet& sheet, int index) { (void)sheet; (void)index; }
};

class ActionSheet : public AlertPanel {
public:
    // Empty titles mean no such button.
    ActionSheet(std::string title, std::weak_ptr<ActionSheetDelegate> delegate, const std::string& cancelButtonTitle,
                const std::string& destructiveButtonTitle, const std::vector<std::string>& otherButtonTitles = {});
    std::string className() const override { return "ActionSheet"; }

    std::shared_ptr<ActionSheetDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<ActionSheetDelegate> delegate) { delegate_ = std::move(delegate); }

    int cancelButtonIndex() const { return cancelIndex_; }
    int destructiveButtonIndex() const { return destructiveIndex_; }
    int numberOfButtons() const { return int(buttonCount()); }
    std::string buttonTitleAtIndex(int index) const;

    // Shows it over the window of `view` (or the key window); the window holds it until it is
    // dismissed.
    void showInView(View* view);
    bool isVisible() const { return window() != nullptr; }
    void dismissWithClickedButtonIndex(int index, bool animated);

private:
    std::weak_ptr<ActionSheetDelegate> delegate_;
    int cancelIndex_ = -1;
    int destructiveIndex_ = -1;
};

}  // namespace platform
