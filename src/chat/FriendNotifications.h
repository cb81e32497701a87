#pragma once
// Notification names of the friend screens.

namespace muyou {

// Posted after the signed-in user agreed to a friend request and the service took the answer:
// a friend list that is open loads the friends again, so the new friend shows at once.
inline constexpr const char* kFriendsChangedNotification = "FriendsChanged";

}  // namespace muyou
