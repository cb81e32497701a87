#include "chat/FriendBlockList.h"

#include "platform/core/Log.h"

namespace muyou {

void liftImBlock(const std::string& imId) {
    if (imId.empty()) return;
    // TODO: through the IM kit's block list once it has one.
    platform::logf("unblock {}", imId);
}

}  // namespace muyou
