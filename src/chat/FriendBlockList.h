#pragma once
// Friendship lives on the service and the IM block list follows it: a friend request sent or
// agreed to lifts the block on the other person's IM id, so the two can chat. While the IM kit is
// logging in again the lift waits for the session (the kit's block time at most); when it still
// fails, the reason is logged and the user sees kImBlockFailedText, so a chat that would be
// refused is not a surprise. An empty IM id asks nothing.

#include <string>

namespace muyou {

// What a block-list call that failed shows.
inline constexpr const char* kImBlockFailedText = "操作失败，请稍后再试";

void liftImBlock(const std::string& imId);

}  // namespace muyou
