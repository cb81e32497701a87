/*
 * Lifts the IM kit's block on one id; the reply handler captures a copy of the id, so it does not
 * depend on the caller's string.
 */
#include "chat/FriendBlockList.h"

#include "platform/core/Log.h"
#include "platform/kits/IMKit.h"
#include "ui/overlays/JRToast.h"

namespace muyou {

void liftImBlock(const std::string& imId) {
    if (imId.empty()) return;
    platform::kits::IMClient::shared().unblockUser(imId, [imId](const std::optional<platform::kits::IMError>& error) {
        if (!error) return;
        platform::logf("unblock {} failed: {}", imId, error->description);
        JRToast::showWithText(kImBlockFailedText, 1.0);
    });
}

}  // namespace muyou
