#pragma once
// An alert with a title, a message, a cancel button and other buttons, shown over the key window.
// Button indexes: the cancel button is 0 and the others follow from 1 in the order given (with
// no cancel button they start at 0). A tap on a button tells the delegate its index, then the
// alert fades out; the did-dismiss call comes when it is gone (dismissDuration on the clock).

#include <memory>
#include <string>
#include <vector>

#include "platform/views/overlays/AlertPanel.h"

namespace platform {

class AlertView;

class AlertViewDelegate {
public:
    virtual ~AlertViewDelegate() = default;
    virtual void clickedButtonAtIndex(AlertView& alert, int index) { (void)alert; (void)index; }
    virtual void willDismissWithButtonIndex(AlertView& alert, int index) { (void)alert; (void)index; }
    virtual void didDismissWithButtonIndex(AlertView& alert, int index) { (void)alert; (void)index; }
};

class AlertView : public AlertPanel {
public:
    // An empty cancel title means no cancel button.
    AlertView(std::string title, std::string message, std::weak_ptr<AlertViewDelegate> delegate,
              const std::string& cancelButtonTitle, const std::vector<std::string>& otherButtonTitles = {});
    std::string className() const override { return "AlertView"; }

    std::shared_ptr<AlertViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<AlertViewDelegate> delegate) { delegate_ = std::move(delegate); }

    int addButtonWithTitle(std::string title) { return int(addButton(std::move(title))); }
    int cancelButtonIndex() const { return cancelIndex_; }
    int numberOfButtons() const { return int(buttonCount()); }
    std::string buttonTitleAtIndex(int index) const;

    // Shows it on the key window; the window holds it until it is dismissed.
    void show();
    bool isVisible() const { return window() != nullptr; }
    // Tells the delegate (will and did dismiss, not clicked) and takes the alert away.
    void dismissWithClickedButtonIndex(int index, bool animated);

private:
    std::weak_ptr<AlertViewDelegate> delegate_;
    int cancelIndex_ = -1;
};

}  // namespace platform
