#pragma once
// An alert that reports its dismissal to a block.
//
// A BlockAlertView is its own delegate: once it has left the screen it calls `completion`, when
// set, with itself, whether the cancel button was used and the button's index. Buttons: the
// cancel button (index 0 when there is one), then the other titles in the order given.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/views/overlays/AlertView.h"

namespace muyou {

class BlockAlertView : public platform::AlertView {
public:
    using Completion = std::function<void(BlockAlertView& alert, bool cancelled, int buttonIndex)>;

    BlockAlertView(std::string title, std::string message, Completion completion,
                   const std::string& cancelButtonTitle, const std::vector<std::string>& otherButtonTitles = {});
    std::string className() const override { return "BlockAlertView"; }

    Completion completion;

    // Its own delegate's call: the completion, when set.
    void alertViewDidDismissWithButtonIndex(int buttonIndex);

private:
    struct Self;
    std::shared_ptr<Self> self_;  // the delegate it gives itself
};

}  // namespace muyou
