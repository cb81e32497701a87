#include "chat/FriendBlockList.h"

#include "platform/core/Log.h"
#include "platform/kits/IMKit.h"

namespace muyou {

void liftImBlock(const std::string& imId) {
    if (imId.empty()) return;
    if (const auto error = platform::kits::IMClient::shared().unblockUser(imId)) {
        platform::logf("unblock {} failed: {}", imId, error->description);
    }
}

}  // namespace muyou
