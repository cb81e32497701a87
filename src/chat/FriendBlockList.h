#pragma once
// Friendship lives on the service and the IM block list follows it: a friend request sent or
// agreed to lifts the block on the other person's IM id, so the two can chat. The IM kit's answer
// is logged, never shown. An empty IM id asks nothing.

#include <string>

namespace muyou {

void liftImBlock(const std::string& imId);

}  // namespace muyou
