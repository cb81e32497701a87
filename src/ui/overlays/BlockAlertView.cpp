#include "ui/overlays/BlockAlertView.h"

namespace muyou {

// Forwards the alert's own delegate calls to it; the alert owns it, so it never outlives it.
struct BlockAlertView::Self : platform::AlertViewDelegate {
    explicit Self(BlockAlertView& alert) : alert(alert) {}
    void didDismissWithButtonIndex(platform::AlertView&, int index) override {
        alert.alertViewDidDismissWithButtonIndex(index);
    }
    BlockAlertView& alert;
};

BlockAlertView::BlockAlertView(std::string title, std::string message, Completion completion,
                               const std::string& cancelButtonTitle,
                               const std::vector<std::string>& otherButtonTitles)
    : AlertView(std::move(title), std::move(message), {}, cancelButtonTitle, otherButtonTitles),
      completion(std::move(completion)),
      self_(std::make_shared<Self>(*this)) {
    setDelegate(self_);
}

void BlockAlertView::alertViewDidDismissWithButtonIndex(int buttonIndex) {
    // A copy: the completion may replace itself or drop the last hold on the alert.
    if (auto call = completion) call(*this, buttonIndex == cancelButtonIndex(), buttonIndex);
}

}  // namespace muyou
