#pragma once
// Notification names the home list's pieces observe.

namespace muyou {

// Posted after an offer is published: the home list, its class strip and its filter panel reset.
inline constexpr const char* kRemindHomeViewReloadData = "RemindHomeViewReloadData";

}  // namespace muyou
